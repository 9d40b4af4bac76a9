#pragma once

#include "core/mvp/notifier.h"

#include <QString>

// The base currency code that the settings page and the currency pages show, one value per
// user id: made on first use from the user's setting (UserApiConfigs::getBaseCurrency), the
// empty text for nobody logged in. A successful change of the base currency writes it, so
// every page that watches it follows at once.
StringValueNotifier &baseCurrencyProvider(const QString &userId);
// The value of the user logged in now.
StringValueNotifier &baseCurrencyProvider();
