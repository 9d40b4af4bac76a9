#pragma once

#include <QCoroTask>

// Hands the iOS home-screen gadget the current book's month. Callers start it without waiting
// whenever the current month's bills or budgets may have changed. Every system but iOS has no
// gadget: there it returns at once.
QCoro::Task<> refreshWidgetKit();
