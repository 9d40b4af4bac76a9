/*
 * Turns off debug and information messages through Qt's filter rules, unless the caller or the
 * environment wants otherwise.
 */
#include "app/log_rules.h"

#include <QLoggingCategory>

QString LogRules::rulesFor(bool verbose, bool environmentHasRules)
{
    if (verbose || environmentHasRules)
        return QString();
    return QStringLiteral("*.debug=false\n*.info=false");
}

void LogRules::apply(bool verbose)
{
    // A variable that is set but empty counts as not set.
    const QString rules = rulesFor(verbose, !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"));
    if (!rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);
}
