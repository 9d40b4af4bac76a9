/*
 * Turns the bytes of an uploaded bill into rows of text cells. The leading bytes decide the route:
 * a workbook goes through its XML parts, other accepted data is decoded as UTF-8 and split as CSV.
 * Both routes put their cells through a TableBuilder, which counts cells, rows and bytes as they
 * come and throws at the first limit passed, so no partial table is returned. In a workbook the
 * order matters: the workbook part gives the sheet's path and date base, the shared texts and
 * styles are loaded next, and the sheet is streamed last because its cells refer to them by index.
 */
#include "controllers/import_tables.h"

#include "base/api_reply.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include <cmath>
#include <utility>

namespace {
const QString kUnreadable = QStringLiteral("无法读取该文件，请选择 UTF-8 编码的 CSV 文件或 xlsx 格式的 Excel 文件");

// Leaves by exception, so callers go on without a return after it, also from inside the XML
// callbacks.
[[noreturn]] void refuse(const QString &message)
{
    throw ApiError::badInput(message);
}

[[noreturn]] void refuseTooManyCells()
{
    refuse(QStringLiteral("文件中的单元格超过 %1 个，请分成几个文件导入").arg(ImportTables::kMaxCells));
}

bool startsLikeFormula(const QString &cell)
{
    // front() needs a non-empty string, so the empty cell is answered first.
    if (cell.isEmpty())
        return false;
    const char16_t c = cell.front().unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Tells a signed number from a formula: "-12" and "+3.50" match, while "-1,234" and "-5+3" do not,
// so unguard strips the apostrophe from the latter two.
bool isPlainNumber(const QString &cell)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return number.match(cell).hasMatch();
}

// ---- xlsx ------------------------------------------------------------------------------------

// One part of the workbook, unpacked as the XML reader asks for more, up to the limit: the
// part is never held whole (a small workbook can name tens of megabytes of XML).
class PartFile : public QuaZipFile
{
public:
    using QuaZipFile::QuaZipFile;
    bool tooLarge() const { return m_tooLarge; }

protected:
    // Counts what has been unpacked over the whole part, not per call. Past the limit it reports a
    // read error, which ends the XML input early, and the flag lets readPart tell this case from a
    // damaged file.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QuaZipFile::readData(data, maxSize);
        if (n > 0 && (m_unpacked += n) > ImportTables::kMaxUnpackedBytes) {
            m_tooLarge = true;
            return -1;
        }
        return n;
    }

private:
    qint64 m_unpacked = 0;
    bool m_tooLarge = false;
};

// Reads one part of the workbook with `read` (given the XML reader); false when the workbook
// lacks the part. Refuses a part past the unpacked limit or one that is no well-formed XML.
template <typename Read> bool readPart(QuaZip &zip, const QString &name, Read read)
{
    // A missing part is the caller's decision: shared texts and styles may be absent, while the
    // workbook and the sheet may not. The file opened below is the one made current here, so parts
    // are read one at a time.
    if (!zip.setCurrentFile(name))
        return false;
    PartFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        refuse(kUnreadable);
    QXmlStreamReader xml(&file);
    read(xml);
    // Must come before the XML check: input cut off at the limit also leaves the reader with an
    // error, and the user would get the message for an unreadable file instead.
    if (file.tooLarge())
        refuse(QStringLiteral("文件内容过大，无法导入"));
    if (xml.hasError() || file.getZipError() != UNZ_OK)
        refuse(kUnreadable);
    file.close();
    return true;
}

QString attribute(const QXmlStreamReader &xml, const char *name)
{
    // A missing attribute gives an empty text, which toInt() reads as 0.
    return xml.attributes().value(QLatin1String(name)).toString();
}

// The text of an <si> or <is> element: its <t> texts, rich-text runs included, phonetic runs left out.
QString stringItem(QXmlStreamReader &xml)
{
    // The reader must stand on the opening tag. Its name is kept so that the same loop ends at
    // </si> or at </is>.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// The shared texts as their cells read them (unguarded), each charged to the table's memory as
// it is made.
QStringList sharedStrings(QXmlStreamReader &xml, ImportTables::TableBuilder &table)
{
    QStringList out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            // Checked before the text is made. The list is measured by its own length, apart from
            // the builder's count of listed cells.
            ImportTables::TableBuilder::checkListed(out.size() + 1);
            out << ImportTables::unguard(stringItem(xml));
            table.charge(out.constLast());
        }
    }
    return out;
}

// Whether a number format shows a date or a time.
bool isDateFormat(int id, const QString &code)
{
    // Built-in formats are known by id alone, as the styles part need not spell out a code for
    // them; other ids are judged by the letters of their code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Literal text, bracketed parts and escaped characters go first, since their letters say
    // nothing about dates: "[Red]0.00" would otherwise count as a date for its "d".
    static const QRegularExpression quotedOrBracketed(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
    QString bare = code;
    bare.remove(quotedOrBracketed);
    for (const QChar c : bare) {
        const char16_t u = c.toLower().unicode();
        if (u == u'y' || u == u'd' || u == u'h' || u == u's')
            return true;
    }
    return false;
}

// The style indexes (positions in cellXfs) whose number format is a date.
QSet<int> dateStyles(QXmlStreamReader &xml)
{
    QHash<int, QString> customFormats;
    QSet<int> out;
    bool inCellXfs = false;
    int index = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                customFormats.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = attribute(xml, "numFmtId").toInt();
                if (isDateFormat(id, customFormats.value(id)))
                    out.insert(index);
                // Counts date and other styles alike, to keep the index equal to the position in
                // cellXfs.
                ++index;
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return out;
}

// A spreadsheet's day number as local date and time; none for a number out of range.
QString serialDate(double serial, bool from1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return QString();
    // The 1900 system counts a 29 February 1900 that never was; starting at 1899-12-30 makes up
    // for it from serial 61 (1900-03-01) on.
    const QDateTime base(from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    const qint64 days = qint64(std::floor(serial));
    const qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    const QDate date = base.date().addDays(days);
    // A fraction just below 1 can round to 86400 seconds, which would wrap to midnight at the
    // start of the same day; the cap gives 23:59:59.
    const QDateTime at(date, QTime(0, 0).addSecs(int(std::min<qint64>(seconds, 86399))));
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The column index of a cell reference such as "AB12"; -1 when it has none.
int columnOf(const QString &ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

// The address of the workbook's first sheet, from the workbook and its relations.
QString firstSheetPath(QuaZip &zip, bool *from1904)
{
    QString relationId;
    const bool hasWorkbook = readPart(zip, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QString flag = attribute(xml, "date1904");
                *from1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet" && relationId.isEmpty()) {
                // Compares the name without its prefix, so "r:id" is found whatever prefix the
                // workbook uses, and "sheetId" is not mistaken for it.
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == u"id")
                        relationId = a.value().toString();
            }
        }
    });
    if (!hasWorkbook)
        refuse(kUnreadable);
    // Stays in force when the sheet has no relation id or the relations do not list it.
    QString target = QStringLiteral("worksheets/sheet1.xml");
    if (!relationId.isEmpty()) {
        readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"Relationship" && attribute(xml, "Id") == relationId)
                    target = attribute(xml, "Target");
            }
        });
    }
    // A target with a leading slash counts from the package root, others from "xl/"; names inside
    // the zip carry no leading slash.
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// Each nested loop reads up to the end tag of its own element, so the outer one resumes right
// after it. `strings` and `dates` must be complete before the call.
void sheetRows(QXmlStreamReader &xml, const QStringList &strings, const QSet<int> &dates, bool from1904,
               ImportTables::TableBuilder &table)
{
    qsizetype lastRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"row")
            continue;
        // A row without a number follows the one before.
        bool numbered = false;
        const qsizetype number = attribute(xml, "r").toLongLong(&numbered);
        // Row numbers can only rise: rows marked 3, 3, 2 become 3, 4, 5, so a repeated or smaller
        // number overwrites nothing.
        lastRow = numbered && number > lastRow ? number : lastRow + 1;
        qsizetype nextColumn = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"row")
                break;
            if (!xml.isStartElement() || xml.name() != u"c")
                continue;
            // A cell without a usable reference takes the place after the one before: following C5
            // (index 2) it goes to index 3.
            int column = columnOf(attribute(xml, "r"));
            if (column < 0)
                column = int(nextColumn);
            nextColumn = column + 1;
            const QString type = attribute(xml, "t");
            const int style = attribute(xml, "s").toInt();
            QString value;
            QString inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (xml.isStartElement() && xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is")
                    inlineText = stringItem(xml);
            }
            QString cell;
            if (type == u"s") {
                bool ok = false;
                const int index = value.toInt(&ok);
                // Also refuses a shared cell without a value, or one in a workbook that has no
                // shared texts.
                if (!ok || index < 0 || index >= strings.size())
                    refuse(kUnreadable);
                // The shared text is made and charged once (as its cells read it): the cells share it.
                table.setCell(column, strings.at(index), true);
                continue;
            } else if (type == u"inlineStr") {
                cell = inlineText;
            } else if (type == u"b") {
                cell = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if ((type.isEmpty() || type == u"n") && dates.contains(style) && !value.isEmpty()) {
                cell = serialDate(value.toDouble(), from1904);
                // A number outside the date range is kept as the file has it rather than lost.
                if (cell.isEmpty())
                    cell = value;
            } else {
                cell = value; // numbers, formula results as text ("str"), errors ("e")
            }
            table.setCell(column, ImportTables::unguard(cell));
        }
        table.endRowAt(lastRow);
    }
}
} // namespace

ImportTables::Table ImportTables::read(const QByteArray &data)
{
    if (data.size() > kMaxFileBytes)
        refuse(QStringLiteral("文件不能超过 10 MB"));
    if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        refuse(QStringLiteral("暂不支持 xls 格式的文件，请在 Excel 中另存为 xlsx 或 CSV 格式后再导入"));
    // Any zip archive goes this way; one without xl/workbook.xml is refused there.
    if (data.startsWith("PK\x03\x04"))
        return readXlsx(data);
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a character cut off at the end of the data an error instead of something
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Zero characters are valid UTF-8, so the decoder alone would accept, for example, ASCII text
    // saved as UTF-16 without a mark.
    if (decoder.hasError() || text.contains(QChar(0)))
        refuse(kUnreadable);
    return readCsv(text);
}

// One pass with two flags. Inside quotes, commas and line ends are plain text; outside, they close
// the cell or the row. A blank line still gives an empty row.
ImportTables::Table ImportTables::readCsv(const QString &text)
{
    TableBuilder table;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool cellStarted = false; // the row has a cell under way (so a line end closes a row)
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote stands for one, and the second is skipped so that it does not
                // close the cell.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at the cell's start; later in the text, as in 5" pipe,
        // it is kept as a character.
        if (c == u'"' && cell.isEmpty()) {
            quoted = true;
            cellStarted = true;
        } else if (c == u',') {
            table.appendCell(unguard(cell));
            cell.clear();
            // The comma promises another cell, so "a," at a line end gives two cells, the second
            // empty.
            cellStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end; otherwise each such line would be followed by an empty
            // row.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            if (cellStarted || !cell.isEmpty())
                table.appendCell(unguard(cell));
            table.endRow();
            cell.clear();
            cellStarted = false;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (quoted)
        refuse(kUnreadable);
    // Closes a last line that has no line end; a file that ends with one gets no extra row.
    if (cellStarted || !cell.isEmpty()) {
        table.appendCell(unguard(cell));
        table.endRow();
    }
    return table.take();
}

ImportTables::Table ImportTables::readXlsx(const QByteArray &data)
{
    // Declared before the zip that reads from it, so it is destroyed after it.
    QBuffer buffer;
    buffer.setData(data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        refuse(kUnreadable);
    bool from1904 = false;
    const QString sheetPath = firstSheetPath(zip, &from1904);
    // Made before the shared texts are read, so that they and the sheet's own cells count against
    // the same byte limit.
    TableBuilder table;
    QStringList strings;
    readPart(zip, QStringLiteral("xl/sharedStrings.xml"),
             [&](QXmlStreamReader &xml) { strings = sharedStrings(xml, table); });
    QSet<int> dates;
    readPart(zip, QStringLiteral("xl/styles.xml"), [&](QXmlStreamReader &xml) { dates = dateStyles(xml); });
    if (!readPart(zip, sheetPath, [&](QXmlStreamReader &xml) { sheetRows(xml, strings, dates, from1904, table); }))
        refuse(kUnreadable);
    zip.close();
    return table.take();
}

void ImportTables::TableBuilder::appendCell(const QString &text)
{
    checkListed(++m_listed);
    // Limits are checked before the append, so a refused cell is never added.
    grow(1);
    charge(text);
    m_row.append(text);
}

void ImportTables::TableBuilder::setCell(qsizetype column, const QString &text, bool shared)
{
    checkListed(++m_listed);
    if (column < 0)
        return;
    if (!shared)
        charge(text);
    // A column named twice in a row keeps the later text, and the row does not grow.
    if (column < m_row.size()) {
        m_row[column] = text;
        return;
    }
    // Still counted as listed above, but not made, so styled blank cells at the right do not widen
    // the row.
    if (text.isEmpty())
        return;
    // Pays for the gap and the cell together: with 2 cells in the row and column 5, that is 4
    // places, three empty ones and the text.
    grow(column + 1 - m_row.size());
    while (m_row.size() < column)
        m_row.append(QString());
    m_row.append(text);
}

void ImportTables::TableBuilder::endRow()
{
    if (m_table.size() >= kMaxRows)
        refuse(QStringLiteral("文件超过 %1 行，请分成几个文件导入").arg(kMaxRows));
    // Leaves an empty row under way for the next cells.
    m_table.append(std::exchange(m_row, QStringList()));
}

void ImportTables::TableBuilder::endRowAt(qsizetype number)
{
    if (m_row.isEmpty())
        return;
    // Has to precede the filling loop, which would otherwise add as many rows as the file's number
    // says.
    if (number > kMaxRows)
        refuse(QStringLiteral("文件超过 %1 行，请分成几个文件导入").arg(kMaxRows));
    // With 2 rows in the table and number 5, two empty rows are added and endRow makes the fifth.
    // A number already passed adds none.
    while (m_table.size() + 1 < number)
        m_table.append(QStringList()); // rows the sheet leaves out are empty
    endRow();
}

ImportTables::Table ImportTables::TableBuilder::take()
{
    // Clears the counts along with the row, so the builder can start on another table with its
    // full limits.
    m_cells = 0;
    m_listed = 0;
    m_bytes = 0;
    m_row.clear();
    return std::exchange(m_table, Table());
}

void ImportTables::TableBuilder::checkListed(qsizetype listed)
{
    if (listed > kMaxCells)
        refuseTooManyCells();
}

// Two bytes for each UTF-16 unit and the terminator, plus the header: "abcd" costs 2 * 5 + 24 =
// 34. Empty texts cost only their place, charged in grow.
void ImportTables::TableBuilder::charge(const QString &text)
{
    // The characters and the header of a text's own memory.
    if (!text.isEmpty())
        chargeBytes(2 * (text.size() + 1) + 24);
}

void ImportTables::TableBuilder::chargeBytes(qint64 bytes)
{
    m_bytes += bytes;
    if (m_bytes > kMaxTextBytes)
        refuse(QStringLiteral("文件内容过多（超过 %1 MB），请分成几个文件导入").arg(kMaxTextBytes / (1024 * 1024)));
}

// Called before the cells are appended, so the row's size is still the old one: 250 cells growing
// by 7 would make 257 and are refused.
void ImportTables::TableBuilder::grow(qsizetype cells)
{
    // Each cell's place in its row.
    chargeBytes(qint64(cells) * qint64(sizeof(QString)));
    m_cells += cells;
    if (m_cells > kMaxCells)
        refuseTooManyCells();
    if (m_row.size() + cells > kMaxColumns)
        refuse(QStringLiteral("文件超过 %1 列，无法导入").arg(kMaxColumns));
}

QString ImportTables::unguard(const QString &cell)
{
    if (!cell.startsWith(u'\''))
        return cell;
    // The writer put the apostrophe before the text exactly when the text, past any
    // apostrophes of its own, reads as a formula.
    qsizetype start = 1;
    // Skips the text's own apostrophes just to judge what follows them; at most one is removed. A
    // cell of apostrophes alone leaves nothing to judge and stays as it is.
    while (start < cell.size() && cell.at(start) == u'\'')
        ++start;
    const QString formula = cell.mid(start);
    return startsLikeFormula(formula) && !isPlainNumber(formula) ? cell.mid(1) : cell;
}
