#pragma once

#include <QString>

#include <exception>

class QWidget;

// Catches the errors that escape the program's code: exceptions thrown out of an event handler
// (through PNApplication) and errors that would end the process. Each one is written to the
// developer log and handed to the report handler (AppCenterReportHandler); the same error again
// within 3000 ms is skipped.
class CrashCatcher
{
public:
    static constexpr qint64 kRepeatWindowMs = 3000;

    // Installs the handler of errors that would end the process. Later calls do nothing.
    static void install();
    // Hands one error to the report handler; false when it was skipped as a repeat.
    static bool report(const QString &message, const QString &stackTrace = QString());
    // The message of a caught error: what() of a standard exception, else "unknown error".
    static QString describe(std::exception_ptr error);

    static void resetForTests();
};

// Installs the catcher around the root and starts the program with it (shows the root).
void initCatcher(QWidget *root);
