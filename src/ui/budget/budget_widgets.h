#pragma once

#include "core/bean/book_config.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/budget/user_budget.h"
#include "core/bean/filter/date_filter.h"
#include "core/budget/budget_rules.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class PNSlidableRow;
class QVariantAnimation;

// A ring of what is left of a limit, or by how much it was overrun, with the label and the
// amount in its centre. It grows to its share over 500 ms when first shown.
class BudgetCircleProgressWidget : public QWidget
{
    Q_OBJECT
public:
    BudgetCircleProgressWidget(double used, double limit, qreal size, qreal strokeWidth,
                               const QString &leftText = QString(), const QString &leftOverflowText = QString(),
                               QWidget *parent = nullptr);

    const BudgetRing &ring() const { return m_ring; }
    // The amount as drawn inside the ring: the whole amount, or its short form when that is
    // too wide for the ring.
    QString shownAmount() const;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    BudgetRing m_ring;
    qreal m_size;
    qreal m_strokeWidth;
    qreal m_progress = 0.0; // share of the animation run
    QVariantAnimation *m_animation = nullptr;
};

// A bold section title at size 16.
class BudgetTitleWidget : public QLabel
{
    Q_OBJECT
public:
    explicit BudgetTitleWidget(const QString &title, QWidget *parent = nullptr);
};

struct BudgetCategoryOptions
{
    bool editable = false;
    bool isLast = false;
    std::function<void(const UserBudget &)> onDelete;
    std::function<void(const UserBudget &, const Category &, double limit)> onEdit;
    std::function<void(const UserBudget &)> onTap;
    qreal actionExtentRatio = 0.3;
};

// The row of one category budget: the category's icon and name, "总额:<limit>" with the bill
// count, and its ring. Editable rows are tappable and slide open to "修改" and "删除" (also by
// the context menu).
class BudgetCategoryWidget : public QWidget
{
    Q_OBJECT
public:
    BudgetCategoryWidget(UserBudget budget, BudgetCategoryOptions options, QWidget *parent = nullptr);

    const UserBudget &budget() const { return m_budget; }
    // The sliding row of an editable row; null otherwise.
    PNSlidableRow *slidable() const { return m_slidable; }
    QWidget *rowContent() const { return m_content; }
    BudgetCircleProgressWidget *ringView() const { return m_ringView; }
    // The left padding of the row: deeper for a second-level category.
    static int leftPadding(const UserBudget &budget);

    static constexpr QRgb kEditColor = 0xFFFF9138;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UserBudget m_budget;
    bool m_isLast = false;
    PNSlidableRow *m_slidable = nullptr;
    QWidget *m_content = nullptr;
    BudgetCircleProgressWidget *m_ringView = nullptr;
};

// The card of the whole-book budget: "总预算", the accounting month for a book with its own
// month start, the limit with the spending that counts against it, and the ring.
class FullBudgetWidget : public QWidget
{
    Q_OBJECT
public:
    FullBudgetWidget(const BudgetSetV2 &budgetSet, const DateFilter &filter, std::function<void()> onTap,
                     const std::optional<BookConfig> &config, QWidget *parent = nullptr);

    BudgetCircleProgressWidget *ringView() const { return m_ringView; }

private:
    BudgetCircleProgressWidget *m_ringView = nullptr;
};
