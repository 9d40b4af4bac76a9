// repeat_task/*: the user's repeat tasks. A save books at once the runs from the start through
// today; switching a task off books what was due before; deleting a task keeps its bills. The
// list comes in the order its filter names.

#include "base/ids.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/controllers.h"
#include "controllers/objects.h"
#include "controllers/plans.h"
#include "controllers/repeat_tasks.h"
#include "core/utils/repeat_days.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace {
constexpr int kMaxRemark = 200;
// The limit on a task's images, checked before their keys are looked at.
constexpr int kMaxImages = 9;
// How far back a start may lie.
constexpr int kMaxPastDays = 3660;

// Throws when the task is missing or belongs to another user, so submit, toggle and remove call it
// before they change anything.
QJsonObject ownTask(ApiCall &call, qint64 id)
{
    return Plans::ownRow(call, QStringLiteral("repeat_tasks"), id, QStringLiteral("周期任务不存在"));
}

// The test on id comes first, so the default -1 of an absent account is refused without a query.
bool ownAsset(ApiCall &call, qint64 id)
{
    return id > 0 &&
           call.db().exists(QStringLiteral("SELECT 1 FROM assets WHERE id=? AND userid=?"), {id, call.userId()});
}

// The data object of a task as sent, checked; what is stored of it.
QJsonObject checkedData(ApiCall &call, int type, const QJsonObject &object, qint64 &bookid)
{
    // Throws at the first member that fails. bookid is a second result, because the task row
    // stores it in a column of its own; it is set once the checks that need no book have passed.
    const JsonIn data(object);
    const QDate start = QDate::fromString(data.text(QStringLiteral("start"), QString()), Qt::ISODate);
    // A missing or malformed start parses to an invalid date. A start in the future is accepted.
    // The oldest start allowed makes 3661 days through today, which stays under the 4000 days
    // bookTask walks in one go.
    if (!start.isValid() || start < RepeatTasks::today(call).addDays(-kMaxPastDays))
        throw ApiError::badInput(QStringLiteral("请选择开始日期"));
    const std::optional<QJsonObject> repeat = data.object(QStringLiteral("repeat"));
    if (!repeat)
        throw ApiError::badInput(QStringLiteral("请选择重复周期"));
    const QString ruleType = repeat->value(QStringLiteral("type")).toString();
    const QJsonValue ruleValues = repeat->value(QStringLiteral("value"));
    // A null or absent value becomes an empty array, and isSchedulable decides whether the rule
    // type can do without values. Other kinds of value, such as a string, are refused here, since
    // toArray would silently turn them into an empty array too.
    if (!(ruleValues.isArray() || ruleValues.isNull() || ruleValues.isUndefined()) ||
        !RepeatDays::isSchedulable(ruleType, ruleValues.toArray()) || ruleValues.toArray().size() > 31)
        throw ApiError::badInput(QStringLiteral("请选择重复周期"));
    const std::optional<QJsonObject> end = data.object(QStringLiteral("end"));
    if (end) {
        const JsonIn e(*end);
        const qint64 count = e.integer(QStringLiteral("count"), 0);
        const QDate date = QDate::fromString(e.text(QStringLiteral("date"), QString()), Qt::ISODate);
        // An end needs a count of at least 1 or a valid date; a task without an end object runs
        // on. When both are given, bookTask goes by the count.
        if (count < 1 && !date.isValid())
            throw ApiError::badInput(QStringLiteral("结束方式无效"));
    }
    const std::optional<double> money = data.number(QStringLiteral("money"));
    const double fee = data.number(QStringLiteral("fee"), 0);
    // The isfinite tests are needed beside the limits, because a comparison with NaN is false and
    // would let it through.
    if (!money || !std::isfinite(*money) || std::abs(*money) > 1e12 || !std::isfinite(fee) || std::abs(fee) > 1e12)
        throw ApiError::badInput(QStringLiteral("金额无效"));
    const QString time = data.text(QStringLiteral("time"), QString());
    const QStringList parts = time.split(u':');
    // QTime checks the ranges, so "23:59" passes and "24:00" does not.
    if (parts.size() != 2 || !QTime(parts[0].toInt(), parts[1].toInt()).isValid())
        throw ApiError::badInput(QStringLiteral("时间无效"));
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two of the 200.
    if (data.text(QStringLiteral("remark"), QString()).size() > kMaxRemark)
        throw ApiError::badInput(QStringLiteral("备注过长"));
    const std::optional<QJsonArray> images = data.array(QStringLiteral("images"));
    if (images && images->size() > kMaxImages)
        throw ApiError::badInput(QStringLiteral("图片过多"));
    if (images)
        Objects::requireImageKeys(call, *images, QStringLiteral("图片无效"));

    bookid = data.integer(QStringLiteral("bookid"), Books::kDefaultBookId);
    const Books::Access book = Books::require(call, bookid);
    // These two types move money between accounts, so they need two different accounts of the user
    // and no category. The other types need a category, while their account is optional.
    if (type == 2 || type == 3) {
        const qint64 from = data.integer(QStringLiteral("fromid"), -1);
        const qint64 target = data.integer(QStringLiteral("targetid"), -1);
        if (!ownAsset(call, from) || !ownAsset(call, target) || from == target)
            throw ApiError::badInput(QStringLiteral("请选择资产账户信息"));
    } else {
        const qint64 cateid = data.integer(QStringLiteral("cateid"), 0);
        const Books::Scope scope = Books::scope(book, call.userId());
        // The scope's condition follows the id in the SQL, so its values must follow cateid in the
        // bound list as well.
        if (cateid <= 0 || !call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE id=? AND ") + scope.where,
                                             QVariantList{cateid} + scope.values))
            throw ApiError::badInput(QStringLiteral("账本和分类不匹配"));
        // -1 or 0 stands for no account and passes without a query.
        const qint64 from = data.integer(QStringLiteral("fromid"), -1);
        if (from > 0 && !ownAsset(call, from))
            throw ApiError::badInput(QStringLiteral("请选择资产账户信息"));
    }
    // The object goes back as it was sent, including members not looked at above; bookRun reads
    // the ones it uses with defaults of its own.
    return object;
}

// The order of the list: "flts" {"sort": "<code>,<1 ascending|0 descending>"}. Codes 0 creation
// time, 1 status, 2 count, 3 bill type; any other code (or none) is creation time, newest first.
// The columns come from this table only.
QString listOrder(ApiCall &call)
{
    // The position in this list is the sort code a client sends, so a new column belongs at the
    // end.
    return Plans::listOrder(
        call, {QStringLiteral("createtime"), QStringLiteral("status"), QStringLiteral("count"), QStringLiteral("type")});
}

// Reads the row again because booking may have changed its count, status and update time since the
// caller last saw it.
QJsonObject reply(ApiCall &call, qint64 taskId, const QList<qint64> &booked)
{
    const std::optional<QJsonObject> row =
        call.db().row(QStringLiteral("SELECT * FROM repeat_tasks WHERE id=?"), {taskId});
    return {{QStringLiteral("task"), row ? RepeatTasks::toJson(*row) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("bills"), Plans::bookedBills(call, booked)}};
}
} // namespace

ApiReply RepeatTaskController::list(ApiCall &call)
{
    // Due runs were booked before the call reached here (RepeatTasks::listsUserData).
    QJsonArray tasks;
    for (const QJsonObject &row : call.db().rows(
             QStringLiteral("SELECT * FROM repeat_tasks WHERE userid=? ORDER BY ") + listOrder(call), {call.userId()}))
        tasks.append(RepeatTasks::toJson(row));
    return ApiReply::ok({{QStringLiteral("list"), tasks}});
}

ApiReply RepeatTaskController::submit(ApiCall &call)
{
    const JsonIn task = call.requireObject(QStringLiteral("v"));
    const qint64 type = task.integer(QStringLiteral("type"), -1);
    if (type != 0 && type != 1 && type != 2 && type != 3 && type != 5)
        throw ApiError::badInput(QStringLiteral("请选择账单类型"));
    const std::optional<QJsonObject> dataObject = task.object(QStringLiteral("data"));
    if (!dataObject)
        throw ApiError::badInput(QStringLiteral("请选择开始日期"));
    qint64 bookid = Books::kDefaultBookId;
    const QJsonObject data = checkedData(call, int(type), *dataObject, bookid);
    const QString dataText = Json::compact(data);

    // A positive id edits that task; without one a new task is made.
    qint64 id = task.integer(QStringLiteral("id"), 0);
    if (id > 0) {
        // Called for its checks alone; the row it returns is not needed.
        ownTask(call, id);
        // Status, count and checked_day stay as they were. bookTask therefore goes on after the
        // last checked day even if the new start is earlier, and a suspended or finished task
        // books nothing on an edit.
        call.db().exec(QStringLiteral("UPDATE repeat_tasks SET bookid=?, type=?, data=?, updatetime=? WHERE id=?"),
                       {bookid, type, dataText, call.nowSec(), id});
    } else {
        id = Ids::newRecordId(call.db(), "repeat_tasks", "id", call.nowMs());
        // bookRun copies this id to the task's bills, so they share one pack.
        const qint64 packId = Packs::nextId(call, QStringLiteral("repeattask"));
        call.db().exec(QStringLiteral("INSERT INTO repeat_tasks (id, userid, bookid, type, status, count, packid, "
                                      "data, createtime, updatetime) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                       {id, call.userId(), bookid, type, RepeatTasks::kRunning, 0, packId, dataText,
                        task.integer(QStringLiteral("createtime"), call.nowSec()), call.nowSec()});
    }
    // Must follow the write, because bookTask loads the task from the database by id.
    const QList<qint64> booked = RepeatTasks::bookTask(call, id);
    return ApiReply::ok(reply(call, id, booked));
}

ApiReply RepeatTaskController::toggle(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    const QJsonObject task = ownTask(call, id);
    QList<qint64> booked;
    // bookTask goes on with the day after checked_day. Storing today here means that a task
    // resumed on 10 May has 11 May as its first day to book, or its start if that is later.
    if (task.value(QStringLiteral("status")).toInt() == RepeatTasks::kSuspended) {
        // From today on: the days it was off are never booked.
        call.db().exec(QStringLiteral("UPDATE repeat_tasks SET status=?, checked_day=?, updatetime=? WHERE id=?"),
                       {RepeatTasks::kRunning, RepeatTasks::today(call).toString(Qt::ISODate), call.nowSec(), id});
    } else {
        // Has to run before the update, since bookTask does nothing for a task that is not
        // running. The update then replaces whatever status it stored.
        booked = RepeatTasks::bookTask(call, id); // what was due before it stops
        call.db().exec(QStringLiteral("UPDATE repeat_tasks SET status=?, updatetime=? WHERE id=?"),
                       {RepeatTasks::kSuspended, call.nowSec(), id});
    }
    return ApiReply::ok(reply(call, id, booked));
}

ApiReply RepeatTaskController::remove(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    ownTask(call, id);
    // The run rows point to the task by id, so they are removed before it. The bills they name are
    // left alone.
    call.db().exec(QStringLiteral("DELETE FROM repeat_runs WHERE taskid=?"), {id});
    call.db().exec(QStringLiteral("DELETE FROM repeat_tasks WHERE id=?"), {id});
    return ApiReply::ok();
}
