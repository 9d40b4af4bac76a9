#pragma once

#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// The client configuration handed out at start.
class ClientAPI
{
public:
    // client/init with the version of the configuration stored on the device (-1 none);
    // newInstall on the first start after installation. No parser: the caller reads
    // "configs", "userinfo" and "userconfigs" from json.
    static QCoro::Task<APIResult> init(const QString &uid, qint64 configVersion, bool newInstall);
};
