#pragma once

#include <QString>

// The server's log: once a file is open, every Qt message goes to that file, one stamped line
// each; warnings and errors also go to the standard error stream, and so do the debug and
// information messages (each request, each registration) when the terminal is verbose. Tokens, password hashes, form
// bodies and verification codes are never written to the file.
namespace ServerLog {
// Opens (appends to) the log file and routes the Qt messages there.
bool open(const QString &file);
void close();
// Whether the debug and information messages also reach the standard error stream (--verbose,
// or QT_LOGGING_RULES set); off at the start.
void setTerminalVerbose(bool verbose);
// A line for the tester at the console: the standard output and the log file.
void console(const QString &line);
// A line with a secret for the person who started the server (a verification code): on the
// standard output only, made to stand out; never in the log file.
void consoleOnly(const QString &line);
} // namespace ServerLog
