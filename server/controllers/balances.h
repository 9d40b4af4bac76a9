#pragma once

#include <QJsonObject>

class ApiCall;

// What bills do to the balances of their user's accounts, kept on the server as the device
// keeps them (so an account list from the server shows what the device showed): a stored bill
// applies its effect, a deleted one takes it back, a changed one does both. Only accounts of the
// bill's own user change.
namespace Balances {
// A bill row of the bill table (extra as JSON text); sign +1 applies, -1 takes back.
void apply(ApiCall &call, const QJsonObject &bill, int sign);
} // namespace Balances
