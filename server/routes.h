#pragma once

#include "base/api_call.h"
#include "base/api_reply.h"

#include <QList>
#include <QString>

// Who may call an action.
enum class Access {
    Public,   // no session is looked at (login, registration, codes)
    Optional, // a session token, when sent, must be valid; without one the call is anonymous
    User,     // a valid session token is required
};

using Handler = ApiReply (*)(ApiCall &call);

struct Route
{
    const char *path; // "controller/action"
    Access access;
    Handler handler;
};

// The table of every action this server answers (routes.cpp).
namespace Routes {
const Route *find(const QString &path);
const QList<Route> &all();
} // namespace Routes
