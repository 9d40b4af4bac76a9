#include "controllers/bill_sync.h"

#include "base/api_call.h"
#include "controllers/balances.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/categories.h"
#include "controllers/objects.h"

#include <QDebug>
#include <QSet>

#include <cmath>

namespace {
const QSet<int> kTypes{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 20};

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(id);
    return out;
}

QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant intOrNull(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The stored columns of one uploaded bill, checked; bad input for a malformed one.
struct Upload
{
    qint64 id = 0;
    qint64 bookid = -1;
    QVariantList values; // in the order of kColumns, "id" and "userid" excluded
};

const QStringList kColumns{QStringLiteral("bookid"),     QStringLiteral("type"),       QStringLiteral("remark"),
                           QStringLiteral("money"),      QStringLiteral("cateid"),     QStringLiteral("time"),
                           QStringLiteral("createtime"), QStringLiteral("updatetime"), QStringLiteral("assetid"),
                           QStringLiteral("fromid"),     QStringLiteral("targetid"),   QStringLiteral("descinfo"),
                           QStringLiteral("extra"),      QStringLiteral("fromact"),    QStringLiteral("targetact"),
                           QStringLiteral("packid"),     QStringLiteral("platform"),   QStringLiteral("images")};

Upload readUpload(ApiCall &call, const QJsonObject &object)
{
    const JsonIn bill(object);
    Upload out;
    out.id = bill.integer(QStringLiteral("id"), 0);
    if (out.id <= 0)
        throw ApiError::badInput(QStringLiteral("账单缺少 id"));
    const qint64 type = bill.integer(QStringLiteral("type"), -1);
    const std::optional<double> money = bill.number(QStringLiteral("money"));
    const std::optional<qint64> time = bill.integer(QStringLiteral("time"));
    if (!kTypes.contains(int(type)) || !money || std::abs(*money) > 1e12 || !time)
        throw ApiError::badInput(QStringLiteral("账单 %1 无效").arg(out.id));
    const std::optional<QString> remark = bill.text(QStringLiteral("remark"));
    if (remark && remark->size() > Bills::kMaxRemark)
        throw ApiError::badInput(QStringLiteral("账单 %1 的备注过长").arg(out.id));
    out.bookid = bill.integer(QStringLiteral("bookid"), Books::kDefaultBookId);
    const Books::Access book = Books::require(call, out.bookid);
    const qint64 cateid =
        Categories::resolveForBill(call, Books::scope(book, call.userId()), bill.integer(QStringLiteral("cateid"), 0));
    const std::optional<QJsonObject> extra = bill.object(QStringLiteral("extra"));
    const std::optional<QJsonArray> images = bill.array(QStringLiteral("images"));
    if (images)
        Objects::requireImageKeys(call, *images, QStringLiteral("账单 %1 的图片无效").arg(out.id));
    out.values = {out.bookid,
                  type,
                  textOrNull(remark),
                  *money,
                  cateid,
                  *time,
                  bill.integer(QStringLiteral("createtime"), call.nowSec()),
                  bill.integer(QStringLiteral("updatetime"), call.nowSec()),
                  bill.integer(QStringLiteral("assetid"), -1),
                  intOrNull(bill.integer(QStringLiteral("fromid"))),
                  intOrNull(bill.integer(QStringLiteral("targetid"))),
                  textOrNull(bill.text(QStringLiteral("descinfo"))),
                  extra ? QVariant(Json::compact(*extra)) : QVariant(),
                  textOrNull(bill.text(QStringLiteral("fromact"))),
                  textOrNull(bill.text(QStringLiteral("targetact"))),
                  bill.integer(QStringLiteral("packid"), -1),
                  bill.integer(QStringLiteral("platform"), 0),
                  images ? QVariant(Json::compact(*images)) : QVariant()};
    return out;
}

std::optional<QJsonObject> storedBill(ApiCall &call, qint64 id)
{
    return call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id});
}
} // namespace

QJsonObject BillSync::Result::toJson() const
{
    return {{QStringLiteral("bill"), QJsonObject{{QStringLiteral("update_ids"), idArray(updateIds)},
                                                 {QStringLiteral("new_ids"), idArray(newIds)},
                                                 {QStringLiteral("del_ids"), idArray(delIds)},
                                                 {QStringLiteral("kept_list"), keptBills},
                                                 {QStringLiteral("kept_del_ids"), idArray(keptDelIds)},
                                                 {QStringLiteral("has_failed"), failed}}}};
}

QList<qint64> BillSync::parseIds(const QString &text, const QString &what)
{
    QList<qint64> out;
    QString inner = text.trimmed();
    if (!inner.startsWith(u'[') || !inner.endsWith(u']'))
        throw ApiError::badInput(QStringLiteral("参数 %1 无效").arg(what));
    inner = inner.mid(1, inner.size() - 2);
    for (const QString &part : inner.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw ApiError::badInput(QStringLiteral("参数 %1 无效").arg(what));
        out.append(id);
    }
    return out;
}

BillSync::Result BillSync::apply(ApiCall &call, const QJsonArray &changes, const QList<qint64> &deletions)
{
    Result result;
    const qint64 nowMs = call.nowMs();
    for (const QJsonValue &value : changes) {
        try {
            if (!value.isObject())
                throw ApiError::badInput(QStringLiteral("账单格式错误"));
            const Upload upload = readUpload(call, value.toObject());
            const std::optional<QJsonObject> old = storedBill(call, upload.id);
            if (old && old->value(QStringLiteral("userid")).toString() != call.userId())
                throw ApiError::forbidden();
            if (old && old->value(QStringLiteral("deleted")).toInt() == 1) {
                // Deleted before: the deletion stands; the device takes it as done.
                result.updateIds.append(upload.id);
                result.keptDelIds.append(upload.id);
                continue;
            }
            if (old) {
                const qint64 updatetime = upload.values.at(kColumns.indexOf(QStringLiteral("updatetime"))).toLongLong();
                if (updatetime >= old->value(QStringLiteral("updatetime")).toInteger()) {
                    Balances::apply(call, *old, -1);
                    QString sets;
                    for (const QString &column : kColumns)
                        sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral("=?");
                    call.db().exec(QStringLiteral("UPDATE bills SET ") + sets +
                                       QStringLiteral(", changed_ms=? WHERE id=?"),
                                   upload.values + QVariantList{nowMs, upload.id});
                    Balances::apply(call, *storedBill(call, upload.id), +1);
                } else {
                    // The stored version is newer: it stands, and the device learns what it is.
                    const QJsonArray standing = Bills::list(call, QStringLiteral("b.id=?"), {upload.id});
                    if (!standing.isEmpty())
                        result.keptBills.append(standing.first());
                }
                result.updateIds.append(upload.id);
                continue;
            }
            QString marks;
            for (qsizetype i = 0; i < kColumns.size(); ++i)
                marks += QStringLiteral(", ?");
            call.db().exec(QStringLiteral("INSERT INTO bills (id, userid, ") + kColumns.join(QStringLiteral(", ")) +
                               QStringLiteral(", changed_ms) VALUES (?, ?") + marks + QStringLiteral(", ?)"),
                           QVariantList{upload.id, call.userId()} + upload.values + QVariantList{nowMs});
            Balances::apply(call, *storedBill(call, upload.id), +1);
            result.newIds.append(upload.id);
        } catch (const ApiError &error) {
            if (error.ec == ErrorCode::kInternal)
                throw;
            qInfo().noquote() << "bill sync: an uploaded bill was left out:" << error.em;
            result.failed = true;
        }
    }
    for (qint64 id : deletions) {
        const std::optional<QJsonObject> old = storedBill(call, id);
        if (old && old->value(QStringLiteral("userid")).toString() != call.userId()) {
            result.failed = true;
            continue;
        }
        // An id the server never stored belongs to nobody yet: the device may forget it, and no
        // mark is stored for it (marks for made-up ids would fill the table and could hold ids
        // that others' devices made).
        if (old && old->value(QStringLiteral("deleted")).toInt() == 0) {
            Balances::apply(call, *old, -1);
            call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE id=?"), {nowMs, id});
        }
        result.delIds.append(id);
    }
    return result;
}
