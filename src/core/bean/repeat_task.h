#pragma once

#include "core/bean/category.h"
#include "core/bean/ibean.h"

#include <QJsonArray>
#include <QStringList>

// The repeat rule of a task: "day", "week", "month", "year" or "bystep", with the items the
// repeat picker keeps for it (weekdays, days of the month, days of the year or the step).
class RepeatConfig
{
public:
    std::optional<QString> type;
    std::optional<QJsonArray> value;

    static std::optional<RepeatConfig> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const;
};

// When a task stops: on a date (count -1), or after a number of bills (no date).
class RepeatEnd
{
public:
    std::optional<QString> date; // yyyy-MM-dd
    int count = 0;

    static std::optional<RepeatEnd> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const;
    bool byDate() const { return date && !date->isEmpty(); }
};

// The schedule and bill template of a repeat task.
class RepeatTaskData
{
public:
    std::optional<QString> start; // yyyy-MM-dd
    std::optional<RepeatEnd> end; // none: never
    std::optional<RepeatConfig> repeat;
    std::optional<qint64> cateid;
    std::optional<qint64> fromid;
    std::optional<qint64> targetid;
    std::optional<QString> remark;
    std::optional<QStringList> images;
    std::optional<qint64> bookid; // -1 the default book
    double money = 0.0;
    double fee = 0.0;            // a fee, or as a negative number a coupon
    std::optional<QString> time; // HH:mm
    std::optional<Category> category;
    int billflag = 0;

    static std::optional<RepeatTaskData> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const;
};

// A bill recorded by the server on a schedule.
class RepeatTask : public IBean
{
public:
    std::optional<qint64> taskId;
    std::optional<QString> userId;
    std::optional<qint64> createInSec;
    std::optional<qint64> updateInSec;
    std::optional<int> type; // bill type of the generated bills
    std::optional<int> count;
    std::optional<int> status; // 1 running, 0 suspended, -1 finished, -3 in error
    std::optional<qint64> packId;
    std::optional<RepeatTaskData> data;

    static std::optional<RepeatTask> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    // "data" as JSON text.
    JsonMap toDbJson() const override;
    QVariant getId() const override { return taskId ? QVariant(*taskId) : QVariant(); }

private:
    JsonMap toMap(bool dataAsText) const;
};
