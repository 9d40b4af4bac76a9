#pragma once

#include "core/bean/bill.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Writes a list of bills into a file the export page named.
class IExporter
{
public:
    virtual ~IExporter() = default;
    // True once the whole file is written; false leaves no file behind (an earlier file of the
    // same name stays as it was).
    virtual bool startExport(const QList<Bill> &bills) = 0;
    // The null characters the last export left out of the bills' texts (a text file cannot
    // carry them).
    virtual qsizetype droppedNulls() const = 0;
};

// An exporter with its target file.
class BaseExporter : public IExporter
{
public:
    explicit BaseExporter(QString filePath) : m_filePath(std::move(filePath)) {}
    const QString &filePath() const { return m_filePath; }

    // Writes the text as UTF-8 after a byte-order mark (spreadsheet programs read a CSV file
    // without one in the system's legacy code page, which garbles Chinese text) into a
    // temporary file beside the target,
    // flushed to the disk, that replaces the target only once it is complete. False, and no
    // file, when any step fails.
    bool save2File(const QString &text) const;

private:
    QString m_filePath;
};

// The CSV file of the export: a header row and one row of 15 cells per bill, rows ended by
// CR LF (none after the last). Null characters are left out of every cell. A cell that a
// spreadsheet would read as a formula gets a leading apostrophe, and so does one that only
// leading apostrophes keep from reading as a formula: an importer takes one apostrophe off a
// cell exactly when the rest would get one, so every text reads back as it was. A cell holding
// a comma, a double quote, a CR or a LF is quoted.
class CsvExporter : public BaseExporter
{
public:
    using BaseExporter::BaseExporter;

    bool startExport(const QList<Bill> &bills) override;
    qsizetype droppedNulls() const override { return m_droppedNulls; }

    // The CSV text of the bills, header row first; the null characters left out are added to
    // the count when one is given.
    static QString toCsvText(const QList<Bill> &bills, qsizetype *droppedNulls = nullptr);
    static QStringList getCsvTitle();
    // The 15 cells of one bill, as texts before escaping.
    static QStringList parseData(const Bill &bill);
    // Column 14: the statistics flags.
    static QString parseBillFlag(const Bill &bill);
    // Column 15: the full addresses of the bill's images joined by ",".
    static QString parseRealImageUrls(const Bill &bill);
    // An amount in its shortest exact decimal form, never with an exponent, whole amounts with
    // ".0" (12 → "12.0", -12.5 → "-12.5", 0.1 → "0.1").
    static QString formatNumber(double value);
    // Whether a cell gets the apostrophe of the spreadsheet rule: it starts with "=", "+",
    // "-", "@", a tab or a CR after any leading apostrophes and is no plain number.
    static bool needsFormulaGuard(const QString &cell);
    // One cell as it stands in the file: null characters left out (added to the count when one
    // is given), then the spreadsheet rule, then the quoting rule.
    static QString escapeCell(const QString &cell, qsizetype *droppedNulls = nullptr);
    // The row's cells escaped and joined by ",".
    static QString toCsvRow(const QStringList &cells, qsizetype *droppedNulls = nullptr);

private:
    qsizetype m_droppedNulls = 0;
};

class ExportFactory
{
public:
    // The exporter of the file; CSV is the only format.
    static std::unique_ptr<IExporter> getExporter(const QString &filePath);
    // "Pen_Nora_2026-03-03-14-05.csv" for a file named at 14:05 on 3 March 2026 (local time).
    static QString exportFileName(const QDateTime &localTime);
    // The file in the export folder named from the current time; none when the platform has no
    // export folder.
    static std::optional<QString> generateExportFile();
};
