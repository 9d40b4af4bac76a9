#pragma once

#include "core/bean/asset.h"
#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/bean/repeat_task.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What the repeat-task form holds: the schedule and the bill template. The amount pair is the
// total the user entered and the fee (positive), a coupon (negative) or 0.
struct RepeatTaskFormValues
{
    std::optional<QString> start; // yyyy-MM-dd
    std::optional<RepeatConfig> repeat;
    std::optional<RepeatEnd> end; // none: never
    int type = -1;                // the bill type; -1 until chosen
    std::optional<Book> book;
    std::optional<Category> category;
    std::optional<Asset> fromAsset; // the paying (or only) account
    std::optional<Asset> toAsset;   // the receiving account of a transfer or repayment
    double total = 0.0;
    double fee = 0.0;
    std::optional<QString> time; // HH:mm
    int billFlag = 0;
    QString remark;
    // The storage keys of the panel's images that are in the store, in order; none when the
    // panel holds no image.
    std::optional<QStringList> images;
};

// The result of building a task from the form: the task to send, or the message of the first
// check that failed (nothing to send then).
struct RepeatTaskBuildResult
{
    std::optional<RepeatTask> task;
    QString error;
};

namespace RepeatTaskForm {

bool isTransferType(int type);

// The form's values for a stored task: rule, end, start, type, category, remark, the amount pair
// (money plus the absolute fee, and the fee), the time with two-digit parts, the flags. Book and
// accounts are looked up later by their ids.
RepeatTaskFormValues fromTask(const RepeatTask &task);

// The task to send: the edited task (its own data object, so members the type does not use keep
// their values) or a new one made now by the user. The checks run in order: the start, the rule,
// the accounts of a transfer or the category (of the chosen book) of any other type. When no time
// is set, nowTime (HH:mm) is used.
RepeatTaskBuildResult buildTask(const RepeatTaskFormValues &form, const std::optional<RepeatTask> &edited,
                                qint64 nowSeconds, const QString &userId, const QString &nowTime);

// The amounts shown on the paying and the receiving account rows.
std::pair<double, double> getMoneyForAsset(int type, double total, double fee);

// The line under the amount: fee or coupon with the real amounts; empty when there is none.
QString getMoneyHintText(int type, double total, double fee, const QString &currencySign);

// The note that rates are fetched when the bills are made: when an account of the form is in
// another currency than the base currency; empty otherwise.
QString getMultipleCurrencyHint(const std::optional<Asset> &fromAsset, const std::optional<Asset> &toAsset,
                                const QString &baseCurrency);

// The same time of day as the form writes it: two-digit hours and minutes.
QString timeText(const QTime &time);

} // namespace RepeatTaskForm
