#pragma once

#include <QObject>

#include <QCoroTask>

// The page that shows a token renewal; told when an attempt has ended.
class ITokenRefreshView
{
public:
    virtual ~ITokenRefreshView() = default;
    virtual void onRefreshFinished() = 0;
};

class AbsLoginTokenRefresher : public QObject
{
    Q_OBJECT
public:
    explicit AbsLoginTokenRefresher(ITokenRefreshView *view = nullptr, QObject *parent = nullptr)
        : QObject(parent), view(view)
    {}

    // May be null. The view owns its refresher, so it outlives every attempt it is told of.
    ITokenRefreshView *view;
};

// A logged-in user may hold no session token (a restored user whose token is missing, or a
// renewal that failed); such a session cannot call the server. This asks the server for a
// new token and tells the view how it went.
class LoginTokenRefresher : public AbsLoginTokenRefresher
{
    Q_OBJECT
public:
    using AbsLoginTokenRefresher::AbsLoginTokenRefresher;

    bool refreshing = false; // a renewal request is under way
    bool failed = false;     // the last attempt gave no token

    bool hasToken() const;
    // A user is logged in and holds no token, and the session is not being logged out.
    bool needRefresh() const;
    // One renewal attempt; a call while one runs returns at once.
    QCoro::Task<void> startRefreshToken();
};
