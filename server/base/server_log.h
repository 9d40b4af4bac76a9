#pragma once

#include <QString>

// The server's log: every Qt message (info, warning) goes to the standard error stream and,
// once a file is open, to that file, one stamped line each. Tokens, password hashes, form
// bodies and verification codes are never written to the file.
namespace ServerLog {
// Opens (appends to) the log file and routes the Qt messages there.
bool open(const QString &file);
void close();
// A line for the tester at the console: the standard output and the log file.
void console(const QString &line);
// A line with a secret for the person who started the server (a verification code): on the
// standard output only, made to stand out; never in the log file.
void consoleOnly(const QString &line);
} // namespace ServerLog
