#pragma once

#include "core/bean/statistics/time_range_statistics.h"
#include "core/stat/stat_presenter.h"
#include "ui/statistics/chart/chart_wrappers.h"
#include "ui/statistics/chart/pie_wrappers.h"
#include "ui/widget/sliced_fill.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BillStatFilterList;

class PNAppBar;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QScrollArea;
class QVBoxLayout;
class StatFilterActionButtonForMobile;
class StatProviders;
class StatTopItemsWidget;

// The statistics page: for the shared period, books and members the summary, the category rows
// and the day or month table, loaded from the device first and then, for a logged-in user, from
// the server. Opened for a month (year and month above 0), or for the period chosen last.
// Compact windows show the period title with arrows and the filter action; wider windows the
// filter column beside the statistics.
class BillStatPage : public QWidget, public StatView
{
    Q_OBJECT
public:
    explicit BillStatPage(int year = 0, int month = 0, QWidget *parent = nullptr);
    ~BillStatPage() override;

    int year() const { return m_year; }
    int month() const { return m_month; }

    void onGetData(const std::optional<TimeRangeStatistics> &statistics) override;
    // The phone filter page's answer.
    void onGetFilter(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members);
    void onFilterChanged();
    void _refresh(bool force);

    // Phone windows held upright, or widths from 500 to 767.
    static bool isCompact(const QSize &window);

    const TimeRangeStatistics &statistics() const { return m_stat; }
    int categoryKind() const { return m_kind; }
    void setCategoryKind(int kind);
    bool forceFlag() const { return m_force; }
    bool compact() const { return m_compact; }
    StatProviders &providers() const { return *m_providers; }
    StatPresenterImpl *presenter() const { return m_presenter.get(); }
    PNAppBar *appBar() const { return m_appBar; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    StatFilterActionButtonForMobile *filterButton() const { return m_filterButton; }
    BillStatFilterList *filterList() const { return m_filterList; }
    StatTopItemsWidget *summary() const { return m_summary; }
    DailyChartWrapper *dailyChart() const { return m_dailyChart; }
    MonthChartWrapper *monthChart() const { return m_monthChart; }
    CategoryPieChartWrapper *categoryPie() const { return m_categoryPie; }
    MemberPieChartWrapper *memberPie() const { return m_memberPie; }
    QWidget *listBody() const { return m_body; }
    // Whether rows of the list are still to be made (they follow the charts a few at a time).
    bool isFillingList() const { return m_rowsFill.isRunning(); }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFrame();
    void rebuildList();
    QCoro::Task<> runRefresh();
    void onClickCateStat(const CategoryStat &row, int index);
    // position: the palette position the row was drawn with.
    void showBillsOfCategory(const CategoryStat &row, int position);
    void showBillsOfMember(const MemberStat &member);

    int m_year;
    int m_month;
    std::shared_ptr<StatProviders> m_providers;
    std::unique_ptr<StatPresenterImpl> m_presenter;
    TimeRangeStatistics m_stat;
    int m_kind = 0;
    bool m_force = false;
    bool m_compact = false;
    bool m_built = false;

    QVBoxLayout *m_layout;
    QPointer<QWidget> m_frame;
    PNAppBar *m_appBar = nullptr;
    PNRefreshAppBarButton *m_refreshButton = nullptr;
    StatFilterActionButtonForMobile *m_filterButton = nullptr;
    BillStatFilterList *m_filterList = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    // The rows below the charts, made a few at a time.
    SlicedFill m_rowsFill;
    StatTopItemsWidget *m_summary = nullptr;
    QPointer<DailyChartWrapper> m_dailyChart;
    QPointer<MonthChartWrapper> m_monthChart;
    QPointer<CategoryPieChartWrapper> m_categoryPie;
    QPointer<MemberPieChartWrapper> m_memberPie;
};
