#pragma once

#include <QString>

class ServerContext;

// The demo data of --demo: a demo user with the default book and a book shared with a second
// demo user, accounts of every kind, a year of everyday bills up to today and this month's
// budgets, so that the first start shows real data. Made once; later runs only print how to log in.
namespace DemoSeed {
inline const QString kAccount = QStringLiteral("demo@example.com");
inline const QString kFriendAccount = QStringLiteral("friend@example.com");
inline const QString kPassword = QStringLiteral("demo1234");

// False with the reason when the data could not be stored (nothing of it stays then).
bool run(ServerContext &context, QString *error);
} // namespace DemoSeed
