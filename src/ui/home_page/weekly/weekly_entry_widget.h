#pragma once

#include "ui/base/base_state.h"
#include "ui/home_page/weekly/weekly_entry_helper.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;
class SwitchButton;
class PNButtonBase;

// The weekly bar chart: one rounded bar per day point, in the series colour (a balance bar in
// the income colour above 0, else the spending colour), its value written above the end of the
// bar (for a balance only above 0, below any other), the weekday names under the plot. Spending and income
// bars carry no value while the series total is not above 0.
class WeeklyChartWidget : public QWidget
{
    Q_OBJECT
public:
    // One bar as painted.
    struct Bar
    {
        QRectF rect;
        QColor color;
        QString label; // empty: no value written
        bool labelAbove = true;
        QString day;
    };

    explicit WeeklyChartWidget(std::shared_ptr<const WeeklyEntryData> data, QWidget *parent = nullptr);

    // "spend", "income" or "balance", read from the points.
    QString series() const;
    // The bars laid out in the current size.
    QList<Bar> bars() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const WeeklyEntryData> m_data;
};

// The card's settings: the range ("不显示", "本周", "最近七日") and, while a range is chosen,
// the series ("支出", "收入", "结余"). "确定" hands the value to onConfirm; the sheet does not
// close by itself.
class WeeklyEntrySettingSheet : public QWidget
{
    Q_OBJECT
public:
    WeeklyEntrySettingSheet(int type, std::function<void(int)> onConfirm, QWidget *parent = nullptr);

    int rangeIndex() const { return m_range; }
    int seriesIndex() const { return m_series; }
    SwitchButton *rangeSwitch() const { return m_rangeSwitch; }
    // Null while no range is chosen.
    SwitchButton *seriesSwitch() const { return m_seriesSwitch; }
    QLabel *hideHint() const { return m_hideHint; }
    PNButtonBase *confirmButton() const { return m_confirm; }

    void _onConfirm();

private:
    void rebuild();

    int m_range = 0;
    int m_series = 0;
    std::function<void(int)> m_onConfirm;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    SwitchButton *m_rangeSwitch = nullptr;
    SwitchButton *m_seriesSwitch = nullptr;
    QLabel *m_hideHint = nullptr;
    PNButtonBase *m_confirm = nullptr;
};

// The weekly card of the phone month list: the title of the value in force with the total
// line under it, a more button that opens the settings, and the chart (3/8 of the card's
// width high). Empty and zero-sized while the card is hidden (-1).
class WeeklyEntryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WeeklyEntryWidget(QWidget *parent = nullptr);
    ~WeeklyEntryWidget() override;

    QLabel *titleLabel() const { return m_title; }
    // The total line; empty while loading and after an error.
    QLabel *totalLabel() const { return m_total; }
    PNButtonBase *moreButton() const { return m_more; }
    // The chart of the loaded data; null while loading, after an error and while hidden.
    WeeklyChartWidget *chart() const { return m_chart; }
    QWidget *chartArea() const { return m_area; }
    // The settings sheet opened by the more button, while it is open.
    WeeklyEntrySettingSheet *settingSheet() const { return m_sheet; }

    void _onMore();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeChart();

    QLabel *m_title = nullptr;
    QLabel *m_total = nullptr;
    PNButtonBase *m_more = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_area = nullptr;
    QWidget *m_areaContent = nullptr;
    WeeklyChartWidget *m_chart = nullptr;
    QPointer<WeeklyEntrySettingSheet> m_sheet;
};
