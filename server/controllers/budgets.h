#pragma once

#include "controllers/books.h"
#include "controllers/periods.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class ApiCall;
class JsonIn;

// Budgets of a book for one month (type 1, "<year>,<month>") or one year (type 2, "<year>"),
// a whole-book budget (flag 1) and category budgets (flag 2), with what the period's spending
// used of them. A month whose budgets were never set takes over the month before's.
namespace Budgets {
struct Period
{
    int type = 1;
    QString typeinfo;
    Periods::Range range;
};

// The period of a filter object (a month or a year; bad input otherwise).
Period periodOf(ApiCall &call, const JsonIn &flts, const QString &bookRange);
Period monthPeriod(ApiCall &call, int year, int month, const QString &bookRange);
// The book's period setting: the call's "range" when it sends one, else the stored one.
QString bookRange(ApiCall &call, const Books::Access &book);
// {"list": the budgets with "used", "count" and "category", "bills": the period's bills}.
QJsonObject stat(ApiCall &call, const Books::Access &book, const Period &period);
// Replaces the period's budgets with the list (known ids stay); bad input stores nothing.
void replace(ApiCall &call, const Books::Access &book, const Period &period, const QJsonArray &budgets);
} // namespace Budgets
