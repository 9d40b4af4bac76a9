#pragma once

#include "core/bean/statistics/base_stat.h"
#include "ui/catstat/category_stat_data.h"
#include "ui/chart/stat_colors.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>

// The second-level rows of a category row of the statistics: the parent's own amount (when
// above 0) and each child, largest first, coloured on from the parent row's position. A tap
// reports the row and its position; "统计" opens the parent category's statistics.
class SubCateStatListSheet : public AbsListSheetState<SubCateRow>
{
    Q_OBJECT
public:
    using OnRow = std::function<void(const CategoryStat &row, int position)>;
    SubCateStatListSheet(const CategoryStat &parentRow, int startPosition, OnRow onRow, QWidget *parent = nullptr);

    const CategoryStat &parentRow() const { return m_parentRow; }
    // The palette position of each row's category as this sheet draws it.
    StatColorPositions colorPositions() const;
    // "餐饮-子类统计".
    static QString titleOf(const CategoryStat &parentRow);

protected:
    QCoro::Task<std::optional<QList<SubCateRow>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<SubCateRow>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<SubCateRow>) override { co_return false; }
    QWidget *buildItem(const SubCateRow &row, int index) override;
    QList<ActionItem> buildActions() override;

private:
    CategoryStat m_parentRow;
    int m_start;
    OnRow m_onRow;
};
