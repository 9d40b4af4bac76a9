/*
 * Books the bills of repeat tasks day by day and records how far each task has come. bookDueRuns
 * picks a user's running tasks not yet checked today and hands them to bookTask, which walks the
 * days after checked_day and has bookRun write a bill, its run row and its effect on the balances
 * for each run day. bookTask then stores count, status and checked_day, so later calls that day
 * find nothing due. Days are calendar days in the zone of the call's context.
 */
#include "controllers/repeat_tasks.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "base/json_in.h"
#include "controllers/balances.h"
#include "core/utils/repeat_days.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {
// A runaway schedule books at most this many days in one go.
constexpr int kMaxDays = 4000;

// Text that is not a JSON object gives an empty object rather than an error, so callers fall back
// to their defaults.
QJsonObject parsed(const QJsonValue &text)
{
    return text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).object() : QJsonObject();
}

// "7:05" gives 07:05; "25:00" or unreadable text gives midnight, so the run is still booked on its
// day.
QTime timeOfDay(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() == 2) {
        bool okHour = false;
        bool okMinute = false;
        const QTime time(parts[0].toInt(&okHour), parts[1].toInt(&okMinute));
        if (okHour && okMinute && time.isValid())
            return time;
    }
    return QTime(0, 0);
}

// Books one run: the bill of the template at the day's time, with its effect on the balances.
qint64 bookRun(ApiCall &call, const QJsonObject &task, const QJsonObject &data, const QDate &day, qint64 bookedMs)
{
    // task is the database row and data the parsed template inside it: owner, book, type and pack
    // come from the row, amounts and accounts from the template.
    const qint64 taskId = task.value(QStringLiteral("id")).toInteger();
    const QString userId = task.value(QStringLiteral("userid")).toString();
    const int type = task.value(QStringLiteral("type")).toInt();
    // For a transfer the account goes to fromid with its counterpart in targetid, while assetid is
    // -1 and cateid 0. For other types the same fromid of the template goes to assetid, and both
    // transfer columns stay NULL.
    const bool transfer = type == 2 || type == 3;
    const JsonIn d(data);
    const qint64 id = Ids::newRecordId(call.db(), "bills", "id", call.nowMs());
    // The bill is dated on its run day even when it is booked later; createtime below takes the
    // moment of booking.
    const qint64 time =
        QDateTime(day, timeOfDay(d.text(QStringLiteral("time"), QString())), call.context().zone()).toSecsSinceEpoch();
    QJsonObject extra;
    const double fee = d.number(QStringLiteral("fee"), 0);
    // A zero fee or flag is left out, and extra is stored as NULL when nothing went into it.
    if (fee != 0)
        extra.insert(QStringLiteral("transfee"), fee);
    const qint64 flag = d.integer(QStringLiteral("billflag"), 0);
    if (flag != 0)
        extra.insert(QStringLiteral("flag"), flag);
    const std::optional<QJsonArray> images = d.array(QStringLiteral("images"));
    const std::optional<QString> remark = d.text(QStringLiteral("remark"));
    const qint64 fromId = d.integer(QStringLiteral("fromid"), -1);
    call.db().exec(
        QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, createtime, "
                       "updatetime, assetid, fromid, targetid, extra, packid, platform, images, changed_ms) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {id, userId, task.value(QStringLiteral("bookid")).toInteger(), type,
         remark && !remark->isEmpty() ? QVariant(*remark) : QVariant(), d.number(QStringLiteral("money"), 0),
         transfer ? 0 : d.integer(QStringLiteral("cateid"), 0), time, call.nowSec(), call.nowSec(),
         transfer ? -1 : fromId, transfer ? QVariant(fromId) : QVariant(),
         transfer ? QVariant(d.integer(QStringLiteral("targetid"), -1)) : QVariant(),
         extra.isEmpty() ? QVariant() : QVariant(Json::compact(extra)),
         task.value(QStringLiteral("packid")).toInteger(), RepeatTasks::kPlatform,
         images && !images->isEmpty() ? QVariant(Json::compact(*images)) : QVariant(), call.nowMs()});
    // This row marks the day as done; bookTask looks for it before booking. Runs booked by one
    // bookTask call share the same bookedMs.
    call.db().exec(QStringLiteral("INSERT INTO repeat_runs (taskid, day, billid, booked_ms) VALUES (?,?,?,?)"),
                   {taskId, day.toString(Qt::ISODate), id, bookedMs});
    // Reads the bill back so that the balances work from the values as stored; +1 adds its effect.
    if (const std::optional<QJsonObject> bill = call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}))
        Balances::apply(call, *bill, +1);
    return id;
}
} // namespace

bool RepeatTasks::listsUserData(const QString &route)
{
    return route.startsWith(QLatin1String("bill/list")) || route == u"bill/syncall" ||
           route.startsWith(QLatin1String("asset/list")) || route == u"repeat_task/list";
}

QDate RepeatTasks::today(ApiCall &call)
{
    return QDateTime::fromMSecsSinceEpoch(call.nowMs(), call.context().zone()).date();
}

bool RepeatTasks::mayBeDue(ApiCall &call, const QString &userId)
{
    // ISO dates sort as text in date order, so the plain comparison finds earlier days:
    // "2024-05-09" < "2024-05-10".
    return call.db().exists(QStringLiteral("SELECT 1 FROM repeat_tasks WHERE userid=? AND status=? AND "
                                           "(checked_day IS NULL OR checked_day<?) LIMIT 1"),
                            {userId, kRunning, RepeatTasks::today(call).toString(Qt::ISODate)});
}

QList<qint64> RepeatTasks::bookDueRuns(ApiCall &call, const QString &userId)
{
    QList<qint64> booked;
    const QString today = RepeatTasks::today(call).toString(Qt::ISODate);
    // The ids are enough here, because bookTask loads the row and tests its status itself.
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT id FROM repeat_tasks WHERE userid=? AND status=? AND "
                                       "(checked_day IS NULL OR checked_day<?)"),
                        {userId, kRunning, today}))
        booked += bookTask(call, row.value(QStringLiteral("id")).toInteger());
    return booked;
}

QList<qint64> RepeatTasks::bookTask(ApiCall &call, qint64 taskId)
{
    QList<qint64> booked;
    const std::optional<QJsonObject> task =
        call.db().row(QStringLiteral("SELECT * FROM repeat_tasks WHERE id=?"), {taskId});
    // A missing, suspended or finished task is left untouched, checked_day included.
    if (!task || task->value(QStringLiteral("status")).toInt() != kRunning)
        return booked;
    const QJsonObject data = parsed(task->value(QStringLiteral("data")));
    const JsonIn d(data);
    const QJsonObject repeat = d.object(QStringLiteral("repeat")).value_or(QJsonObject());
    const QString type = repeat.value(QStringLiteral("type")).toString();
    const QJsonArray values = repeat.value(QStringLiteral("value")).toArray();
    const QDate start = QDate::fromString(d.text(QStringLiteral("start"), QString()), Qt::ISODate);
    const QDate today = RepeatTasks::today(call);
    const std::optional<QJsonObject> end = d.object(QStringLiteral("end"));
    const qint64 endCount = end ? JsonIn(*end).integer(QStringLiteral("count"), 0) : 0;
    // The date is read when there is no count of at least 1, so a count takes precedence.
    const QDate endDate = end && endCount < 1
                              ? QDate::fromString(JsonIn(*end).text(QStringLiteral("date"), QString()), Qt::ISODate)
                              : QDate();
    int count = task->value(QStringLiteral("count")).toInt();
    int status = kRunning;

    QDate day = start;
    const QDate checked = QDate::fromString(task->value(QStringLiteral("checked_day")).toString(), Qt::ISODate);
    // With start 1 May and checked_day 9 May the walk begins on 10 May. A start after checked_day
    // is kept as it is.
    if (checked.isValid() && checked >= day)
        day = checked.addDays(1);
    const qint64 bookedMs = call.nowMs();
    // i counts the days walked, not the bills booked. An invalid start skips the walk.
    for (int i = 0; start.isValid() && day <= today && i < kMaxDays; ++i, day = day.addDays(1)) {
        // Tested before the day is booked, so a count of 3 stops the walk after the third run. The
        // end date below is itself still a possible run day.
        if (endCount >= 1 && count >= endCount)
            break;
        if (endDate.isValid() && day > endDate)
            break;
        if (!RepeatDays::isRunDay(type, values, start, day))
            continue;
        // Such a day was counted when it was booked, so count is not raised again.
        if (call.db().exists(QStringLiteral("SELECT 1 FROM repeat_runs WHERE taskid=? AND day=?"),
                             {taskId, day.toString(Qt::ISODate)}))
            continue;
        booked << bookRun(call, *task, data, day, bookedMs);
        ++count;
    }
    // On the end date itself the walk has already handled that day, so the task can finish at
    // once. A rule that cannot be scheduled finishes too, since it would have no run days.
    if ((endCount >= 1 && count >= endCount) || (endDate.isValid() && today >= endDate) ||
        !RepeatDays::isSchedulable(type, values))
        status = kFinished;
    // checked_day moves to today even when nothing was booked, which keeps mayBeDue false for the
    // rest of the day. updatetime changes when a bill was booked or the task finished.
    call.db().exec(
        QStringLiteral("UPDATE repeat_tasks SET count=?, status=?, checked_day=?, updatetime=? WHERE id=?"),
        {count, status, today.toString(Qt::ISODate),
         booked.isEmpty() && status == kRunning ? task->value(QStringLiteral("updatetime")).toInteger() : call.nowSec(),
         taskId});
    return booked;
}

// data goes out as an object instead of the stored text; bookid and checked_day are not copied.
QJsonObject RepeatTasks::toJson(const QJsonObject &row)
{
    QJsonObject out;
    for (const char *key : {"id", "userid", "createtime", "updatetime", "type", "count", "status", "packid"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("data"), parsed(row.value(QStringLiteral("data"))));
    return out;
}

// The kind is stored beside the id but does not split the sequence.
qint64 Packs::nextId(ApiCall &call, const QString &kind)
{
    return call.db().insertId(QStringLiteral("INSERT INTO pack_ids (kind, created_ms) VALUES (?,?)"),
                              {kind, call.nowMs()});
}
