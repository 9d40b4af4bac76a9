#pragma once

#include "core/bean/book_config.h"
#include "core/bean/category.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/base_stat.h"
#include "ui/chart/stat_colors.h"

#include <QString>

#include <functional>

class QWidget;

// What a figure of the statistics (or a budget) asks to see: one of the filtered bill lists, with the
// page's period, books and members.
struct StatBillSheetRequest
{
    enum class Kind {
        ByType,         // bills of one type (2 transfers, 3 repayments, 20 refunds)
        ByTransfee,     // bills with a fee (fee true) or with a coupon (fee false)
        ByRefundIncome, // bills whose refunds exceed them
        ByBillFlag,     // bills kept out of the statistics
        ByDay,          // the bills of the day of the date filter
        ByCategory,     // the bills of a category (with its sub-categories when includeSub)
        ByMember,       // the bills of one member of the books
    };
    Kind kind = Kind::ByType;
    QString title;
    int billType = -1;
    bool fee = true;
    QString hint;
    DateFilter date;
    BookFilter books;
    BookMemberFilter members;
    // ByCategory: the category, whether its sub-categories count, and the period setting the
    // period is read under; ByMember: the member's user id and the period setting.
    Category category;
    bool includeSub = false;
    std::optional<BookConfig> bookConfig;
    QString memberId;
    // ByCategory: the palette positions the statistics drew the category with, handed on to
    // the category page the sheet opens.
    StatColorPositions colorPositions;
};

// The pages and sheets that the statistics open but that live in features built on top of
// them: the filtered bill-list sheets and the reimbursement page. The program registers them
// at its start; without a registration nothing opens.
namespace StatRoutes {
using BillSheetFactory = std::function<QWidget *(const StatBillSheetRequest &)>;
void setBillSheet(BillSheetFactory factory);
// The sheet's content for the request, or null when none is registered.
QWidget *buildBillSheet(const StatBillSheetRequest &request);

// The reimbursement page on a tab (0 not yet reimbursed, 1 reimbursed).
using BxManagePageFactory = std::function<QWidget *(int initialTab)>;
void setBxManagePage(BxManagePageFactory factory);
QWidget *buildBxManagePage(int initialTab);

// The sheet of a spending (kind 0) or income (kind 1) category row's second-level rows, with
// the row's position; picking a row there calls onPick with it and its palette position.
using SubCateSheetFactory = std::function<QWidget *(const CategoryStat &row, int index, int kind,
                                                    std::function<void(const CategoryStat &, int)> onPick)>;
void setSubCateStatSheet(SubCateSheetFactory factory);
QWidget *buildSubCateStatSheet(const CategoryStat &row, int index, int kind,
                               std::function<void(const CategoryStat &, int)> onPick);
} // namespace StatRoutes
