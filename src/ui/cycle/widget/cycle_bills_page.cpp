/*
 * Connects a bills page's refresh controls to the load function its caller supplies. A press or a
 * pull starts that load, and takeLoadedBills ends it by stopping the button's spinner and
 * replacing the shared list. Bill events travel the other way, from the event map into the page's
 * callbacks. Deferred work holds the page through a QPointer, so a timer or pull that outlives the
 * page does nothing.
 */
#include "ui/cycle/widget/cycle_bills_page.h"

#include "core/eventbus/event_names.h"
#include "core/utils/device_utils.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace {
// Both parameters are taken by value, so they are copied into the coroutine frame and outlast the
// lambda that passed them in. A lambda that was itself the coroutine would read its captures from
// the lambda object after each suspension. The page is checked once, before the load starts.
QCoro::Task<> refreshWhileAlive(QPointer<QObject> page, std::function<QCoro::Task<>()> refresh)
{
    if (page)
        co_await refresh();
}
} // namespace

PNRefreshAppBarButton *buildBillsRefreshButton(const QString &objectName, std::function<void()> refresh)
{
    if (DeviceUtils::isRefreshIndicatorEnabled())
        return nullptr;
    // The press handler needs the button, which does not exist until the constructor taking that
    // handler returns. The shared cell bridges the gap: it is captured empty and filled right
    // after construction.
    auto self = std::make_shared<QPointer<PNRefreshAppBarButton>>();
    auto *button = new PNRefreshAppBarButton([self, refresh = std::move(refresh)] {
        (*self)->startRefresh();
        // Runs after startRefresh so that a load answering at once still finds a running spinner
        // to stop.
        refresh();
    });
    *self = button;
    button->setObjectName(objectName);
    return button;
}

PNRefreshIndicator *buildBillsRefreshIndicator(QWidget *content, QObject *page,
                                               std::function<QCoro::Task<>()> refresh, const QString &objectName)
{
    QPointer<QObject> self(page);
    auto *indicator = new PNRefreshIndicator(content, [self, refresh = std::move(refresh)]() -> QCoro::Task<> {
        return refreshWhileAlive(self, refresh);
    });
    indicator->setObjectName(objectName);
    return indicator;
}

void showRefreshAfterFirstFrame(QWidget *page, PNRefreshIndicator *indicator, int delayMs)
{
    QPointer<QWidget> self(page);
    // The zero timer waits for the next turn of the event loop, and delayMs counts from there. The
    // indicator is a plain pointer, so it must live as long as the page.
    QTimer::singleShot(0, page, [self, indicator, delayMs] {
        if (!self)
            return;
        QTimer::singleShot(delayMs, self, [self, indicator] {
            if (self)
                indicator->showRefresh();
        });
    });
}

BaseState::EventMap billsPageEvents(std::function<void(const Bill &)> onBillChanged, std::function<void()> onSynced)
{
    auto onBill = [onBillChanged = std::move(onBillChanged)](const QVariant &payload) {
        // A payload of another type is dropped. Edits and deletions share this handler, so
        // onBillChanged is not told which of the two happened.
        if (payload.canConvert<Bill>())
            onBillChanged(payload.value<Bill>());
    };
    return {
        {QString::fromLatin1(Events::billEdit), onBill},
        {QString::fromLatin1(Events::billDelete), onBill},
        {QString::fromLatin1(Events::billOnSyncSuccess), [onSynced = std::move(onSynced)](const QVariant &) { onSynced(); }},
    };
}

bool takeLoadedBills(PNRefreshAppBarButton *refreshButton, std::optional<QList<Bill>> bills,
                     std::shared_ptr<AbsRangeBillList> &list)
{
    // Comes before the check on bills, so a failed load ends the spinner too.
    if (refreshButton)
        refreshButton->stopRefresh();
    if (!bills)
        return false;
    auto loaded = std::make_shared<RangeBillListSingleGroup>();
    // The new list is filled before it replaces the old one, and other holders of the old pointer
    // keep their list unchanged.
    loaded->refresh(std::move(*bills));
    list = std::move(loaded);
    return true;
}
