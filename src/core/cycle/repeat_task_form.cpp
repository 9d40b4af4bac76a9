/*
 * Translates a stored repeat task into form values and back, and derives the amounts and notes
 * shown beside them. fromTask fills the form, and buildTask checks it and writes it onto a copy of
 * the edited task or a new one. Both directions share one sign convention with the amount helpers:
 * a positive fee, a negative coupon, and a total from which the real amounts are subtracted. The
 * functions keep no state, so the clock values and the user id come in as arguments.
 */
#include "core/cycle/repeat_task_form.h"

#include "core/bean/bill.h"
#include "core/cycle/repeat_task_utils.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"

#include <cmath>

namespace RepeatTaskForm {

// A repayment counts as a transfer throughout: it needs two accounts and no category.
bool isTransferType(int type)
{
    return type == Bill::TRANSFER || type == Bill::CREDIT_REPAY;
}

RepeatTaskFormValues fromTask(const RepeatTask &task)
{
    RepeatTaskFormValues form;
    form.type = task.type.value_or(-1);
    // A task without data yields a form with only its type set; the other values keep the form's
    // defaults.
    if (!task.data)
        return form;
    const RepeatTaskData &d = *task.data;
    form.repeat = d.repeat;
    form.end = d.end;
    form.start = d.start;
    form.category = d.category;
    form.remark = d.remark.value_or(QString());
    // The sign of the fee does not matter here: money 98 with fee 2 and money 90 with coupon -10
    // both give a total of 100.
    form.total = Decimal::add(d.money, std::abs(d.fee));
    form.fee = d.fee;
    if (d.time)
        form.time = normalizeRepeatTime(*d.time);
    form.billFlag = d.billflag;
    form.images = d.images;
    return form;
}

RepeatTaskBuildResult buildTask(const RepeatTaskFormValues &form, const std::optional<RepeatTask> &edited,
                                qint64 nowSeconds, const QString &userId, const QString &nowTime)
{
    RepeatTask task;
    if (edited) {
        // Copying the whole task carries over its creation time and user, which are set only for a
        // new one.
        task = *edited;
    } else {
        task.createInSec = nowSeconds;
        task.userId = userId;
    }
    task.type = form.type;
    RepeatTaskData data = task.data.value_or(RepeatTaskData());
    const double total = form.total;
    const double fee = form.fee;

    if (!form.start || form.start->isEmpty())
        return {std::nullopt, S::repeattask_start_date_error()};
    data.start = form.start;

    if (!form.repeat)
        return {std::nullopt, S::repeattask_repeat_error()};
    data.repeat = form.repeat;
    data.end = form.end;
    // This has to be set before the category check below, which compares against it. No book, or a
    // book without an id, counts as the default book.
    data.bookid = form.book ? form.book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;

    if (isTransferType(form.type)) {
        if (!form.fromAsset || !form.toAsset)
            return {std::nullopt, S::repeattask_account_error()};
        data.fromid = form.fromAsset->assetId;
        data.targetid = form.toAsset->assetId;
        // Fee and coupon both lower the stored money: total 100 gives 98 with fee 2 and 90 with
        // coupon -10.
        data.money = fee != 0 ? Decimal::sub(total, std::abs(fee)) : total;
    } else {
        if (!form.category)
            return {std::nullopt, S::repeattask_type_and_category_error()};
        // A category without a book id is taken to belong to the default book, the same fallback
        // as for the form's book.
        if (form.category->bookId.value_or(Book::DEFAULT_BOOK_ID) != *data.bookid)
            return {std::nullopt, S::repeattask_category_and_book_not_same()};
        data.cateid = form.category->id;
        data.category = form.category;
        // The account is optional for these types; -1 stands for none.
        data.fromid = form.fromAsset ? form.fromAsset->assetId.value_or(-1) : -1;
        data.money = fee < 0 ? Decimal::sub(total, std::abs(fee)) : total;
    }

    data.fee = fee;
    data.images = form.images;
    const QString remark = form.remark.trimmed();
    // A remark of nothing but spaces is stored as no remark, which fromTask turns back into an
    // empty text.
    data.remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
    data.billflag = form.billFlag;
    data.time = form.time && !form.time->isEmpty() ? *form.time : nowTime;
    task.data = data;
    return {task, QString()};
}

// The first amount is for the paying account, the second for the receiving one. For a transfer of
// 100, fee 2 gives 100 and 98, while coupon -10 gives 90 and 100. For other types only a coupon
// makes the two differ.
std::pair<double, double> getMoneyForAsset(int type, double total, double fee)
{
    if (isTransferType(type)) {
        if (fee > 0)
            return {total, Decimal::sub(total, fee)};
        if (fee < 0)
            return {Decimal::sub(total, std::abs(fee)), total};
        return {total, total};
    }
    if (fee < 0)
        return {Decimal::sub(total, std::abs(fee)), total};
    return {total, total};
}

QString getMoneyHintText(int type, double total, double fee, const QString &currencySign)
{
    const auto money = [&currencySign](double value) { return formatMoney(value, {.currencySign = currencySign}); };
    const QString comma = S::common_comma();
    const QString blank = QStringLiteral(" ");
    if (isTransferType(type)) {
        if (fee > 0) {
            // The fee comes out of what arrives, so the total is what leaves the paying account;
            // these are the figures of getMoneyForAsset.
            return S::fee() + blank + money(fee) + comma + S::transfer_out_real() + blank + money(total) + comma +
                   S::transfer_in() + blank + money(Decimal::sub(total, fee));
        }
        if (fee < 0) {
            return S::coupon_short() + blank + money(std::abs(fee)) + comma + S::transfer_out_real() + blank +
                   money(Decimal::sub(total, std::abs(fee))) + comma + S::transfer_in() + blank + money(total);
        }
        return QString();
    }
    if (fee < 0) {
        return S::coupon_short() + blank + money(std::abs(fee)) + comma + S::spend_real() + blank +
               money(Decimal::sub(total, std::abs(fee)));
    }
    return QString();
}

QString getMultipleCurrencyHint(const std::optional<Asset> &fromAsset, const std::optional<Asset> &toAsset,
                                const QString &baseCurrency)
{
    // An account with no currency of its own, or an empty one, counts as being in the base
    // currency and so never triggers the note.
    const auto currencyOf = [&baseCurrency](const Asset &asset) {
        const std::optional<QString> &own = asset.ownCurrency();
        return own && !own->isEmpty() ? *own : baseCurrency;
    };
    if (toAsset && currencyOf(*toAsset) != baseCurrency)
        return S::repeattask_multiple_currency_hint();
    if (fromAsset && currencyOf(*fromAsset) != baseCurrency)
        return S::repeattask_multiple_currency_hint();
    return QString();
}

QString timeText(const QTime &time)
{
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

} // namespace RepeatTaskForm
