#pragma once

#include <QUrl>

#include <QCoroTask>

// The server's base address can move without a new release: a small public text file names
// the current API host. This fetches it at most every 12 hours and installs a valid answer
// (an https host, or http on the loopback interface). The shared client of the request layer
// keeps its host, so a new one reaches the server calls at the next start. Failures are only
// logged; a failed attempt is repeated at the next start. A host file on this machine (a local
// build's server) is read only when its server proves that it is the user's own, and its answer
// is kept only when it names that same server.
QCoro::Task<void> refresh_api_host();
// The same with another address of the host file.
QCoro::Task<void> refresh_api_host(QUrl hostFileUrl);
// Points refresh_api_host() at another host file (a test's local server); an empty address
// returns to the build's.
void setApiHostFileUrlForTests(const QUrl &url);
