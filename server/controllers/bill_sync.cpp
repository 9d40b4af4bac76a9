#include "controllers/bill_sync.h"

#include "base/api_call.h"
#include "controllers/balances.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/categories.h"
#include "controllers/objects.h"

#include <QDebug>
#include <QJsonDocument>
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
// The device the call came from ("devid", as a session keeps it); empty when not known.
QString deviceOf(ApiCall &call)
{
    return QString::fromUtf8(call.header("devid")).left(100);
}

// Leaves a notice for one of the user's devices (in place of one it had about the bill), and
// drops the notices nobody fetched in time.
void notify(ApiCall &call, const QString &device, qint64 billId, int reason, const QJsonObject &version)
{
    call.db().exec(QStringLiteral("DELETE FROM bill_notices WHERE created_ms<?"),
                   {call.nowMs() - BillSync::kNoticeKeepMs});
    call.db().exec(QStringLiteral("DELETE FROM bill_notices WHERE userid=? AND devid=? AND billid=?"),
                   {call.userId(), device, billId});
    call.db().exec(QStringLiteral("INSERT INTO bill_notices (userid, devid, billid, reason, data, created_ms) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {call.userId(), device, billId, reason, Json::compact(version), call.nowMs()});
}

// The calling device's notices, taken: those about bills the upload carried are dropped.
QJsonArray takeNotices(ApiCall &call, const QSet<qint64> &uploaded)
{
    const QString device = deviceOf(call);
    if (device.isEmpty())
        return {};
    const QList<QJsonObject> rows =
        call.db().rows(QStringLiteral("SELECT billid, reason, data FROM bill_notices WHERE userid=? AND devid=? "
                                      "ORDER BY id"),
                       {call.userId(), device});
    if (rows.isEmpty())
        return {};
    call.db().exec(QStringLiteral("DELETE FROM bill_notices WHERE userid=? AND devid=?"), {call.userId(), device});
    QJsonArray out;
    for (const QJsonObject &row : rows) {
        if (uploaded.contains(row.value(QStringLiteral("billid")).toInteger()))
            continue;
        const QJsonDocument version = QJsonDocument::fromJson(row.value(QStringLiteral("data")).toString().toUtf8());
        if (!version.isObject())
            continue;
        out.append(QJsonObject{{QStringLiteral("reason"), row.value(QStringLiteral("reason")).toInteger()},
                               {QStringLiteral("bill"), version.object()}});
    }
    return out;
}

// "col=?, …" of the stored columns.
QString setList()
{
    QString sets;
    for (const QString &column : kColumns)
        sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral("=?");
    return sets;
}
} // namespace

QJsonObject BillSync::Result::toJson() const
{
    return {{QStringLiteral("bill"), QJsonObject{{QStringLiteral("update_ids"), idArray(updateIds)},
                                                 {QStringLiteral("new_ids"), idArray(newIds)},
                                                 {QStringLiteral("del_ids"), idArray(delIds)},
                                                 {QStringLiteral("kept_list"), keptBills},
                                                 {QStringLiteral("kept_del_ids"), idArray(keptDelIds)},
                                                 {QStringLiteral("replaced_list"), replaced},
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

BillSync::DeleteTimes BillSync::parseDeleteTimes(ApiCall &call)
{
    DeleteTimes out;
    if (!call.has(QStringLiteral("deltimes")))
        return out;
    const JsonIn all = call.requireObject(QStringLiteral("deltimes"));
    for (auto it = all.object().constBegin(); it != all.object().constEnd(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok);
        if (!ok || !it.value().isObject())
            throw ApiError::badInput(QStringLiteral("参数 deltimes 无效"));
        const JsonIn entry(it.value().toObject());
        const std::optional<qint64> deltime = entry.integer(QStringLiteral("deltime"));
        if (!deltime)
            throw ApiError::badInput(QStringLiteral("参数 deltimes 无效"));
        out.insert(id, {*deltime, entry.integer(QStringLiteral("updatetime"))});
    }
    return out;
}

BillSync::Result BillSync::apply(ApiCall &call, const QJsonArray &changes, const QList<qint64> &deletions,
                                 const DeleteTimes &times)
{
    Result result;
    const qint64 nowMs = call.nowMs();
    const QString device = deviceOf(call);
    const int updatetimeAt = int(kColumns.indexOf(QStringLiteral("updatetime")));
    QSet<qint64> uploaded;
    for (const QJsonValue &value : changes) {
        try {
            if (!value.isObject())
                throw ApiError::badInput(QStringLiteral("账单格式错误"));
            const Upload upload = readUpload(call, value.toObject());
            const std::optional<QJsonObject> old = storedBill(call, upload.id);
            if (old && old->value(QStringLiteral("userid")).toString() != call.userId())
                throw ApiError::forbidden();
            uploaded.insert(upload.id);
            const qint64 updatetime = upload.values.at(updatetimeAt).toLongLong();
            if (old && old->value(QStringLiteral("deleted")).toInt() == 1) {
                const QJsonValue deltime = old->value(QStringLiteral("deltime"));
                if (deltime.isNull() || updatetime < deltime.toInteger()) {
                    // Deleted later, or at a time nobody knows: the deletion stands; the device
                    // takes it as done.
                    result.updateIds.append(upload.id);
                    result.keptDelIds.append(upload.id);
                    continue;
                }
                // Changed after the deletion: the edit brings the bill back, and the device that
                // deleted it learns it, with the version it deleted.
                const std::optional<QJsonObject> deleted = Bills::find(call, upload.id);
                call.db().exec(QStringLiteral("UPDATE bills SET ") + setList() +
                                   QStringLiteral(", deleted=0, deltime=NULL, changed_dev=?, changed_ms=? WHERE id=?"),
                               upload.values + QVariantList{device, nowMs, upload.id});
                Balances::apply(call, *storedBill(call, upload.id), +1);
                // What other devices lost to the deletion stands again.
                call.db().exec(QStringLiteral("DELETE FROM bill_notices WHERE userid=? AND billid=? AND reason=?"),
                               {call.userId(), upload.id, kDeletedElsewhere});
                const QString deleter = old->value(QStringLiteral("changed_dev")).toString();
                if (deleted && !deleter.isEmpty() && deleter != device)
                    notify(call, deleter, upload.id, kEditedElsewhere, *deleted);
                result.updateIds.append(upload.id);
                continue;
            }
            if (old) {
                if (updatetime >= old->value(QStringLiteral("updatetime")).toInteger()) {
                    Balances::apply(call, *old, -1);
                    call.db().exec(QStringLiteral("UPDATE bills SET ") + setList() +
                                       QStringLiteral(", changed_dev=?, changed_ms=? WHERE id=?"),
                                   upload.values + QVariantList{device, nowMs, upload.id});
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
                               QStringLiteral(", changed_dev, changed_ms) VALUES (?, ?") + marks +
                               QStringLiteral(", ?, ?)"),
                           QVariantList{upload.id, call.userId()} + upload.values + QVariantList{device, nowMs});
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
        uploaded.insert(id);
        // An id the server never stored belongs to nobody yet: the device may forget it, and no
        // mark is stored for it (marks for made-up ids would fill the table and could hold ids
        // that others' devices made).
        if (old && old->value(QStringLiteral("deleted")).toInt() == 0) {
            const auto time = times.constFind(id);
            const bool timed = time != times.constEnd();
            const qint64 standingTime = old->value(QStringLiteral("updatetime")).toInteger();
            // A change the deleting device had not seen: one newer than the version it deleted.
            const bool unseen = timed && (!time->updatetime || *time->updatetime < standingTime);
            if (unseen && time->deltime < standingTime) {
                // The deletion is older than that change: the change stands, and the device
                // learns what it is.
                const QJsonArray standing = Bills::list(call, QStringLiteral("b.id=?"), {id});
                if (!standing.isEmpty())
                    result.keptBills.append(standing.first());
                continue;
            }
            // The device whose change this deletion removes unseen learns it, with its version.
            const QString changer = old->value(QStringLiteral("changed_dev")).toString();
            if (unseen && !changer.isEmpty() && changer != device) {
                if (const std::optional<QJsonObject> version = Bills::find(call, id))
                    notify(call, changer, id, kDeletedElsewhere, *version);
            }
            Balances::apply(call, *old, -1);
            call.db().exec(
                QStringLiteral("UPDATE bills SET deleted=1, deltime=?, changed_dev=?, changed_ms=? WHERE id=?"),
                {timed ? QVariant(time->deltime) : QVariant(), device, nowMs, id});
        }
        result.delIds.append(id);
    }
    result.replaced = takeNotices(call, uploaded);
    return result;
}
