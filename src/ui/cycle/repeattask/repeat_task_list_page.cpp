#include "ui/cycle/repeattask/repeat_task_list_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/cycle/repeattask/repeat_task_item_widget.h"
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/cycle/widget/sort_popup_menu.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kButtonHeight = 44;
constexpr int kButtonBottom = 16;

// A raised button in the elevated buttons' colours.
PNButtonBase *raisedButton(const char *name)
{
    auto *button = new PNButtonBase;
    button->setObjectName(QString::fromLatin1(name));
    button->setSurface([] { return ThemeManager::current().elevatedButtonBackground; }, 6);
    button->setMinimumButtonSize(QSize(kButtonHeight, kButtonHeight));
    button->setPadding(QMargins(12, 0, 12, 0));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCoro::Task<> refreshWhileAlive(QPointer<RepeatTaskListPage> page)
{
    if (page)
        co_await page->startRefresh();
}
} // namespace

RepeatTaskListPage::RepeatTaskListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : QWidget(parent), m_onLoadFinished(std::move(onLoadFinished))
{
    setObjectName(QStringLiteral("repeatTaskListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("repeatTaskListScroll"));
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QPointer<RepeatTaskListPage> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> { return refreshWhileAlive(self); });
    m_indicator->setObjectName(QStringLiteral("repeatTaskRefreshIndicator"));
    layout->addWidget(m_indicator);

    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("repeatTaskButtonRow"));
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);

    m_presenter = new RepeatTaskListPresenterImpl(this, this);
    rebuildRows();
    rebuildButtons();
    startState();
}

RepeatTaskListPage::~RepeatTaskListPage()
{
    m_sortMenu.close();
    endState();
}

BaseState::EventMap RepeatTaskListPage::initEventBus()
{
    return {{QString::fromLatin1(Events::repeattaskRefreshLoc), [this](const QVariant &) {
                 m_presenter->refreshLocal();
                 // A refresh that is running now would drop its answer: start a new one.
                 if (m_indicator->isRefreshing())
                     (void)startRefresh();
                 else
                     m_indicator->showRefresh();
             }}};
}

void RepeatTaskListPage::onStateStarted()
{
    QPointer<RepeatTaskListPage> self(this);
    QTimer::singleShot(kStartDelayMs, this, [self] {
        if (self)
            self->m_indicator->showRefresh();
    });
}

QCoro::Task<> RepeatTaskListPage::startRefresh()
{
    QPointer<RepeatTaskListPresenterImpl> presenter(m_presenter);
    if (presenter)
        co_await presenter->startRefresh();
}

void RepeatTaskListPage::startAdd()
{
    gotoPage(this, new RepeatTaskSubmitPage());
}

void RepeatTaskListPage::openSortMenu()
{
    if (!m_sortButton)
        return;
    QPointer<RepeatTaskListPage> self(this);
    m_sortMenu = showSortPopupMenu(
        m_sortButton,
        {S::repeattast_sort_time(), S::repeattast_sort_status(), S::repeattast_sort_count(), S::repeattast_sort_type()},
        m_presenter->sortFilter(), [self](SortFilter next) {
            if (self)
                self->m_presenter->sort(next.sortBy, next.asc);
        });
}

QList<RepeatTaskItemWidget *> RepeatTaskListPage::itemWidgets() const
{
    return m_body ? m_body->findChildren<RepeatTaskItemWidget *>() : QList<RepeatTaskItemWidget *>();
}

void RepeatTaskListPage::onGetList(std::optional<QList<RepeatTask>> list)
{
    if (list) {
        const bool buttonsChange = (m_tasks.size() >= kSortButtonFrom) != (list->size() >= kSortButtonFrom);
        m_tasks = std::move(*list);
        rebuildRows();
        if (buttonsChange)
            rebuildButtons();
    }
    if (m_onLoadFinished)
        m_onLoadFinished();
}

void RepeatTaskListPage::rebuildRows()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("repeatTaskListBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    for (const RepeatTask &task : m_tasks)
        column->addWidget(new RepeatTaskItemWidget(task));

    auto *tips = new QWidget;
    tips->setObjectName(QStringLiteral("repeatTaskTips"));
    auto *tipsColumn = new QVBoxLayout(tips);
    tipsColumn->setContentsMargins(4, 4, 4, 96);
    tipsColumn->setSpacing(8);
    for (const QString &text : {S::repeattask_tips_1(), S::repeattask_tips_2(), S::repeattask_tips_3()}) {
        auto *tip = new StyledLabel(text, [] { return buildHintTextStyle(); });
        tip->setTextFormat(Qt::PlainText);
        tip->setWordWrap(true);
        tipsColumn->addWidget(tip);
    }
    column->addWidget(tips);
    column->addStretch(1);

    const int position = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false);
    m_body = body;
    QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, m_scroll, [scroll, position] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(position);
    });
}

void RepeatTaskListPage::rebuildButtons()
{
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_sortButton = nullptr;
    if (m_tasks.size() >= kSortButtonFrom) {
        PNButtonBase *sort = raisedButton("repeatTaskSortButton");
        sort->setToolTip(S::installment_sort_title());
        sort->setAccessibleName(S::installment_sort_title());
        sort->addContent(
            new PNIconView(PNIcons::sort(), 22, [] { return ThemeManager::current().elevatedButtonForeground; }));
        sort->setOnPressed([this] { openSortMenu(); });
        row->addWidget(sort);
        m_sortButton = sort;
    }
    PNButtonBase *add = raisedButton("repeatTaskAddButton");
    add->addLabel(S::common_add_with_plus(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyLarge.withColor(t.elevatedButtonForeground).withWeight(500);
    });
    add->contentRow()->setAlignment(Qt::AlignCenter);
    add->setOnPressed([this] { startAdd(); });
    row->addWidget(add, 1);
    m_addButton = add;
    placeButtons();
}

void RepeatTaskListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void RepeatTaskListPage::placeButtons()
{
    m_buttonRow->setGeometry(0, height() - kButtonBottom - kButtonHeight, width(), kButtonHeight);
    m_buttonRow->raise();
}
