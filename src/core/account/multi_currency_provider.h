#pragma once

#include "core/mvp/notifier.h"

#include <QString>

// The user's multi-currency switch ("mcurrency") as an observable, one per user id: made on
// first use from the stored switch (UserApiConfigs::isMultiCurrencyOpen) for the user logged
// in now, off for anybody else. SettingsSwitches writes it when the switch is saved, so every
// page that watches it (currency signs follow it) rebuilds at once.
VNotifier<bool> &multiCurrencyProvider(const QString &userId);
// The value of the user logged in now.
VNotifier<bool> &multiCurrencyProvider();
// Drops every value (tests).
void resetMultiCurrencyProviders();
