#pragma once

#include <QString>

// Refresh throttles. A list is loaded from the server again only when its key has expired:
// the stamp recorded under the key (a user key of the settings store, wall-clock ms) is
// missing or older than the interval.

// True when nothing is recorded under the key, or the record is more than intervalMs old.
bool isExpired(const QString &key, qint64 intervalMs);
// Records now under the key (after a successful load).
void recordExpire(const QString &key);

// Every throttle key of the program. Date-filter and book-filter values are the texts of the
// filters' request encoding; a book's period setting is its BookConfig range text.
namespace ThrottleKeys {
inline const QString refreshApiHost = QStringLiteral("refresh_api_host_v20");
inline const QString refreshClientConfigs = QStringLiteral("time_refresh_client_configs");
inline const QString checkUpgrade = QStringLiteral("check_upgrade_time_v1");
inline const QString showUploadTips = QStringLiteral("show_upload_tips");
inline const QString currencyList = QStringLiteral("currency_list_refresh");
inline const QString bookCover = QStringLiteral("book_cover_refreshv2");
inline const QString bookType = QStringLiteral("book_type_refresh");
inline const QString categoryIcons = QStringLiteral("time_last_refresh_cate_icons");
inline const QString assetList = QStringLiteral("time_last_refresh_asset");
inline const QString assetTypes = QStringLiteral("time_refresh_assettypev3");
inline const QString banks = QStringLiteral("time_last_refresh_banks4");
inline const QString cardList = QStringLiteral("last_refresh_cardlist");
inline const QString installmentList = QStringLiteral("installment_ref_time_");
inline const QString repeatTaskList = QStringLiteral("repeat_ref_time_");

// Home month list and calendar: the book's month; the period setting is appended only when set
// (the calendar leaves it out).
QString mainBillRefresh(qint64 bookId, int year, int month, const QString &periodSetting = QString());
// Book list and chooser by visibility filter (0 or 1).
QString bookList(int visibility);
QString categories(qint64 bookId, int categoryType);
QString budgets(const QString &dateFilterValue);
QString hiddenAssets(const QString &kind);
QString assetDetail(qint64 assetId);
QString debtLoanHome(int debtSubType, int status);
// Installment and repeat-task detail share one form.
QString installmentBills(qint64 planOrTaskId);
QString reimbursement(bool mode);
QString categoryStatistics(qint64 categoryId, const QString &dateFilterValue);
// bookIds joined by ","; the period setting only for a month filter of one book that has one.
QString statistics(const QString &bookIds, const QString &dateFilterValue, const QString &periodSetting = QString());
QString feeOrCouponBills(bool coupon, qint64 startDaySec, qint64 endDaySec);
QString billsByType(const QString &dateFilterValue, int billType, const QString &bookFilterValue);
QString billsByCategory(bool withChildren, qint64 categoryId, const QString &dateFilterValue,
                        const QString &periodSetting);
QString billsByDay(const QString &dateFilterValue, const QString &bookFilterValue);
QString billsByMember(const QString &member, const QString &dateFilterValue, const QString &bookFilterValue,
                      const QString &memberName);
} // namespace ThrottleKeys

// Intervals in milliseconds.
namespace ThrottleIntervals {
inline constexpr qint64 kMinute = 60 * 1000;
inline constexpr qint64 kHour = 60 * kMinute;
inline constexpr qint64 kDay = 24 * kHour;

inline constexpr qint64 refreshApiHost = 12 * kHour;
inline constexpr qint64 refreshClientConfigs = 4 * kHour;
inline constexpr qint64 checkUpgrade = 2 * kHour;
inline constexpr qint64 showUploadTips = 10 * kDay;
inline constexpr qint64 calendar = kDay;
inline constexpr qint64 currencyList = 30 * kMinute;
inline constexpr qint64 bookList = 12 * kHour;
inline constexpr qint64 bookChooser = kDay;
inline constexpr qint64 bookCover = kDay;
inline constexpr qint64 bookType = 2 * kHour;
inline constexpr qint64 categories = kDay;
inline constexpr qint64 categoryIcons = 2 * kHour;
inline constexpr qint64 budgets = kDay;
inline constexpr qint64 assetChooser = 12 * kHour;
inline constexpr qint64 hiddenAssets = 12 * kHour;
inline constexpr qint64 assetTypes = 12 * kHour;
inline constexpr qint64 banks = 12 * kHour;
inline constexpr qint64 assetDetail = kHour;
inline constexpr qint64 debtLoanHome = 2 * kHour;
inline constexpr qint64 cardList = 2 * kHour;
inline constexpr qint64 installmentList = 2 * kHour;
inline constexpr qint64 repeatTaskList = 2 * kHour;
inline constexpr qint64 installmentBills = 12 * kHour;
inline constexpr qint64 reimbursement = kHour;
inline constexpr qint64 categoryStatistics = kDay;
inline constexpr qint64 statistics = kDay;
inline constexpr qint64 billSheets = 12 * kHour; // fee/coupon, type, category, day and member sheets

// Home month list: 12 hours while the month shown is the current one and today is its first
// day, 6 hours otherwise.
qint64 mainBillRefresh(int year, int month);
// Account list: 12 hours on phones, 2 hours on desktops.
qint64 assetList();
} // namespace ThrottleIntervals
