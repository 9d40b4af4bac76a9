#pragma once

#include "core/bean/statistics/time_range_statistics.h"
#include "ui/widget/pn_ink_well.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class StatProviders;

// One cell of the summary: its title in the small text colour and its value in bold money
// style, centred; with a tap action it reacts on a card-coloured rounded background.
class StatTopItemsCellWidget : public PNInkWell
{
    Q_OBJECT
public:
    StatTopItemsCellWidget(const QString &title, const QString &value, std::function<void()> onTap = {},
                           QWidget *parent = nullptr);
    QString title() const;
    QString value() const;

private:
    QLabel *m_title;
    QLabel *m_value;
};

// The summary grid "收支总览" of the statistics page: spending, income, balance and the
// average always, then transfers, repayments, reimbursements, fees, coupons, refunds and the
// bills left out when they are not 0. Tapping a cell opens its tips or the bills behind it.
class StatTopItemsWidget : public QWidget
{
    Q_OBJECT
public:
    StatTopItemsWidget(const TimeRangeStatistics &statistics, std::shared_ptr<StatProviders> providers,
                       QWidget *parent = nullptr);

    // The amount by formatMoney with the common currency sign.
    static QString getValue(std::optional<double> amount);
    // Columns and width-to-height ratio of the grid for a window of that size and so many cells.
    struct GridShape
    {
        int columns;
        qreal ratio;
    };
    static GridShape gridShape(const QSizeF &window, int cells);

    const QList<StatTopItemsCellWidget *> &cells() const { return m_cells; }
    StatTopItemsCellWidget *cell(const QString &title) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addCell(const QString &title, std::optional<double> amount, std::function<void()> onTap = {});
    void showTips(const QStringList &lines);
    void openBills(int kind, const QString &title, int billType = -1, bool fee = true, const QString &hint = QString());
    void place();
    int gridTop() const;

    TimeRangeStatistics m_stat;
    std::shared_ptr<StatProviders> m_providers;
    QLabel *m_heading;
    QWidget *m_grid;
    QList<StatTopItemsCellWidget *> m_cells;
};
