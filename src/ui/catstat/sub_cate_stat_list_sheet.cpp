/*
 * Lists the sub-category rows of one parent statistics row and routes taps on them. The rows come
 * from subCategoryRows() on the sheet's own copy of the parent, both for the initial fields and
 * for loadFromDB(), so no server call is involved. buildItem() and colorPositions() add the same
 * start position to the row index, which keeps a sub-category's colour the same here and on the
 * statistics page opened from the action.
 */
#include "ui/catstat/sub_cate_stat_list_sheet.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/widget/pn_icons.h"

#include <QPointer>

namespace {
// Works from the constructor's argument, since it runs for the base class before m_parentRow
// exists; titleOf() can be used here because it is static.
AbsListSheetWidget<SubCateRow> fieldsOf(const CategoryStat &parentRow)
{
    AbsListSheetWidget<SubCateRow> fields;
    fields.title = SubCateStatListSheet::titleOf(parentRow);
    fields.shrinkWrap = false;
    fields.data = subCategoryRows(parentRow);
    return fields;
}
} // namespace

SubCateStatListSheet::SubCateStatListSheet(const CategoryStat &parentRow, int startPosition, OnRow onRow,
                                           QWidget *parent)
    : AbsListSheetState<SubCateRow>(fieldsOf(parentRow), parent), m_parentRow(parentRow), m_start(startPosition),
      m_onRow(std::move(onRow))
{
    setObjectName(QStringLiteral("subCateStatListSheet"));
}

// Without a category or a name, the title is the suffix alone.
QString SubCateStatListSheet::titleOf(const CategoryStat &parentRow)
{
    const QString name = parentRow.category ? parentRow.category->name.value_or(QString()) : QString();
    return name + QStringLiteral("-子类统计");
}

// With a start of 2, the rows at index 0 and 1 get 2 and 3. A row without a category id is left
// out but still uses up its position, so the later rows match what buildItem() draws.
StatColorPositions SubCateStatListSheet::colorPositions() const
{
    StatColorPositions out;
    const QList<SubCateRow> rows = subCategoryRows(m_parentRow);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].row.category && rows[i].row.category->id)
            out.insert(*rows[i].row.category->id, i + m_start);
    return out;
}

QCoro::Task<std::optional<QList<SubCateRow>>> SubCateStatListSheet::loadFromDB()
{
    co_return subCategoryRows(m_parentRow);
}

// Yields no list, as the rows are derived wholly from the parent row.
QCoro::Task<std::optional<QList<SubCateRow>>> SubCateStatListSheet::loadFromAPI()
{
    co_return std::nullopt;
}

QWidget *SubCateStatListSheet::buildItem(const SubCateRow &row, int index)
{
    const int type = m_parentRow.category ? m_parentRow.category->type.value_or(0) : 0;
    // The tap handler holds a guarded pointer, so a tap arriving after the sheet is destroyed does
    // nothing.
    QPointer<SubCateStatListSheet> self(this);
    return new CategoryStatWidget(row.row, type, row.value, m_parentRow.getValue(), index + m_start, false,
                                  [self](const CategoryStat &picked, int position) {
                                      if (self && self->m_onRow)
                                          self->m_onRow(picked, position);
                                  });
}

QList<ActionItem> SubCateStatListSheet::buildActions()
{
    // The action opens the parent category's page, so without a category there is nothing to
    // offer.
    if (!m_parentRow.category)
        return {};
    QPointer<SubCateStatListSheet> self(this);
    return {ActionItem{S::stat_title_category(), PNIcons::statistics(),
                       [self] {
                           if (self && self->m_parentRow.category)
                               gotoPage(self,
                                        new CategoryStatPage(*self->m_parentRow.category, self->colorPositions()));
                       },
                       S::a11y_goto_category_stat()}};
}
