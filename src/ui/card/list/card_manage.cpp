/*
 * Shows the stored cards as a page with an app bar, type chips, a sortable list and a save bar.
 * Presenter callbacks and user actions set a few flags (m_hasList, m_sortMode, m_unsavedOrder,
 * m_saving) and then call rebuild(), which replaces the whole content instead of changing widgets
 * in place. The flag therefore has to be set before rebuild() is called. The presenter is created
 * a short delay after the page starts, so code that can run earlier tests m_presenter first.
 */
#include "ui/card/list/card_manage.h"

#include "core/account/account_manager.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/base/navigator.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/card/card_type.h"
#include "ui/card/list/card_item_widget.h"
#include "ui/card/submit/card_submit.h"
#include "ui/common/clipboard_utils.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_reorderable_list.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace {
const QString kCopied = QStringLiteral("复制成功");

// Goes by the operating system, not by the window width that sets m_mobile. A phone system shows
// the drag handles at all times and therefore gets no sort button.
bool isPhoneSystem()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::Android || os == OsKind::IOS;
}

// The refresh button is offered where there is no pull to refresh: on desktop systems.
bool hasRefreshButton()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::Windows || os == OsKind::MacOS || os == OsKind::Linux;
}

// A chip of the type strip: the text on the chip colour, or on the secondary colour when chosen.
PNButtonBase *typeChip(const QString &text, bool chosen, std::function<void()> onTap)
{
    auto *chip = new PNButtonBase;
    chip->setObjectName(QStringLiteral("cardTypeChip"));
    chip->setProperty("chosen", chosen);
    chip->setAccessibleName(text);
    // The chosen state is copied into the style functions, so a chip keeps the look it was made
    // with; a tap shows another choice only because onChipTapped() rebuilds the strip.
    chip->setSurface(
        [chosen] {
            const ThemeData &t = ThemeManager::current();
            return chosen ? t.scheme.secondary : t.chipBackground;
        },
        16);
    chip->setPadding(QMargins(12, 6, 12, 6));
    chip->setMinimumButtonSize(QSize(56, 32));
    chip->addLabel(text, [chosen] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withSize(13).withColor(chosen ? t.scheme.onSecondary
                                                                    : t.textTheme.bodyMedium.color);
    });
    chip->setCursor(Qt::PointingHandCursor);
    chip->setOnPressed(std::move(onTap));
    return chip;
}

// The strip of type chips: one row that scrolls sideways, by the wheel too, without a bar.
class ChipStrip : public QScrollArea
{
public:
    explicit ChipStrip(QWidget *row)
    {
        setObjectName(QStringLiteral("cardTypeChips"));
        setFrameShape(QFrame::NoFrame);
        // The row grows to the width of the strip when the chips need less, and scrolls when they
        // need more.
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(CardManage::kChipBarHeight);
        // Neither the viewport nor the row fills its background, so the colour painted by the page
        // shows through.
        viewport()->setAutoFillBackground(false);
        row->setAutoFillBackground(false);
        setWidget(row);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        QScrollBar *bar = horizontalScrollBar();
        // A plain vertical wheel moves the strip sideways when there is no horizontal delta. One
        // notch of -120 adds 60 to the bar value; the scroll bar clamps the result to its range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        // Accepted even at either end of the strip, so the wheel event does not go on to a parent
        // widget.
        event->accept();
    }
};

// What a pull of the list runs: the forced refresh, while the page lives.
QCoro::Task<> pullRefresh(QPointer<CardManagePresenterImpl> presenter)
{
    // The pointer is taken by value, so the coroutine owns its copy and does not depend on the
    // indicator's lambda. With the presenter gone the task ends at once.
    if (presenter)
        co_await presenter->refreshByUser();
}
} // namespace

CardManage::CardManage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardManage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    if (hasRefreshButton()) {
        // A tap only starts the button's animation; it is stopped later by onGetList() with a
        // server list, by onGetListFailed() or by onRefreshSkipped(). Before the presenter exists
        // none of these would come, so the button is stopped right here.
        m_refreshButton = new PNRefreshAppBarButton([this] {
            m_refreshButton->startRefresh();
            if (m_presenter)
                m_presenter->refreshByUser();
            else
                m_refreshButton->stopRefresh();
        });
        m_refreshButton->setObjectName(QStringLiteral("cardRefresh"));
        // Kept hidden while it has no parent; buildAppBar() shows it once it sits in a bar.
        m_refreshButton->hide();
    }
    // With m_hasList still false this puts up the placeholder page.
    rebuild();
}

CardManage::~CardManage()
{
    endState();
    delete m_refreshButton; // without a parent while the content is being rebuilt
}

QString CardManage::helpUrl()
{
    return QString::fromUtf8(BuildSettings::cardGuideUrl);
}

BaseState::EventMap CardManage::initEventBus()
{
    return {
        {QString::fromLatin1(Events::cardSubmit),
         [this](const QVariant &) {
             // An event that comes before the presenter exists can be dropped, because
             // onStateStarted() loads the list anyway once it has made one.
             if (m_presenter)
                 m_presenter->refreshAuto();
         }},
        {QString::fromLatin1(Events::accountChange),
         [this](const QVariant &) {
             // A login changes nothing here; after a logout the page empties.
             if (m_presenter && !AccountManager::instance().isLogin())
                 m_presenter->refreshAuto();
         }},
    };
}

void CardManage::onStateStarted()
{
    // The page is the timer's context object, so the call is dropped if the page is destroyed
    // during the delay.
    QTimer::singleShot(kStartDelayMs, this, [this] {
        m_presenter = new CardManagePresenterImpl(this, this);
        m_presenter->refreshAuto();
    });
}

void CardManage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void CardManage::resizeEvent(QResizeEvent *event)
{
    // The placeholder does not depend on m_mobile, so it needs no rebuild. Once there is a list,
    // only crossing the phone limit rebuilds, not each resize step, since rebuild() stores the new
    // m_mobile.
    QWidget::resizeEvent(event);
    // The title is centred only outside phone windows.
    if (m_hasList && Responsive::isMobile(this) != m_mobile)
        rebuild();
}

// ---- the view --------------------------------------------------------------------------

void CardManage::onGetList(bool fromServer)
{
    m_hasList = true;
    // A server list replaces an order dragged but not saved, so the save bar goes. A list from
    // elsewhere leaves the flag as it is.
    if (fromServer)
        m_unsavedOrder = false;
    rebuild();
    // Scheduled once in the life of the page, however many lists arrive; showSortGuide() then
    // decides whether there is anything to show.
    if (!m_guideScheduled) {
        m_guideScheduled = true;
        QTimer::singleShot(kGuideDelayMs, this, [this] { showSortGuide(); });
    }
    // A list that is not from the server leaves the button turning, as the forced refresh may
    // still be under way.
    if (fromServer && m_refreshButton)
        m_refreshButton->stopRefresh();
}

void CardManage::onGetListFailed()
{
    // The cards stay as they are shown, a dragged order with them.
    m_hasList = true;
    // With m_hasList set, a failed first load also replaces the placeholder, by the empty view if
    // there are no cards.
    rebuild();
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
}

void CardManage::onRefreshSkipped()
{
    // The button began turning on the tap, before the presenter could skip the request, so it has
    // to be stopped here too. Nothing shown has changed, hence no rebuild.
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
}

void CardManage::onDelete()
{
    rebuild();
}

// ---- building --------------------------------------------------------------------------

QList<QWidget *> CardManage::cardViews() const
{
    QList<QWidget *> out;
    if (!m_current)
        return out;
    // The list of all types knows its rows in their order; the filtered list has no such object,
    // so its cards are searched for in the content.
    if (m_reorderable)
        return m_reorderable->rows();
    for (CardItemWidget *item : m_current->findChildren<CardItemWidget *>())
        out.append(item);
    return out;
}

void CardManage::rebuild()
{
    // The scroll position is read before the old area goes; -1 means there was none.
    int scrolled = -1;
    if (m_scroll)
        scrolled = m_scroll->verticalScrollBar()->value();
    if (m_refreshButton)
        m_refreshButton->setParent(nullptr); // outlives the app bar it sits in
    // rebuild() is often called from a click on a widget inside m_current, such as a chip or the
    // sort button. Deleting at once would destroy the sender in the middle of its own signal, so
    // deletion waits for the event loop and hiding takes the old content out of the layout
    // meanwhile.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    // These point into the old content. They are cleared first because the build methods set only
    // those the new content has; m_reorderable, for one, stays null for a filtered list.
    m_appBar = nullptr;
    m_chipBar = nullptr;
    m_reorderable = nullptr;
    m_scroll = nullptr;
    m_saveButton = nullptr;

    if (!m_hasList) {
        auto *placeholder = new LazyLoadEmptyPage({.title = S::card_manage_title()});
        m_appBar = placeholder->appBar();
        m_current = placeholder;
    } else {
        m_mobile = Responsive::isMobile(this);
        m_current = buildContent();
    }
    m_root->addWidget(m_current);
    m_current->show();
    // The new area has no scroll range until it is laid out, so setting 340 now would be clamped
    // to a smaller value. The zero timer waits for the event loop, and the area as context cancels
    // the call if another rebuild has deleted it by then.
    if (m_scroll && scrolled > 0) {
        QPointer<QScrollArea> area = m_scroll;
        QTimer::singleShot(0, area, [area, scrolled] { area->verticalScrollBar()->setValue(scrolled); });
    }
}

QWidget *CardManage::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cardManageContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Decided once for both the strip and the app bar, which drops its divider when the strip
    // follows below.
    const bool chips = m_presenter && m_presenter->showTypeChips();
    column->addWidget(buildAppBar(chips));
    if (chips)
        column->addWidget(buildChipBar());
    const bool empty = !m_presenter || m_presenter->shownCards().isEmpty();
    // The stretch gives the list all spare height. The save bar is added after it, outside the
    // scroll area, and so stays in view at the bottom.
    column->addWidget(empty ? buildEmpty() : buildList(), 1);
    if (m_unsavedOrder)
        column->addWidget(buildSaveBar());
    return content;
}

PNAppBar *CardManage::buildAppBar(bool withChips)
{
    QList<QWidget *> actions;
    if (m_refreshButton)
        actions << m_refreshButton;
    // Sort and help are offered only with cards on show; the empty view carries its own help link.
    const bool cardsShown = m_presenter && !m_presenter->shownCards().isEmpty();
    if (cardsShown) {
        if (!isPhoneSystem()) {
            QWidget *sort = PNAppBar::buildSimpleBarAction(
                [this] {
                    m_sortMode = !m_sortMode;
                    rebuild();
                },
                {.icon = PNIcons::sort(),
                 .iconColor = m_sortMode ? ThemeManager::current().scheme.secondary : QColor(),
                 .tooltips = S::common_sort()});
            sort->setObjectName(QStringLiteral("cardSort"));
            actions << sort;
        }
        QWidget *help = PNAppBar::buildSimpleBarAction([this] { openHelp(); },
                                                       {.icon = PNIcons::help(), .tooltips = S::common_help()});
        help->setObjectName(QStringLiteral("cardHelp"));
        actions << help;
    }
    QWidget *add = PNAppBar::buildSimpleBarAction(
        [this] {
            if (AccountManager::instance().checkLogin())
                openForm(std::nullopt);
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png"), .tooltips = S::asset_add()});
    add->setObjectName(QStringLiteral("cardAdd"));
    actions << add;

    m_appBar = AppTheme::buildAppBar(
        S::card_manage_title(),
        {.actions = actions, .centerTitle = !m_mobile, .tapScrollToTop = true, .withDivider = !withChips});
    m_appBar->setObjectName(QStringLiteral("cardManageAppBar"));
    if (m_refreshButton)
        m_refreshButton->show(); // in the bar now
    return m_appBar;
}

// Needs a presenter, which buildContent() ensures by calling this only when showTypeChips() is
// true.
QWidget *CardManage::buildChipBar()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    for (const CardManagePresenterImpl::TypeCount &entry : m_presenter->typeCounts()) {
        const int type = entry.first;
        const QString name = type == CardType::kAll ? S::all() : CardType::name(type);
        // The count follows the name in brackets: three credit cards give "信用卡(3)".
        row->addWidget(typeChip(QStringLiteral("%1(%2)").arg(name).arg(entry.second), type == m_presenter->chosenType(),
                                [this, type] { onChipTapped(type); }));
    }
    row->addStretch(1);
    m_chipBar = new ChipStrip(strip);
    return m_chipBar;
}

QWidget *CardManage::buildList()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<Card> &cards = m_presenter->shownCards();
    // Each item's tap keeps its own copy of the card, so it does not depend on the presenter's
    // list staying unchanged.
    const auto item = [this](const Card &card) {
        return new CardItemWidget(card, [this, card] { showOptions(card); });
    };
    // Dragging works only in the list of all types, where row indexes go to moveCard() as they
    // are. A chosen type gets a plain column, which then carries the margins and spacing itself.
    if (m_presenter->chosenType() == CardType::kAll) {
        auto *list = new PNReorderableList;
        list->setObjectName(QStringLiteral("cardReorderableList"));
        list->setMargins(QMargins(16, 12, 16, 12));
        list->setSpacing(12);
        list->setHandlesVisible(isPhoneSystem() || m_sortMode);
        QList<QWidget *> rows;
        for (const Card &card : cards)
            rows << item(card);
        list->setRows(rows);
        connect(list, &PNReorderableList::reordered, this, &CardManage::onSortChanged);
        m_reorderable = list;
        column->addWidget(list);
        column->addWidget(new ResponsiveListFooter(true));
    } else {
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);
        for (const Card &card : cards)
            column->addWidget(item(card));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);

    m_scroll = buildPrimaryScrollArea(body, QStringLiteral("cardListScroll"));
    // m_scroll stays the inner area even when the indicator is returned around it, because
    // rebuild() reads the scroll position from there.
    if (!DeviceUtils::isRefreshIndicatorEnabled())
        return m_scroll;
    return new PNRefreshIndicator(m_scroll, [presenter = QPointer(m_presenter)] { return pullRefresh(presenter); });
}

QWidget *CardManage::buildEmpty()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cardEmpty"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // One part of the free height goes above and two below: of 300 spare pixels, 100 are above the
    // text and 200 under the link, which puts the block a little over the middle.
    column->addStretch(1);
    auto *text = new StyledLabel(QStringLiteral("暂无备份记录"), [] { return buildHintTextStyle(); });
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *link = new PNButtonBase;
    link->setObjectName(QStringLiteral("cardHelpLink"));
    link->setSurface({}, 4);
    link->setPadding(QMargins(8, 4, 8, 4));
    link->addLabel(QStringLiteral("什么是卡片备份？"), [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(ThemeManager::current().scheme.secondary);
    });
    link->setCursor(Qt::PointingHandCursor);
    link->setOnPressed([this] { openHelp(); });
    column->addWidget(link, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

QWidget *CardManage::buildSaveBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cardSaveBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 16);
    // The button is made anew by each rebuild, so a save under way is passed in as its loading
    // state.
    m_saveButton = new ProcessButton(S::common_save_orders(), [this] { saveOrder(); }, {.loading = m_saving});
    m_saveButton->setObjectName(QStringLiteral("cardSaveOrder"));
    row->addWidget(m_saveButton);
    return bar;
}

// ---- actions ---------------------------------------------------------------------------

void CardManage::onSortChanged(int oldIndex, int newIndex)
{
    // A refused move leaves the flag alone, so no save bar appears for an order that did not
    // change.
    if (!m_presenter || !m_presenter->moveCard(oldIndex, newIndex))
        return;
    m_unsavedOrder = true;
    rebuild();
}

void CardManage::onChipTapped(int type)
{
    // No null test is needed, as chips exist only after a presenter supplied them. The flag is
    // cleared before rebuild(), so the newly chosen list comes without a save bar.
    m_presenter->changeType(type);
    m_unsavedOrder = false;
    rebuild();
}

QCoro::Task<> CardManage::saveOrder()
{
    // A second tap while the first save is still running ends here, so only one save of the page
    // runs at a time.
    if (m_saving || !m_presenter)
        co_return;
    m_saving = true;
    rebuild();
    // The page can be closed while the save is awaited. After co_await no member may be touched
    // until the guard shows that the page still exists.
    QPointer guard(this);
    const bool saved = co_await m_presenter->saveOrders();
    if (!guard)
        co_return;
    m_saving = false;
    // After a failed save both flags stay, so the order and the save bar remain for another try.
    // The rebuild below is needed in either case to end the loading state.
    if (saved) {
        m_unsavedOrder = false;
        m_sortMode = false;
    }
    rebuild();
}

void CardManage::showSortGuide()
{
    // With fewer than two cards there is nothing to sort, and a user who has the key set has seen
    // the guide before.
    if (!m_presenter || m_presenter->shownCards().size() < 2 || KV::getUserBool(kSortGuideKey))
        return;
    // Never over a page or a sheet opened meanwhile (it would cover the card form and take the
    // keys typed into it): the guide waits until this page is on top again.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const Route *top = navigator->topRoute();
    if (!top || top->widget() != this) {
        // The stored connection doubles as the "already waiting" mark, so repeated calls do not
        // connect twice.
        if (!m_guideWaiting) {
            m_guideWaiting = connect(navigator, &Navigator::routesChanged, this, [this, navigator] {
                const Route *now = navigator->topRoute();
                if (!now || now->widget() != this)
                    return;
                // The member is emptied along with the disconnect, so the next showSortGuide() can
                // wait again if another page has come on top during the new delay.
                disconnect(std::exchange(m_guideWaiting, {}));
                QTimer::singleShot(kGuideDelayMs, this, [this] { showSortGuide(); });
            });
        }
        return;
    }
    auto *sheet =
        new SimpleTipsSheet(S::card_sort_tip_title(), S::card_sort_tip_msg(), S::common_i_see(), [](QWidget *sheet) {
            closeRoute(sheet);
            // Written only in the sheet's callback, so merely showing the guide does not count as
            // seen.
            KV::saveUserBool(kSortGuideKey, true);
        });
    sheet->setObjectName(QStringLiteral("cardSortGuide"));
    showSheet(this, sheet);
}

void CardManage::showOptions(const Card &card)
{
    QList<QWidget *> rows{new PNSimpleDialogTitle(S::common_option())};
    const auto option = [&rows](const QString &text, std::function<void()> action) {
        auto *row = new PNSimpleDialogOption(text, {}, true);
        QObject::connect(row, &QAbstractButton::clicked, row, [row, action = std::move(action)] {
            // The option dialog is closed before the action runs, so a form or confirmation opened
            // by the action is not stacked on top of it.
            closeRoute(row);
            action();
        });
        rows << row;
    };
    // Copying uses only the captured card and no page member, so unlike the two options below it
    // needs no guard.
    option(QStringLiteral("复制卡号"),
           [card] { copyToClipboard(CardManagePresenterImpl::copyNumberText(card), kCopied); });
    option(QStringLiteral("复制全部"),
           [card] { copyToClipboard(CardManagePresenterImpl::copyAllText(card), kCopied); });
    // The actions run later, from the dialog, when the page may already be gone; the guard then
    // turns them into nothing.
    QPointer guard(this);
    option(QStringLiteral("修改"), [guard, card] {
        if (guard)
            guard->openForm(card);
    });
    option(QStringLiteral("删除"), [guard, card] {
        if (guard)
            guard->confirmDelete(card);
    });
    rows << new PNSimpleDialogOptionCancel;
    showSimpleDialog(this, rows);
}

void CardManage::confirmDelete(const Card &card)
{
    QPointer guard(this);
    showDialogReact(this, S::common_tips(), S::delete_card_msg(),
                    {.confirmCallback =
                         [guard, card] {
                             // Both are tested, because the confirmation can come after the page
                             // or its presenter has gone.
                             if (guard && guard->m_presenter)
                                 guard->m_presenter->deleteCard(card);
                         },
                     .themeColor = ThemeManager::current().scheme.error});
}

void CardManage::openForm(const std::optional<Card> &card)
{
    // Without a card the form is for adding, with one for changing it. No result is returned to
    // this method; the page reloads through the cardSubmit event handled in initEventBus().
    gotoPage(this, new CardSubmit(card));
}

void CardManage::openHelp()
{
    openWebPage(this, S::card_manage_title(), helpUrl());
}
