#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class ApiCall;

// Repeat tasks: bills the server books on the days of a rule (the run days of RepeatDays, in
// calendar days of the server's zone), from the task's start through today, each run once (keyed
// by task and day), at the task's time of day. A running task books what has become due before
// every call that lists the user's bills, tasks or accounts; a suspended task's days are never
// booked later. A task ends (status -1) after its count of runs or after its end date.
namespace RepeatTasks {
inline constexpr int kRunning = 1;
inline constexpr int kSuspended = 0;
inline constexpr int kFinished = -1;
// The platform mark of the bills a repeat task books.
inline constexpr int kPlatform = 120;

// Whether the route lists the user's bills, tasks or accounts (due runs are booked first).
bool listsUserData(const QString &route);

// Whether a running task of the user may have a run due (one not checked today): a read that
// needs no write lock, before bookDueRuns, which books what is due under it.
bool mayBeDue(ApiCall &call, const QString &userId);
// Books the due runs of the user's running tasks; the ids of the bills booked.
QList<qint64> bookDueRuns(ApiCall &call, const QString &userId);
// Books the due runs of one task (a row of repeat_tasks); the ids of the bills booked.
QList<qint64> bookTask(ApiCall &call, qint64 taskId);

// The client's `RepeatTask` form of a stored task.
QJsonObject toJson(const QJsonObject &row);
// Today in the server's zone.
QDate today(ApiCall &call);
} // namespace RepeatTasks

namespace Packs {
// A new pack id from the sequence shared by repeat tasks, installment plans and import packs.
qint64 nextId(ApiCall &call, const QString &kind);
} // namespace Packs
