/*
 * Turns bills into CSV text and writes it to disk. startExport calls toCsvText, where parseData
 * lays each bill out as cells and toCsvRow escapes and joins them; save2File then writes the whole
 * text at once. The title list and parseData share one column order, so a column added to one must
 * be added at the same place in the other. ExportFactory supplies the exporter and a target path
 * named after the current time.
 */
#include "core/export/exporter.h"

#include "core/currency/currency_helper.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace {
const QString kRowEnd = QStringLiteral("\r\n");

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// A cell a spreadsheet program takes for a plain number: an optional sign, digits and an
// optional fraction.
bool isPlainNumber(QStringView cell)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return number.match(cell).hasMatch();
}

// A cell a spreadsheet program would read as a formula (or that hides one after a control
// character).
bool startsLikeFormula(QStringView cell)
{
    if (cell.isEmpty())
        return false;
    switch (cell.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- BaseExporter --------------------------------------------------------------------------------

bool BaseExporter::save2File(const QString &text) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // export leaves an earlier file of that name as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "========== export: cannot open" << m_filePath << file.errorString();
        return false;
    }
    // The UTF-8 byte order mark comes first so that spreadsheet programs recognise the encoding of
    // the Chinese text.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        qWarning().noquote() << "========== export: cannot write" << m_filePath << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "========== export: cannot finish" << m_filePath << file.errorString();
        return false;
    }
    return true;
}

// ---- CsvExporter ---------------------------------------------------------------------------------

bool CsvExporter::startExport(const QList<Bill> &bills)
{
    // The rows only add to this counter, so each export has to start it from zero.
    m_droppedNulls = 0;
    return save2File(toCsvText(bills, &m_droppedNulls));
}

QString CsvExporter::toCsvText(const QList<Bill> &bills, qsizetype *droppedNulls)
{
    QString out = toCsvRow(getCsvTitle());
    for (const Bill &bill : bills) {
        // The break goes before each bill, so the text ends without one and an empty list gives
        // just the title row.
        out += kRowEnd;
        out += toCsvRow(parseData(bill), droppedNulls);
    }
    return out;
}

QStringList CsvExporter::getCsvTitle()
{
    return {QStringLiteral("DataId"), QStringLiteral("时间"),     QStringLiteral("分类"),    QStringLiteral("类型"),
            QStringLiteral("金额"),   QStringLiteral("币种"),     QStringLiteral("账户1"),   QStringLiteral("账户2"),
            QStringLiteral("备注"),   QStringLiteral("已报销"),   QStringLiteral("手续费"),  QStringLiteral("优惠券"),
            QStringLiteral("记账者"), QStringLiteral("账单标记"), QStringLiteral("账单图片")};
}

QStringList CsvExporter::parseData(const Bill &bill)
{
    QStringList cells;
    cells.reserve(15);
    cells << (bill.id ? QStringLiteral("pn") + QString::number(*bill.id) : QStringLiteral("pn"));
    cells << (bill.time ? time2DateTime(*bill.time) : QString());
    const QString category = bill.category ? text(bill.category->name) : QString();
    cells << (category.isEmpty() ? QStringLiteral("其它") : category);
    cells << bill.getTitle(false);
    cells << (bill.money ? formatNumber(*bill.money) : QString());
    cells << CurrencyHelper::getBillCurrencySymbol(bill);
    cells << text(bill.fromact);
    cells << text(bill.targetact);
    cells << text(bill.remark);
    cells << (bill.type == Bill::BAOXIAO && bill.hasBaoxiaoed() ? QStringLiteral("是") : QString());
    // One signed field feeds two columns: 2.5 gives a fee of "2.5" and no coupon, -3 gives no fee
    // and a coupon of "3.0", and zero or none leaves both empty.
    const double feeOrCoupon = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    cells << (feeOrCoupon > 0 ? formatNumber(feeOrCoupon) : QString());
    cells << (feeOrCoupon < 0 ? formatNumber(-feeOrCoupon) : QString());
    cells << text(bill.userName);
    cells << parseBillFlag(bill);
    cells << parseRealImageUrls(bill);
    return cells;
}

QString CsvExporter::parseBillFlag(const Bill &bill)
{
    const bool notCount = bill.isNotCount();
    const bool notBudget = bill.isNotBudget();
    if (notCount && notBudget)
        return QStringLiteral("不计收支&预算");
    if (notCount)
        return QStringLiteral("不计收支");
    if (notBudget)
        return QStringLiteral("不计预算");
    return QString();
}

QString CsvExporter::parseRealImageUrls(const Bill &bill)
{
    QStringList urls;
    for (const QString &key : bill.images.value_or(QStringList()))
        urls << Bill::getImageUrls(key, false);
    // Several images put commas into this one cell, which escapeCell later wraps in quotes.
    return urls.join(u',');
}

QString CsvExporter::formatNumber(double value)
{
    // NaN and infinity have no plain notation, so their cell stays empty.
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0.0"); // also for -0
    // The shortest digits that read back as the same double, in plain notation (at most a
    // sign, 309 integer digits or 324 fraction digits).
    char buffer[400];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    QString out = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Whole numbers get a fraction too: 12 becomes "12.0", while 12.5 stays as it is.
    if (!out.contains(u'.'))
        out += QStringLiteral(".0");
    return out;
}

bool CsvExporter::needsFormulaGuard(const QString &cell)
{
    QStringView rest(cell);
    // Leading apostrophes are skipped so that a text such as '=A1 gets a guard as well; taking one
    // apostrophe off a guarded cell then gives back exactly what stood there before.
    while (rest.startsWith(u'\''))
        rest = rest.mid(1);
    // A negative amount such as -5.0 starts like a formula but is a plain number, so it goes out
    // unguarded and stays numeric.
    return startsLikeFormula(rest) && !isPlainNumber(rest);
}

// The order of steps matters. Nulls go first so that none can hide a leading =, the guard comes
// before quoting because the opening quote would cover the first character, and inner quotes are
// doubled before the outer pair is added. So =A1,"x" becomes '=A1,"x" and then "'=A1,""x""".
QString CsvExporter::escapeCell(const QString &cell, qsizetype *droppedNulls)
{
    QString out = cell;
    if (const qsizetype nulls = out.count(QChar(u'\0'))) {
        out.remove(QChar(u'\0'));
        if (droppedNulls)
            *droppedNulls += nulls;
    }
    if (needsFormulaGuard(out))
        out.prepend(u'\'');
    if (out.contains(u',') || out.contains(u'"') || out.contains(u'\r') || out.contains(u'\n')) {
        out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out = u'"' + out + u'"';
    }
    return out;
}

QString CsvExporter::toCsvRow(const QStringList &cells, qsizetype *droppedNulls)
{
    QString out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += u',';
        out += escapeCell(cells[i], droppedNulls);
    }
    return out;
}

// ---- ExportFactory -------------------------------------------------------------------------------

std::unique_ptr<IExporter> ExportFactory::getExporter(const QString &filePath)
{
    // The extension of the path plays no part in the choice.
    return std::make_unique<CsvExporter>(filePath);
}

QString ExportFactory::exportFileName(const QDateTime &localTime)
{
    return QStringLiteral("Pen_Nora_") + time2DateTimeNoSecond(localTime.toSecsSinceEpoch(), false) +
           QStringLiteral(".csv");
}

// Makes the folder and names the file, but the file itself appears only when an exporter saves to
// the path. A folder that cannot be made is not reported here; it shows up as a failed open in
// save2File.
std::optional<QString> ExportFactory::generateExportFile()
{
    const QString folder = DeviceUtils::getFileSaveDirectory();
    if (folder.isEmpty())
        return std::nullopt;
    QDir().mkpath(folder); // a downloads folder that is not there yet
    return QDir(folder).filePath(exportFileName(Clock::now()));
}
