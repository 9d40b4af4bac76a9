#pragma once

#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// The currency list.
class CurrencyAPI
{
public:
    // currency/listv2; data QList<Currency>.
    static QCoro::Task<APIResult> list(const QString &uid);
};
