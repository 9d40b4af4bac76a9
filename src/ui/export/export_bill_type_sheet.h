#pragma once

#include "core/bean/filter/types_filter.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>
#include <memory>

// The export page's sheet of bill types: "全部", 支出, 收入, 报销, 转账, 还款 and 其它 (refunds),
// several of them at a time. "全部" reports at once; other types are only marked until "确定"
// in the title row reports the choice. The sheet never closes itself.
class ExportBillTypeSheet : public AbsListSheetState<int>
{
    Q_OBJECT
public:
    // The rows, in this order (-1 all types).
    static const QList<int> &types();

    using Callback = std::function<void(std::shared_ptr<TypesFilter>)>;
    // pageFilter: the page's choice so far (none: nothing chosen yet); the sheet works on a copy.
    ExportBillTypeSheet(Callback callback, const TypesFilter *pageFilter, QWidget *parent = nullptr);

    // The sheet's own choice; null until the page had one or a row was tapped.
    const std::shared_ptr<TypesFilter> &filter() const { return m_filter; }
    // The title of a type's row (the page shows the same).
    static QString typeTitle(int type);
    // The "确定" action of the title row.
    QWidget *confirmAction() const;
    // The tap on the row of the type.
    void onTypeTap(int type);

protected:
    QCoro::Task<std::optional<QList<int>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<int>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<int> localRows) override;
    QWidget *buildItem(const int &type, int index) override;
    QList<ActionItem> buildActions() override;

private:
    Callback m_callback;
    std::shared_ptr<TypesFilter> m_filter;
};
