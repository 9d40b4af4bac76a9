/*
 * Limits how often lists are loaded from the server, using one time stamp per key in the settings
 * store. A caller builds a key, hands it with an interval to isExpired, loads when that returns
 * true, and then calls recordExpire with the same key. The stamp is all that the two calls share,
 * so both must build the key from equal arguments. Stamps are stored as user keys, so one user's
 * loads do not hold back another's.
 */
#include "core/kv/throttle.h"

#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"

bool isExpired(const QString &key, qint64 intervalMs)
{
    // Without a default, a missing stamp comes back as an empty optional rather than 0, so a first
    // load is due whatever the interval.
    const auto stamp = KV::getUserInt(key);
    if (!stamp)
        return true;
    // The comparison is strict: with an interval of 3600000 ms, a stamp exactly that old is still
    // fresh and one a millisecond older has expired.
    return Clock::nowMs() - *stamp > intervalMs;
}

void recordExpire(const QString &key)
{
    // Replaces the earlier stamp, so the interval runs from the latest call.
    KV::saveUserInt(key, Clock::nowMs());
}

namespace {
QString n(qint64 v)
{
    return QString::number(v);
}
} // namespace

QString ThrottleKeys::mainBillRefresh(qint64 bookId, int year, int month, const QString &periodSetting)
{
    // Numbers are written without padding: book 12 in March 2024 gives
    // "main_bill_refresh_12_2024_3".
    QString key = QStringLiteral("main_bill_refresh_") + n(bookId) + u'_' + n(year) + u'_' + n(month);
    // An empty setting adds no trailing underscore, so passing one and leaving the argument out
    // lead to the same stamp.
    if (!periodSetting.isEmpty())
        key += u'_' + periodSetting;
    return key;
}

QString ThrottleKeys::bookList(int visibility)
{
    return QStringLiteral("book_refresh_") + n(visibility);
}

QString ThrottleKeys::categories(qint64 bookId, int categoryType)
{
    return QStringLiteral("refresh_cate_") + n(bookId) + u'_' + n(categoryType);
}

QString ThrottleKeys::budgets(const QString &dateFilterValue)
{
    return QStringLiteral("budget_refresh_time_") + dateFilterValue;
}

QString ThrottleKeys::hiddenAssets(const QString &kind)
{
    // The assetList key is a prefix of this key and of assetDetail's, so a sweep by that prefix
    // matches all of them.
    return QStringLiteral("time_last_refresh_asset_") + kind;
}

QString ThrottleKeys::assetDetail(qint64 assetId)
{
    return QStringLiteral("time_last_refresh_asset_detail_") + n(assetId);
}

QString ThrottleKeys::debtLoanHome(int debtSubType, int status)
{
    return QStringLiteral("last_refresh_debtloan_home_") + n(debtSubType) + u'_' + n(status);
}

QString ThrottleKeys::installmentBills(qint64 planOrTaskId)
{
    return QStringLiteral("installment_bills_ref_time_") + n(planOrTaskId);
}

QString ThrottleKeys::reimbursement(bool mode)
{
    return QStringLiteral("refresh_bx_type_") + (mode ? u'1' : u'0');
}

QString ThrottleKeys::categoryStatistics(qint64 categoryId, const QString &dateFilterValue)
{
    // Shares its prefix with categories; the "_time_" part keeps the two apart, as in
    // "refresh_cate_7_1" against "refresh_cate_7_time_" plus the filter.
    return QStringLiteral("refresh_cate_") + n(categoryId) + QStringLiteral("_time_") + dateFilterValue;
}

QString ThrottleKeys::statistics(const QString &bookIds, const QString &dateFilterValue, const QString &periodSetting)
{
    QString key = QStringLiteral("stat_refresh_") + bookIds + u'_' + dateFilterValue;
    if (!periodSetting.isEmpty())
        key += u'_' + periodSetting;
    return key;
}

QString ThrottleKeys::feeOrCouponBills(bool coupon, qint64 startDaySec, qint64 endDaySec)
{
    const QString prefix = coupon ? QStringLiteral("coupon_bill_") : QStringLiteral("fee_bill_");
    return prefix + n(startDaySec) + u'_' + n(endDaySec);
}

QString ThrottleKeys::billsByType(const QString &dateFilterValue, int billType, const QString &bookFilterValue)
{
    return QStringLiteral("type_bill_list_") + dateFilterValue + u'_' + n(billType) + bookFilterValue;
}

QString ThrottleKeys::billsByCategory(bool withChildren, qint64 categoryId, const QString &dateFilterValue,
                                      const QString &periodSetting)
{
    const QString prefix = withChildren ? QStringLiteral("cate_bill_list_sub_") : QStringLiteral("cate_bill_list_");
    return prefix + n(categoryId) + u'_' + dateFilterValue + periodSetting;
}

QString ThrottleKeys::billsByDay(const QString &dateFilterValue, const QString &bookFilterValue)
{
    return QStringLiteral("day_bill_list_") + dateFilterValue + bookFilterValue;
}

QString ThrottleKeys::billsByMember(const QString &member, const QString &dateFilterValue,
                                    const QString &bookFilterValue, const QString &memberName)
{
    return QStringLiteral("member_bill_list_") + member + u'_' + dateFilterValue + u'_' + bookFilterValue + memberName;
}

qint64 ThrottleIntervals::mainBillRefresh(int year, int month)
{
    const QDate today = Clock::now().date();
    // On 1 March 2024 the month 2024-3 gets 12 hours and 2024-2 gets 6; from 2 March both get 6.
    if (today.year() == year && today.month() == month && today.day() == 1)
        return 12 * kHour;
    return 6 * kHour;
}

qint64 ThrottleIntervals::assetList()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::Android || os == OsKind::IOS ? 12 * kHour : 2 * kHour;
}
