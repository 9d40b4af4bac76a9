#pragma once

#include "core/bean/ibean.h"

#include <QList>
#include <QPair>
#include <QStringList>

// The currency conversion of a bill entered in another currency: source (entered), target
// (the account's) and base (the user's base currency at entry time) codes and amounts.
class CurrencyExtra
{
public:
    std::optional<QString> ss;
    std::optional<double> sv;
    std::optional<QString> ts;
    std::optional<double> tv;
    std::optional<QString> bs;
    std::optional<double> bv;

    // Every amount reads as a number (a decimal text included) or 0.0.
    static std::optional<CurrencyExtra> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "ss", "sv", "ts", "tv", "bs", "bv", none included.
    JsonMap toJson() const;

    // A text is parsed as a number (a read error when it holds none), a number is taken, and
    // anything else, a missing key included, gives 0.0.
    static double parseDouble(const QJsonObject &map, const QString &key, ReadError &error);

    // Equal when both write the same JSON.
    friend bool operator==(const CurrencyExtra &a, const CurrencyExtra &b) { return a.toJson() == b.toJson(); }
};

// What a bill holds beyond its columns: the reimbursement state of a reimbursement bill, the
// fee (positive) or coupon (negative), the links between a spending and its refunds, the
// statistics flag bits and the currency conversion. A default-made extra is the one the bill's
// setters create for a bill without extra.
class BillExtra
{
public:
    // Flag bits.
    static constexpr int FLAG_NOT_COUNT = 1;  // left out of income and spending statistics
    static constexpr int FLAG_NOT_BUDGET = 2; // left out of budgets

    // Refund bill id → amount, in the order read.
    using RefundMap = QList<QPair<qint64, double>>;

    std::optional<int> baoxiaoed;          // 1 reimbursed
    std::optional<qint64> baoxiaotime = 0; // seconds
    std::optional<double> baoxiaov = -1.0; // reimbursed amount; -1 means the bill's amount counts
    std::optional<double> transfee;        // fee (positive) or coupon (negative)
    std::optional<qint64> refundid = -1;   // the single refund of a spending, when > 0
    std::optional<double> refundv = 0.0;   // its amount, when > 0
    std::optional<RefundMap> refund;       // the refunds of a spending
    std::optional<qint64> refundsid;       // on a refund bill: the spending it refunds, when > 0
    int flag = 0;
    std::optional<CurrencyExtra> curr;

    static std::optional<BillExtra> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const;

    bool isHasFlag(int mask) const { return (flag & mask) != 0; }
    double getTotalRefundMoney() const;
    bool hasRefunded() const;
    QList<qint64> getRefundBillIds() const;
    int getRefundCount() const;

    // Loosely typed values. A text is parsed as a decimal integer; any other value must be an
    // integer (null gives none).
    static std::optional<qint64> parseJsonAsInt(const QJsonValue &value, ReadError &error);
    // Null gives 0.0; a text is parsed as a number; any number is taken as a double.
    static double parseJsonAsDouble(const QJsonValue &value, ReadError &error);
    // The image keys under "images": none without the key; a list, or a text holding a JSON
    // list, gives its elements as texts; any other value gives an empty list.
    static std::optional<QStringList> parseJsonImages(const QJsonObject &map);

    // Equal when both write the same JSON.
    friend bool operator==(const BillExtra &a, const BillExtra &b) { return a.toJson() == b.toJson(); }

private:
    // The single pair (refundid, refundv) counts when both are above 0.
    bool hasRefundPair() const;
};
