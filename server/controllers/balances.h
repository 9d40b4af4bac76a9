#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class ApiCall;

// What bills do to the balances of their user's accounts, kept on the server as the device
// keeps them (so an account list from the server shows what the device showed): a stored bill
// applies its effect, a deleted one takes it back, a changed one does both. Only accounts of the
// bill's own user change.
namespace Balances {
// A bill row of the bill table (extra as JSON text); sign +1 applies, -1 takes back.
void apply(ApiCall &call, const QJsonObject &bill, int sign);

// The same for many bills, with what they add to or take from plain accounts sent in a few
// statements: an account's amounts are added in the order of the bills, in one expression
// (the store adds them one after another as before). A debt or loan bill, whose account is
// read, changed and clamped, first sends what is waiting and is then applied at once.
class Batch
{
public:
    explicit Batch(ApiCall &call) : m_call(call) {}
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
    void apply(const QJsonObject &bill, int sign);
    // Sends what is waiting.
    void flush();

private:
    friend struct Sink;
    void add(const QString &userId, qint64 assetId, double delta);

    ApiCall &m_call;
    QList<QPair<QString, qint64>> m_order;
    QHash<QPair<QString, qint64>, QList<double>> m_deltas;
};
} // namespace Balances
