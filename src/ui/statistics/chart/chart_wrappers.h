#pragma once

#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/base_stat.h"
#include "ui/widget/pn_switch.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The bar-or-line button of a chart card: a small outlined square with a bar-chart icon while
// the mode is 1 (bar) and a line-chart icon otherwise.
class ChartModeButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChartModeButton(int mode, QWidget *parent = nullptr);
    int mode() const { return m_mode; }
    void setMode(int mode);
    QSize sizeHint() const override { return {16 + 8 + 24, 16 + 8 + 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mode;
};

// A chart card of the statistics page: title, bar-or-line button, the chart and the type
// switch. The mode (1 bar, 0 line) is one device setting, "stat_chart_mode", read when a card
// starts; the type (0 spending, 1 income, -1 both, -2 balance) lives as long as the card.
class BaseChartWrapper : public QWidget
{
    Q_OBJECT
public:
    static const QString kModeKey;
    // The stored mode; bar when nothing is stored.
    static int storedMode();

    int type() const { return m_type; }
    int mode() const { return m_mode; }
    const DateFilter &dateFilter() const { return *m_dateFilter; }

    virtual QString title() const = 0;
    // The chart of the mode for the card's rows and shown type.
    virtual QWidget *buildChart(int mode) = 0;
    virtual SwitchButton *buildSwitchButton(int type) = 0;
    QAbstractButton *buildModeButton();
    void onSwitchType(int newType);
    // The button's tap: the other chart at once, then the new mode is stored.
    void toggleMode();

    QWidget *chart() const { return m_chart; }
    SwitchButton *switchButton() const { return m_switch; }
    ChartModeButton *modeButton() const { return m_modeButton; }
    // Rebuilds of the chart so far (a tap on the shown type makes none).
    int redrawCount() const { return m_redraws; }

protected:
    BaseChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter, QWidget *parent);
    // Builds the card; called once by the concrete card's constructor.
    void build();
    void redraw();
    void setFilters(const DateFilter &dateFilter, const BookFilter *bookFilter);
    std::optional<BookConfig> bookConfig() const;
    void paintEvent(QPaintEvent *event) override;

    // A bar view whose values can be renewed in place keeps its highlighted bar.
    virtual bool renewChartInPlace(QWidget *chart) = 0;

private:
    int m_type;
    int m_mode;
    std::unique_ptr<DateFilter> m_dateFilter;
    std::unique_ptr<BookFilter> m_bookFilter;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_chartSlot = nullptr;
    QHBoxLayout *m_switchSlot = nullptr;
    QLabel *m_title = nullptr;
    ChartModeButton *m_modeButton = nullptr;
    QPointer<QWidget> m_chart;
    int m_chartMode = -1;
    QPointer<SwitchButton> m_switch;
    int m_redraws = 0;
};

// The card of the day rows of a month or a custom range.
class DailyChartWrapper : public BaseChartWrapper
{
    Q_OBJECT
public:
    DailyChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter,
                      const QList<DayStat> &dataList, QWidget *parent = nullptr);

    // New statistics from the page: rows and filters change, the type stays.
    void setData(const DateFilter &dateFilter, const BookFilter *bookFilter, const QList<DayStat> &dataList);

    QString title() const override;
    QWidget *buildChart(int mode) override;
    SwitchButton *buildSwitchButton(int type) override;

    // Switch positions: spending, income, all.
    static int switchIndexOfType(int type);
    static int typeOfSwitchIndex(int index);

protected:
    bool renewChartInPlace(QWidget *chart) override;

private:
    QList<DayStat> m_rows;
};

// The card of the month rows of a year.
class MonthChartWrapper : public BaseChartWrapper
{
    Q_OBJECT
public:
    MonthChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter,
                      const QList<MonthStat> &dataList, QWidget *parent = nullptr);

    void setData(const DateFilter &dateFilter, const BookFilter *bookFilter, const QList<MonthStat> &dataList);

    QString title() const override;
    QWidget *buildChart(int mode) override;
    SwitchButton *buildSwitchButton(int type) override;

    // Switch positions: spending, income, balance, all.
    static int switchIndexOfType(int type);
    static int typeOfSwitchIndex(int index);

protected:
    bool renewChartInPlace(QWidget *chart) override;

private:
    QList<MonthStat> m_rows;
};
