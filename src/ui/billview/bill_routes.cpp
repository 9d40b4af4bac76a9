/*
 * Holds one process-wide set of callbacks through which bill widgets open pages they do not know.
 * A set function stores a callback and the matching open function runs it, or returns false when
 * none is stored. Some callbacks open the page themselves; others only build a widget, which
 * push() hands to gotoPage(). Bills are read whole just before they are passed on.
 */
#include "ui/billview/bill_routes.h"

#include "core/db/bill_dao.h"
#include "core/utils/test_reset.h"
#include "ui/base/base.h"

namespace BillRoutes {
namespace {
struct Registry
{
    EditBillPage editBill;
    AppendDebtPage appendDebt;
    NewRefundPage newRefund;
    EditRefundPage editRefund;
    CategoryStatPage categoryStat;
    RepeatTaskTabPage repeatTask;
    ImagePreviewPage imagePreview;
};

// Built on first use, so a callback can be stored at any point of the start, even from another
// static object's constructor.
Registry &registry()
{
    static Registry r;
    return r;
}

// A factory may decline by returning null: nothing is opened and the caller gets false.
bool push(const QWidget *context, QWidget *page)
{
    if (!page)
        return false;
    gotoPage(context, page);
    return true;
}
} // namespace

void setEditBillPage(EditBillPage open)
{
    registry().editBill = std::move(open);
}

bool openEditBillPage(const QWidget *context, const Bill &bill)
{
    // Tested first, since calling an empty std::function throws; it also spares the database read
    // when no page is registered.
    if (!registry().editBill)
        return false;
    registry().editBill(context, BillDao().whole(bill));
    return true;
}

void setAppendDebtPage(AppendDebtPage factory)
{
    registry().appendDebt = std::move(factory);
}

bool openAppendDebtPage(const QWidget *context, const Bill &bill)
{
    // The && stops at a missing factory, before the bill is read.
    return registry().appendDebt && push(context, registry().appendDebt(BillDao().whole(bill)));
}

void setRefundPages(NewRefundPage newRefund, EditRefundPage editRefund)
{
    registry().newRefund = std::move(newRefund);
    registry().editRefund = std::move(editRefund);
}

bool openNewRefund(const QWidget *context, const Bill &bill)
{
    if (!registry().newRefund)
        return false;
    registry().newRefund(context, BillDao().whole(bill));
    return true;
}

bool openEditRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill)
{
    if (!registry().editRefund)
        return false;
    const BillDao dao;
    // A missing spending is passed on as missing; only one that is there is read whole.
    registry().editRefund(context, dao.whole(refund),
                          sourceBill ? std::optional<Bill>(dao.whole(*sourceBill)) : std::nullopt);
    return true;
}

void setCategoryStatPage(CategoryStatPage factory)
{
    registry().categoryStat = std::move(factory);
}

bool openCategoryStatPage(const QWidget *context, const Category &category)
{
    return registry().categoryStat && push(context, registry().categoryStat(category));
}

void setRepeatTaskTabPage(RepeatTaskTabPage factory)
{
    registry().repeatTask = std::move(factory);
}

bool openRepeatTaskTabPage(const QWidget *context, int initialTab)
{
    return registry().repeatTask && push(context, registry().repeatTask(initialTab));
}

void setImagePreviewPage(ImagePreviewPage open)
{
    registry().imagePreview = std::move(open);
}

bool openImagePreview(const QWidget *context, const QStringList &addresses, int index, bool withSave)
{
    if (!registry().imagePreview)
        return false;
    registry().imagePreview(context, addresses, index, withSave);
    return true;
}

bool hasEditBillPage()
{
    return bool(registry().editBill);
}
bool hasAppendDebtPage()
{
    return bool(registry().appendDebt);
}
bool hasRefundPages()
{
    // Both forms must be there: a new refund alone does not count.
    return registry().newRefund && registry().editRefund;
}
bool hasCategoryStatPage()
{
    return bool(registry().categoryStat);
}
bool hasRepeatTaskTabPage()
{
    return bool(registry().repeatTask);
}
bool hasImagePreviewPage()
{
    return bool(registry().imagePreview);
}

void resetForTests()
{
    // Assigning a fresh Registry clears every entry at once, including any added later.
    registry() = Registry();
}

} // namespace BillRoutes

PN_REGISTER_TEST_RESET(BillRoutes, [] { BillRoutes::resetForTests(); })
