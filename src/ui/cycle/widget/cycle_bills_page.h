#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "ui/base/base_state.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QObject;
class QWidget;

// What the pages of one plan's bills share (an installment plan's detail, a repeat task's bills):
// the app bar's refresh button, the pull-to-refresh indicator, the first refresh, the events they
// follow and the list a load gives.

// The app bar's refresh button where the pull-to-refresh indicator is off, else null. A press
// starts its spinner and runs refresh; the page stops the spinner when the load answers.
PNRefreshAppBarButton *buildBillsRefreshButton(const QString &objectName, std::function<void()> refresh);

// The pull-to-refresh indicator around content: a pull runs refresh while page is alive.
PNRefreshIndicator *buildBillsRefreshIndicator(QWidget *content, QObject *page,
                                               std::function<QCoro::Task<>()> refresh, const QString &objectName);

// The first refresh of the page: after its first frame and delayMs more, the indicator spins and
// loads (not once the page is gone).
void showRefreshAfterFirstFrame(QWidget *page, PNRefreshIndicator *indicator, int delayMs);

// The events the page follows: an edited or deleted bill goes to onBillChanged, a finished
// upload of bills runs onSynced.
BaseState::EventMap billsPageEvents(std::function<void(const Bill &)> onBillChanged, std::function<void()> onSynced);

// A load's answer: stops the refresh button (if any); with bills (none counts), puts them in list
// as one group and returns true; without an answer returns false and list stays.
bool takeLoadedBills(PNRefreshAppBarButton *refreshButton, std::optional<QList<Bill>> bills,
                     std::shared_ptr<AbsRangeBillList> &list);
