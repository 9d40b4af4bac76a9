#pragma once

#include "core/bean/statistics/base_stat.h"
#include "ui/chart/stat_colors.h"
#include "ui/widget/pn_ink_well.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;


// A card title: the text centred in bold.
QLabel *buildStatTitle(const QString &text);

// The head of a table card: the title, the subtitle when given, then the column heads
// (headerTitle, "收入", "支出", "结余") over a thin line; the top corners rounded.
QWidget *buildStatTitleLayout(const QString &title, const QString &headerTitle = QString(),
                              const QString &subtitle = QString());

// One row of the day or month table: the title, income, spending and the balance ("+" and the
// income colour above 0, the spending colour otherwise). The last row and the average row
// close the card; others have a thin line below.
class StatDetailRowWidget : public PNInkWell
{
    Q_OBJECT
public:
    StatDetailRowWidget(const QString &title, double income, double spend, double balance,
                        std::function<void()> onTap, bool isLast, bool isAverage, QWidget *parent = nullptr);
    // The four texts shown, in column order.
    QStringList texts() const;
    QColor balanceColor() const;

private:
    QList<QLabel *> m_labels;
    double m_balance;
};

// A category row: the icon in the palette colour, the name, the share of the kind's total and
// the value, and a bar filled to the share. A row without a category shows "出错了".
class CategoryStatWidget : public PNInkWell
{
    Q_OBJECT
public:
    CategoryStatWidget(const CategoryStat &row, int kind, double value, double total, int index, bool isLast,
                       std::function<void(const CategoryStat &, int)> onTap, QWidget *parent = nullptr);

    // " <2%" below 2 %, else " " + the share × 100 to 2 decimals (at least one) + "%".
    static QString shareText(double value, double total);
    // The bar's fill: the share, at least 0.01 below 0.005.
    static qreal barFraction(double value, double total);

    QString nameText() const;
    QString share() const;
    QString valueText() const;
    qreal fraction() const;
    QColor color() const { return m_color; }

private:
    QLabel *m_name = nullptr;
    QLabel *m_share = nullptr;
    QLabel *m_value = nullptr;
    qreal m_fraction = 0;
    QColor m_color;
};
