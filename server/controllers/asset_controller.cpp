// asset/*: the user's accounts (funds, credit cards, prepaid cards, investments, debts and loans),
// with the bill of a balance change and the first bill of a debt, and the type and bank catalogues.

#include "base/ids.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/catalogue.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/objects.h"
#include "controllers/static_urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {
// listLoan's SQL spells this type out as a literal 5, so the two have to change together.
constexpr int kDebtType = 5;
// These two are values of stype within the debt type. In submit the first makes a bill of type 6
// that adds to the user's own account, the second a bill of type 7 that takes from it.
constexpr int kBorrowed = 51;
constexpr int kLent = 52;

// Turns a JSON text column back into an object for the reply. NULL, text that does not parse and
// JSON that is not an object all become JSON null, so one bad row does not fail a whole list.
QJsonValue parsed(const QJsonValue &text)
{
    if (!text.isString())
        return QJsonValue(QJsonValue::Null);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(QJsonValue::Null);
}

// Needs a full row (SELECT *): a column missing from the row gives an undefined value, and
// QJsonObject::insert then leaves the key out of the reply without an error.
QJsonObject assetJson(ApiCall &call, const QJsonObject &row)
{
    QJsonObject out;
    for (const char *key : {"id", "userid", "name"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("icon"), StaticUrls::expand(call, row.value(QStringLiteral("icon")).toString()));
    for (const char *key : {"color", "money", "incount", "type", "stype"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    // loan, credit and extra are stored as compact JSON text by compactOrNull and go out as nested
    // objects.
    out.insert(QStringLiteral("loan"), parsed(row.value(QStringLiteral("loan"))));
    out.insert(QStringLiteral("credit"), parsed(row.value(QStringLiteral("credit"))));
    out.insert(QStringLiteral("createtime"), row.value(QStringLiteral("createtime")));
    out.insert(QStringLiteral("status"), row.value(QStringLiteral("status")));
    out.insert(QStringLiteral("extra"), parsed(row.value(QStringLiteral("extra"))));
    for (const char *key : {"sort", "lastpaytime", "currency"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    return out;
}

// The ownership check of this controller. An account of another user gives the same "not found" as
// one that does not exist. Several statements below match on the id alone, so they rely on this
// call having come first.
QJsonObject ownAsset(ApiCall &call, qint64 id)
{
    const std::optional<QJsonObject> row =
        call.db().row(QStringLiteral("SELECT * FROM assets WHERE id=? AND userid=?"), {id, call.userId()});
    if (!row)
        throw ApiError::notFound(QStringLiteral("账户不存在"));
    return *row;
}

// An absent object becomes an invalid QVariant, which is bound as NULL; an empty object that was
// sent is stored as "{}" and stays distinct from it.
QVariant compactOrNull(const std::optional<QJsonObject> &object)
{
    return object ? QVariant(Json::compact(*object)) : QVariant();
}

// A bill the server makes for an account change; gives its row after applying nothing to balances
// (the account's submitted balance already holds it).
QJsonObject insertBill(ApiCall &call, qint64 bookid, int type, double money, qint64 cateid, qint64 assetid,
                       const QVariant &fromid, const QVariant &targetid, const QString &remark, int flag,
                       const QVariant &images)
{
    const qint64 id = Ids::newRecordId(call.db(), "bills", "id", call.nowMs());
    // A flag of 0 means no flag: extra stays empty and is stored as NULL.
    const QJsonObject extra = flag ? QJsonObject{{QStringLiteral("flag"), flag}} : QJsonObject();
    // time, createtime and updatetime take seconds, changed_ms takes milliseconds.
    call.db().exec(
        QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, createtime, "
                       "updatetime, assetid, fromid, targetid, extra, images, changed_ms) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, call.userId(), bookid, type, remark.isEmpty() ? QVariant() : QVariant(remark), money, cateid,
         call.nowSec(), call.nowSec(), call.nowSec(), assetid, fromid, targetid,
         extra.isEmpty() ? QVariant() : QVariant(Json::compact(extra)), images, call.nowMs()});
    // Reads the bill back through Bills::list, so the reply has the form of a listed bill. The id
    // is new, so at(0) is the row just inserted.
    return Bills::list(call, QStringLiteral("b.id=?"), {id}).at(0).toObject();
}

// Shifts a balance inside the SQL statement, so no earlier read of it is needed. An id of 0 or
// below means that no account was chosen and nothing happens.
void addToOwnAccount(ApiCall &call, qint64 assetId, double delta)
{
    if (assetId > 0)
        call.db().exec(QStringLiteral("UPDATE assets SET money=money+? WHERE id=? AND userid=?"),
                       {delta, assetId, call.userId()});
}
} // namespace

ApiReply AssetController::list(ApiCall &call)
{
    QJsonArray list;
    // Without a status parameter the accounts of status 0 are listed; finished debts (1) and
    // hidden accounts (2) have to be asked for.
    for (const QJsonObject &row : call.db().rows(
             QStringLiteral("SELECT * FROM assets WHERE userid=? AND status=? ORDER BY type, sort, createtime"),
             {call.userId(), call.intOr(QStringLiteral("status"), 0)}))
        list.append(assetJson(call, row));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

// Lists the debts of one stype, which the required parameter t names, for example 51 or 52. Among
// equal sort values the newest comes first, unlike in list.
ApiReply AssetController::listLoan(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT * FROM assets WHERE userid=? AND type=5 AND stype=? AND status=? "
                                       "ORDER BY sort, createtime DESC"),
                        {call.userId(), call.requireInt(QStringLiteral("t")), call.intOr(QStringLiteral("status"), 0)}))
        list.append(assetJson(call, row));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply AssetController::typeList(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonValue &value : Catalogue::assetTypes()) {
        const QJsonObject entry = value.toObject();
        QJsonObject type = entry.value(QStringLiteral("type")).toObject();
        // A heading has no type object and must stay empty here: an inserted icon would make it
        // non-empty, and it would no longer be sent as "null".
        if (!type.isEmpty())
            type.insert(QStringLiteral("icon"),
                        StaticUrls::expand(call, StaticUrls::iconPath(type.value(QStringLiteral("icon")).toString())));
        // The type travels as JSON text, "null" for a heading.
        list.append(
            QJsonObject{{QStringLiteral("name"), entry.value(QStringLiteral("name"))},
                        {QStringLiteral("type"), type.isEmpty() ? QStringLiteral("null") : Json::compact(type)}});
    }
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply AssetController::bankList(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonValue &value : Catalogue::banks()) {
        QJsonObject bank = value.toObject();
        bank.insert(QStringLiteral("icon"),
                    StaticUrls::expand(call, StaticUrls::iconPath(bank.value(QStringLiteral("icon")).toString())));
        list.append(bank);
    }
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

// Creates an account or, with a positive id, overwrites one. The fields of v are checked before
// the first write, and both ways then bind the same list of values. The submitted balance is
// stored as it is; a bill made along with it only records the change.
ApiReply AssetController::submit(ApiCall &call)
{
    const JsonIn asset = call.requireObject(QStringLiteral("v"));
    // The length is taken after trimming and counts UTF-16 units, so a character outside the basic
    // plane, such as many emoji, counts as two.
    const QString name = asset.text(QStringLiteral("name"), QString()).trimmed();
    if (name.isEmpty() || name.size() > 30)
        throw ApiError::badInput(QStringLiteral("请输入账户名称（最多 30 个字）"));
    const qint64 type = asset.integer(QStringLiteral("type"), 0);
    if (type < 1 || type > 6)
        throw ApiError::badInput(QStringLiteral("账户类型无效"));
    // A balance is required and may be negative; the limit holds for either sign.
    const std::optional<double> money = asset.number(QStringLiteral("money"));
    if (!money || std::abs(*money) > 1e12)
        throw ApiError::badInput(QStringLiteral("账户余额无效"));
    // The currency may be left out and is then stored as NULL.
    const QString currency = asset.text(QStringLiteral("currency"), QString());
    static const QRegularExpression currencyForm(QStringLiteral("^[A-Z]{3}$"));
    if (!currency.isEmpty() && !currencyForm.match(currency).hasMatch())
        throw ApiError::badInput(QStringLiteral("币种无效"));
    const QString icon = StaticUrls::toStored(asset.text(QStringLiteral("icon"), QString()), QStringLiteral("图标"));
    const std::optional<qint64> stype = asset.integer(QStringLiteral("stype"));
    const std::optional<QJsonObject> loan = asset.object(QStringLiteral("loan"));
    // The order must match both the columns text below and the SET list of the UPDATE, as values
    // are bound by position. A missing incount counts as 1, and anything but 0 is stored as 1.
    const QVariantList values{name,
                              icon,
                              asset.text(QStringLiteral("color"), QString()),
                              *money,
                              asset.integer(QStringLiteral("incount"), 1) == 0 ? 0 : 1,
                              type,
                              stype ? QVariant(*stype) : QVariant(),
                              compactOrNull(loan),
                              compactOrNull(asset.object(QStringLiteral("credit"))),
                              compactOrNull(asset.object(QStringLiteral("extra"))),
                              asset.integer(QStringLiteral("lastpaytime"), -1),
                              currency.isEmpty() ? QVariant() : QVariant(currency)};
    const QString columns =
        QStringLiteral("name, icon, color, money, incount, type, stype, loan, credit, extra, lastpaytime, currency");

    QJsonObject reply;
    const qint64 given = asset.integer(QStringLiteral("id"), 0);
    if (given > 0) {
        // Read before the UPDATE for two reasons: it proves the ownership, which the UPDATE does
        // not check, and it keeps the old balance for the difference.
        const QJsonObject old = ownAsset(call, given);
        call.db().exec(QStringLiteral("UPDATE assets SET name=?, icon=?, color=?, money=?, incount=?, type=?, stype=?, "
                                      "loan=?, credit=?, extra=?, lastpaytime=?, currency=? WHERE id=?"),
                       values + QVariantList{given});
        // Rounded to two decimals, so that floating-point remainders make no bill: a change of
        // 0.004 becomes 0. From 120.50 to 100 the difference is -20.5, which gives a bill of type
        // 0 over 20.5.
        const double diff = std::round((*money - old.value(QStringLiteral("money")).toDouble()) * 100.0) / 100.0;
        // The balance change as a bill of its own, when the user asked for one.
        if (call.has(QStringLiteral("diffparams")) && diff != 0) {
            const JsonIn params = call.requireObject(QStringLiteral("diffparams"));
            const qint64 cateid = params.integer(QStringLiteral("cateid"), 0);
            // The bill goes into the book of its category, or into the default book when no
            // category is given.
            qint64 bookid = Books::kDefaultBookId;
            if (cateid > 0)
                bookid = Categories::require(call, cateid).book.bookid;
            reply.insert(QStringLiteral("bill"),
                         insertBill(call, bookid, diff > 0 ? 1 : 0, std::abs(diff), cateid, given, QVariant(),
                                    QVariant(), params.text(QStringLiteral("remark"), QString()).left(500),
                                    int(params.integer(QStringLiteral("billflag"), 0)), QVariant()));
        }
        // Read again after the UPDATE, so the reply shows the row as stored.
        reply.insert(QStringLiteral("asset"), assetJson(call, ownAsset(call, given)));
        return ApiReply::ok(reply);
    }

    const qint64 id = Ids::newRecordId(call.db(), "assets", "id", call.nowMs());
    // The new account sorts after all others of the user, whatever their type; the first one gets
    // 0. The user id is bound twice, for the column and for the subquery, ahead of the shared
    // values.
    call.db().exec(
        QStringLiteral("INSERT INTO assets (id, userid, createtime, status, sort, ") + columns +
            QStringLiteral(") VALUES (?, ?, ?, 0, (SELECT COALESCE(MAX(sort)+1, 0) FROM assets WHERE userid=?), "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QVariantList{id, call.userId(), call.nowSec(), call.userId()} + values);
    // A new debt or loan starts with its borrowing or lending bill through the user's own account.
    if (type == kDebtType && stype && (*stype == kBorrowed || *stype == kLent) && call.has(QStringLiteral("extra"))) {
        // This extra is a parameter of the call itself, not the extra inside v that was stored
        // with the account above.
        const JsonIn extra = call.requireObject(QStringLiteral("extra"));
        // Without an accountId this is -1: the bill then names no real account, and
        // addToOwnAccount leaves the balances alone.
        const qint64 own = extra.integer(QStringLiteral("accountId"), -1);
        if (own > 0)
            ownAsset(call, own);
        // The loan's own sum comes first, the balance second, and the sign is dropped: a balance
        // of -500 with no sum in loan gives a bill over 500.
        const double amount = std::abs(loan ? JsonIn(*loan).number(QStringLiteral("money"), *money) : *money);
        const std::optional<QJsonArray> images = extra.array(QStringLiteral("images"));
        if (images)
            Objects::requireImageKeys(call, *images, QStringLiteral("参数 extra 的图片无效"));
        const bool borrowed = *stype == kBorrowed;
        // The new debt is the bill's assetid. The user's own account is the target when borrowing
        // and the source when lending.
        reply.insert(QStringLiteral("bill"),
                     insertBill(call, Books::kDefaultBookId, borrowed ? 6 : 7, amount, 0, id,
                                borrowed ? QVariant() : QVariant(own), borrowed ? QVariant(own) : QVariant(),
                                extra.text(QStringLiteral("remark"), QString()).left(500), 0,
                                images ? QVariant(Json::compact(*images)) : QVariant()));
        // Borrowing 500 raises the user's own account by 500, lending 500 lowers it by 500. The
        // debt itself is not touched, since its submitted balance already holds the sum.
        addToOwnAccount(call, own, borrowed ? amount : -amount);
    }
    reply.insert(QStringLiteral("asset"), assetJson(call, ownAsset(call, id)));
    return ApiReply::ok(reply);
}

ApiReply AssetController::remove(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    // Must come first, as the DELETE at the end matches on the id alone.
    ownAsset(call, id);
    // The bills that only make sense with the account go with it; the others lose the link.
    call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE deleted=0 AND userid=? AND "
                                  "((type IN (4, 6, 7, 9) AND assetid=?) OR (type IN (10, 11) AND fromid=?) OR "
                                  "(type IN (2, 3) AND (fromid=? OR targetid=?)))"),
                   {call.nowMs(), call.userId(), id, id, id, id});
    // Has to follow the marking above, which finds its bills by these same links. A type 6 bill
    // shows the difference: it goes when its debt (assetid) is removed, but when the account that
    // received the money (targetid) is removed it stays, with targetid -1. Bills already marked as
    // deleted keep their links.
    for (const char *column : {"assetid", "fromid", "targetid"})
        call.db().exec(QStringLiteral("UPDATE bills SET %1=-1, changed_ms=? WHERE deleted=0 AND userid=? AND %1=?")
                           .arg(QLatin1String(column)),
                       {call.nowMs(), call.userId(), id});
    call.db().exec(QStringLiteral("DELETE FROM assets WHERE id=?"), {id});
    return ApiReply::ok();
}

// Switches a debt between open (0) and finished (1). The list methods ask for status 0 by default,
// so a finished debt drops out of them.
ApiReply AssetController::finish(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    const QJsonObject asset = ownAsset(call, id);
    if (asset.value(QStringLiteral("type")).toInt() != kDebtType)
        throw ApiError::badInput(QStringLiteral("只有借贷账户可以结清"));
    // A finished debt is opened again; any other is finished.
    call.db().exec(QStringLiteral("UPDATE assets SET status=? WHERE id=?"),
                   {asset.value(QStringLiteral("status")).toInt() == 1 ? 0 : 1, id});
    return ApiReply::ok();
}

// Switches an account between shown (0) and hidden (2); any status other than 0 goes back to 0.
// Types 5 and 6 are refused.
ApiReply AssetController::visible(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    const QJsonObject asset = ownAsset(call, id);
    const int type = asset.value(QStringLiteral("type")).toInt();
    if (type < 1 || type > 4)
        throw ApiError::badInput(QStringLiteral("此账户不能隐藏"));
    call.db().exec(QStringLiteral("UPDATE assets SET status=? WHERE id=?"),
                   {asset.value(QStringLiteral("status")).toInt() == 0 ? 2 : 0, id});
    return ApiReply::ok();
}

// Numbers the accounts from 0 in the order given. Accounts left out keep their old sort value and
// may tie with a new one; an id given twice ends at its later place, so 7, 9, 7 leaves 9 at 1 and
// 7 at 2.
ApiReply AssetController::reorder(ApiCall &call)
{
    int sort = 0;
    for (const qint64 id : call.requireIdList(QStringLiteral("v"))) {
        // Checks each id for ownership, because the UPDATE after it does not look at the user.
        ownAsset(call, id);
        call.db().exec(QStringLiteral("UPDATE assets SET sort=? WHERE id=?"), {sort++, id});
    }
    return ApiReply::ok();
}
