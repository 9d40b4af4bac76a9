#pragma once

#include "core/bill/range_bill_list_presenter.h"
#include "core/mvp/notifier.h"
#include "platform/gui/app_lifecycle.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BillListView;
class CalendarDataDashBoard;
class HomePageData;
class PNRefreshIndicator;
class QScrollArea;

// The kinds of the header rows above the phone month list, in the order they can appear; the
// welcome card stands alone (nobody logged in, no bills).
enum class HeadItem { HeaderCard, LoginTips, BudgetCard, WeeklyCard, BaoXiaoCard, EmptyText, Welcome };

// The phone month list of the home page: the shown month's bills of the current book, newest
// first, grouped by day, under the header rows. It loads the month itself (local tables, then
// the server) and keeps it in step with bill events in place. The bill rows are painted by the
// bill list delegate, so only the rows in view are drawn.
class MainBillListForMobile : public QWidget, public BaseState, public RangeBillListView
{
    Q_OBJECT
public:
    // Builds the header row of a kind for the shown month; cards of later parts (the budget
    // and the weekly card) register theirs at start-up, a kind without builder is left out.
    using HeadRowBuilder = std::function<QWidget *(const MonthBillList &list)>;
    static void registerHeadRow(HeadItem kind, HeadRowBuilder builder);

    explicit MainBillListForMobile(QWidget *parent = nullptr);
    ~MainBillListForMobile() override;

    // A forced refresh of the shown month; ends when the refresh has ended.
    QCoro::Task<> refreshByUser();
    // Whether the list has no rows.
    bool isEmpty() const;
    bool isLoaded() const { return m_loaded; }
    const MonthBillList &list() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    BillListView *listView() const { return m_list; }
    // The header rows of the last build, in order, with their kinds.
    const QList<QPair<HeadItem, QWidget *>> &headRows() const { return m_headRows; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    RangeBillListPresenterImpl *presenter() const { return m_presenter; }

    void onGetData(std::optional<MonthBillList> list, bool fromLocal) override;
    // The budgets of the month (year, month), read by the budget card; ignored once the list
    // shows another month.
    void setMonthBudgets(int year, int month, BudgetSetV2 budgets);

Q_SIGNALS:
    // The list's rows changed (its emptiness may have changed).
    void listChanged();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;

private:
    QCoro::Task<> _autoRefresh(bool force, bool isInitRefresh = false);
    void rebuild();
    void openEntryForDay(int row);
    void onLifecycle(AppLifecycleState state);

    std::shared_ptr<HomePageData> m_data; // the shown month, patched by bill events
    RangeBillListPresenterImpl *m_presenter = nullptr;
    bool m_loaded = false;
    qint64 m_pausedAtMs = -1;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_head = nullptr;
    BillListView *m_list = nullptr;
    QWidget *m_footer = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QList<QPair<HeadItem, QWidget *>> m_headRows;
};

// The desktop month list beside the dashboards: the month calendar above the shown month's
// bills, newest first, grouped by day. It shows the desktop home's month data and follows its
// changes; it has no loading of its own. The rows are painted by the bill list delegate, so
// only the rows in view are drawn.
class MainBillListForPC : public QWidget
{
    Q_OBJECT
public:
    using OnRefresh = std::function<QCoro::Task<>()>;

    explicit MainBillListForPC(OnRefresh onRefresh = {}, QWidget *parent = nullptr);

    // The date of the day selected in the calendar; none when no day is selected.
    std::optional<QDate> getSelectedDate() const;
    // The day of the month selected in the calendar; none when no day is selected.
    std::optional<int> selectedDay() const;
    // Scrolls the list to the header of that day, when the month has one.
    void scrollToDay(int year, int month, int day);
    // Scrolls the list to its first row.
    void scrollToTop();
    // Puts the page's buttons (refresh, add) in a strip under the list, in place of any
    // before: the rows scroll above them, so no button ever covers a row's amount.
    void setButtons(QWidget *buttons);
    QWidget *buttons() const { return m_buttons; }
    // A pull of the list: refreshes unless the last accepted pull was less than 2 s ago (then
    // "请勿频繁刷新").
    QCoro::Task<> pullToRefresh();

    BillListView *listView() const { return m_list; }
    CalendarDataDashBoard *calendar() const { return m_calendar; }
    // The empty-month picture and text; hidden while the month has bills.
    QWidget *emptyView() const { return m_empty; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }

private:
    void rebuild();
    void openEntryForDay(int row);

    std::shared_ptr<HomePageData> m_data;
    OnRefresh m_onRefresh;
    qint64 m_lastPullMs = 0;
    CalendarDataDashBoard *m_calendar = nullptr;
    int m_footerSpace = 0;
    QWidget *m_empty = nullptr;
    BillListView *m_list = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QPointer<QWidget> m_buttons;
};
