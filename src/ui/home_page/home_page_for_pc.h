#pragma once

#include "core/bill/range_bill_list_presenter.h"
#include "ui/base/base_state.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/refresh_buttons.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class BudgetCategoryCompareChart;
class BudgetCategoryListTableWidget;
class BudgetEntryForPC;
class CategoryPieChartDashBoard;
class DailyBarChartDashBoard;
class HomePageData;
class MainRangeSummaryDashBoard;
class PNAppBar;
class QScrollArea;

// The current book in the desktop app bar: its cover and name on a chip that opens the book
// list; nothing with nobody logged in or without a current book. It follows "book.submit" of
// the current book, "book.switch" and "account.change".
class BookEntryForPC : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit BookEntryForPC(QWidget *parent = nullptr);
    ~BookEntryForPC() override;

    // The chip, or null when none is shown.
    QWidget *chip() const { return m_chip; }

protected:
    EventMap initEventBus() override;

private:
    void rebuild();
    QPointer<QWidget> m_chip;
};

// The dashboard column of the desktop home, pulled to refresh: the range summary, the daily
// bars, the category pie, then the budget card, the budget compare chart and the budget table
// of the shown month.
class MainDashBoardPage : public QWidget
{
    Q_OBJECT
public:
    explicit MainDashBoardPage(std::function<QCoro::Task<>()> onRefresh, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }

    MainRangeSummaryDashBoard *summary() const { return m_summary; }
    DailyBarChartDashBoard *dailyBars() const { return m_dailyBars; }
    CategoryPieChartDashBoard *pie() const { return m_pie; }
    BudgetEntryForPC *budgetEntry() const { return m_budgetEntry; }
    BudgetCategoryCompareChart *compareChart() const { return m_compareChart; }
    BudgetCategoryListTableWidget *budgetTable() const { return m_budgetTable; }

private:
    QScrollArea *m_scroll;
    MainRangeSummaryDashBoard *m_summary = nullptr;
    DailyBarChartDashBoard *m_dailyBars = nullptr;
    CategoryPieChartDashBoard *m_pie = nullptr;
    BudgetEntryForPC *m_budgetEntry = nullptr;
    BudgetCategoryCompareChart *m_compareChart = nullptr;
    BudgetCategoryListTableWidget *m_budgetTable = nullptr;
};

// The "bills" page of the desktop arrangement: the app bar with the current book, the
// statistics link and the search box; the dashboards beside the month list for a logged-in
// user, the login tips otherwise; the add and refresh buttons. It keeps the loaded month in
// HomePageData and patches it on bill events.
class HomePageForPC : public QWidget, public BaseState, public RangeBillListView
{
    Q_OBJECT
public:
    explicit HomePageForPC(QWidget *parent = nullptr);
    ~HomePageForPC() override;

    HomePageData &data() const { return *m_data; }
    PNAppBar *appBar() const { return m_appBar; }
    QWidget *searchBox() const { return m_searchBox; }
    QWidget *statAction() const { return m_statAction; }
    BookEntryForPC *bookEntry() const { return m_bookEntry; }
    // The body: the login tips for nobody logged in, else the row of dashboards and list.
    QWidget *body() const { return m_body; }
    MainBillListForPC *billList() const { return m_billList; }
    // The dashboard column; null with nobody logged in.
    MainDashBoardPage *dashBoard() const { return m_dashBoard; }
    // The floating buttons, null while not shown.
    PNFabButton *addButton() const { return m_addButton; }
    PNRefreshFloatingActionButton *refreshButton() const { return m_refreshButton; }

    // The bill time of a new bill from the add button: the date of the day selected in the
    // month list's calendar (the 1st of the shown month when none) and the current time of day.
    QDateTime newBillTime() const;

    RangeBillListPresenterImpl *presenter() const { return m_presenter; }
    // The presenter's result: a list replaces the loaded month; none (a failed load) only
    // stops the spinner.
    void onGetData(std::optional<MonthBillList> list, bool fromLocal) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildBody();
    void rebuildFloatingButtons();
    void placeFloatingButtons();
    QCoro::Task<> _autoRefresh(bool force, bool isInitRefresh = false);
    void _scrollToTop();

    std::shared_ptr<HomePageData> m_data;
    RangeBillListPresenterImpl *m_presenter = nullptr;
    PNAppBar *m_appBar = nullptr;
    QWidget *m_searchBox = nullptr;
    QWidget *m_statAction = nullptr;
    BookEntryForPC *m_bookEntry = nullptr;
    QPointer<QWidget> m_body;
    QPointer<MainBillListForPC> m_billList;
    QPointer<MainDashBoardPage> m_dashBoard;
    QPointer<QWidget> m_fabs;
    QPointer<PNFabButton> m_addButton;
    QPointer<PNRefreshFloatingActionButton> m_refreshButton;
    bool m_bodyForLogin = false;
};
