#include "ui/bill/submit_bill_page.h"

#include "core/account/account_manager.h"
#include "core/bean/current_book.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/bill/calculate_panel.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/transfer_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        setFont(f);
    }
    bool current = false;
    QColor color;

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + 24, PNAppBar::kHeight};
    }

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
            p.drawRoundedRect(QRectF((width() - textWidth) / 2.0, height() - 8, textWidth, 3), 1.5, 1.5);
        }
        if (hasFocus()) {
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
        connect(tab, &QAbstractButton::clicked, this, [onTap, i] { onTap(i); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    setCurrentIndex(index);
}

void SubmitBillTabWidget::setCurrentIndex(int index)
{
    m_index = index;
    for (int i = 0; i < m_tabs.size(); ++i) {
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
            std::optional<Book> book = self->form().selectBookProvider.value();
            if (!book)
                book = CurrentBook::book();
            gotoPage(self, new CategoryManagePage(type == Bill::INCOME ? 1 : 0, book.value_or(Book())));
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png"), .tooltips = S::category_manage()});
    m_addCateAction->setObjectName(QStringLiteral("submitBillAddCate"));
    PNAppBarOptions bar;
    bar.leadingIcon = PNIcons::close();
    bar.centerTitle = true;
    bar.actions = {m_addCateAction};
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

    m_remarkRow = buildRemarkRow();
    layout->addWidget(m_remarkRow);

    m_keypad = new CalculatePanel(m_state->keypad(), this);
    auto *keypadBox = new QWidget(this);
    auto *keypadLayout = new QVBoxLayout(keypadBox);
    keypadLayout->setContentsMargins(0, 0, 0, 0);
    keypadLayout->addWidget(m_keypad);
    layout->addWidget(keypadBox);

    ensurePage(m_currentIndex);
    connect(&values.billTypeProvider, &ChangeNotifier::changed, this, [this] { refreshType(); });
    connect(&values.moneyProvider, &ChangeNotifier::changed, this,
            [this] { m_amount->setText(form().moneyProvider.value()); });
    connect(&values.remark, &ChangeNotifier::changed, this, [this] {
        if (m_remark->text() != form().remark.value())
            m_remark->setText(form().remark.value());
    });
    refreshType();
}

SubmitBillPage::~SubmitBillPage()
{
    m_state->close();
}

QWidget *SubmitBillPage::buildRemarkRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("submitRemarkRow"));
    row->setMinimumHeight(56);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 0, 12, 0);
    h->setSpacing(12);
    m_remark = new QLineEdit(row);
    m_remark->setObjectName(QStringLiteral("submitRemarkField"));
    m_remark->setPlaceholderText(S::input_bill_remark_hint());
    m_remark->setFrame(false);
    m_remark->setText(form().remark.value());
    m_remark->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(m_remark, &QLineEdit::textChanged, this, [this](const QString &text) { form().remark.set(text, false); });
    h->addWidget(m_remark, 1);
    m_amount = new QLabel(form().moneyProvider.value(), row);
    m_amount->setObjectName(QStringLiteral("submitAmount"));
    QFont f = m_amount->font();
    f.setPixelSize(24);
    m_amount->setFont(f);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(m_amount);
    return row;
}

ChooseCategoryPage *SubmitBillPage::categoryPage(int index) const
{
    return qobject_cast<ChooseCategoryPage *>(m_pageWidgets[index].data());
}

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
    if (m_state->isEdit()) {
        type = m_state->editBill()->type.value_or(Bill::SPEND);
        initCateId = m_state->editBill()->cateid.value_or(-1);
    }
    QPointer<SubmitBillPage> self(this);
    if (isTransferType(type)) {
        TransferPage::Options transfer;
        transfer.initInAssetId = m_state->isEdit() ? -1 : m_options.transferInAssetId.value_or(-1);
        transfer.bill = m_state->editBill();
        transfer.onHuanKuanChanged = [self](bool mark) {
            if (self)
                self->m_state->onHuanKuanChanged(mark);
        };
        return new TransferPage(form(), std::move(transfer));
    }
    return new ChooseCategoryPage(form(), type == Bill::INCOME ? 1 : 0, initCateId,
                                  [self](const std::optional<Category> &category) {
                                      if (self)
                                          self->m_state->_loadAssetByChooseCategory(category);
                                  });
}

void SubmitBillPage::selectTab(int index)
{
    if (m_state->isEdit() || !m_tabs || index < 0 || index >= m_tabs->count())
        return;
    m_currentIndex = index;
    m_tabs->setCurrentIndex(index);
    ensurePage(index);
    m_state->_onPageChange(index);
}

void SubmitBillPage::refreshType()
{
    const int type = form().billTypeProvider.value();
    const QColor color = getBillColor(type, ThemeManager::current().dark);
    m_amount->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_keypad->setBillType(type);
    if (m_tabs)
        m_tabs->setBillType(type);
    m_addCateAction->setVisible(!isTransferType(type));
}

void SubmitBillPage::_onClick()
{
    if (m_remark->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void SubmitBillPage::closePage()
{
    m_state->close();
    closeRoute(this);
}

void SubmitBillPage::onStateEnded()
{
    m_state->close();
}

void SubmitBillPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        QPointer<SubmitBillPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->focusWidget())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

void SubmitBillPage::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+Tab and Ctrl+Shift+Tab change the type tab.
    if ((mods & Qt::ControlModifier) && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        if (m_tabs && m_tabs->count() > 0) {
            const bool back = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            selectTab((m_currentIndex + (back ? m_tabs->count() - 1 : 1)) % m_tabs->count());
        }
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
    CalculatePanelState::HardwareKey key;
    key.key = event->key();
    key.keypad = mods & Qt::KeypadModifier;
    key.down = true;
    if (event->text() == QStringLiteral("。"))
        key.key = CalculatePanelState::CHINESE_FULL_STOP_KEY_ID;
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
