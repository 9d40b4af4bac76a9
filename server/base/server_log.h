#pragma once

#include <QString>

// The server's log: every Qt message (info, warning) goes to the standard error stream and,
// once a file is open, to that file, one stamped line each. Tokens, password hashes and form
// bodies are never written; verification codes only through console().
namespace ServerLog {
// Opens (appends to) the log file and routes the Qt messages there.
bool open(const QString &file);
void close();
// A line for the tester at the console: the standard output and the log file.
void console(const QString &line);
} // namespace ServerLog
