#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bill/calendar_hub_presenter.h"
#include "ui/base/base_state.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class BillListView;
class CalendarHubGrid;
class PNAppBar;
class PNFabButton;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The calendar view of a month of the current book: a month calendar whose day cells carry the
// day's spending and income, the month's income, spending and balance, and the bills of the
// selected day. Opened with a month (year and month above 0) or on today.
class CalendarHubPage : public QWidget, public BaseState, public CalenderHubView
{
    Q_OBJECT
public:
    static const QString kSlideGuideKey;

    explicit CalendarHubPage(int year, int month, QWidget *parent = nullptr);
    ~CalendarHubPage() override;

    int year() const { return m_year; }
    int month() const { return m_month; }

    // The selected day on opening: today, or in the given month the day with today's number
    // (its last day when the month is shorter), at 00:00.
    static QDateTime initialSelectedDate(int year, int month, const QDateTime &now);
    // Cell width / cell height of the calendar for the window.
    static double cellRatio(const QSizeF &window);

    void onGetData(int year, int month, RangeBillListDay grouping, std::optional<QList<Bill>> dayBills) override;
    void onGetBillsOfDay(int year, int month, int day, QList<Bill> bills) override;
    void onLoadFailed(int year, int month) override;

    bool isReady() const { return m_ready; }
    const QDateTime &selectedDate() const { return m_selectedDate; }
    const RangeBillListDay &monthBills() const { return m_monthBills; }
    const QList<Bill> &dayBills() const { return m_dayBills; }
    bool slideGuideShown() const { return m_slideGuideShown; }
    bool isBusy() const { return m_busy; }
    CalendarHubPresenterImpl *presenter() const { return m_presenter; }
    CalendarHubGrid *calendar() const { return m_calendar; }
    QWidget *slideGuide() const { return m_guide; }
    QWidget *todayAction() const { return m_today; }
    // The today action's opacity (0 on today, 1 otherwise, fading between).
    double todayOpacity() const;
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    PNFabButton *addButton() const { return m_fab; }
    QWidget *listBody() const { return m_body; }
    // The header and the bills of the selected day, painted as the month list paints them;
    // null for a day without bills.
    BillListView *dayList() const;
    QScrollArea *scrollArea() const { return m_scroll; }

    // The page's actions, as their controls run them.
    QCoro::Task<> _autoRefresh(bool force);
    QDateTime _changeDate(const QDate &date);
    void onDayTapped(const QDate &date);
    void onMonthChanged(const QDate &day);
    void onMonthPicked(int year, int month);
    void onToday();
    void openMonthChooser();

protected:
    EventMap initEventBus() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void becomeReady();
    void processBillList(QList<Bill> bills);
    void _hideSlideGuide();
    void resetMonth();
    void setBusy(bool busy);
    void rebuild();
    void updateToday(bool animate);
    void placeFab();
    QWidget *_buildSummaryView();

    int m_year;
    int m_month;
    bool m_ready = false;
    QDateTime m_selectedDate;
    RangeBillListDay m_monthBills;
    QHash<QString, const AbsBillGroup *> m_dayGroups;
    QList<Bill> m_dayBills;
    CalendarHubPresenterImpl *m_presenter = nullptr;
    bool m_slideGuideShown = false;
    bool m_busy = false;

    QVBoxLayout *m_layout;
    PNAppBar *m_appBar = nullptr;
    QWidget *m_today = nullptr;
    QGraphicsOpacityEffect *m_todayEffect = nullptr;
    PNRefreshAppBarButton *m_refreshButton = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    CalendarHubGrid *m_calendar = nullptr;
    QPointer<QWidget> m_guide;
    QPointer<QWidget> m_body;
    QPointer<BillListView> m_dayList;
    // The day's bills as the list shows them.
    std::shared_ptr<RangeBillListSingleGroup> m_dayGroup;
    PNFabButton *m_fab = nullptr;
};
