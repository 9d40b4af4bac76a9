#pragma once

#include <QCoroTask>
#include <QString>

// The login of --login: the account/login request with the account and password, then the
// login completion (the session, the user's first data, "account.change"), as the login page
// runs them. Returns an empty text on success, else why the login did not happen.
QCoro::Task<QString> scriptedLogin(QString account, QString password);
