#pragma once

#include "core/bean/json_map.h"
#include "core/db/base_dao.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class Book;

// Hands the home-screen gadgets of the iOS host the current book's figures: one JSON document
// built from the local tables, sent through the host channel (method "refreshWidgetKit" with
// {"data": the document's text}). On every other system it returns at once, reading nothing.
// Started without waiting for it; an error of the host is printed and the document dropped (the
// next call sends a complete new one), a storage error ends the call without sending.
QCoro::Task<void> refreshWidgetKit();

// The parts of the gadget document. They read the tables for the given user id (empty with
// nobody logged in) and book; none, with the error set, when a read fails.
namespace WidgetKit {
// The whole document for the current book and the logged-in user, its members in order:
// "bookrange", "summary" + yyyyMM, "todaysummary" + yyyyMMdd, "xdays", "month_stat" + yyyyMM,
// "budget" + yyyyMM (the book month that contains now; today's date).
std::optional<JsonMap> buildDocument(DbError *error = nullptr);
// The days with bills among the last eight calendar days (today and the seven before), each
// "yyyyMMdd" with its day entry.
std::optional<JsonMap> loadLatestXDaysData(const QString &userId, const Book &book, DbError *error = nullptr);
// Today's "outcome" and "income".
std::optional<JsonMap> _loadTodayData(const QString &userId, const Book &book, DbError *error = nullptr);
// The budget of the book month (year, month): "summary" ("year", "month", "total", "used",
// "leftAveDay") and an empty "cateList". Without a whole-book budget the amounts are 0.
std::optional<JsonMap> _loadBudgetData(const QString &userId, const Book &book, int year, int month,
                                       DbError *error = nullptr);
// A day entry: "date", "outcome", "outcomestr", "income", "incomestr".
JsonMap _assembleDaily(const QString &date, double spend, double income);
// The short amount text of the gadgets: "2w", "1.23w", "10.0w", "15k", "1.50k", "1500", "999.50".
QString beautyValue(double x);
} // namespace WidgetKit
