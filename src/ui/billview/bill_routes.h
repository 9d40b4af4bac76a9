#pragma once

#include "core/bean/bill.h"
#include "core/bean/category.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The pages that bill rows, the detail sheet and the edit action open and that live on higher
// layers: the start of the program registers them. Until then each way opens nothing and
// returns false. A bill read lean for a list's row reaches its page read whole.
namespace BillRoutes {

// Bill entry opened on a bill to edit.
using EditBillPage = std::function<void(const QWidget *context, const Bill &bill)>;
void setEditBillPage(EditBillPage open);
bool openEditBillPage(const QWidget *context, const Bill &bill);

// The borrowing and lending form opened on a bill to edit (no debt account).
using AppendDebtPage = std::function<QWidget *(const Bill &bill)>;
void setAppendDebtPage(AppendDebtPage factory);
bool openAppendDebtPage(const QWidget *context, const Bill &bill);

// The refund form: a new refund of a spending, or a refund to edit with its spending when the
// caller has it.
using NewRefundPage = std::function<void(const QWidget *context, const Bill &bill)>;
using EditRefundPage =
    std::function<void(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill)>;
void setRefundPages(NewRefundPage newRefund, EditRefundPage editRefund);
bool openNewRefund(const QWidget *context, const Bill &bill);
bool openEditRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill);

// The statistics of one category.
using CategoryStatPage = std::function<QWidget *(const Category &category)>;
void setCategoryStatPage(CategoryStatPage factory);
bool openCategoryStatPage(const QWidget *context, const Category &category);

// The installments (tab 0) and repeat tasks (tab 1).
using RepeatTaskTabPage = std::function<QWidget *(int initialTab)>;
void setRepeatTaskTabPage(RepeatTaskTabPage factory);
bool openRepeatTaskTabPage(const QWidget *context, int initialTab);

// The image preview over the current route: the full-size addresses of a bill's images (all
// uploaded), starting at index, with the option to save them.
using ImagePreviewPage =
    std::function<void(const QWidget *context, const QStringList &addresses, int index, bool withSave)>;
void setImagePreviewPage(ImagePreviewPage open);
bool openImagePreview(const QWidget *context, const QStringList &addresses, int index, bool withSave);

// Which ways are registered (tests of the start).
bool hasEditBillPage();
bool hasAppendDebtPage();
bool hasRefundPages();
bool hasCategoryStatPage();
bool hasRepeatTaskTabPage();
bool hasImagePreviewPage();

void resetForTests();
} // namespace BillRoutes
