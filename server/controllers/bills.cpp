/*
 * Reads bills from the database and shapes each row into the JSON the client expects. One joined
 * SELECT brings the bill together with its user, book and category, and the row converter depends
 * on the "j_" and "c_" aliases that SELECT sets. Listing sees live bills only, while the lookup by
 * id also finds deleted ones. Columns that hold JSON text are parsed on the way out, and text that
 * can't be parsed becomes null.
 */
#include "controllers/bills.h"

#include "base/api_call.h"
#include "controllers/categories.h"
#include "controllers/objects.h"

#include <QJsonDocument>

namespace {
// A bill shows a category of its own book only (one stored by an older server may name another).
const QString kSelectAny = QStringLiteral(
    "SELECT b.*, u.name AS j_username, k.name AS j_bookname, c.id AS c_id, c.name AS c_name, c.type AS c_type, "
    "c.sort AS c_sort, c.icon AS c_icon, c.userid AS c_userid, c.parentid AS c_parentid, c.editable AS c_editable, "
    "c.level AS c_level, c.bookid AS c_bookid FROM bills b LEFT JOIN users u ON u.id=b.userid "
    "LEFT JOIN books k ON k.bookid=b.bookid AND (b.bookid>0 OR k.userid=b.userid) "
    "LEFT JOIN categories c ON c.id=b.cateid AND c.bookid=b.bookid AND (b.bookid>0 OR c.userid=b.userid) WHERE ");
// Ends in AND, so a condition must follow. A condition with a top-level OR needs its own
// parentheses, or deleted bills would match. Must stay below kSelectAny, which has to be
// initialised first.
const QString kSelect = kSelectAny + QStringLiteral("b.deleted=0 AND ");

// Only objects and arrays survive: "[1]" becomes an array, while a NULL column, broken JSON or a
// bare "5" all become null.
QJsonValue parsedText(const QJsonValue &text)
{
    if (!text.isString())
        return QJsonValue(QJsonValue::Null);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue(QJsonValue::Null);
}
} // namespace

// The condition and the order are pasted into the SQL as text; only "values" are bound, to the
// question marks in the condition. A limit of zero or less means no limit.
QJsonArray Bills::list(ApiCall &call, const QString &where, const QVariantList &values, const QString &order, int limit)
{
    QString sql = kSelect + where + QStringLiteral(" ORDER BY ") + order;
    if (limit > 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    QJsonArray out;
    for (const QJsonObject &row : call.db().rows(sql, values))
        out.append(toJson(call, row));
    return out;
}

std::optional<QJsonObject> Bills::find(ApiCall &call, qint64 id)
{
    const std::optional<QJsonObject> row = call.db().row(kSelectAny + QStringLiteral("b.id=?"), {id});
    if (!row)
        return std::nullopt;
    return toJson(call, *row);
}

QJsonObject Bills::toJson(ApiCall &call, const QJsonObject &row)
{
    QJsonValue category(QJsonValue::Null);
    // The join leaves "c_id" null when the category is gone or belongs to another book. The bill
    // then shows a null category, though its "cateid" is still sent as stored.
    if (!row.value(QStringLiteral("c_id")).isNull()) {
        QJsonObject c;
        // Strips the prefix again ("c_name" becomes "name"), so the category converter gets plain
        // column names.
        for (const char *key :
             {"id", "name", "type", "sort", "icon", "userid", "parentid", "editable", "level", "bookid"})
            c.insert(QLatin1String(key), row.value(QStringLiteral("c_") + QLatin1String(key)));
        category = Categories::toJson(call, c);
    }
    QJsonObject out;
    for (const char *key : {"id", "userid", "bookid", "type", "remark", "money"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("status"), 1);
    for (const char *key : {"cateid", "time", "createtime", "updatetime", "assetid", "fromid", "targetid", "descinfo"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("category"), category);
    out.insert(QStringLiteral("extra"), parsedText(row.value(QStringLiteral("extra"))));
    for (const char *key : {"fromact", "targetact", "packid", "platform"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("username"), row.value(QStringLiteral("j_username")));
    out.insert(QStringLiteral("bookname"), row.value(QStringLiteral("j_bookname")));
    // Only an array goes through the key conversion, which needs the bill's own user rather than
    // the caller; an object or null is sent as parsed.
    const QJsonValue images = parsedText(row.value(QStringLiteral("images")));
    out.insert(QStringLiteral("images"), images.isArray() ? QJsonValue(Objects::imageKeysOf(
                                                                images, row.value(QStringLiteral("userid")).toString()))
                                                          : images);
    return out;
}

// Takes the raw column text, not the "extra" object that toJson puts out: an already parsed object
// would give 0. The text {"flag":3} gives 3, both bits set; a missing flag gives 0.
int Bills::flagBits(const QJsonValue &extraText)
{
    const QJsonValue extra = parsedText(extraText);
    return extra.isObject() ? extra.toObject().value(QStringLiteral("flag")).toInt(0) : 0;
}
