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

// What an action does to the store.
enum class Effect {
    Writes, // runs as a writer, one at a time
    Reads,  // runs from a snapshot beside the writers; when it must write after all (a due
            // repeat run, a session's last use) it runs again as a writer
};

struct Route
{
    const char *path; // "controller/action"
    Access access;
    Handler handler;
    Effect effect = Effect::Writes;
};

// The table of every action this server answers (routes.cpp).
namespace Routes {
const Route *find(const QString &path);
const QList<Route> &all();
} // namespace Routes
