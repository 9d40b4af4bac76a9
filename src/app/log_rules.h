#pragma once

#include <QString>

// What the program prints to its terminal. By default only warnings and errors: the debug and
// information messages (each SQL statement, each event of the event bus, each request) are
// left out. --verbose prints them all, and QT_LOGGING_RULES, when set, decides by itself.
namespace LogRules {
// The filter rules a run sets; empty when it sets none (--verbose, or QT_LOGGING_RULES given).
QString rulesFor(bool verbose, bool environmentHasRules);
// Sets the rules of this run (QT_LOGGING_RULES is read from the environment).
void apply(bool verbose);
} // namespace LogRules
