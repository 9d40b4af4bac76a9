#pragma once

#include <QCoroTask>
#include <QString>

// The invitation of an established user of a phone edition to rate the program in the store.

// True on Android and iOS for a user logged in more than three days (259,200 s) after the
// registration.
bool showAppStoreScore();
// Opens the store's rating: on Android the store link (OPPO's market on an OPPO phone), on iOS
// through the host channel's "appStoreScore", nothing elsewhere. Failures are only logged.
QCoro::Task<void> gotoAppStoreScore();
// The store link of the package on Android: "oaps" on an OPPO phone, else "market".
QString appStoreScoreLink(const QString &packageName, bool oppo);
