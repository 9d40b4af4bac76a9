#pragma once

#include <QByteArray>
#include <QString>

// The local server's key file of this test process, in a folder of the process's own: the
// program's side reads it (TestEnv points the proof check at it), the server processes the
// tests start are given it, and the fake server proves it like the real one.
namespace TestKeys {
// The process's key file.
QString localServerKeyFile();
// Points the program's proof check at the process's key file (made when missing) and gives
// its path.
QString installLocalServerKeyFile();
// The key of that file, made (mode 0600) as the local server makes it when it is missing.
QByteArray localServerKey();
// For servers of the tests that speak raw HTTP on 127.0.0.1 (a slow line, a relay): when the
// request (its head at least) is the program's challenge, the whole answer with the proof of
// the key for the port, as the user's local server gives it; otherwise nothing.
QByteArray challengeAnswer(const QByteArray &request, quint16 port);
} // namespace TestKeys
