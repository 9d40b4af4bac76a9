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

// The largest file read, and the most an xlsx part may unpack to (parts are read as they
// unpack, never held whole).
inline constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
inline constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;
// The most memory the texts read from one import file may take (its cells and an xlsx
// workbook's shared texts, counted as the server keeps them): past it the file is refused with
// a plain message. A year of bills takes a few megabytes.
inline constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

// The most a table read from a file may hold: rows (a sheet's rows left out before a filled one
// included), columns of a row and cells in all (the empty ones between filled ones included).
// The cells a file lists count too, kept or not (an xlsx sheet's empty cells, its shared texts).
// Past any of them the file is refused with a plain message before more is made for it.
inline constexpr qsizetype kMaxRows = 100000;
inline constexpr qsizetype kMaxColumns = 256;
inline constexpr qsizetype kMaxCells = 2000000;

// Builds a table within the limits above. Every reader of import files puts its rows and cells
// through one, so that no number read from a file decides what the server allocates.
class TableBuilder
{
public:
    // The next cell of the row under way, also when empty.
    void appendCell(const QString &text);
    // The cell at the column (from 0) of the row under way, the columns before it empty where
    // not set. An empty cell past the row's last one adds nothing. A `shared` text (an xlsx
    // sheet's shared text) was charged when it was made.
    void setCell(qsizetype column, const QString &text, bool shared = false);
    // Ends the row under way as the table's next row, also when it is empty.
    void endRow();
    // Ends the row under way as row `number` (from 1) of the table, the rows before it empty;
    // a row without cells adds nothing by itself. A number not after the table's last row
    // counts as the next one.
    void endRowAt(qsizetype number);

    Table take();

    // Refuses a file that lists more cells or shared texts than the limit (after `listed` of them).
    static void checkListed(qsizetype listed);
    // Counts a text made for the table (a shared text of a workbook) against kMaxTextBytes.
    void charge(const QString &text);

private:
    void grow(qsizetype cells);
    void chargeBytes(qint64 bytes);

    Table m_table;
    QStringList m_row;
    qsizetype m_cells = 0;  // made
    qsizetype m_listed = 0; // read from the file
    qint64 m_bytes = 0;     // of the texts made
};

Table read(const QByteArray &data);
Table readCsv(const QString &text);
Table readXlsx(const QByteArray &data);

// A cell as its writer meant it: "'=1+2" is "=1+2" (the apostrophe keeps spreadsheet programs
// from running it), and "''=1+2" is "'=1+2" (a text of its own apostrophe and a formula gets
// one more), while "'abc" and "'-12" stay as they are.
QString unguard(const QString &cell);
} // namespace ImportTables
