#pragma once

#include <QCoroTask>

// Hands the home-screen gadget of the phone hosts its new figures through the host channel
// (method "refreshWidgetKit"). Hosts without gadgets, desktops among them, answer at once that
// nobody takes the call, and nothing more happens. Started without waiting for it.
QCoro::Task<void> refreshWidgetKit();
