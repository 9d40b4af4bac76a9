/*
 * Turns account form input into stored values, and prepares the balance adjustment and the detail
 * menu of a billing cycle. Card debt is negative throughout: checkSave takes the open installments
 * out of the entered balance, buildAccount writes that stored amount, and balanceChange puts the
 * installments back on both sides for comparison. The functions keep no state between calls; only
 * initialCategory and remember reach outside their arguments, sharing user settings whose keys
 * come from lastCategoryKey.
 */
#include "core/asset/asset_form_rules.h"

#include "core/db/category_dao.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "core/utils/decimal.h"

double AssetFormRules::installmentDebt(const QList<Installment> &plans)
{
    double total = 0.0;
    for (const Installment &plan : plans) {
        // Plans of 1000 plus 20 fee and 500 without fee give -1520; a plan with another inCount,
        // or with status -1, adds nothing.
        if (plan.inCount == 1 && plan.status != -1)
            total = Decimal::add(total, Decimal::add(plan.money, plan.fee));
    }
    // Negating 0.0 would give -0.0, so an empty total is returned as plain zero.
    return total == 0.0 ? 0.0 : -total;
}

QString AssetFormRules::editMoneyText(double value)
{
    MoneyFormat format;
    format.keepInt = true;
    format.withThousands = false;
    return formatMoney(value, format);
}

AssetFormRules::SaveCheck AssetFormRules::checkSave(const SaveInput &input)
{
    SaveCheck out;
    out.name = input.nameText.trimmed();
    // QString::size counts UTF-16 units, so an emoji outside the basic plane uses two of the 16. A
    // refusal here returns before the amounts are read, leaving them at 0.
    if (out.name.isEmpty() || out.name.size() > kNameMax) {
        out.error = SaveCheck::Error::Name;
        out.message = QStringLiteral("名称不能为空");
        return out;
    }
    out.limit = string2Double(input.limitText);
    out.balance = string2Double(input.balanceText);
    if (input.type == kTypeCredit) {
        if (out.limit < 0) {
            out.error = SaveCheck::Error::Limit;
            out.message = QStringLiteral("请输入总额度");
            return out;
        }
        // Both figures are negative, so a greater balance means a smaller debt. With installments
        // of -1200, a balance of -1000 is refused and -1500 passes.
        if (input.installDebt && *input.installDebt != 0 && out.balance < 0 && out.balance > *input.installDebt) {
            out.error = SaveCheck::Error::InstallDebt;
            out.message = QStringLiteral("总欠款不能小于已有分期欠款");
            return out;
        }
        // Subtracting the negative installment debt leaves the rest of the debt: -1500 entered
        // with -1200 in installments stores -300.
        out.storedBalance = Decimal::sub(out.balance, input.installDebt.value_or(0.0));
    } else {
        out.storedBalance = out.balance;
    }
    return out;
}

std::optional<AssetFormRules::BalanceChange>
AssetFormRules::balanceChange(bool editing, double oldBalance, std::optional<double> installDebt, double storedBalance)
{
    if (!editing)
        return std::nullopt;
    BalanceChange change;
    // The same installment debt goes on both sides, so the difference is unaffected: stored -300
    // and -500 with -1200 become -1500 and -1700.
    change.oldBalance = Decimal::add(oldBalance, installDebt.value_or(0.0));
    change.newBalance = Decimal::add(storedBalance, installDebt.value_or(0.0));
    if (change.oldBalance == change.newBalance)
        return std::nullopt;
    return change;
}

Asset AssetFormRules::buildAccount(const AccountValues &values)
{
    Asset asset;
    // Starting from a copy keeps the fields of the edited account that the form does not set.
    if (values.edited) {
        asset = *values.edited;
    } else {
        asset.userId = values.userId;
    }
    const int type = values.type.type.value_or(0);
    if (type == kTypeCredit) {
        // Existing credit details are the base, so values other than the four set below survive an
        // edit.
        CreditInfo credit = values.edited && values.edited->creditInfo ? *values.edited->creditInfo : CreditInfo();
        if (!values.edited || !values.edited->creditInfo)
            credit.statein = 0;
        credit.limit = values.limit;
        credit.paydate = values.payDay;
        credit.statedate = values.stateDay;
        credit.statein = values.stateIn ? 1 : 0;
        asset.creditInfo = credit;
    } else {
        // An account changed from credit card to another type loses its credit details here.
        asset.creditInfo = std::nullopt;
    }
    asset.name = values.name;
    asset.money = values.storedBalance;
    asset.incount = values.inCount ? 1 : 0;
    if (values.multiCurrencyOpen)
        asset.setCurrency(values.currency);
    else if (!values.edited)
        asset.setCurrency(std::nullopt);
    // An edited account keeps its own currency while multi-currency is off.

    AssetExtra extra;
    if (values.edited && values.edited->extra) {
        extra = *values.edited->extra;
    } else {
        extra.initmoney = AssetExtra::UNKNOWN_INIT_MONEY;
    }
    // A type that needs a bank but has none chosen falls through to the type's own icon and color.
    if (values.type.needBank() && values.bank) {
        asset.icon = values.bank->icon;
        asset.color = values.bank->c;
        extra.bank = values.bank->name;
    } else {
        asset.icon = values.type.icon;
        asset.color = values.type.c;
    }
    asset.extra = extra;
    asset.type = values.type.type;
    asset.stype = values.type.stype;
    return asset;
}

int AssetDiffRules::billType(double oldBalance, double newBalance)
{
    // An unchanged balance counts as spending, since only a difference above zero gives 1.
    return Decimal::sub(newBalance, oldBalance) > 0 ? 1 : 0;
}

double AssetDiffRules::difference(double oldBalance, double newBalance)
{
    return Decimal::sub(newBalance, oldBalance);
}

QString AssetDiffRules::defaultRemark(double oldBalance, double newBalance)
{
    return S::asset_money_diff_short() + u'(' + formatMoney(oldBalance) + QStringLiteral(" ~ ") +
           formatMoney(newBalance) + u')';
}

QString AssetDiffRules::flagText(int flags)
{
    // Bit 0 is "not counted" and bit 1 "not in the budget", so 3 selects the combined text and 0
    // the "not selected" one.
    const bool notCount = flags & 1;
    const bool notBudget = flags & 2;
    if (notCount && notBudget)
        return S::bill_flag_both();
    if (notCount)
        return S::bill_flag_not_count_short();
    if (notBudget)
        return S::bill_flag_not_budget_short();
    return S::common_not_select();
}

AssetDiffParams AssetDiffRules::buildParams(qint64 categoryId, int flags, const QString &remark)
{
    AssetDiffParams params;
    params.cateid = categoryId;
    params.billflag = flags;
    const QString trimmed = remark.trimmed();
    if (!trimmed.isEmpty())
        params.remark = trimmed;
    return params;
}

QString AssetDiffRules::lastCategoryKey(int billType)
{
    return QStringLiteral("last_category") + QString::number(billType);
}

Book AssetDiffRules::categoryBook(const std::optional<Book> &current, const QString &userId)
{
    if (current && current->isBookOwner(userId))
        return *current;
    return Book::newDefaultBook();
}

std::optional<Category> AssetDiffRules::initialCategory(const QString &userId, const Book &book, int billType)
{
    const CategoryDao dao;
    // The setting is keyed by bill type alone, so the book matters only for the fallback. A
    // missing setting reads as -1 and skips the lookup.
    const qint64 id = KV::getUserInt(lastCategoryKey(billType), -1).value_or(-1);
    if (id > 0) {
        // A remembered category that is no longer found is passed over in favor of the default
        // one.
        if (auto found = dao.findById(id))
            return found;
    }
    return dao.findDefaultCategory(userId, book.bookid.value_or(Book::DEFAULT_BOOK_ID), billType);
}

void AssetDiffRules::remember(int billType, qint64 categoryId, int flags)
{
    // Each bill type has its own remembered category, while the flags are shared by both.
    KV::saveUserInt(lastCategoryKey(billType), categoryId);
    KV::saveUserInt(kLastBillFlag, flags);
}

QList<CreditCycleSums::Line> CreditCycleSums::detailLines(const StatSet &stat)
{
    QList<Line> lines;
    const auto add = [&lines](const QString &label, double amount) {
        // Zero and negative amounts get no line.
        if (amount > 0)
            lines.append({label, amount});
    };
    const double inflow = stat.inflow();
    const double outflow = stat.outflow();
    if (inflow > 0) {
        add(S::income(), stat.inIncome);
        add(S::baoxiao(), stat.inBaoxiao);
        add(S::refund_inflow(), stat.inRefund);
        add(S::transfer_in(), stat.inTransfer);
        add(S::credit_huankuan_in(), stat.inRepay);
        // The empty label is what makes isDivider true. Both totals must be above 0, so the menu
        // neither starts nor ends with a divider because one side is empty.
        if (outflow > 0)
            lines.append({QString(), 0});
    }
    if (outflow > 0) {
        add(S::spend(), stat.outSpend);
        add(S::baoxiao(), stat.outBaoxiao);
        add(S::transfer_out(), stat.outTransfer);
        add(S::credit_huankuan_out(), stat.outRepay);
        add(S::fee(), stat.outTransFee);
    }
    return lines;
}
