#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/installment.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// Calls of the "installment" controller. The server makes a plan's bills: a save returns the
// stored plan with the bills it generated.
class InstallmentAPI
{
public:
    // installment/list in the order of the sort filter; data QList<Installment>.
    static QCoro::Task<APIResult> list(const QString &uid, const SortFilter &sort);
    // installment/submit; data InstallmentSubmitBean.
    static QCoro::Task<APIResult> submit(const QString &uid, const Installment &plan);
    // installment/delete.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 planId);
};
