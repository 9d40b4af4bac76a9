/*
 * Builds the bill entry page around one SubmitBillState and its form: app bar, category or
 * transfer pages, remark and amount row, chips and keypad. Taps go from the widgets to the state,
 * and changes come back through the form's notifiers, which refresh the parts that depend on them.
 * Hardware keys reach the page and go on to the keypad unless the remark has the focus, so sheets
 * and dialogs hand the focus back when they close. The state has to be started before the widgets
 * are made, because they read its values while being built.
 */
#include "ui/bill/submit_bill_page.h"

#include "core/account/account_manager.h"
#include "core/bean/current_book.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/bill/calculate_panel.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_image_chip.h"
#include "ui/bill/submit_bill_rows.h"
#include "ui/bill/transfer_page.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/category/category_manage_page.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/tips_sheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Both types are entered on a TransferPage and hide the add-category action.
bool isTransferType(int type)
{
    return type == Bill::TRANSFER || type == Bill::CREDIT_REPAY;
}

// One label of the type tabs.
class TabButton : public QAbstractButton
{
public:
    TabButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        // Reached by the Tab key only: a mouse click on a tab must not take the focus, and with it
        // the keys, from the page.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        setFont(f);
    }
    // SubmitBillTabWidget::setCurrentIndex() sets this and the colour and then calls update();
    // setting them alone repaints nothing.
    bool current = false;
    QColor color;

    // The extra 24 leaves 12 on each side of the centred text.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, PNAppBar::kHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = ThemeManager::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(current ? color : theme.disabledColor);
        p.drawText(rect(), Qt::AlignCenter, text());
        const int textWidth = fontMetrics().horizontalAdvance(text());
        if (current) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // The underline is as wide as the text, not the button: a text of 32 in a button of 56
            // starts its line at x = 12.
            p.drawRoundedRect(QRectF((width() - textWidth) / 2.0, height() - 8, textWidth, 3), 1.5, 1.5);
        }
        if (hasFocus()) {
            // The colour is invalid until the tab widget has set it, so the hint colour stands in.
            QPen pen(color.isValid() ? color : theme.hintColor);
            pen.setWidth(1);
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 10, -2, -12), 4, 4);
        }
    }
};

} // namespace

// ---- tabs

SubmitBillTabWidget::SubmitBillTabWidget(const QStringList &titles, int index, std::function<void(int)> onTap,
                                         QWidget *parent)
    : QWidget(parent), m_index(index)
{
    setObjectName(QStringLiteral("submitBillTabs"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int i = 0; i < titles.size(); ++i) {
        auto *tab = new TabButton(titles[i], this);
        tab->setObjectName(QStringLiteral("submitBillTab%1").arg(i));
        // A tap only reports its index. The mark moves when the page answers with
        // setCurrentIndex(), so a tap the page turns down changes nothing.
        connect(tab, &QAbstractButton::clicked, this, [onTap, i] { onTap(i); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    setCurrentIndex(index);
}

// Also refreshes the colour of the tabs from the bill type and theme, which is why setBillType()
// calls it with an unchanged index.
void SubmitBillTabWidget::setCurrentIndex(int index)
{
    m_index = index;
    for (int i = 0; i < m_tabs.size(); ++i) {
        // The cast relies on the constructor having filled the list with TabButton objects; the
        // class has no Q_OBJECT, so qobject_cast is not available for it.
        auto *tab = static_cast<TabButton *>(m_tabs[i]);
        tab->current = i == index;
        tab->color = getBillColor(m_billType, ThemeManager::current().dark);
        tab->update();
    }
}

void SubmitBillTabWidget::setBillType(int billType)
{
    m_billType = billType;
    setCurrentIndex(m_index);
}

// ---- page

SubmitBillPage::SubmitBillPage(SubmitBillOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("submitBillPage"));
    // The page itself is the keypad's key receiver: it takes the focus on a click and at start.
    setFocusPolicy(Qt::ClickFocus);
    // Edit mode, tab titles, start index and form values are read from the state all through this
    // constructor, so it is started first.
    m_state = std::make_unique<SubmitBillState>(m_options, this);
    m_state->start();
    SubmitBillForm &values = m_state->form();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar: close, the tabs or the edit title, the add-category action.
    QPointer<SubmitBillPage> self(this);
    m_addCateAction = PNAppBar::buildSimpleBarAction(
        [self] {
            if (!self)
                return;
            if (!AccountManager::instance().checkLogin(S::manage_category_hint_for_not_login()))
                return;
            const int type = self->form().billTypeProvider.value();
            // The book is the form's, else the current one, else an empty Book.
            std::optional<Book> book = self->form().selectBookProvider.value();
            if (!book)
                book = CurrentBook::book();
            gotoPage(self, new CategoryManagePage(type == Bill::INCOME ? 1 : 0, book.value_or(Book())));
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png"), .tooltips = S::category_manage()});
    m_addCateAction->setObjectName(QStringLiteral("submitBillAddCate"));
    PNAppBarOptions bar;
    bar.leadingIcon = PNIcons::close();
    bar.onClose = [self] {
        if (self)
            self->requestLeave();
    };
    bar.centerTitle = true;
    bar.actions = {m_addCateAction};
    // An edited bill has no tabs and uses slot 0 whatever its type; buildPage() then takes the
    // type from the bill.
    m_currentIndex = m_state->isEdit() ? 0 : m_state->initialTabIndex();
    if (m_state->isEdit()) {
        bar.title = m_state->title();
    } else {
        m_tabs = new SubmitBillTabWidget(m_state->tabTitles(), m_currentIndex, [self](int index) {
            if (self)
                self->selectTab(index);
        });
        bar.titleWidget = m_tabs;
    }
    m_appBar = new PNAppBar(bar);
    m_appBar->setObjectName(QStringLiteral("submitBillAppBar"));
    layout->addWidget(m_appBar);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("submitBillPages"));
    layout->addWidget(m_pages, 1);

    // The remark and amount row, with the fee or coupon input line over it.
    m_inputArea = new SubmitInputArea(values, this);
    m_remarkRow = new SubmitRemarkAndMoneyWidget(values,
                                                 {.onAmountTap =
                                                      [self] {
                                                          if (self)
                                                              self->_onClick();
                                                      },
                                                  .onCurrencyTap =
                                                      [self] {
                                                          // The state decides whether the tap counts; only
                                                          // then are the focus and an open image panel dealt
                                                          // with.
                                                          if (self && self->m_state->onCurrencyChipTap())
                                                              self->_onClick();
                                                      }},
                                                 m_inputArea);
    m_remark = m_remarkRow->remarkField();
    m_feeLine = new SubmitTransFeeLayout(*m_state, m_inputArea);
    m_feeLine->setOnTap([self] {
        if (self)
            self->_onClick();
    });
    m_inputArea->setRows(m_remarkRow, m_feeLine);
    layout->addWidget(m_inputArea);

    buildChipRow();
    layout->addWidget(m_chipRow);
    // On a desktop computer the chips keep the keypad's key gap below them.
    m_chipGap = new QWidget(this);
    // Stays at zero height until refreshMargins() at the end of the constructor sets the real gap.
    m_chipGap->setFixedHeight(0);
    m_chipGap->setVisible(DeviceUtils::isPCDevice());
    layout->addWidget(m_chipGap);

    // The keypad's area; the open image panel takes it over.
    m_keypad = new CalculatePanel(m_state->keypad(), this);
    auto *keypadBox = new QWidget(this);
    keypadBox->setObjectName(QStringLiteral("submitBillKeypadArea"));
    // The stack shows one widget at a time. The keypad stays in it for good, and the image panel
    // is added and removed on top of it.
    m_keypadStack = new QStackedLayout(keypadBox);
    m_keypadStack->setContentsMargins(0, 0, 0, 0);
    m_keypadStack->addWidget(m_keypad);
    layout->addWidget(keypadBox);

    // Only the first tab's page is built here, the others when they are first selected. It needs
    // m_remark to exist already, because ensurePage() puts it in the tab order.
    ensurePage(m_currentIndex);
    connect(&values.billTypeProvider, &ChangeNotifier::changed, this, [this] { refreshType(); });
    // The panel follows the open flag (a saved "again" closes it); the page's images follow the
    // keys (an edited bill's at start, none after a saved "again").
    connect(&values.imageCheckNotifier, &ChangeNotifier::changed, this, [this] { refreshImagePanel(); });
    connect(&values.imageKeys, &ChangeNotifier::changed, this, [this] {
        syncImageItems();
        refreshImageChip();
    });
    // The state filled the form before these connections were made, so the start values are
    // applied by hand once.
    syncImageItems();
    refreshImageChip();
    refreshType();
    refreshMargins();
    // The baseline for hasUnsavedChanges(). It is taken last, after the state has put in the start
    // values, so an untouched edit does not count as changed.
    m_startMoney = CalculatePanelState::calculateValue(values.moneyProvider.value());
    m_startRemark = values.remark.value();
}

SubmitBillPage::~SubmitBillPage()
{
    // Runs before the members go. closePage() and onStateEnded() may have closed the state
    // already, so close() has to bear being called again.
    m_state->close();
}

QLineEdit *SubmitBillPage::remarkField() const
{
    return m_remark;
}

QLabel *SubmitBillPage::amountLabel() const
{
    return m_remarkRow->amountLabel();
}

// The order of the appendChip() calls is the order on screen. The image, coupon and flag chips are
// made only if their option is on at this moment; otherwise their pointers stay null.
void SubmitBillPage::buildChipRow()
{
    // The chips in their order; a chip that does not apply hides itself and takes no space.
    QPointer<SubmitBillPage> self(this);
    SubmitBillForm &values = form();
    m_chipRow = new SubmitBillChipRow(this);
    m_chipRow->setOnFreeTap([self] {
        if (self)
            self->_onClick();
    });

    QWidget *row = m_chipRow->content();
    m_assetChip = new SubmitBillAssetWidget(
        values, m_state->showAsset(),
        [self] {
            if (!self)
                return;
            // Closes an open image panel and takes the focus from the remark before the sheet
            // covers the page.
            self->_onClick();
            self->m_state->_showChooseAssetSheet();
        },
        row);
    m_chipRow->appendChip(m_assetChip);

    m_bookChip = new SubmitBillBookWidget(
        values,
        [self](QWidget *sheet) {
            if (!self)
                return;
            self->_onClick();
            self->showPageSheet(sheet, {});
        },
        row);
    m_chipRow->appendChip(m_bookChip);

    m_dateChip = new AddBillActionChip({.onTap =
                                            [self] {
                                                if (self)
                                                    self->_showDatePicker();
                                            },
                                        .tooltip = S::bill_time()},
                                       row);
    m_dateChip->setObjectName(QStringLiteral("submitBillDateChip"));
    const auto refreshDate = [this] {
        const QString text = m_state->printDate();
        m_dateChip->setLabel(text);
        m_dateChip->setSemanticsLabel(S::bill_time() + u' ' + text);
    };
    // The chip is the connection's context, so the link ends with the chip. The direct call below
    // supplies the first label, since the signal reports only later changes.
    connect(&values.dateNotifier, &ChangeNotifier::changed, m_dateChip, refreshDate);
    refreshDate();
    m_chipRow->appendChip(m_dateChip);

    m_baoxiaoChip = new SubmitBaoXaioWidget(
        values,
        [self](bool selected) {
            if (self && self->m_state->onBaoxiaoSelected(selected))
                self->_onClick();
        },
        row);
    m_chipRow->appendChip(m_baoxiaoChip);

    if (m_state->billImageOn()) {
        m_imageChip = new SubmitBillImageChip(
            [self] {
                if (self)
                    self->_switchImage();
            },
            row);
        m_chipRow->appendChip(m_imageChip);
    }

    m_feeChip = new FeeChipWidget(
        values,
        [self] {
            if (!self)
                return;
            // The state switches the flag first, so the value read on the next line is the new one
            // and tells whether the line is opening or closing.
            self->m_state->onFeeChipTap();
            self->_scrollChipsLayout(self->m_feeChip, self->form().feeCheckProvider.value());
            self->_onClick();
        },
        row);
    m_chipRow->appendChip(m_feeChip);

    if (m_state->couponOn()) {
        m_couponChip = new CouponChipWidget(
            values,
            [self] {
                if (!self)
                    return;
                // Same order as for the fee chip: switch first, then read the flag for the
                // scrolling.
                self->m_state->onCouponChipTap();
                self->_scrollChipsLayout(self->m_couponChip, self->form().couponCheckProvider.value());
                self->_onClick();
            },
            row);
        m_chipRow->appendChip(m_couponChip);
    }

    if (m_state->billFlagOn()) {
        m_flagChip = new SubmitBillFlagChip(
            values,
            [self] {
                if (self)
                    self->_openBillFlagDialog();
            },
            row);
        m_chipRow->appendChip(m_flagChip);
    }
}

// Starts the dialog from the form's present flag and bill type; the answer comes back through
// onBillFlagConfirmed().
void SubmitBillPage::_openBillFlagDialog()
{
    if (!m_flagChip)
        return;
    _scrollChipsLayout(m_flagChip);
    QPointer<SubmitBillPage> self(this);
    showPageSheet(new BillFlagDialog(form().billFlagNotifier.value(), form().billTypeProvider.value(),
                                     [self](bool switchOn, int flag) {
                                         if (self)
                                             self->onBillFlagConfirmed(switchOn, flag);
                                     }),
                  {});
}

void SubmitBillPage::onBillFlagConfirmed(bool switchOn, int flag)
{
    // Read before the state takes the new setting, since afterwards the old value is lost. Only a
    // change from on to off goes past the check below.
    const bool wasOn = m_state->billFlagOn();
    m_state->onBillFlagConfirmed(switchOn, flag);
    if (wasOn == switchOn || switchOn || !m_flagChip)
        return;
    // Switched off: the chip goes.
    m_flagChip->setChipVisible(false);
    // deleteLater() keeps the chip alive until the event loop runs again, so removeChip() can
    // still use the pointer. The null set afterwards makes later calls return early.
    m_flagChip->deleteLater();
    m_chipRow->removeChip(m_flagChip);
    m_flagChip = nullptr;
}

// Gives null for a tab not built yet and for one that holds the transfer form. The index must be 0
// to 2, as it is not checked here.
ChooseCategoryPage *SubmitBillPage::categoryPage(int index) const
{
    return qobject_cast<ChooseCategoryPage *>(m_pageWidgets[index].data());
}

// Builds a tab's page at its first visit and only shows it again after that, so a page keeps its
// choices while the user moves between tabs. An index outside 0 to 2 gives null and changes
// nothing.
QWidget *SubmitBillPage::ensurePage(int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    if (!m_pageWidgets[index]) {
        QWidget *page = buildPage(index);
        m_pageWidgets[index] = page;
        m_pages->addWidget(page);
        // The focus moves from the tabs to the page of the tab, then on to the remark.
        if (m_tabs && m_tabs->count() > 0)
            setTabOrder(m_tabs->tab(m_tabs->count() - 1), page);
        setTabOrder(page, m_remark);
    }
    m_pages->setCurrentWidget(m_pageWidgets[index]);
    return m_pageWidgets[index];
}

QWidget *SubmitBillPage::buildPage(int index)
{
    // What the tab shows: a category grid for spending and income, the transfer form.
    int type = index == 1 ? Bill::INCOME : (index == 2 ? Bill::TRANSFER : Bill::SPEND);
    qint64 initCateId = -1;
    // For an edit the bill overrides the tab: its own type picks the kind of page and its category
    // is the one preselected. A bill without a type counts as spending.
    if (m_state->isEdit()) {
        type = m_state->editBill()->type.value_or(Bill::SPEND);
        initCateId = m_state->editBill()->cateid.value_or(-1);
    }
    QPointer<SubmitBillPage> self(this);
    if (isTransferType(type)) {
        TransferPage::Options transfer;
        // The transfer-in account from the options is meant for a new bill; an edit passes -1 and
        // hands over the bill itself.
        transfer.initInAssetId = m_state->isEdit() ? -1 : m_options.transferInAssetId.value_or(-1);
        transfer.bill = m_state->editBill();
        transfer.onHuanKuanChanged = [self](bool mark) {
            if (self)
                self->m_state->onHuanKuanChanged(mark);
        };
        return new TransferPage(form(), std::move(transfer));
    }
    // Only income maps to category type 1; each other type that is not a transfer gets the
    // spending grid.
    return new ChooseCategoryPage(form(), type == Bill::INCOME ? 1 : 0, initCateId,
                                  [self](const std::optional<Category> &category) {
                                      if (self)
                                          self->m_state->_loadAssetByChooseCategory(category);
                                  });
}

// The shared way for tab taps and Ctrl+Tab. The state is told last, so the tab's page already
// exists and is showing when it reacts.
void SubmitBillPage::selectTab(int index)
{
    if (m_state->isEdit() || !m_tabs || index < 0 || index >= m_tabs->count())
        return;
    m_currentIndex = index;
    m_tabs->setCurrentIndex(index);
    ensurePage(index);
    m_state->_onPageChange(index);
}

// Brings the parts that depend on the bill type into line; runs once at the end of construction
// and then at each change of the type.
void SubmitBillPage::refreshType()
{
    const int type = form().billTypeProvider.value();
    m_keypad->setBillType(type);
    if (m_tabs)
        m_tabs->setBillType(type);
    m_addCateAction->setVisible(!isTransferType(type));
}

// The keypad's gap depends on the window size, so it is read again at each resize and given to the
// chip row and the space below it.
void SubmitBillPage::refreshMargins()
{
    const int margin = m_keypad->buttonMargin();
    m_chipRow->setMargin(margin);
    m_chipGap->setFixedHeight(margin);
}

void SubmitBillPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshMargins();
}

// The common first step for taps on the chips and on the amount, so that keys typed next reach the
// keypad.
void SubmitBillPage::_onClick()
{
    // The remark gives the keys back to the keypad; an open image panel closes (when it may).
    if (m_remark->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The result is not needed: if the panel refuses to close because an upload is running, it
    // simply stays open.
    if (form().imageCheckNotifier.value())
        _switchImage();
}

ImagePanelWidget *SubmitBillPage::imagePanel() const
{
    return m_imagePanel;
}

// Toggles the image panel and returns false only when a close is refused, which keyPressEvent()
// relies on to hold back a save. Opening passes no keys, closing passes the keys of the panel's
// images.
bool SubmitBillPage::_switchImage()
{
    vibrate_click();
    if (m_remark->hasFocus())
        setFocus(Qt::OtherFocusReason);
    const bool open = form().imageCheckNotifier.value();
    std::optional<QStringList> keys;
    if (open) {
        // A close needs a panel whose images are all prepared; a missing panel is refused in the
        // same way.
        if (!m_imagePanel || !m_imagePanel->isImagePrepared()) {
            toast(S::bill_image_is_uploading());
            return false;
        }
        // Copied before the flag changes, because that change leads to refreshImagePanel(), which
        // removes the panel that holds the items.
        m_imageItems = m_imagePanel->items();
        QStringList taken;
        for (const FileItemPtr &item : std::as_const(m_imageItems)) {
            // Items without a key are left out of the list given to the state: keys a, empty, b
            // are passed on as a, b.
            if (!item->fileKey.isEmpty())
                taken << item->fileKey;
        }
        keys = taken;
    }
    m_state->setImagePanelOpen(!open, keys);
    // The flag may not have changed (the panel was already in that state): show it anyway.
    refreshImagePanel();
    refreshImageChip();
    _scrollChipsLayout(m_imageChip, !open);
    return true;
}

void SubmitBillPage::syncImageItems()
{
    // The keys change here when the state sets them (a start, a close of the panel, a cleared
    // form); the page's images already match after a close of the panel.
    const QStringList keys = form().imageKeys.value();
    QStringList have;
    for (const FileItemPtr &item : std::as_const(m_imageItems))
        have << item->fileKey;
    // Matching keys in the same order leave the items alone, with all that they hold. If the page
    // holds a, empty, b while the form says a, b, the items are made again from the two keys.
    if (have == keys)
        return;
    m_imageItems.clear();
    for (const QString &key : keys)
        m_imageItems << FileItem::stored(key);
}

void SubmitBillPage::refreshImageChip()
{
    // The chip is missing when bill images are switched off.
    if (m_imageChip)
        m_imageChip->refresh(int(m_imageItems.size()), form().imageCheckNotifier.value());
}

// Acts only when the flag and the existence of the panel disagree, so the notifier and
// _switchImage() can both call it for one change without making two panels.
void SubmitBillPage::refreshImagePanel()
{
    const bool open = form().imageCheckNotifier.value() && m_state->billImageOn();
    if (open && !m_imagePanel) {
        // A new panel on the page's images each time it opens.
        m_imagePanel = new ImagePanelWidget(m_imageItems);
        m_imagePanel->setObjectName(QStringLiteral("submitBillImagePanel"));
        m_keypadStack->addWidget(m_imagePanel);
        m_keypadStack->setCurrentWidget(m_imagePanel);
    } else if (!open && m_imagePanel) {
        // The keypad is shown before the panel leaves the stack, so the area is not empty in
        // between. Deletion is put off to the event loop in case panel code is still running
        // further up the call stack.
        m_keypadStack->setCurrentWidget(m_keypad);
        m_keypadStack->removeWidget(m_imagePanel);
        m_imagePanel->hide();
        m_imagePanel->deleteLater();
        // The null pointer is what lets the next opening make a fresh panel.
        m_imagePanel = nullptr;
    }
    refreshImageChip();
}

// Puts the focus on the page after a sheet or dialog closes, unless something else has a better
// claim to it.
void SubmitBillPage::takeBackFocus()
{
    // A hidden page or one whose state has ended no longer wants the keys.
    if (!isVisible() || m_state->isClosed())
        return;
    // Another sheet or dialog opened in the meantime keeps the keys.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->topModal())
        return;
    QWidget *focused = QApplication::focusWidget();
    // A visible child such as the remark keeps its focus. Focus that is nowhere, outside the page
    // or in a hidden child is moved to the page.
    if (focused == this || (focused && isAncestorOf(focused) && focused->isVisible()))
        return;
    setFocus(Qt::OtherFocusReason);
}

// The page's sheets open through here, so that the focus comes back to it when they close. A
// handle without a route is returned as it is.
RouteHandle SubmitBillPage::showPageSheet(QWidget *content, SheetOptions options)
{
    RouteHandle handle = showSheet(this, content, options);
    if (Route *route = handle.route()) {
        QPointer<SubmitBillPage> self(this);
        connect(route, &Route::closed, this, [self] {
            // After the navigator has given the focus back to what held it before.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->takeBackFocus();
            });
        });
    }
    return handle;
}

void SubmitBillPage::_scrollChipsLayout(QWidget *chip, bool opening)
{
    m_chipRow->scrollChipIntoView(chip, opening);
}

void SubmitBillPage::_showDatePicker()
{
    _onClick();
    QPointer<SubmitBillPage> self(this);
    // The callbacks are written before the picker exists, so they share a holder that is filled
    // afterwards. The QPointer inside turns null once the picker is deleted, and a late callback
    // then skips the close.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    DatePickerOptions options;
    options.initialDate = form().dateNotifier.value();
    options.showTime = m_state->billTimeOn();
    options.showQuickDays = true;
    options.onConfirm = [self, sheet](const QDateTime &picked) {
        // The sheet closes at once; the day's lookup sets the time when it is done.
        if (*sheet)
            closeRoute(*sheet);
        if (self)
            self->m_state->onDatePicked(picked);
    };
    options.onCancel = [sheet] {
        if (*sheet)
            closeRoute(*sheet);
    };
    auto *picker = new DatePickerWidget(options);
    picker->setObjectName(QStringLiteral("submitBillDatePicker"));
    *sheet = picker;
    showPageSheet(picker, {});
}

void SubmitBillPage::closePage()
{
    m_state->close();
    // A save asked for by the leave question leads on to what the user was doing (closing the
    // window, say); the page goes first.
    const std::function<void()> after = std::exchange(m_afterSave, {});
    // The follow-up was moved into a local first, so it can still run if closing the route deletes
    // the page, and emptying the member keeps it from running twice.
    closeRoute(this);
    if (after)
        after();
}

// Only the amount and the remark count. Amounts are compared by calculated value, not by their
// text, and spaces around the remark are ignored, so adding a trailing space is no change.
bool SubmitBillPage::hasUnsavedChanges() const
{
    // Set once the user has chosen to discard, so the same question does not come up again on the
    // way out.
    if (m_letGo)
        return false;
    SubmitBillForm &values = m_state->form();
    return CalculatePanelState::calculateValue(values.moneyProvider.value()) != m_startMoney ||
           values.remark.value().trimmed() != m_startRemark.trimmed();
}

// The route closes only when leaveAfterAsking() calls back, which may be after the user has
// answered.
void SubmitBillPage::requestLeave()
{
    QPointer<SubmitBillPage> self(this);
    leaveAfterAsking(this, [self] {
        if (self)
            closeRoute(self);
    });
}

void SubmitBillPage::askBeforeLeaving(std::function<void()> proceed)
{
    // A second request while the question is open is dropped; the answer then serves the first
    // caller's follow-up.
    if (m_leaveDialog.isOpen())
        return;
    QPointer<SubmitBillPage> self(this);
    const bool edit = m_state->isEdit();
    m_leaveDialog =
        showLeaveQuestion(this, {.title = edit ? QStringLiteral("保存修改？") : QStringLiteral("保存账单？"),
                                 .message = edit ? QStringLiteral("账单的修改还没有保存，离开后将不会保留。")
                                                 : QStringLiteral("这笔账单还没有保存，离开后将不会保留。"),
                                 .namePrefix = QStringLiteral("submitBillLeave"),
                                 .onDiscard =
                                     [self, proceed] {
                                         if (!self)
                                             return;
                                         // Set before going on, because the follow-up may ask the
                                         // page again whether it has unsaved changes.
                                         self->m_letGo = true;
                                         if (proceed)
                                             proceed();
                                     },
                                 // The keypad's save key: its checks run, and a refused save keeps the page open.
                                 .onSave =
                                     [self, proceed] {
                                         if (!self)
                                             return;
                                         // Stored before the save key is pressed, since a save
                                         // that finishes within that call would already look for
                                         // it in closePage().
                                         self->m_afterSave = proceed;
                                         self->m_state->keypad().onCellTap(CalculatePanelState::KEY_SAVE);
                                     }});
}

void SubmitBillPage::showFeeLine()
{
    m_feeLine->showLine();
}

void SubmitBillPage::hideFeeLine()
{
    // The other input may still be open: the line stays for it.
    if (!form().feeCheckProvider.value() && !form().couponCheckProvider.value())
        m_feeLine->hideLine();
}

// Choosing no account is allowed and reaches the state as an empty value. The sheet is closed
// before the state hears of the choice.
void SubmitBillPage::openAssetChooser(const QString &title, qint64 selectedAssetId)
{
    QPointer<SubmitBillPage> self(this);
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseAssetSheetWidget(
        [self, sheet](const std::optional<Asset> &asset) {
            if (!self)
                return;
            if (*sheet)
                closeRoute(*sheet);
            self->m_state->onAssetChosen(asset);
        },
        {.canChooseNull = true, .choosedAssetId = selectedAssetId, .title = title});
    chooser->setObjectName(QStringLiteral("submitBillAssetSheet"));
    *sheet = chooser;
    showPageSheet(chooser, {});
}

// The dialog opens its own route instead of going through showPageSheet(), so the hook that
// returns the focus is attached here.
void SubmitBillPage::openCurrencyDialog(int billType, const std::optional<Asset> &account, const CurrencyValues &values)
{
    QPointer<SubmitBillPage> self(this);
    RouteHandle handle = CurrencyConvertDialog::show(this, billType, account, values, [self](const CurrencyValues &v) {
        if (self)
            self->m_state->_onSetCurrency(v);
    });
    if (Route *route = handle.route()) {
        connect(route, &Route::closed, this, [self] {
            // Waits one turn of the event loop, as showPageSheet() does, so the focus handling of
            // the closing route is over first.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->takeBackFocus();
            });
        });
    }
}

void SubmitBillPage::openCurrencyListSheet()
{
    QPointer<SubmitBillPage> self(this);
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new SelectedCurrencyListSheet(S::currency_manage_title(), [self, sheet](const Currency &currency) {
        if (*sheet)
            closeRoute(*sheet);
        // A currency without a symbol is passed on as an empty string.
        if (self)
            self->m_state->onChooseCurrency(currency.symbol.value_or(QString()));
    });
    chooser->setObjectName(QStringLiteral("submitBillCurrencySheet"));
    *sheet = chooser;
    showPageSheet(chooser, {});
}

void SubmitBillPage::showCouponTips()
{
    TipsSheetButtons buttons;
    buttons.confirmText = S::common_i_see();
    // The button hands over the sheet to close, so this callback needs no pointer to the page.
    buttons.onConfirm = [](QWidget *sheet) { closeRoute(sheet); };
    auto *tips = new IndexTipsListSheet(
        S::coupon(), QStringList{S::coupon_tips_rules(), S::coupon_eg_1(), S::coupon_eg_2()}, std::move(buttons));
    tips->setObjectName(QStringLiteral("submitBillCouponTips"));
    showPageSheet(tips, {});
}

// Ends the state's work but leaves the page's route open; closePage() is the one that does both.
void SubmitBillPage::onStateEnded()
{
    m_state->close();
}

void SubmitBillPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sets the focus; a later show leaves it where the user had it. The
    // delayed call also steps back if a child of the page has taken the focus by then.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        QPointer<SubmitBillPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->focusWidget())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

// The order of the checks matters: tab switching works even from the remark, the remark then keeps
// its other keys, an open image panel catches Enter, and only what is left goes to the keypad.
void SubmitBillPage::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+Tab and Ctrl+Shift+Tab change the type tab.
    if ((mods & Qt::ControlModifier) && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        if (m_tabs && m_tabs->count() > 0) {
            const bool back = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            // Going back adds the count less one, which keeps the sum from turning negative: with
            // 3 tabs, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
            selectTab((m_currentIndex + (back ? m_tabs->count() - 1 : 1)) % m_tabs->count());
        }
        // Taken even when there are no tabs, so the key does nothing on an edited bill.
        event->accept();
        return;
    }
    QWidget *focused = focusWidget();
    if (focused == m_remark) {
        // Keys belong to the remark; Esc hands them back to the keypad.
        if (event->key() == Qt::Key_Escape) {
            setFocus(Qt::OtherFocusReason);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // The open panel covers the keypad's save key: Enter first closes it, with its upload
    // check; a refused close saves nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && form().imageCheckNotifier.value() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        // A held Enter stops here, so its repeats cannot close the panel and save. After a
        // successful close the same key press carries on to the keypad below.
        if (event->isAutoRepeat() || !_switchImage())
            return;
    }
    CalculatePanelState::HardwareKey key;
    key.key = event->key();
    // Tells the keypad whether the key came from the number pad.
    key.keypad = mods & Qt::KeypadModifier;
    key.down = true;
    // The Chinese full stop is recognised by its text and given an id of its own, whatever key
    // code came with it.
    if (event->text() == QStringLiteral("。"))
        key.key = CalculatePanelState::CHINESE_FULL_STOP_KEY_ID;
    // Shortcuts with Ctrl, Alt or Meta are kept from the keypad. A key that it does not use goes
    // to the base class, which lets it travel on to the parent.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        m_state->keypad().onKeyboardInput(key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SubmitBillPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void SubmitBillPage::open(const QWidget *context, SubmitBillOptions options)
{
    gotoPage(context, new SubmitBillPage(std::move(options)));
}
