#pragma once

#include "core/bean/asset.h"
#include "core/bean/book.h"
#include "core/bean/currency_values.h"
#include "core/bill/choose_category_notifier.h"
#include "core/mvp/notifier.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

// One value of the entry form that the page's controls watch. Every set notifies (records
// such as accounts and books have no equality of their own), unless told not to.
template <typename T> class FormValue : public ChangeNotifier
{
public:
    explicit FormValue(T initial = T(), QObject *parent = nullptr) : ChangeNotifier(parent), m_value(std::move(initial))
    {}
    const T &value() const { return m_value; }
    void set(T value, bool notify = true)
    {
        m_value = std::move(value);
        if (notify)
            notifyListeners();
    }

private:
    T m_value;
};

// The conversion values of the bill being entered (none until a conversion was confirmed).
class CurrencyNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    const std::optional<CurrencyValues> &value() const { return m_values; }
    // Stores a copy of the values (none clears them) and notifies.
    void refresh(const std::optional<CurrencyValues> &values)
    {
        m_values = CurrencyValues::copy(values);
        notifyListeners();
    }

private:
    std::optional<CurrencyValues> m_values;
};

// The values of one bill entry page that its keypad, chips, rows, transfer form and category
// grids read and write, and that the save reads. Made with the page and discarded with it.
class SubmitBillForm : public QObject
{
    Q_OBJECT
public:
    explicit SubmitBillForm(QObject *parent = nullptr) : QObject(parent) {}

    // 0 spending, 1 income, 2 transfer, 3 repayment, 5 reimbursement-kind spending.
    FormValue<int> billTypeProvider{0};
    // Keypad expression texts of the amount, the fee and the coupon.
    FormValue<QString> moneyProvider{QStringLiteral("0")};
    FormValue<QString> feeValueProvider{QStringLiteral("0")};
    FormValue<QString> couponValueProvider{QStringLiteral("0")};
    // Whether the fee or the coupon input is open (at most one of them).
    FormValue<bool> feeCheckProvider{false};
    FormValue<bool> couponCheckProvider{false};
    FormValue<std::optional<Book>> selectBookProvider;
    // The account of a spending or income bill, the paying account of a transfer.
    FormValue<std::optional<Asset>> outAssetProvider;
    // The receiving account of a transfer.
    FormValue<std::optional<Asset>> inAssetProvider;
    CurrencyNotifier currencyValueProvider;
    // The bill time, whether the image panel is open, the flag bits.
    FormValue<QDateTime> dateNotifier;
    FormValue<bool> imageCheckNotifier{false};
    FormValue<int> billFlagNotifier{0};
    // The storage keys of the page's images, in display order.
    FormValue<QStringList> imageKeys;
    FormValue<QString> remark;

    // The chosen categories of a category type (0 spending, 1 income).
    ChooseCategoryNotifier &chooseCategoryProvider(int cateType) { return cateType == 1 ? m_income : m_spend; }

private:
    ChooseCategoryNotifier m_spend;
    ChooseCategoryNotifier m_income;
};
