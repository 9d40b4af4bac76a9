#pragma once

#include "core/bean/bill.h"
#include "core/bean/installment.h"
#include "core/bean/repeat_task.h"
#include "core/network/parser/abs_parser.h"

// The bills a plan or task made, as the server lists them: a null entry stays as an empty one.
using SubmittedBills = std::optional<QList<std::optional<Bill>>>;

struct InstallmentSubmitBean
{
    std::optional<Installment> install;
    SubmittedBills bills;
};

struct RepeatTaskSubmitBean
{
    std::optional<RepeatTask> task;
    SubmittedBills bills;
};

// "install" when present as Installment; "bills" when present, each element as Bill.
class InstallmentSubmitParser : public AbsParser<InstallmentSubmitBean>
{
public:
    InstallmentSubmitBean parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

// "task" when present as RepeatTask; "bills" when present, each element as Bill.
class RepeatTaskSubmitParser : public AbsParser<RepeatTaskSubmitBean>
{
public:
    RepeatTaskSubmitBean parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

class InstallmentListParser : public RecordListParser<Installment>
{
};

class RepeatTaskListParser : public RecordListParser<RepeatTask>
{
};
