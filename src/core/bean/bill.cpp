/*
 * Builds bills, moves them between JSON, table rows and memory, and derives amounts, titles and
 * account links from them. toMap defines the table columns and their order; the column enum,
 * toDbRow and fromDbRow follow it by position. A table row is first read directly by PlainRow and
 * goes through fromJson when a value has an unexpected form. Reimbursement, fee, flag and currency
 * data live in the optional extra record, which setters create through ensureExtra. Debt accounts
 * are read and written through the shared slot functions.
 */
#include "core/bean/bill.h"

#include "core/bean/asset.h"
#include "core/bean/bill_stat_item.h"
#include "core/config/user_api_configs.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "core/utils/decimal.h"
#include "core/utils/id_generator.h"

#include "core/config/configs.h"
#include "pennora/build_settings.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

// The bill gets its own id and starts as pending; the values passed in are taken as they are, so a
// missing time stays none.
Bill Bill::newInstance(const std::optional<QString> &userid, std::optional<int> type,
                       const std::optional<QString> &remark, std::optional<double> money, std::optional<qint64> time,
                       const std::optional<QStringList> &images)
{
    Bill b;
    b.id = generateId();
    b.userid = userid;
    b.type = type;
    b.remark = remark;
    b.money = money;
    b.time = time;
    b.images = images;
    b.status = STATUS_PENDING;
    b.createtime = Clock::nowSeconds();
    // Copied rather than read from the clock again, so both times are equal on a new bill.
    b.updatetime = b.createtime;
    return b;
}

// ---- JSON -------------------------------------------------------------------------------------

std::optional<Bill> Bill::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "Bill");
    Bill b;
    b.extra = r.record<BillExtra>(QStringLiteral("extra"));
    // The book id may also come as text; without one it is -1, the default fromDbRow uses too.
    b.bookId = r.int64(QStringLiteral("bookid"), JsonReader::Text::Accept).value_or(-1);
    b.money = r.amount(QStringLiteral("money"));
    b.category = r.record<Category>(QStringLiteral("category"));
    b.packId = r.int64(QStringLiteral("packid")).value_or(-1);
    b.platform = r.int32(QStringLiteral("platform")).value_or(0);
    b.images = BillExtra::parseJsonImages(map);
    b.id = r.int64(QStringLiteral("id"));
    b.userid = r.text(QStringLiteral("userid"));
    b.type = r.int32(QStringLiteral("type"));
    b.remark = r.text(QStringLiteral("remark"));
    b.status = r.int32(QStringLiteral("status"));
    b.cateid = r.int64(QStringLiteral("cateid"));
    b.time = r.int64(QStringLiteral("time"));
    b.createtime = r.int64(QStringLiteral("createtime"));
    b.updatetime = r.int64(QStringLiteral("updatetime"));
    b.assetid = r.int64(QStringLiteral("assetid"));
    b.fromid = r.int64(QStringLiteral("fromid"));
    b.targetid = r.int64(QStringLiteral("targetid"));
    b.descinfo = r.text(QStringLiteral("descinfo"));
    b.fromact = r.text(QStringLiteral("fromact"));
    b.targetact = r.text(QStringLiteral("targetact"));
    b.userName = r.text(QStringLiteral("username"));
    b.bookName = r.text(QStringLiteral("bookname"));
    return r.finish(std::move(b), error);
}

namespace {

// The columns of a bill's table row, in the order of Bill::dbColumns().
enum BillColumn {
    // The values are positions in a row. A new column has to go to the same place here, in toMap
    // and in toDbRow, and be read in fromDbRow.
    ColId,
    ColUserid,
    ColBookid,
    ColType,
    ColRemark,
    ColMoney,
    ColStatus,
    ColCateid,
    ColTime,
    ColCreatetime,
    ColUpdatetime,
    ColAssetid,
    ColFromid,
    ColTargetid,
    ColDescinfo,
    ColExtra,
    ColFromact,
    ColTargetact,
    ColPackid,
    ColPlatform,
    ColUsername,
    ColBookname,
    ColImages,
    // Comes last, so its value is the number of columns, 23, which fromDbRow checks a row against.
    ColumnCount
};

// Reads the values of one table row that hold what the columns usually hold: null, integers,
// amounts and texts. Any other value leaves the reader unsure, and the row goes through the
// JSON reader, which knows every rule.
class PlainRow
{
public:
    explicit PlainRow(const QVariantList &values) : m_values(values) {}

    // Meaningful after the last read: one odd value makes it false for good, while the getters go
    // on and return none.
    bool sure() const { return m_sure; }

    std::optional<qint64> integer(int column)
    {
        const QVariant &v = m_values.at(column);
        if (v.isNull())
            return std::nullopt;
        const int type = v.typeId();
        // An integer held as text, such as "12", is not converted here; it makes the row unsure.
        // Null is an ordinary none and leaves it sure.
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return v.toLongLong();
        m_sure = false;
        return std::nullopt;
    }
    std::optional<int> int32(int column)
    {
        const auto v = integer(column);
        // A number such as 3000000000 does not fit an int; it makes the row unsure instead of
        // being cut.
        if (v && (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())) {
            m_sure = false;
            return std::nullopt;
        }
        return v ? std::optional<int>(int(*v)) : std::nullopt;
    }
    std::optional<double> amount(int column)
    {
        const QVariant &v = m_values.at(column);
        if (v.isNull())
            return std::nullopt;
        const int type = v.typeId();
        // Whole amounts may arrive as integers: 12 reads as 12.0.
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
            return v.toDouble();
        m_sure = false;
        return std::nullopt;
    }
    std::optional<QString> text(int column)
    {
        const QVariant &v = m_values.at(column);
        if (v.isNull())
            return std::nullopt;
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        m_sure = false;
        return std::nullopt;
    }
    // A nested record stored as its JSON text.
    template <typename T> std::optional<T> record(int column)
    {
        const auto json = text(column);
        if (!json)
            return std::nullopt;
        // The error stays local: a bad record just makes the row unsure, and the second read
        // through fromJson reports to the caller.
        ReadError error;
        auto out = readRecord<T>(QJsonValue(*json), &error);
        if (error)
            m_sure = false;
        return out;
    }

    // The row as the JSON object that the table access reads.
    QJsonObject toJson() const
    {
        // Pairs names and values by position, so the row must have passed the size check in
        // fromDbRow.
        const QStringList &columns = Bill::dbColumns();
        QJsonObject map;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant &v = m_values.at(i);
            // Nulls keep their key, and bytes become text, read as UTF-8.
            if (v.isNull())
                map.insert(columns.at(i), QJsonValue::Null);
            else if (v.typeId() == QMetaType::QByteArray)
                map.insert(columns.at(i), QString::fromUtf8(v.toByteArray()));
            else
                map.insert(columns.at(i), JsonMap::toJsonValue(v));
        }
        return map;
    }

private:
    // A reference, so the reader must not outlive the list it was made from.
    const QVariantList &m_values;
    bool m_sure = true;
};

} // namespace

const QStringList &Bill::dbColumns()
{
    // The names come from the table form of an empty bill, which works because toMap inserts its
    // keys whether or not they have a value. Built once, on the first call.
    static const QStringList columns = Bill().toDbJson().keys();
    return columns;
}

const QStringList &Bill::rowColumns()
{
    // Leaves 17 of the 23 columns in their table order. Rows with just these do not fit fromDbRow,
    // which wants the full number.
    static const QStringList columns = [] {
        static const QSet<QString> notShown{QStringLiteral("createtime"), QStringLiteral("updatetime"),
                                            QStringLiteral("fromact"),    QStringLiteral("targetact"),
                                            QStringLiteral("packid"),     QStringLiteral("platform")};
        QStringList out;
        for (const QString &column : dbColumns()) {
            if (!notShown.contains(column))
                out << column;
        }
        return out;
    }();
    return columns;
}

std::optional<Bill> Bill::fromDbRow(const QVariantList &values, ReadError *error)
{
    // Constructed in place, so the other overload fills the result directly.
    std::optional<Bill> bill(std::in_place);
    if (!fromDbRow(values, *bill, error))
        return std::nullopt;
    return bill;
}

// Give it a fresh bill: category is not a column, so the direct route leaves whatever b held
// there. On false b may already hold part of the row, except after a wrong size, which is found
// before b is touched.
bool Bill::fromDbRow(const QVariantList &values, Bill &b, ReadError *error)
{
    if (values.size() != ColumnCount) {
        if (error)
            error->set(QStringLiteral("Bill: a row of %1 values, not %2").arg(values.size()).arg(int(ColumnCount)));
        return false;
    }
    PlainRow r(values);
    b.id = r.integer(ColId);
    b.userid = r.text(ColUserid);
    // The fallbacks for bookId, packId and platform must equal those in fromJson, or a bill would
    // depend on the route its row took.
    b.bookId = r.integer(ColBookid).value_or(-1);
    b.type = r.int32(ColType);
    b.remark = r.text(ColRemark);
    b.money = r.amount(ColMoney);
    b.status = r.int32(ColStatus);
    b.cateid = r.integer(ColCateid);
    b.time = r.integer(ColTime);
    b.createtime = r.integer(ColCreatetime);
    b.updatetime = r.integer(ColUpdatetime);
    b.assetid = r.integer(ColAssetid);
    b.fromid = r.integer(ColFromid);
    b.targetid = r.integer(ColTargetid);
    b.descinfo = r.text(ColDescinfo);
    b.extra = r.record<BillExtra>(ColExtra);
    b.fromact = r.text(ColFromact);
    b.targetact = r.text(ColTargetact);
    b.packId = r.integer(ColPackid).value_or(-1);
    b.platform = r.int32(ColPlatform).value_or(0);
    b.userName = r.text(ColUsername);
    b.bookName = r.text(ColBookname);
    // A row always has the column: no images read as an empty list.
    const auto images = r.text(ColImages);
    // The text is wrapped in a one-key object because the shared image parser takes a whole map.
    b.images = images ? BillExtra::parseJsonImages(QJsonObject{{QStringLiteral("images"), *images}}) : QStringList();
    // Tested after the last column, since any of the reads above can turn it false.
    if (r.sure())
        return true;
    auto read = fromJson(r.toJson(), error);
    if (!read)
        return false;
    // Replaces the whole bill, so nothing from the direct attempt remains.
    b = std::move(*read);
    return true;
}

// The order of the inserts is the order of the table columns. The table form differs in three
// ways: no category, extra as text and images as text.
JsonMap Bill::toMap(bool tableForm) const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("bookid"), bookId);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("remark"), remark);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("cateid"), cateid);
    m.insert(QStringLiteral("time"), time);
    m.insert(QStringLiteral("createtime"), createtime);
    m.insert(QStringLiteral("updatetime"), updatetime);
    m.insert(QStringLiteral("assetid"), assetid);
    m.insert(QStringLiteral("fromid"), fromid);
    m.insert(QStringLiteral("targetid"), targetid);
    m.insert(QStringLiteral("descinfo"), descinfo);
    // A table row refers to its category by cateid alone.
    if (!tableForm)
        m.insert(QStringLiteral("category"), convert_to_json(category, false));
    m.insert(QStringLiteral("extra"), convert_to_json(extra, tableForm));
    m.insert(QStringLiteral("fromact"), fromact);
    m.insert(QStringLiteral("targetact"), targetact);
    m.insert(QStringLiteral("packid"), packId);
    m.insert(QStringLiteral("platform"), platform);
    m.insert(QStringLiteral("username"), userName);
    m.insert(QStringLiteral("bookname"), bookName);
    // Stays null without images, but the key is inserted all the same; otherwise dbColumns, built
    // from an empty bill, would lack it.
    QVariant imageValue;
    if (hasImages())
        imageValue = tableForm ? QVariant(JsonMap::valueToJsonText(*images)) : QVariant(*images);
    m.insert(QStringLiteral("images"), imageValue);
    return m;
}

namespace {

// A value as JsonMap::insert keeps it: none is null, and a text is a text even when it is a
// null QString.
template <typename T> QVariant rowValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}
QVariant rowValue(const std::optional<QString> &value)
{
    if (!value)
        return QVariant();
    // Keeps two cases apart: a remark set to QString() is stored as an empty text, an unset one as
    // null.
    return value->isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(*value);
}

} // namespace

// Gives the values of toDbJson without building the map. They must stand in the order of
// BillColumn, as nothing here carries a name.
QVariantList Bill::toDbRow() const
{
    QVariantList row;
    row.reserve(ColumnCount);
    row << rowValue(id) << rowValue(userid) << QVariant(bookId) << rowValue(type) << rowValue(remark) << rowValue(money)
        << rowValue(status) << rowValue(cateid) << rowValue(time) << rowValue(createtime) << rowValue(updatetime)
        << rowValue(assetid) << rowValue(fromid) << rowValue(targetid) << rowValue(descinfo)
        << convert_to_json(extra, true) << rowValue(fromact) << rowValue(targetact) << QVariant(packId)
        << QVariant(platform) << rowValue(userName) << rowValue(bookName)
        << (hasImages() ? QVariant(JsonMap::valueToJsonText(*images)) : QVariant());
    return row;
}

JsonMap Bill::toJson() const
{
    return toMap(false);
}

JsonMap Bill::toDbJson() const
{
    return toMap(true);
}

// ---- tests ------------------------------------------------------------------------------------

bool Bill::hasBaoxiaoed() const
{
    // The type is tested too, so a leftover mark in the extra of another kind of bill does not
    // count.
    return type == BAOXIAO && extra && extra->baoxiaoed == 1;
}

bool Bill::hasCustomeBaoxiaoMoney() const
{
    // hasBaoxiaoed has already proved that extra exists. With money 100, a baoxiaov of 80 is a
    // custom amount, while 100 is not.
    return hasBaoxiaoed() && extra->baoxiaov && *extra->baoxiaov >= 0 && extra->baoxiaov != money;
}

// Answers false when it cannot tell: without a bill, a login or a user id on the bill.
bool Bill::isOtherUserBill(const Bill *bill)
{
    if (!bill || !CurrentUser::isLogin() || !bill->userid)
        return false;
    return *bill->userid != CurrentUser::id();
}

// ---- computed values --------------------------------------------------------------------------

double Bill::getBaoXiaoedMoney() const
{
    // For money 100 and a custom amount of 80 this is 80; in other cases it is the bill's money,
    // or 0 without one.
    return hasCustomeBaoxiaoMoney() ? *extra->baoxiaov : money.value_or(0.0);
}

qint64 Bill::getBaoxiaoAssetId() const
{
    // The mark is tested first because targetid has other uses, such as the account of a transfer
    // or a debt.
    return hasBaoxiaoed() ? targetid.value_or(-1) : -1;
}

// A bill without currency data counts as being in the base currency already, so its money is
// returned as it is.
double Bill::getMoneyInBase() const
{
    if (extra && extra->curr)
        return BillStatItem::moneyInBase(*this, UserApiConfigs::getBaseCurrency());
    return money.value_or(0.0);
}

// Converts the fee at the bill's own rate, bv over sv: a fee of 2 with sv 100 and bv 720 gives
// 14.4. The sign of the fee is kept, and without a positive sv it is returned unconverted.
double Bill::getTransFeeForStat() const
{
    if (!extra)
        return 0.0;
    const double fee = extra->transfee.value_or(0.0);
    if (fee == 0.0)
        return 0.0;
    if (!extra->curr)
        return fee;
    const double source = extra->curr->sv.value_or(0.0);
    if (source > 0)
        return fee * (extra->curr->bv.value_or(0.0) / source);
    return fee;
}

double Bill::getTotalRefundMoneyForStat() const
{
    const double total = getTotalRefundMoney();
    // A total above 0 is taken as proof that extra exists, so getTotalRefundMoney must return 0
    // for a bill without it.
    if (total > 0 && extra->curr) {
        // Without a source amount there is no rate: the refund counts as entered.
        const double source = extra->curr->sv.value_or(0.0);
        if (source > 0)
            return Decimal::multiple(total, extra->curr->bv.value_or(0.0) / source);
    }
    return total;
}

double Bill::getBillTotalMoney() const
{
    // A source amount wins outright, and the fee is then not added.
    if (extra && extra->curr && extra->curr->sv)
        return *extra->curr->sv;
    const double amount = money.value_or(0.0);
    const double fee = extra ? extra->transfee.value_or(0.0) : 0.0;
    if (fee == 0.0)
        return amount;
    // The sign of the fee is dropped: 100 with a fee of -3 or 3 gives 103.
    return amount + std::abs(fee);
}

// Reads through the slot that setDebtCurrentAsset writes. The result is -1 both for a type without
// a slot and for an id that is not set.
qint64 Bill::getDebtCurrentAssetId() const
{
    const auto slot = debtCurrentSlot(type);
    return slot ? (this->*slot).value_or(-1) : -1;
}

qint64 Bill::getDebtAboutAssetId() const
{
    const auto slot = debtAboutSlot(type);
    return slot ? (this->*slot).value_or(-1) : -1;
}

QString Bill::getTitle(bool withCategory) const
{
    return getBillTitle(type, withCategory, category ? &*category : nullptr);
}

// Decides in three steps: transfers, repayments and debts have fixed titles whatever the category;
// then a category name is used, with a prefix for reimbursements and refunds; then the plain name
// of the type. Passing withCategory as false skips the middle step.
QString Bill::getBillTitle(std::optional<int> type, bool withCategory, const Category *category)
{
    switch (type.value_or(-1)) {
    case TRANSFER:
        return QStringLiteral("转账");
    case CREDIT_REPAY:
        return QStringLiteral("还款");
    case DEBT_COLLECT:
        return QStringLiteral("债务-收款");
    case DEBT_BORROW:
        return QStringLiteral("债务-借入");
    case DEBT_LEND:
        return QStringLiteral("债务-借出");
    case DEBT_REPAY:
        return QStringLiteral("债务-还款");
    case INTEREST_EXPENSE:
        return QStringLiteral("债务-利息支出");
    case INTEREST_INCOME:
        return QStringLiteral("债务-利息收入");
    default:
        break;
    }
    if (withCategory && category && category->name) {
        if (type == BAOXIAO)
            return QStringLiteral("报销-") + *category->name;
        if (type == REFUND)
            return QStringLiteral("退款-") + *category->name;
        return *category->name;
    }
    switch (type.value_or(-1)) {
    case SPEND:
        return QStringLiteral("支出");
    case INCOME:
        return QStringLiteral("收入");
    case BAOXIAO:
        return QStringLiteral("报销");
    default:
        return QStringLiteral("其它");
    }
}

// A key that is already a web address is returned unchanged, so thumbnail has no effect on it.
// Other keys are put after the image host and get the ending for the wanted size.
QString Bill::getImageUrls(const std::optional<QString> &key, bool thumbnail)
{
    if (key && key->startsWith(QLatin1String("http")))
        return *key;
    return Configs::builtInAddress(QLatin1String(BuildSettings::billImageHost) + key.value_or(QString()) +
                                   (thumbnail ? QStringLiteral("!webpsmall240") : QStringLiteral("!webporigin")));
}

// ---- setters ----------------------------------------------------------------------------------

BillExtra &Bill::ensureExtra()
{
    if (!extra)
        extra = BillExtra();
    return *extra;
}

void Bill::setAsset(const Asset *asset)
{
    // No account is stored as -1 and clears the name. The name is a copy, so a later renaming of
    // the account does not reach the bill.
    assetid = asset ? asset->assetId.value_or(-1) : -1;
    descinfo = asset ? asset->name : std::nullopt;
}

void Bill::setTransfer(const Asset &from, const Asset &target)
{
    // The ids are copied as they are, so a missing one stays none here instead of becoming -1. For
    // accounts A and B the description reads A->B.
    fromid = from.assetId;
    targetid = target.assetId;
    descinfo = from.name.value_or(QString()) + QStringLiteral("->") + target.name.value_or(QString());
}

// Returns which member holds the account, so the getter and the setter cannot disagree. Interest
// bills use fromid where the other debt types use assetid.
Bill::AssetSlot Bill::debtCurrentSlot(std::optional<int> type)
{
    switch (type.value_or(-1)) {
    case DEBT_COLLECT:
    case DEBT_BORROW:
    case DEBT_LEND:
    case DEBT_REPAY:
        return &Bill::assetid;
    case INTEREST_EXPENSE:
    case INTEREST_INCOME:
        return &Bill::fromid;
    default:
        return nullptr;
    }
}

// For a given type this is a different field from the one debtCurrentSlot names, so setting one
// account does not overwrite the other.
Bill::AssetSlot Bill::debtAboutSlot(std::optional<int> type)
{
    switch (type.value_or(-1)) {
    case DEBT_COLLECT:
    case DEBT_BORROW:
        return &Bill::targetid;
    case DEBT_LEND:
    case DEBT_REPAY:
        return &Bill::fromid;
    case INTEREST_EXPENSE:
    case INTEREST_INCOME:
        return &Bill::assetid;
    default:
        return nullptr;
    }
}

// Set the type first: it picks the field, and for a type without a slot the call does nothing.
void Bill::setDebtCurrentAsset(const Asset *asset)
{
    if (const auto slot = debtCurrentSlot(type))
        this->*slot = asset ? asset->assetId.value_or(-1) : -1;
}

void Bill::setDebtAboutAsset(const Asset *asset)
{
    if (const auto slot = debtAboutSlot(type))
        this->*slot = asset ? asset->assetId.value_or(-1) : -1;
}

void Bill::setFeeOrCoupon(std::optional<double> value)
{
    // Passing none clears the fee but still creates an extra record.
    ensureExtra().transfee = value;
}

void Bill::setFlag(int flag)
{
    ensureExtra().flag = flag;
}

void Bill::setCurrencyExtra(const std::optional<CurrencyExtra> &currency)
{
    // Clearing does not create an extra record for a bill that had none.
    if (currency)
        ensureExtra().curr = currency;
    else if (extra)
        extra->curr.reset();
}

// Does nothing for other types. The update time and the status are left for the caller to handle.
void Bill::markBaoxiao(const Asset *asset, const std::optional<QDateTime> &time, std::optional<double> amount)
{
    if (type != BAOXIAO)
        return;
    BillExtra &e = ensureExtra();
    e.baoxiaoed = 1;
    // Without an amount, or with a negative one, baoxiaov keeps what it held; 0 is a valid amount.
    if (amount && *amount >= 0)
        e.baoxiaov = amount;
    e.baoxiaotime = time ? time->toSecsSinceEpoch() : Clock::nowSeconds();
    // The receiving account is kept by id and by name, with -1 and none when no account is given.
    targetid = asset ? asset->assetId.value_or(-1) : -1;
    targetact = asset ? asset->name : std::nullopt;
}

void Bill::markUnBaoxiao()
{
    // Without an extra record there is no mark to take back.
    if (type != BAOXIAO || !extra)
        return;
    // The mark becomes 0 and its details go, but extra itself stays, since it can also hold the
    // fee, the flag and the currency data.
    extra->baoxiaoed = 0;
    extra->baoxiaotime.reset();
    extra->baoxiaov.reset();
    targetid = -1;
}

// ---- sorting ----------------------------------------------------------------------------------

void Bill::sortByTime(QList<Bill> &list)
{
    // Newest first; a bill without a time counts as 0 and so follows those with a positive one.
    // Bills of the same time keep their order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Bill &a, const Bill &b) { return a.time.value_or(0) > b.time.value_or(0); });
}

void Bill::sortByMoney(QList<Bill> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Bill &a, const Bill &b) {
        // Two bills without an amount compare as equal and keep their order; their times are not
        // looked at. Amounts none, 20, 50 come out as none, 50, 20.
        if (!a.money || !b.money)
            return !a.money && b.money; // without an amount first
        if (*a.money != *b.money)
            return *a.money > *b.money;
        // Breaks a tie between equal amounts, newest first.
        return a.time.value_or(0) > b.time.value_or(0);
    });
}
