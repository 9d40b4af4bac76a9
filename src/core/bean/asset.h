#pragma once

#include "core/bean/ibean.h"
#include "core/bean/installment.h"

#include <QList>

// Credit-card data of an account.
class CreditInfo : public IBean
{
public:
    int statedate = -1; // statement day of the month, -1 unset
    int paydate = -1;   // payment due day of the month, -1 unset
    double limit = -1.0;
    // 1: bills of the statement day belong to the cycle this statement closes; otherwise to the next.
    int statein = 0;

    static std::optional<CreditInfo> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override { return {}; }
};

// Debt or loan data of an account.
class LoanInfo : public IBean
{
public:
    std::optional<qint64> accountId;  // the own account the money went through
    std::optional<QString> startdate; // yyyy-MM-dd
    std::optional<QString> enddate;
    std::optional<QString> remark;
    std::optional<double> money; // total borrowed or lent, signed like the balance
    std::optional<double> totalpay;

    static std::optional<LoanInfo> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override { return {}; }
};

// Opening balance and bank of an account.
class AssetExtra : public IBean
{
public:
    static constexpr double UNKNOWN_INIT_MONEY = -404.0;

    std::optional<double> initmoney;
    std::optional<QString> bank;

    static std::optional<AssetExtra> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "bank" only when set.
    JsonMap toJson() const override;
    QVariant getId() const override { return {}; }
};

// An account: a place where the user keeps or owes money.
class Asset : public IBean
{
public:
    std::optional<qint64> assetId;
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<QString> color;
    std::optional<double> money; // balance in the account's currency
    int incount = 1;             // 1: counts in the totals
    std::optional<int> type;     // 1 funds, 2 credit card, 3 prepaid, 4 investment, 5 debt or loan
    std::optional<int> stype;    // 12 and 21 name a bank, 51 a debt, 52 a loan
    std::optional<LoanInfo> loanInfo;
    std::optional<CreditInfo> creditInfo;
    std::optional<qint64> createtime;
    int status = 0; // 0 normal, 1 finished, 2 hidden
    std::optional<AssetExtra> extra;
    std::optional<int> sort;
    std::optional<qint64> lastPayTime; // latest credit-card repayment, seconds; -1 or 0 for none
    bool isGroupLast = false;
    // The card's installment plans, when attached; read from "installs", never written.
    std::optional<QList<Installment>> installmentList;

    // None for an empty map. The keys "id", "userid", "name", "icon", "money" and "incount"
    // must be present, and "money" must be a number.
    static std::optional<Asset> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    // "loan", "credit" and "extra" as JSON text.
    JsonMap toDbJson() const override;
    QVariant getId() const override { return assetId ? QVariant(*assetId) : QVariant(); }

    // The account's currency code, or the user's base currency when none is set.
    QString currency() const;
    void setCurrency(std::optional<QString> code) { m_currency = std::move(code); }
    // The code set on the account itself.
    const std::optional<QString> &ownCurrency() const { return m_currency; }
    bool isBaseCurrency() const;

    bool isCommon() const;
    // Hides or shows an account of type 1 to 4.
    void toggleVisible();
    double getDebtLoanMoney() const;
    double getInstallMoney() const;
    double getMoneyWithInstalment() const;

    // Whether a credit card counts as repaid for the cycle of the given month: the last
    // repayment fell in that month of the given year (the current year by default), on or
    // before the due day.
    static bool isHasPay(int payDate, std::optional<qint64> lastPayTime, int month,
                         std::optional<int> year = std::nullopt);
    // Credit cards first, then by type; debts newest first; others by sort, sub-type and age.
    static void sortAssetByType(QList<Asset> &list);

private:
    std::optional<QString> m_currency;

    JsonMap toMap(bool nestedAsText) const;
};

Q_DECLARE_METATYPE(Asset)
