#include "ui/billview/bill_handler.h"

#include "core/bill/bill_handler_rules.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/sync/data_syncer.h"
#include "core/utils/toast.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_routes.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/loading_dialog.h"

#include <QCoroTimer>
#include <QDebug>

#include <chrono>
#include <memory>

bool onEditBill(const QWidget *context, const Bill &bill, const std::optional<Bill> &sourceBill)
{
    const QString refusal = BillHandlerRules::editRefusal(bill);
    if (!refusal.isEmpty()) {
        toast(refusal);
        return false;
    }
    switch (BillHandlerRules::editTarget(bill.type)) {
    case BillHandlerRules::EditTarget::SubmitBillPage:
        BillRoutes::openEditBillPage(context, bill);
        break;
    case BillHandlerRules::EditTarget::AppendDebtPage:
        BillRoutes::openAppendDebtPage(context, bill);
        break;
    case BillHandlerRules::EditTarget::RefundEdit:
        BillRoutes::openEditRefund(context, bill, sourceBill);
        break;
    case BillHandlerRules::EditTarget::None:
        break;
    }
    return true;
}

QCoro::Task<bool> deleteBillWithLoading(const QWidget *context, Bill bill)
{
    // Whether the loading box is still up: a tap on it closes it and says so here.
    auto shown = std::make_shared<bool>(true);
    const RouteHandle loading = showLoadingDialog(context, true, [shown] { *shown = false; });
    // The confirmation's callback (closing the sheet, say) runs before the write.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    DbError error;
    const std::optional<Bill> deleted = BillHandlerRules::deleteBill(bill, &error);
    if (deleted) {
        // Not waited for: the upload runs on by itself.
        [[maybe_unused]] auto sync = dataSyncer().startSync();
    }
    if (*shown) {
        *shown = false;
        loading.close();
    }
    if (!deleted) {
        toast(QStringLiteral("删除失败"));
        co_return false;
    }
    eventBus().sendEvent(QLatin1String(Events::billDelete), QVariant::fromValue(*deleted));
    co_return true;
}

void onDeleteBill(const QWidget *context, const Bill &bill, std::function<void()> callback)
{
    const QString refusal = BillHandlerRules::deleteRefusal(bill);
    if (!refusal.isEmpty()) {
        toast(refusal);
        return;
    }
    QPointer<const QWidget> owner(context);
    showDialogReact(context, S::common_tips(), BillHandlerRules::deleteDialogMessage(bill),
                    {.confirmCallback =
                         [owner, bill, callback] {
                             // Runs on by itself; nobody waits for it. Null (the asker gone)
                             // shows the loading box on the window's navigator.
                             [[maybe_unused]] auto run = deleteBillWithLoading(owner.data(), bill);
                             if (callback)
                                 callback();
                         },
                     .themeColor = ThemeManager::current().errorColor});
}
