#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading an uploaded bill file into a table of texts, one list of cells per row, the header row
// first. CSV in UTF-8 (with or without a byte-order mark) and the first sheet of an xlsx workbook
// are read; an xls workbook and anything unreadable refuse the call (ApiError, bad input) with a
// plain message. Cells are returned as they stand, except that the apostrophe a spreadsheet
// export puts before a formula-like text is removed and xlsx dates are written as
// "yyyy-MM-dd HH:mm:ss".
namespace ImportTables {
using Table = QList<QStringList>;

// The largest file read, and the most an xlsx part may unpack to.
inline constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
inline constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;

Table read(const QByteArray &data);
Table readCsv(const QString &text);
Table readXlsx(const QByteArray &data);

// A cell as its writer meant it: "'=1+2" is "=1+2" (the apostrophe keeps spreadsheet programs
// from running it), and "''=1+2" is "'=1+2" (a text of its own apostrophe and a formula gets
// one more), while "'abc" and "'-12" stay as they are.
QString unguard(const QString &cell);
} // namespace ImportTables
