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

#include <algorithm>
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

// What the bills of one upload look up, kept for the upload: a book's access and what a
// category id stands for in it do not change while the upload is stored.
struct Lookups
{
    QHash<qint64, Books::Access> books;
    QHash<QPair<qint64, qint64>, qint64> categories; // (book, uploaded id) -> stored id
};

Upload readUpload(ApiCall &call, const QJsonObject &object, Lookups &lookups)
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
    auto known = lookups.books.constFind(out.bookid);
    if (known == lookups.books.constEnd())
        known = lookups.books.insert(out.bookid, Books::require(call, out.bookid));
    const Books::Access book = *known;
    const qint64 uploadedCate = bill.integer(QStringLiteral("cateid"), 0);
    auto cate = lookups.categories.constFind({out.bookid, uploadedCate});
    if (cate == lookups.categories.constEnd())
        cate = lookups.categories.insert(
            {out.bookid, uploadedCate},
            Categories::resolveForBill(call, Books::scope(book, call.userId()), uploadedCate));
    const qint64 cateid = *cate;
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

QVariant integerOrNull(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() ? QVariant() : QVariant(value.toInteger());
}

// "?, ?, …" of count marks.
QString marks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(u',');
}

// The smallest power of two not below count (at least 1): statements of a few lengths only, so
// few texts are kept prepared.
qsizetype roundedUp(qsizetype count)
{
    qsizetype out = 1;
    while (out < count)
        out *= 2;
    return out;
}

// The stored rows of an upload's bills, read many to a statement, and what the upload writes,
// sent many to a statement before anything reads what it changes (a bill's list form, a bill
// met again in the upload) and at the end. The balances of plain accounts wait with them; a
// debt's waits for nothing (Balances::Batch).
class Writes
{
public:
    Writes(ApiCall &call, const QString &device, qint64 nowMs)
        : m_call(call), m_device(device), m_nowMs(nowMs), m_balances(call)
    {}

    // Reads the stored rows of the bills in a few statements.
    void read(QList<qint64> ids)
    {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        ids.removeIf([&](qint64 id) { return m_rows.contains(id); });
        constexpr qsizetype kPerStatement = 512;
        for (qsizetype first = 0; first < ids.size(); first += kPerStatement) {
            const qsizetype count = qMin(kPerStatement, ids.size() - first);
            QVariantList values;
            for (qsizetype i = first; i < first + count; ++i) {
                values.append(ids.at(i));
                m_rows.insert(ids.at(i), std::nullopt);
            }
            // The last id again up to the statement's length: the same rows.
            while (values.size() < roundedUp(count))
                values.append(values.constLast());
            const QList<QJsonObject> found = m_call.db().rows(
                QStringLiteral("SELECT * FROM bills WHERE id IN (") + marks(values.size()) + u')', values);
            for (const QJsonObject &row : found)
                m_rows.insert(row.value(QStringLiteral("id")).toInteger(), row);
        }
    }

    // The bill's stored row as it stands.
    std::optional<QJsonObject> stored(qint64 id)
    {
        if (m_touched.contains(id))
            flush();
        auto it = m_rows.constFind(id);
        if (it == m_rows.constEnd())
            it = m_rows.insert(id, m_call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}));
        return *it;
    }

    // Stores the uploaded bill (new or in place of the stored one), "deleted" and "deltime" as
    // given. Returns its row as the balances read it.
    QJsonObject store(const Upload &upload, const QString &userId, int deleted, const QVariant &deltime)
    {
        m_upserts.append(QVariantList{upload.id, userId} + upload.values +
                         QVariantList{deleted, deltime, m_device, m_nowMs});
        m_touched.insert(upload.id);
        QJsonObject row{{QStringLiteral("id"), upload.id}, {QStringLiteral("userid"), userId}};
        for (qsizetype i = 0; i < kColumns.size(); ++i)
            row.insert(kColumns.at(i), QJsonValue::fromVariant(upload.values.at(i)));
        return row;
    }

    // Marks the stored bill deleted (deltime a time or NULL).
    void markDeleted(qint64 id, const QVariant &deltime)
    {
        m_deletions.append({id, deltime});
        m_touched.insert(id);
    }

    Balances::Batch &balances() { return m_balances; }

    // Sends what waits; the rows it changed are read again when asked for.
    void flush()
    {
        if (!m_upserts.isEmpty()) {
            QStringList columns{QStringLiteral("id"), QStringLiteral("userid")};
            columns += kColumns;
            columns += QStringList{QStringLiteral("deleted"), QStringLiteral("deltime"), QStringLiteral("changed_dev"),
                                   QStringLiteral("changed_ms")};
            QStringList sets;
            for (qsizetype i = 2; i < columns.size(); ++i)
                sets.append(columns.at(i) + QStringLiteral("=excluded.") + columns.at(i));
            const QString tail = QStringLiteral(" ON CONFLICT (id) DO UPDATE SET ") + sets.join(QStringLiteral(", "));
            // Statements of 128, 64, … 1 rows (a row may not come twice in one), so few texts are
            // kept prepared.
            for (qsizetype first = 0; first < m_upserts.size();) {
                qsizetype count = 128;
                while (count > m_upserts.size() - first)
                    count /= 2;
                m_call.db().insertRows(QStringLiteral("bills"), columns, m_upserts.mid(first, count), tail);
                first += count;
            }
            m_upserts.clear();
        }
        constexpr qsizetype kPerStatement = 512;
        for (qsizetype first = 0; first < m_deletions.size(); first += kPerStatement) {
            const qsizetype count = qMin(kPerStatement, m_deletions.size() - first);
            QList<QPair<qint64, QVariant>> part = m_deletions.mid(first, count);
            while (part.size() < roundedUp(count))
                part.append(part.constLast());
            QString cases;
            QVariantList values;
            for (const auto &[id, deltime] : std::as_const(part)) {
                cases += QStringLiteral(" WHEN ? THEN ?");
                values << id << deltime;
            }
            values << m_device << m_nowMs;
            for (const auto &[id, deltime] : std::as_const(part))
                values << id;
            m_call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, deltime=CASE id") + cases +
                                 QStringLiteral(" ELSE deltime END, changed_dev=?, changed_ms=? WHERE id IN (") +
                                 marks(part.size()) + u')',
                             values);
        }
        m_deletions.clear();
        m_balances.flush();
        for (qint64 id : std::as_const(m_touched))
            m_rows.remove(id);
        m_touched.clear();
    }

private:
    ApiCall &m_call;
    const QString m_device;
    const qint64 m_nowMs;
    QHash<qint64, std::optional<QJsonObject>> m_rows;
    QSet<qint64> m_touched; // bills with a write waiting
    QList<QVariantList> m_upserts;
    QList<QPair<qint64, QVariant>> m_deletions;
    Balances::Batch m_balances;
};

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
    Writes writes(call, device, nowMs);
    {
        QList<qint64> ids = deletions;
        for (const QJsonValue &value : changes) {
            if (const std::optional<qint64> id = Json::toInteger(value.toObject().value(QStringLiteral("id"))))
                ids.append(*id);
        }
        writes.read(ids);
    }
    Lookups lookups;
    QSet<qint64> uploaded;
    for (const QJsonValue &value : changes) {
        try {
            if (!value.isObject())
                throw ApiError::badInput(QStringLiteral("账单格式错误"));
            const Upload upload = readUpload(call, value.toObject(), lookups);
            const std::optional<QJsonObject> old = writes.stored(upload.id);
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
                writes.flush();
                const std::optional<QJsonObject> deleted = Bills::find(call, upload.id);
                writes.balances().apply(writes.store(upload, call.userId(), 0, QVariant()), +1);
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
                    writes.balances().apply(*old, -1);
                    writes.balances().apply(writes.store(upload, old->value(QStringLiteral("userid")).toString(),
                                                         old->value(QStringLiteral("deleted")).toInt(),
                                                         integerOrNull(old->value(QStringLiteral("deltime")))),
                                            +1);
                } else {
                    // The stored version is newer: it stands, and the device learns what it is.
                    writes.flush();
                    const QJsonArray standing = Bills::list(call, QStringLiteral("b.id=?"), {upload.id});
                    if (!standing.isEmpty())
                        result.keptBills.append(standing.first());
                }
                result.updateIds.append(upload.id);
                continue;
            }
            writes.balances().apply(writes.store(upload, call.userId(), 0, QVariant()), +1);
            result.newIds.append(upload.id);
        } catch (const ApiError &error) {
            if (error.ec == ErrorCode::kInternal)
                throw;
            qInfo().noquote() << "bill sync: an uploaded bill was left out:" << error.em;
            result.failed = true;
        }
    }
    for (qint64 id : deletions) {
        const std::optional<QJsonObject> old = writes.stored(id);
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
                writes.flush();
                const QJsonArray standing = Bills::list(call, QStringLiteral("b.id=?"), {id});
                if (!standing.isEmpty())
                    result.keptBills.append(standing.first());
                continue;
            }
            // The device whose change this deletion removes unseen learns it, with its version.
            const QString changer = old->value(QStringLiteral("changed_dev")).toString();
            if (unseen && !changer.isEmpty() && changer != device) {
                writes.flush();
                if (const std::optional<QJsonObject> version = Bills::find(call, id))
                    notify(call, changer, id, kDeletedElsewhere, *version);
            }
            writes.balances().apply(*old, -1);
            writes.markDeleted(id, timed ? QVariant(time->deltime) : QVariant());
        }
        result.delIds.append(id);
    }
    writes.flush();
    result.replaced = takeNotices(call, uploaded);
    return result;
}
