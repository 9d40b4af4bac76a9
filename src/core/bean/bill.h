#pragma once

#include "core/bean/bill_extra.h"
#include "core/bean/category.h"
#include "core/bean/ibean.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class Asset;

// One money movement. Types: 0 spending, 1 income, 2 transfer, 3 credit-card repayment,
// 4 debt collection, 5 reimbursement, 6 borrowing, 7 lending, 9 debt repayment, 10 interest
// expense, 11 interest income, 20 refund. Status: 1 in step with the server, 2 waiting for
// upload, 0 deleted and waiting for upload.
//
// Its category travels with it in memory and in the server's JSON, never in its table row.
// Two bills are equal when their ids are.
class Bill : public IBean
{
public:
    enum Type {
        SPEND = 0,
        INCOME = 1,
        TRANSFER = 2,
        CREDIT_REPAY = 3,
        DEBT_COLLECT = 4,
        BAOXIAO = 5,
        DEBT_BORROW = 6,
        DEBT_LEND = 7,
        DEBT_REPAY = 9,
        INTEREST_EXPENSE = 10,
        INTEREST_INCOME = 11,
        REFUND = 20,
    };
    enum Status { STATUS_DELETED = 0, STATUS_SYNCED = 1, STATUS_PENDING = 2 };
    // Values of `platform` for bills the server generated.
    static constexpr int PLATFORM_REPEAT_TASK = 120;
    static constexpr int PLATFORM_INSTALLMENT = 121;

    std::optional<qint64> id;
    std::optional<QString> userid; // empty for a bill recorded without a login
    qint64 bookId = -1;            // -1 the default book
    std::optional<int> type;
    std::optional<QString> remark;
    // Booked on the bill's account, in its currency; a fee or coupon is not included.
    std::optional<double> money;
    std::optional<int> status;
    std::optional<qint64> cateid; // 0 no category
    std::optional<qint64> time;   // seconds
    std::optional<qint64> createtime;
    std::optional<qint64> updatetime;
    std::optional<qint64> assetid = -1;
    std::optional<qint64> fromid;
    std::optional<qint64> targetid;
    std::optional<QString> descinfo; // the account text shown with the bill
    std::optional<Category> category;
    std::optional<BillExtra> extra;
    bool isGroupLast = false; // set by the grouped lists, never written
    std::optional<QString> fromact;
    std::optional<QString> targetact;
    qint64 packId = -1; // import pack, installment plan or repeat task; <= 0 none
    std::optional<QStringList> images;
    int platform = 0;
    std::optional<QString> userName;
    std::optional<QString> bookName;
    // Read for a list's rows with rowColumns() only: createtime, updatetime, fromact, targetact,
    // packId and platform were not read and hold their defaults. Such a bill is shown, counted
    // and grouped as any other, but the table never stores it (BillDao refuses it); whatever acts
    // on it reads it whole first (BillDao::whole). Never written.
    bool lean = false;

    // A new bill made on the device: a fresh id, status 2, created and updated now.
    static Bill newInstance(const std::optional<QString> &userid, std::optional<int> type,
                            const std::optional<QString> &remark, std::optional<double> money,
                            std::optional<qint64> time, const std::optional<QStringList> &images);

    static std::optional<Bill> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // The columns of the table row, in the order of toDbJson.
    static const QStringList &dbColumns();
    // The columns a list's row shows and its sums and groups use, in the order of dbColumns():
    // all but createtime, updatetime, fromact, targetact, packid and platform.
    static const QStringList &rowColumns();
    // Reads a table row given as its values in the order of dbColumns(), with the rules of
    // fromJson (a row that fromJson refuses is refused alike). The usual kinds of values are
    // read directly; a row holding anything else is read through fromJson.
    static std::optional<Bill> fromDbRow(const QVariantList &values, ReadError *error = nullptr);
    // The same into a default-made bill (a list's new last item, read in place); false, with the
    // error set, for a row that cannot be read (the bill is then left part-read).
    static bool fromDbRow(const QVariantList &values, Bill &into, ReadError *error = nullptr);
    // The server form.
    JsonMap toJson() const override;
    // The table row: no "category", "extra" and "images" as JSON text.
    JsonMap toDbJson() const override;
    // The values of toDbJson() alone, in the order of dbColumns(): what a bulk save binds.
    QVariantList toDbRow() const;
    QVariant getId() const override { return id ? QVariant(*id) : QVariant(); }

    friend bool operator==(const Bill &a, const Bill &b) { return a.id == b.id; }

    // ---- tests
    bool isAllSpend() const { return type == SPEND || type == INTEREST_EXPENSE; }
    bool isAllIncome() const { return type == INCOME || type == INTEREST_INCOME; }
    static bool isAllTransfer(std::optional<int> type) { return type == TRANSFER || type == CREDIT_REPAY; }
    bool canRefund() const { return type == SPEND; }
    bool hasBaoxiaoed() const;
    bool hasCustomeBaoxiaoMoney() const;
    bool isNotCount() const { return extra && extra->isHasFlag(BillExtra::FLAG_NOT_COUNT); }
    bool isNotBudget() const { return extra && extra->isHasFlag(BillExtra::FLAG_NOT_BUDGET); }
    bool hasImages() const { return images && !images->isEmpty(); }
    bool hasRefunded() const { return extra && extra->hasRefunded(); }
    // A bill of another member of a shared book, while a user is logged in.
    static bool isOtherUserBill(const Bill *bill);

    // ---- computed values
    double getBaoXiaoedMoney() const;
    qint64 getBaoxiaoAssetId() const;
    double getTotalRefundMoney() const { return extra ? extra->getTotalRefundMoney() : 0.0; }
    // The amount in the user's base currency, for statistics.
    double getMoneyInBase() const;
    // The fee (positive) or coupon (negative) in the base currency, for statistics.
    double getTransFeeForStat() const;
    // The refund total in the base currency, for statistics.
    double getTotalRefundMoneyForStat() const;
    // The amount as the user entered it.
    double getBillTotalMoney() const;
    qint64 getDebtCurrentAssetId() const;
    qint64 getDebtAboutAssetId() const;

    QString getTitle(bool withCategory = true) const;
    static QString getBillTitle(std::optional<int> type, bool withCategory, const Category *category = nullptr);
    // The address of one image: a key that begins with "http" as it is, otherwise on the
    // image store, in the thumbnail or the original size.
    static QString getImageUrls(const std::optional<QString> &key, bool thumbnail);

    // ---- setters
    void setAsset(const Asset *asset);
    void setTransfer(const Asset &from, const Asset &target);
    void setDebtCurrentAsset(const Asset *asset);
    void setDebtAboutAsset(const Asset *asset);
    // A fee is positive, a coupon negative.
    void setFeeOrCoupon(std::optional<double> value);
    void setFlag(int flag);
    // None removes the currency part of an existing extra.
    void setCurrencyExtra(const std::optional<CurrencyExtra> &currency);
    // Marks a reimbursement bill as reimbursed into the account at the time (now when none),
    // with the amount when one at least 0 is given.
    void markBaoxiao(const Asset *asset, const std::optional<QDateTime> &time, std::optional<double> amount);
    void markUnBaoxiao();

    // ---- sorting, in place
    static void sortByTime(QList<Bill> &list);
    static void sortByMoney(QList<Bill> &list);

private:
    JsonMap toMap(bool tableForm) const;
    BillExtra &ensureExtra();
    // The field that holds the own account, or the debt or loan account, of a debt bill's
    // type; none for other types.
    using AssetSlot = std::optional<qint64> Bill::*;
    static AssetSlot debtCurrentSlot(std::optional<int> type);
    static AssetSlot debtAboutSlot(std::optional<int> type);
};

// A bill holds Qt values, numbers and optionals of them, and nothing that points into itself:
// a list of bills grows by moving its memory rather than moving each bill.
Q_DECLARE_TYPEINFO(Bill, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Bill)
