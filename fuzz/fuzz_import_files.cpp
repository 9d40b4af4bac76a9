// The local server's readers of import files: every input is read as a table (CSV or xlsx), as
// a QIF file in each date order and as an OFX file. A reader either refuses the file with a
// plain message or gives what it read within the import's limits; it never crashes, hangs or
// makes more than the limits allow.

#include "base/api_reply.h"
#include "controllers/import_statements.h"
#include "controllers/import_tables.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "broken property: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

template <typename Read> void refusedPlainly(Read read)
{
    try {
        read();
    } catch (const ApiError &error) {
        check(error.ec == ErrorCode::kBadInput && !error.em.isEmpty(), "a refusal names its reason");
    }
}

void checkStatement(const ImportStatements::Statement &statement)
{
    check(statement.entries.size() <= ImportStatements::kMaxEntries, "no more entries than the limit");
    for (const ImportStatements::Entry &entry : statement.entries) {
        check(entry.date.isValid(), "every entry has a day of the calendar");
        check(std::isfinite(entry.amount) && std::abs(entry.amount) <= 1e12, "every amount is finite and bounded");
        check(entry.line > 0, "every entry names its line");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    refusedPlainly([&] {
        const ImportTables::Table table = ImportTables::read(bytes);
        check(table.size() <= ImportTables::kMaxRows, "no more rows than the limit");
        qsizetype cells = 0;
        for (const QStringList &row : table) {
            check(row.size() <= ImportTables::kMaxColumns, "no more columns than the limit");
            cells += row.size();
        }
        check(cells <= ImportTables::kMaxCells, "no more cells than the limit");
    });
    for (const auto order : {ImportStatements::DateOrder::Unknown, ImportStatements::DateOrder::MonthDay,
                             ImportStatements::DateOrder::DayMonth})
        refusedPlainly([&] {
            const ImportStatements::Statement statement = ImportStatements::readQif(bytes, order);
            checkStatement(statement);
            check(order == ImportStatements::DateOrder::Unknown || statement.order == order, "the order asked is kept");
            check(!statement.bothOrders || order == ImportStatements::DateOrder::Unknown, "asked once only");
        });
    refusedPlainly([&] { checkStatement(ImportStatements::readOfx(bytes)); });
    return 0;
}
