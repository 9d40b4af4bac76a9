#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/search/search_presenter.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class BillListView;
class DateFilterPanel;
class MoreFilterPanel;
class PNRefreshIndicator;
class ProcessButton;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SearchFilterButton;
class SearchSummaryWidget;

// The bill search: a keyword searched on the device at every edit and, for a logged-in user,
// on the server page by page, narrowed by a date filter, a type, a money range and a book.
class SearchPage : public QWidget, public BaseState, public SearchView
{
    Q_OBJECT
public:
    // The bills are shown this many at a time, the next ones when the list nears its end;
    // only the rows in view are drawn.
    static constexpr int kRowBatch = 100;
    // How long a device search may keep its bills waiting before the spinner shows.
    static constexpr int kBusyDelayMs = 150;

    explicit SearchPage(QWidget *parent = nullptr);
    ~SearchPage() override;

    // ---- what the page shows, for tests
    QLineEdit *searchField() const { return m_field; }
    QWidget *cancelIcon() const { return m_cancel; }
    QWidget *serverLink() const { return m_serverLink; }
    ProcessButton *loadMoreButton() const { return m_loadMore; }
    SearchFilterButton *dateButton() const { return m_dateButton; }
    SearchFilterButton *filterButton() const { return m_filterButton; }
    DateFilterPanel *datePanel() const { return m_datePanel; }
    MoreFilterPanel *moreFilterPanel() const { return m_morePanel; }
    QWidget *dimLayer() const { return m_dim; }
    SearchSummaryWidget *summary() const { return m_summary; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    // The spinner beside the field while a device search keeps its bills waiting.
    QWidget *busyIndicator() const { return m_busy; }
    SearchPresenterImpl *presenter() const { return m_presenter.data(); }
    const RangeBillListSingleGroup &results() const { return *m_list; }
    // The list of the found bills (its first row, the group's, is hidden: the summary card
    // stands for it).
    BillListView *resultsView() const { return m_rowsView; }
    // The bills shown in the list so far (the first ones of the results).
    int shownBillCount() const { return m_rowsShown; }
    bool isServerMode() const { return m_serverMode; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_loadingMore; }
    int pageCount() const { return m_pageCount; }
    bool isDatePanelOpen() const { return m_dateOpen; }
    bool isMorePanelOpen() const { return m_moreOpen; }
    const DateFilter &dateFilter() const { return *m_date; }

    // ---- SearchView
    void onGetListFromLocal(const QList<Bill> &bills) override;
    void onGetFirstFromLocal(const QList<Bill> &newest) override;
    void onGetWholeFromLocal(std::shared_ptr<RangeBillListSingleGroup> list) override;
    void onGetListFromServer(const QList<Bill> &bills, bool hasMore) override;
    void onServerPageFailed() override;
    void onLocalSearchBusy(bool busy) override;

    // The device search of the keyword and filters.
    void loadFromLocal();
    // A first server page (as the refresh does) or the next one.
    QCoro::Task<void> loadFromServer(bool firstPage);
    // The next page, when one follows and none is on its way.
    void requestMore();

    // Whether the money filter narrows the search: a maximum of at least 0, not below the
    // minimum.
    static bool moneyApplies(const std::optional<MoneyFilter> &money);

protected:
    EventMap initEventBus() override;
    void onStateEnded() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildStack();
    SearchQuery query() const;
    QCoro::Task<void> loadPage(bool firstPage, bool loadingMore);
    void onKeywordChanged();
    void toggleDatePanel();
    void toggleMorePanel();
    void closePanels();
    void runAnimations();
    void placePanels();
    // Shows the list: its first kRowBatch bills, or as many as were shown with keepShown.
    void showResults(std::shared_ptr<RangeBillListSingleGroup> list, bool keepShown);
    // The next kRowBatch bills; false when all are shown.
    bool showMoreRows();
    // The list's height: its shown rows, laid out in the page's scroll area.
    void fitRowsView();
    void followCurrentRow();
    void updateLoadMore();
    void updateFilterButtons();
    void onScrolled();
    void removeBill(const Bill &bill);

    QPointer<SearchPresenterImpl> m_presenter;
    std::shared_ptr<RangeBillListSingleGroup> m_list;
    std::shared_ptr<DateFilter> m_date;
    std::optional<MoneyFilter> m_money;
    std::optional<TypesFilter> m_types;
    std::shared_ptr<BookFilter> m_books;
    bool m_serverMode = false;
    int m_pageCount = 0;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    bool m_dateOpen = false;
    bool m_moreOpen = false;

    QWidget *m_appBar = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_cancel = nullptr;
    QWidget *m_busy = nullptr;
    // A device search that answers at once shows no spinner: it shows after this quiet time.
    QTimer *m_busyDelay = nullptr;
    QWidget *m_serverLink = nullptr;
    QLabel *m_serverLinkText = nullptr;
    SearchSummaryWidget *m_summary = nullptr;
    BillListView *m_rowsView = nullptr;
    int m_rowsShown = 0;
    ProcessButton *m_loadMore = nullptr;
    QScrollArea *m_scroll = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    SearchFilterButton *m_dateButton = nullptr;
    SearchFilterButton *m_filterButton = nullptr;
    QWidget *m_stack = nullptr;
    QWidget *m_dim = nullptr;
    DateFilterPanel *m_datePanel = nullptr;
    MoreFilterPanel *m_morePanel = nullptr;
    QPointer<QPropertyAnimation> m_dateSlide;
    QPointer<QPropertyAnimation> m_moreSlide;
};

// The card above the results: "搜索汇总", and while more pages follow the number of bills
// loaded so far with "笔" and a help icon; below it the sums of the found bills. Nothing for
// a list without bills.
class SearchSummaryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SearchSummaryWidget(QWidget *parent = nullptr);
    void setData(const AbsRangeBillList &list, bool hasMore);
    QString summaryText() const;
    QWidget *countView() const { return m_count; }
    QWidget *helpIcon() const { return m_help; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showMoreTips();

    QLabel *m_text;
    QLabel *m_countLabel;
    QWidget *m_count;
    QWidget *m_help;
};
