#pragma once

#include <QString>
#include <QStringList>

// Errors not worth a crash report: the layout noise of the UI toolkit.
class AppErrorWhiteList
{
public:
    // The ignored openings: Qt's words for a layout added where a widget already has one, and
    // the messages of its box-layout module.
    static const QStringList &ignoredPrefixes();
    // True when the message begins with one of the ignored prefixes.
    static bool shouldIgnore(const QString &message);
};
