#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_diff_params.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/bean/installment.h"
#include "core/bean/stat_set.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the account form: what it checks before a save, the balance it stores, when
// the balance adjustment opens and the account it sends.
namespace AssetFormRules {
inline constexpr int kNameMax = 16;
inline constexpr int kTypeCredit = 2;

// Minus the open amount of a card's installment plans: the plans counted in the totals that
// are not finished, principal plus fee.
double installmentDebt(const QList<Installment> &plans);
// An amount as the form's fields show it: whole numbers without decimals, no group separators.
QString editMoneyText(double value);

struct SaveInput
{
    int type = 0; // the current type's account type
    QString nameText;
    QString limitText;
    QString balanceText;
    // Minus the open installments of an edited card, once loaded.
    std::optional<double> installDebt;
};

struct SaveCheck
{
    enum class Error { None, Name, Limit, InstallDebt };
    Error error = Error::None;
    QString message; // the toast of a refused save
    QString name;    // trimmed
    double limit = 0;
    double balance = 0;       // as entered
    double storedBalance = 0; // what the account keeps (a card's open installments taken out)

    bool ok() const { return error == Error::None; }
};
// The save's checks, in order: the trimmed name (1 to 16 characters), a credit card's limit
// (not below 0; empty reads 0) and its debt against the open installments.
SaveCheck checkSave(const SaveInput &input);

// The old and the new balance the adjustment page compares (a card's both with its open
// installments); none when the account is new or the balance did not change.
struct BalanceChange
{
    double oldBalance = 0;
    double newBalance = 0;
};
std::optional<BalanceChange> balanceChange(bool editing, double oldBalance, std::optional<double> installDebt,
                                           double storedBalance);

struct AccountValues
{
    std::optional<Asset> edited;
    QString userId; // the owner of a new account
    QString name;
    double storedBalance = 0;
    bool inCount = true;
    QString currency; // the currency row's value
    bool multiCurrencyOpen = false;
    AssetType type;
    std::optional<Bank> bank;
    // Credit cards.
    double limit = 0;
    int stateDay = -1;
    int payDay = -1;
    bool stateIn = false;
};
// The account the form sends: the edited one with the form's fields, or a new one. Without
// multi-currency a new account names no currency (its JSON writes the base currency) and an
// edited one keeps its own.
Asset buildAccount(const AccountValues &values);
} // namespace AssetFormRules

// The rules of the balance adjustment.
namespace AssetDiffRules {
// 1 (income) when the balance rose, else 0 (spending).
int billType(double oldBalance, double newBalance);
double difference(double oldBalance, double newBalance);
// 平账(old ~ new).
QString defaultRemark(double oldBalance, double newBalance);
// The flag row's text for the bits.
QString flagText(int flags);
// The parameters sent with the account; the remark is trimmed (and left out when empty).
AssetDiffParams buildParams(qint64 categoryId, int flags, const QString &remark);

// The user setting of the last category of a bill type, and of the last flags.
QString lastCategoryKey(int billType);
inline const QString kLastBillFlag = QStringLiteral("last_billflag");
inline const QString kShowGuide = QStringLiteral("show_asset_diff_guidev2");

// The book whose categories the page offers: the given one for its owner, else the default book.
Book categoryBook(const std::optional<Book> &current, const QString &userId);
// The category the page starts with: the remembered one of the bill type while it exists, else
// the book's built-in category of the type; none when neither exists.
std::optional<Category> initialCategory(const QString &userId, const Book &book, int billType);
// Remembers the choice of a "生成".
void remember(int billType, qint64 categoryId, int flags);
} // namespace AssetDiffRules

// The in and out sums of a credit card's billing cycle.
namespace CreditCycleSums {
struct Line
{
    QString label; // empty: a divider
    double amount = 0;
    bool isDivider() const { return label.isEmpty(); }
};
// The lines of the cycle's detail menu after its title: the inflow amounts above 0, a divider
// when both sides have some, the outflow amounts above 0.
QList<Line> detailLines(const StatSet &stat);
} // namespace CreditCycleSums
