#include "controllers/balances.h"

#include "base/api_call.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBorrowed = 51; // a debt: balance <= 0
constexpr int kLent = 52;     // a loan: balance >= 0

QJsonObject objectOf(const QJsonValue &text)
{
    return text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).object() : QJsonObject();
}

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// A debt or loan account's balance, principal and repaid total move together.
void changeDebt(ApiCall &call, const QString &userId, qint64 assetId,
                const std::function<void(double &balance, double &principal, double &paid, int stype)> &change)
{
    if (assetId <= 0)
        return;
    const std::optional<QJsonObject> asset = call.db().row(
        QStringLiteral("SELECT money, stype, loan FROM assets WHERE id=? AND userid=?"), {assetId, userId});
    if (!asset)
        return;
    QJsonObject loan = objectOf(asset->value(QStringLiteral("loan")));
    double balance = asset->value(QStringLiteral("money")).toDouble();
    double principal = loan.value(QStringLiteral("money")).toDouble();
    double paid = loan.value(QStringLiteral("totalpay")).toDouble();
    const int stype = asset->value(QStringLiteral("stype")).toInt();
    change(balance, principal, paid, stype);
    if (stype == kBorrowed && balance > 0)
        balance = 0;
    if (stype == kLent && balance < 0)
        balance = 0;
    QVariant loanText = asset->value(QStringLiteral("loan")).toVariant();
    if (!loan.isEmpty()) {
        loan.insert(QStringLiteral("money"), principal);
        loan.insert(QStringLiteral("totalpay"), paid);
        loanText = QString::fromUtf8(QJsonDocument(loan).toJson(QJsonDocument::Compact));
    }
    call.db().exec(QStringLiteral("UPDATE assets SET money=?, loan=? WHERE id=?"), {balance, loanText, assetId});
}
} // namespace

namespace Balances {
// Where a bill's amounts go: to the store at once, or to a batch.
struct Sink
{
    ApiCall &call;
    Batch *batch = nullptr;

    void add(const QString &userId, qint64 assetId, double delta) const
    {
        if (assetId <= 0 || delta == 0)
            return;
        if (batch)
            batch->add(userId, assetId, delta);
        else
            call.db().exec(QStringLiteral("UPDATE assets SET money=money+? WHERE id=? AND userid=?"),
                           {delta, assetId, userId});
    }
    // A debt's account is read: what a batch holds goes in first.
    void beforeDebt() const
    {
        if (batch)
            batch->flush();
    }
};
} // namespace Balances

namespace {
void applyTo(const Balances::Sink &sink, const QJsonObject &bill, int sign)
{
    const QString userId = bill.value(QStringLiteral("userid")).toString();
    const int type = bill.value(QStringLiteral("type")).toInt();
    const double money = bill.value(QStringLiteral("money")).toDouble();
    const qint64 assetId = bill.value(QStringLiteral("assetid")).toInteger();
    const qint64 fromId = bill.value(QStringLiteral("fromid")).toInteger();
    const qint64 targetId = bill.value(QStringLiteral("targetid")).toInteger();
    const QJsonObject extra = objectOf(bill.value(QStringLiteral("extra")));
    const double fee = extra.value(QStringLiteral("transfee")).toDouble();

    switch (type) {
    case 0:  // spending
    case 10: // interest paid
        sink.add(userId, assetId, -sign * money);
        break;
    case 1:  // income
    case 11: // interest received
    case 20: // refund
        sink.add(userId, assetId, sign * money);
        break;
    case 5: // reimbursement: charged now, credited once reimbursed (with the amount reimbursed for it)
    {
        sink.add(userId, assetId, -sign * money);
        const double credited = extra.value(QStringLiteral("baoxiaov")).toDouble(-1.0);
        if (extra.value(QStringLiteral("baoxiaoed")).toInt() == 1)
            sink.add(userId, targetId, sign * (credited >= 0 ? credited : money));
        break;
    }
    case 2: // transfer
    case 3: // credit-card repayment
    {
        const double out = fee > 0 ? round2(money + fee) : money;
        const QJsonObject curr = extra.value(QStringLiteral("curr")).toObject();
        const double in = curr.value(QStringLiteral("tv")).isDouble() ? curr.value(QStringLiteral("tv")).toDouble()
                          : fee < 0                                   ? round2(money - fee)
                                                                      : money;
        sink.add(userId, fromId, -sign * out);
        sink.add(userId, targetId, sign * in);
        break;
    }
    case 4: // collecting money lent: the own account receives it
    case 9: // repaying a debt: the own account pays it
        sink.beforeDebt();
        changeDebt(sink.call, userId, assetId, [&](double &balance, double &principal, double &paid, int stype) {
            if (sign > 0) {
                // Toward 0 and no further (changeDebt clamps); the total repaid takes it all.
                balance = round2(balance + (stype == kBorrowed ? money : -money));
                paid = round2(paid + std::abs(money));
                return;
            }
            // Taking it back: what was repaid never falls below 0, and with loan data the balance
            // follows from the principal and what remains repaid.
            const bool withLoan = principal != 0 || paid != 0;
            if (paid > 0)
                paid = std::max(0.0, round2(paid - money));
            if (principal == 0 && withLoan)
                balance = 0;
            else if (withLoan)
                balance = round2(stype == kBorrowed ? principal + paid : principal - paid);
            else
                balance = round2(balance + (stype == kBorrowed ? -money : money));
        });
        if (type == 4)
            sink.add(userId, targetId, sign * money);
        else
            sink.add(userId, fromId, -sign * money);
        break;
    case 6: // borrowing: the debt grows, the own account receives
    case 7: // lending: the loan grows, the own account pays
    {
        const double d = (type == 6 ? -money : money) * sign;
        sink.beforeDebt();
        changeDebt(sink.call, userId, assetId, [&](double &balance, double &principal, double &, int) {
            balance = round2(balance + d);
            principal = round2(principal + d);
        });
        sink.add(userId, type == 6 ? targetId : fromId, type == 6 ? sign * money : -sign * money);
        break;
    }
    default:
        break;
    }
}
} // namespace

void Balances::apply(ApiCall &call, const QJsonObject &bill, int sign)
{
    applyTo(Sink{call}, bill, sign);
}

void Balances::Batch::apply(const QJsonObject &bill, int sign)
{
    applyTo(Sink{m_call, this}, bill, sign);
}

void Balances::Batch::add(const QString &userId, qint64 assetId, double delta)
{
    const QPair<QString, qint64> key{userId, assetId};
    auto it = m_deltas.find(key);
    if (it == m_deltas.end()) {
        m_order.append(key);
        it = m_deltas.insert(key, {});
    }
    it->append(delta);
}

void Balances::Batch::flush()
{
    // "money+?+?…" adds left to right, each sum a double as the column holds it: the same as one
    // statement per amount. Statements of 64, 32, … 1 amounts keep the texts few.
    constexpr qsizetype kMost = 64;
    for (const QPair<QString, qint64> &key : std::as_const(m_order)) {
        const QList<double> &deltas = m_deltas[key];
        for (qsizetype first = 0; first < deltas.size();) {
            qsizetype count = kMost;
            while (count > deltas.size() - first)
                count /= 2;
            QVariantList values;
            values.reserve(count + 2);
            for (qsizetype i = first; i < first + count; ++i)
                values.append(deltas.at(i));
            values << key.second << key.first;
            m_call.db().exec(QStringLiteral("UPDATE assets SET money=money") + QStringLiteral("+?").repeated(count) +
                                 QStringLiteral(" WHERE id=? AND userid=?"),
                             values);
            first += count;
        }
    }
    m_order.clear();
    m_deltas.clear();
}
