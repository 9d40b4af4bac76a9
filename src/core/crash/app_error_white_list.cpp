/*
 * Compares a message with a fixed list of openings, case-sensitively and only at its start; the
 * same words further in do not count.
 */
#include "core/crash/app_error_white_list.h"

const QStringList &AppErrorWhiteList::ignoredPrefixes()
{
    static const QStringList prefixes{QStringLiteral("QLayout: Attempting to add QLayout"),
                                      QStringLiteral("QBoxLayout::")};
    return prefixes;
}

bool AppErrorWhiteList::shouldIgnore(const QString &message)
{
    for (const QString &prefix : ignoredPrefixes()) {
        if (message.startsWith(prefix))
            return true;
    }
    return false;
}
