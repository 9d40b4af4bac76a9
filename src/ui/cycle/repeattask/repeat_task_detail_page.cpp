/*
 * Shows one task's bills, switching between a list view and an empty hint. The app bar button, the
 * refresh indicator and the bill events all lead to the presenter, whose answers arrive in
 * onGetBillList. Bills that are accepted go into the group m_list, which is also what the list's
 * model shows and what the header counts. showList then hands the group to the model again and
 * picks the page of the stack.
 */
#include "ui/cycle/repeattask/repeat_task_detail_page.h"

#include "core/i18n/s.h"
#include "ui/billview/bill_list_view.h"
#include "ui/cycle/widget/cycle_bills_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The space of the list's last row under the bills.
constexpr int kFooterHeight = 24;
} // namespace

RepeatTaskDetailPage::RepeatTaskDetailPage(RepeatTask task, QWidget *parent)
    : QWidget(parent), m_task(std::move(task)), m_list(std::make_shared<RangeBillListSingleGroup>())
{
    setObjectName(QStringLiteral("repeatTaskDetailPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget *> actions;
    m_refreshButton =
        buildBillsRefreshButton(QStringLiteral("repeatTaskDetailRefresh"), [this] { (void)refreshBillList(); });
    // The builder may give no button; the bar then has no actions and m_refreshButton stays null.
    if (m_refreshButton)
        actions << m_refreshButton;
    m_appBar = AppTheme::buildAppBar(S::repeattask_list_title(), {.actions = actions, .tapScrollToTop = true});
    layout->addWidget(m_appBar);

    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("repeatTaskDetailStack"));
    auto *listBox = new QWidget;
    auto *listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(12, 0, 12, 0);
    m_listView = new BillListView;
    m_listView->setObjectName(QStringLiteral("repeatTaskDetailList"));
    m_listView->setProperty("pnPrimaryScroll", true);
    m_listView->billModel()->setFooterHeight(kFooterHeight);
    // The model keeps the title function and the title is worked out at each call, so the count
    // follows m_list. Once the page is gone the function returns an empty title.
    QPointer<RepeatTaskDetailPage> self(this);
    m_listView->billModel()->setGroupTitle(
        [self](const AbsBillGroup &) { return self ? self->headerTitle() : QString(); });
    listColumn->addWidget(m_listView);
    m_stack->addWidget(listBox);
    auto *emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(12, 0, 12, 0);
    m_empty = buildDefaultEmpty(QMargins(0, 32, 0, 32), S::repeattask_bill_list_empty());
    m_empty->setObjectName(QStringLiteral("repeatTaskDetailEmpty"));
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    m_stack->addWidget(emptyBox);
    // The indicator wraps the whole stack and not just the list, so the empty hint lies inside it
    // too.
    m_indicator = buildBillsRefreshIndicator(
        m_stack, this, [this] { return refreshBillList(); }, QStringLiteral("repeatTaskDetailRefreshIndicator"));
    layout->addWidget(m_indicator, 1);

    m_presenter = new RepeatTaskDetailPresenterImpl(this, this);
    // The group is still empty here, so the page opens on the hint until bills arrive.
    showList();
}

RepeatTaskDetailPage::~RepeatTaskDetailPage()
{
    // The bus handlers capture a bare this and use m_presenter, so the state has to end while the
    // page's members still exist.
    endState();
}

QString RepeatTaskDetailPage::headerTitle() const
{
    return S::repeattask_bill_record2() + u'(' + QString::number(m_list->bills().size()) + S::common_tiao() + u')';
}

BaseState::EventMap RepeatTaskDetailPage::initEventBus()
{
    // A changed bill is handed to the presenter by itself. The other event asks for the whole list
    // with the second argument set to true, which refreshBillList() leaves at its default.
    return billsPageEvents([this](const Bill &bill) { m_presenter->onBillChanged(m_task, bill); },
                           [this] { (void)m_presenter->refreshBillList(m_task, true); });
}

void RepeatTaskDetailPage::onStateStarted()
{
    showRefreshAfterFirstFrame(this, m_indicator, kStartDelayMs);
}

QCoro::Task<> RepeatTaskDetailPage::refreshBillList()
{
    QPointer<RepeatTaskDetailPresenterImpl> presenter(m_presenter);
    // Nothing of the page is used after the wait, so the page may close while the load is still
    // running.
    if (presenter)
        co_await presenter->refreshBillList(m_task);
}

void RepeatTaskDetailPage::onGetBillList(std::optional<QList<Bill>> bills, bool)
{
    // Device and server answers are treated alike, as the flag is ignored. The page is redrawn
    // when takeLoadedBills returns true.
    if (takeLoadedBills(m_refreshButton, std::move(bills), m_list))
        showList();
}

void RepeatTaskDetailPage::showList()
{
    BillRowOptions options;
    options.showDate = true;
    options.fullDate = true;
    m_listView->billModel()->setList(m_list, options);
    // The indexes follow the order of the addWidget calls in the constructor: 0 is the list, 1 the
    // hint.
    m_stack->setCurrentIndex(m_list->bills().isEmpty() ? 1 : 0);
}

void RepeatTaskDetailPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
