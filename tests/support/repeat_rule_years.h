#pragma once

#include <QJsonArray>
#include <QList>
#include <QStringList>
#include <QTest>

// Repeat rules that name dates some months or years lack, with the days they run on from
// 2024-01-01 through 2029-12-31 for a task started on 2024-01-01. A date a month lacks runs
// over into the next month. The program's next run and the local server's booking are both
// checked against this table.
namespace RepeatRuleYears {

inline constexpr int kFirstYear = 2024;
inline constexpr int kLastYear = 2029;

struct Rule
{
    const char *tag;
    const char *type;
    QJsonArray values;
    // The months whose run days are listed (all months when empty).
    QList<int> months;
    QStringList days;
};

inline QList<Rule> rules()
{
    const QList<int> febMar{2, 3};
    return {
        {"year 2-29",
         "year",
         {QStringLiteral("2-29")},
         {},
         {"2024-02-29", "2025-03-01", "2026-03-01", "2027-03-01", "2028-02-29", "2029-03-01"}},
        {"year 2-30",
         "year",
         {QStringLiteral("2-30")},
         {},
         {"2024-03-01", "2025-03-02", "2026-03-02", "2027-03-02", "2028-03-01", "2029-03-02"}},
        {"year 2-31",
         "year",
         {QStringLiteral("2-31")},
         {},
         {"2024-03-02", "2025-03-03", "2026-03-03", "2027-03-03", "2028-03-02", "2029-03-03"}},
        {"year 2-28",
         "year",
         {QStringLiteral("2-28")},
         {},
         {"2024-02-28", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-28", "2029-02-28"}},
        {"year 2-29 and 3-1, one run a day",
         "year",
         {QStringLiteral("2-29"), QStringLiteral("3-1")},
         {},
         {"2024-02-29", "2024-03-01", "2025-03-01", "2026-03-01", "2027-03-01", "2028-02-29", "2028-03-01",
          "2029-03-01"}},
        {"year 4-31",
         "year",
         {QStringLiteral("4-31")},
         {},
         {"2024-05-01", "2025-05-01", "2026-05-01", "2027-05-01", "2028-05-01", "2029-05-01"}},
        {"year 12-31",
         "year",
         {QStringLiteral("12-31")},
         {},
         {"2024-12-31", "2025-12-31", "2026-12-31", "2027-12-31", "2028-12-31", "2029-12-31"}},
        {"month 29",
         "month",
         {29},
         febMar,
         {"2024-02-29", "2024-03-29", "2025-03-01", "2025-03-29", "2026-03-01", "2026-03-29", "2027-03-01",
          "2027-03-29", "2028-02-29", "2028-03-29", "2029-03-01", "2029-03-29"}},
        {"month 30",
         "month",
         {30},
         febMar,
         {"2024-03-01", "2024-03-30", "2025-03-02", "2025-03-30", "2026-03-02", "2026-03-30", "2027-03-02",
          "2027-03-30", "2028-03-01", "2028-03-30", "2029-03-02", "2029-03-30"}},
        {"month 31",
         "month",
         {31},
         febMar,
         {"2024-03-02", "2024-03-31", "2025-03-03", "2025-03-31", "2026-03-03", "2026-03-31", "2027-03-03",
          "2027-03-31", "2028-03-02", "2028-03-31", "2029-03-03", "2029-03-31"}},
        {"month 31 over April and June",
         "month",
         {31},
         {4, 5, 6, 7},
         {"2024-05-01", "2024-05-31", "2024-07-01", "2024-07-31", "2025-05-01", "2025-05-31",
          "2025-07-01", "2025-07-31", "2026-05-01", "2026-05-31", "2026-07-01", "2026-07-31",
          "2027-05-01", "2027-05-31", "2027-07-01", "2027-07-31", "2028-05-01", "2028-05-31",
          "2028-07-01", "2028-07-31", "2029-05-01", "2029-05-31", "2029-07-01", "2029-07-31"}},
        {"month 1 and 31, one run a day",
         "month",
         {1, 31},
         {4, 5},
         {"2024-04-01", "2024-05-01", "2024-05-31", "2025-04-01", "2025-05-01", "2025-05-31", "2026-04-01",
          "2026-05-01", "2026-05-31", "2027-04-01", "2027-05-01", "2027-05-31", "2028-04-01", "2028-05-01",
          "2028-05-31", "2029-04-01", "2029-05-01", "2029-05-31"}},
        {"month last day",
         "month",
         {32},
         febMar,
         {"2024-02-29", "2024-03-31", "2025-02-28", "2025-03-31", "2026-02-28", "2026-03-31", "2027-02-28",
          "2027-03-31", "2028-02-29", "2028-03-31", "2029-02-28", "2029-03-31"}},
    };
}

// Whether the rule lists a day of this month.
inline bool listsMonth(const Rule &rule, int month)
{
    return rule.months.isEmpty() || rule.months.contains(month);
}

// The rows of a data function: one per rule, its index in rules() in the column "index".
inline void addRows()
{
    QTest::addColumn<int>("index");
    const QList<Rule> all = rules();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].tag) << i;
}

} // namespace RepeatRuleYears
