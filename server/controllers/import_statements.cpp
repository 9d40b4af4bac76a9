#include "controllers/import_statements.h"

#include "base/api_reply.h"
#include "controllers/import_tables.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {
using ImportStatements::DateOrder;
using ImportStatements::Entry;
using ImportStatements::Statement;

[[noreturn]] void refuse(const QString &message)
{
    throw ApiError::badInput(message);
}

[[noreturn]] void refuseLine(int line, const QString &what)
{
    refuse(QStringLiteral("第 %1 行的%2无法识别").arg(line).arg(what));
}

[[noreturn]] void refuseIncomplete()
{
    refuse(QStringLiteral("文件不完整，可能在下载或复制时被截断，请重新导出后再导入"));
}

void checkCount(qsizetype entries)
{
    if (entries > ImportStatements::kMaxEntries)
        refuse(QStringLiteral("一个文件最多导入 %1 条账单").arg(ImportStatements::kMaxEntries));
}

const QString &unknownEncoding()
{
    static const QString text =
        QStringLiteral("无法识别文件的编码，请将文件以 UTF-8、GB18030 或 Windows-1252 编码保存后再导入");
    return text;
}

// ---- encodings -----------------------------------------------------------------------------------

// Windows-1252 from 0x80 to 0x9F; 0 where the code page defines no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

std::optional<QString> fromCp1252(const QByteArray &data)
{
    QString out(data.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        char16_t u = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            u = kCp1252High[byte - 0x80];
            if (u == 0)
                return std::nullopt;
        }
        *to++ = QChar(u);
    }
    return out;
}

std::optional<QString> strictly(QStringDecoder &&decoder, const QByteArray &data)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The bytes in the encoding the file names for itself, where they are valid in it: the
// Chinese code pages by their names and numbers (GB2312, GBK, 936, GB18030, 54936) as
// GB18030, which holds them all; the Western ones (1252, ISO-8859-1, Latin-1) as Windows-1252;
// another name as the system's encoding of that name. None for a name of UTF-8 (which the
// bytes are not), of UTF-16 (which has a mark) or of nothing known.
std::optional<QString> inDeclared(const QByteArray &data, const QString &declared)
{
    QString name = declared.trimmed().toLower();
    name.remove(u'-');
    name.remove(u'_');
    if (name.isEmpty() || name == u"none" || name == u"usascii" || name == u"ascii")
        return std::nullopt;
    if (name.startsWith(u"gb") || name == u"936" || name == u"cp936" || name == u"windows936" || name == u"54936" ||
        name == u"euccn")
        return strictly(QStringDecoder("GB18030", QStringDecoder::Flag::Stateless), data);
    if (name == u"1252" || name == u"cp1252" || name == u"windows1252" || name.contains(u"88591") ||
        name.startsWith(u"latin"))
        return fromCp1252(data);
    if (name.startsWith(u"utf") || name.startsWith(u"ucs") || name == u"unicode" || name == u"65001")
        return std::nullopt;
    QByteArray known = declared.trimmed().toLatin1();
    if (std::all_of(known.cbegin(), known.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        known.prepend("windows-"); // a Windows code page by its number
    return strictly(QStringDecoder(known.constData(), QStringDecoder::Flag::Stateless), data);
}

// Whether bytes that read as GB18030 look like Chinese text rather than Western letters: most
// of their two-byte characters lie where the common Chinese characters are (both bytes from
// 0xA1), or most of the characters they read as stand beside another such character, as the
// characters of Chinese words do (also the rarer ones GBK adds, whose second byte may be plain
// ASCII). Accented Western letters that happen to read as GB18030 are mostly alone between
// plain ASCII letters.
bool looksChinese(const QByteArray &data, const QString &read)
{
    qsizetype common = 0;
    qsizetype other = 0;
    for (qsizetype i = 0; i + 1 < data.size();) {
        const auto lead = static_cast<unsigned char>(data.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(data.at(i + 1));
        if (trail >= 0x30 && trail <= 0x39) { // four bytes
            ++other;
            i += 4;
            continue;
        }
        if (lead >= 0xA1 && trail >= 0xA1)
            ++common;
        else
            ++other;
        i += 2;
    }
    if (common > other)
        return true;
    qsizetype paired = 0;
    qsizetype alone = 0;
    qsizetype run = 0;
    const auto endRun = [&] {
        (run >= 2 ? paired : alone) += run;
        run = 0;
    };
    for (const QChar c : read) {
        if (c.unicode() >= 0x80)
            ++run;
        else if (run > 0)
            endRun();
    }
    if (run > 0)
        endRun();
    return paired > alone;
}

void checkCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != 0x1A)
            refuse(unknownEncoding());
    }
}

// ---- QIF -----------------------------------------------------------------------------------------

struct DateParts
{
    bool iso = false;
    int first = 0;  // year of an ISO date; else the first number
    int second = 0; // month of an ISO date; else the second number
    int third = 0;  // day of an ISO date; else the year
    char separator = 0;
};

std::optional<DateParts> dateParts(const QString &text)
{
    // The year first: "2024-12-31", "2024/12/31", "2024.12.31", "2024'12'31", or "20241231".
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})\\s*[-/.']\\s*(\\d{1,2})\\s*[-/.']\\s*(\\d{1,2})\\s*$"));
    static const QRegularExpression compact(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    static const QRegularExpression other(
        QStringLiteral("^\\s*(\\d{1,2})\\s*([-/.])\\s*(\\d{1,2})\\s*(['/.-])\\s*(\\d{4}|\\d{1,2})\\s*$"));
    for (const QRegularExpression *yearFirst : {&iso, &compact})
        if (const QRegularExpressionMatch m = yearFirst->match(text); m.hasMatch())
            return DateParts{true, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), '-'};
    const QRegularExpressionMatch m = other.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString yearText = m.captured(5);
    int year = yearText.toInt();
    if (yearText.size() < 4) {
        // "'" marks the years from 2000 on; other two-digit years are read around 1970.
        year += m.captured(4) == u"'" || year < 70 ? 2000 : 1900;
    }
    return DateParts{false, m.captured(1).toInt(), m.captured(3).toInt(), year, char(m.captured(2).at(0).unicode())};
}

QDate dateOf(const DateParts &parts, DateOrder order)
{
    if (parts.iso)
        return QDate(parts.first, parts.second, parts.third);
    if (order == DateOrder::MonthDay)
        return QDate(parts.third, parts.first, parts.second);
    if (order == DateOrder::DayMonth)
        return QDate(parts.third, parts.second, parts.first);
    return QDate();
}

struct Split
{
    int line = 0;
    QString category;
    QString memo;
    QString amount;
    bool hasAmount = false;
};

struct QifRecord
{
    int line = 0;
    int dateLine = 0;
    QString date;
    QString amount;
    int amountLine = 0;
    QString payee;
    QString memo;
    QString category;
    QString account;
    QList<Split> splits;
    bool any = false;
    int section = 0; // of the file, from 1 in the order of their headers
};

enum class Section { None, Account, Transactions, Investment, Other };

// The kind of records an account type holds: investment accounts ("Invst", "Port", "401(k)/403(b)",
// "Mutual"), else money (bank, cash, credit card, other asset or liability), also for an account
// whose type is not named.
Section kindOfType(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t == u"invst" || t == u"port" || t == u"mutual" || t.startsWith(u"401(k)"))
        return Section::Investment;
    return Section::Transactions;
}

Section sectionOf(const QString &header)
{
    const QString h = header.trimmed().toLower();
    if (h == u"!account")
        return Section::Account;
    if (!h.startsWith(u"!type:"))
        return Section::None; // "!Option:…", "!Clear:…": switches, no section of their own
    const QString type = h.mid(6).trimmed();
    for (const char16_t *kind : {u"bank", u"cash", u"ccard", u"oth a", u"oth l"})
        if (type == QStringView(kind))
            return Section::Transactions;
    if (kindOfType(type) == Section::Investment)
        return Section::Investment;
    return Section::Other; // categories, classes, memorized records, securities, prices
}

// The account a "[Savings]" or "[Savings]/Class" category names; none for another category.
std::optional<QString> bracketed(const QString &category)
{
    const QString text = category.trimmed();
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    if (close <= 0)
        return std::nullopt;
    return text.mid(1, close - 1).trimmed().left(50);
}

// "Food:Groceries/Class" or "[Savings]/Class" into the entry's category or transfer.
void applyCategory(Entry &entry, QString text)
{
    if (const std::optional<QString> account = bracketed(text)) {
        entry.transfer = *account;
        return;
    }
    text = text.trimmed();
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0)
        text.truncate(slash);
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        entry.category = text.trimmed().left(50);
        return;
    }
    entry.category = text.left(colon).trimmed().left(50);
    QStringList rest = text.mid(colon + 1).split(u':');
    for (QString &part : rest)
        part = part.trimmed();
    rest.removeAll(QString());
    entry.subcategory = rest.join(u':').left(50);
    if (entry.category.isEmpty()) {
        entry.category = entry.subcategory;
        entry.subcategory.clear();
    }
}

double amountAt(const QString &text, int line)
{
    const std::optional<double> value = ImportStatements::amount(text);
    if (!value)
        refuseLine(line, QStringLiteral("金额"));
    return *value;
}

// The order the file's dates are read in: the one asked for, the only one every date allows,
// or, where both are, the one the file likelier means ("/" month first, "." day first).
DateOrder orderOf(const QList<QifRecord> &records, DateOrder asked, bool *both)
{
    *both = false;
    bool allMonthDay = true;
    bool allDayMonth = true;
    bool differ = false;
    char firstSeparator = 0;
    int firstBadLine = 0;
    for (const QifRecord &record : records) {
        const int line = record.dateLine > 0 ? record.dateLine : record.line;
        const std::optional<DateParts> parts = dateParts(record.date);
        if (!parts)
            refuseLine(line, QStringLiteral("日期"));
        if (parts->iso) {
            if (!dateOf(*parts, asked).isValid())
                refuseLine(line, QStringLiteral("日期"));
            continue;
        }
        if (firstSeparator == 0)
            firstSeparator = parts->separator;
        const QDate md = dateOf(*parts, DateOrder::MonthDay);
        const QDate dm = dateOf(*parts, DateOrder::DayMonth);
        if (!md.isValid() && !dm.isValid())
            refuseLine(line, QStringLiteral("日期"));
        if (asked != DateOrder::Unknown) {
            if (!dateOf(*parts, asked).isValid())
                refuseLine(line, QStringLiteral("日期"));
            continue;
        }
        if (!md.isValid() && allMonthDay && firstBadLine == 0)
            firstBadLine = line;
        allMonthDay = allMonthDay && md.isValid();
        allDayMonth = allDayMonth && dm.isValid();
        differ = differ || (md.isValid() && dm.isValid() && md != dm);
    }
    if (asked != DateOrder::Unknown)
        return asked;
    if (allMonthDay && allDayMonth) {
        *both = differ;
        return firstSeparator == '.' ? DateOrder::DayMonth : DateOrder::MonthDay;
    }
    if (allMonthDay)
        return DateOrder::MonthDay;
    if (allDayMonth)
        return DateOrder::DayMonth;
    // Some dates need the month first and others the day first.
    refuseLine(firstBadLine, QStringLiteral("日期"));
}

struct QifRecords
{
    QList<QifRecord> records; // of money accounts
    int investmentRecords = 0;
};

QifRecords qifRecords(const QString &text)
{
    QifRecords out;
    Section section = Section::None;
    int sectionIndex = 0;
    bool sawHeader = false;
    QString account;
    Section accountKind = Section::Transactions; // of the account named last
    QString accountDraft;
    QString typeDraft;
    QifRecord record;
    qsizetype entries = 0;
    int lineNumber = 0;
    const auto keep = [&](Section kind) {
        if (kind == Section::Investment) {
            ++out.investmentRecords;
            return;
        }
        entries += std::max<qsizetype>(1, record.splits.size());
        checkCount(entries);
        record.account = account;
        record.section = sectionIndex;
        out.records << record;
    };
    // In an "!Account" section: a record with an amount, or a date and no name, is a record of
    // the account named last, written without a "!Type" line; anything else names an account.
    const auto isAccountsRecord = [&] {
        const bool amountReads = record.amountLine > 0 && ImportStatements::amount(record.amount).has_value();
        return amountReads || (accountDraft.isEmpty() && record.dateLine > 0);
    };
    const auto finish = [&] {
        if (section == Section::Account && record.any) {
            if (isAccountsRecord()) {
                keep(accountKind);
            } else if (!accountDraft.isEmpty()) {
                account = accountDraft;
                accountKind = kindOfType(typeDraft);
            }
        } else if ((section == Section::Transactions || section == Section::Investment) && record.any) {
            keep(section);
        }
        accountDraft.clear();
        typeDraft.clear();
        record = QifRecord();
    };
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        ++lineNumber;
        start = end + (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n' ? 2 : 1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'!')) {
            const Section next = sectionOf(line.toString());
            sawHeader = true;
            if (next == Section::None)
                continue;
            finish(); // a writer that leaves out the "^" before the next header
            section = next;
            ++sectionIndex;
            continue;
        }
        if (!sawHeader)
            continue; // a comment some writers put before the first header
        const QChar code = line.at(0);
        const QString value = line.mid(1).toString();
        if (code == u'^') {
            finish();
            continue;
        }
        if (section == Section::Account) {
            if (code == u'N')
                accountDraft = value.trimmed().left(50);
            else if (code == u'T')
                typeDraft = value;
        } else if (section != Section::Transactions && section != Section::Investment) {
            continue;
        }
        if (!record.any)
            record.line = lineNumber;
        record.any = true;
        switch (code.unicode()) {
        case u'D':
            // Some writers repeat the date among split lines: the record's is the first.
            if (record.dateLine == 0) {
                record.date = value;
                record.dateLine = lineNumber;
            }
            break;
        case u'T':
            record.amount = value;
            record.amountLine = lineNumber;
            break;
        case u'U':
            if (record.amountLine == 0) {
                record.amount = value;
                record.amountLine = lineNumber;
            }
            break;
        case u'P':
            record.payee = value.trimmed();
            break;
        case u'M':
            record.memo = value.trimmed();
            break;
        case u'L':
            record.category = value;
            break;
        case u'S':
            record.splits.append(Split{lineNumber, value, QString(), QString(), false});
            checkCount(entries + record.splits.size());
            break;
        case u'E':
        case u'$':
            if (record.splits.isEmpty() || (code == u'$' ? record.splits.last().hasAmount : !record.splits.last().memo.isEmpty()))
                record.splits.append(Split{lineNumber, QString(), QString(), QString(), false});
            checkCount(entries + record.splits.size());
            if (code == u'E') {
                record.splits.last().memo = value.trimmed();
            } else {
                record.splits.last().amount = value;
                record.splits.last().hasAmount = true;
                record.splits.last().line = lineNumber;
            }
            break;
        default:
            break; // N number, C cleared, A address, % split percent: not kept
        }
    }
    // An account's block may end the file without its "^"; a record may not.
    if (record.any && (section != Section::Account || isAccountsRecord()))
        refuseIncomplete();
    if (!sawHeader)
        refuse(QStringLiteral("该文件不是 QIF 格式的文件，请确认导入来源"));
    return out;
}

// Whether a record is an account's opening balance: a transfer from the account itself, the
// one its "!Account" block named, or, in a file without one, any record "Opening Balance"
// naming an account. Sets `named` to the account the record names.
bool isOpeningBalance(const QifRecord &record, QString *named)
{
    if (!record.splits.isEmpty())
        return false;
    const std::optional<QString> account = bracketed(record.category);
    if (!account || account->isEmpty())
        return false;
    *named = *account;
    if (!record.account.isEmpty() && *account == record.account)
        return true;
    return record.payee.compare(u"Opening Balance", Qt::CaseInsensitive) == 0;
}
} // namespace

QString ImportStatements::decode(const QByteArray &data, const QString &declared)
{
    if (data.size() > ImportTables::kMaxFileBytes)
        refuse(QStringLiteral("文件不能超过 10 MB"));
    std::optional<QString> text;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // UTF-16 by its byte-order mark; a half character at the end is a cut file.
        if (data.size() % 2 != 0)
            refuseIncomplete();
        const bool little = data.startsWith("\xFF\xFE");
        text = strictly(
            QStringDecoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless),
            data.mid(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        text = strictly(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), data.mid(3));
    } else {
        text = strictly(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), data);
        if (!text)
            text = inDeclared(data, declared);
        if (!text) {
            // By the bytes: Chinese text in GB18030, else Windows-1252, else GB18030 after all
            // (bytes Windows-1252 has no character for, as GBK writes for rarer characters).
            std::optional<QString> gb = strictly(QStringDecoder("GB18030", QStringDecoder::Flag::Stateless), data);
            if (gb && looksChinese(data, *gb)) {
                text = gb;
            } else {
                text = fromCp1252(data);
                if (!text)
                    text = gb;
            }
        }
    }
    if (!text)
        refuse(unknownEncoding());
    checkCharacters(*text);
    return *text;
}

std::optional<double> ImportStatements::amount(const QString &written)
{
    QString text = written.trimmed();
    for (const char16_t *noise : {u" ", u"\u00A0", u"$", u"¥", u"￥", u"€", u"£"})
        text.remove(QString::fromUtf16(noise));
    bool negative = false;
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2);
    }
    const qsizetype comma = text.lastIndexOf(u',');
    const qsizetype dot = text.lastIndexOf(u'.');
    if (comma >= 0 && dot >= 0) {
        if (comma > dot) { // "1.234,56"
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (comma >= 0) {
        static const QRegularExpression decimalComma(QStringLiteral("^[+-]?\\d+,\\d{1,2}$"));
        if (decimalComma.match(text).hasMatch())
            text.replace(u',', u'.');
        else
            text.remove(u',');
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double value = text.toDouble();
    if (!std::isfinite(value) || std::abs(value) > 1e12)
        return std::nullopt;
    return negative ? -value : value;
}

QDate ImportStatements::qifDate(const QString &text, DateOrder order)
{
    const std::optional<DateParts> parts = dateParts(text);
    return parts ? dateOf(*parts, order) : QDate();
}

Statement ImportStatements::readQif(const QByteArray &data, DateOrder asked)
{
    const QifRecords read = qifRecords(decode(data));
    const QList<QifRecord> &records = read.records;
    Statement out;
    out.investmentRecords = read.investmentRecords;
    out.order = orderOf(records, asked, &out.bothOrders);
    // A file without "!Account" blocks names its account only in an opening balance: that name
    // holds for the records of its section.
    QHash<int, QString> openingAccounts;
    for (const QifRecord &record : records) {
        QString named;
        if (record.account.isEmpty() && isOpeningBalance(record, &named) && !openingAccounts.contains(record.section))
            openingAccounts.insert(record.section, named);
    }
    // A transfer between two accounts of the file is written in both; the second is the same
    // money movement. Counted per direction, date and amount, by the account that wrote it.
    QHash<QString, QHash<QString, int>> transfersWrittenBy;
    const auto add = [&](Entry entry) {
        if (std::llround(std::abs(entry.amount) * 100) == 0) {
            ++out.zeroLines;
            return;
        }
        if (!entry.transfer.isEmpty()) {
            const QString &writer = entry.account.isEmpty() ? entry.openingAccount : entry.account;
            if (entry.transfer == writer)
                return; // from the account to itself: nothing moves
            const bool leaving = entry.amount < 0;
            const QString from = leaving ? writer : entry.transfer;
            const QString to = leaving ? entry.transfer : writer;
            const QString key = entry.date.toString(Qt::ISODate) + u'|' +
                                QString::number(std::llround(std::abs(entry.amount) * 100)) + u'|' + from + u'|' + to;
            QHash<QString, int> &writers = transfersWrittenBy[key];
            int &mirror = writers[entry.transfer];
            if (!writer.isEmpty() && mirror > 0) {
                --mirror;
                return;
            }
            ++writers[writer];
        }
        out.entries << entry;
    };
    for (const QifRecord &record : records) {
        QString named;
        if (isOpeningBalance(record, &named)) {
            // No bill: an import never moves a balance.
            ++out.openingBalances;
            continue;
        }
        Entry base;
        base.line = record.line;
        base.date = ImportStatements::qifDate(record.date, out.order);
        base.payee = record.payee.left(200);
        base.account = record.account;
        if (record.account.isEmpty())
            base.openingAccount = openingAccounts.value(record.section);
        if (record.splits.isEmpty()) {
            if (record.amountLine == 0)
                refuseLine(record.line, QStringLiteral("金额"));
            Entry entry = base;
            entry.amount = amountAt(record.amount, record.amountLine);
            entry.memo = record.memo;
            applyCategory(entry, record.category);
            add(entry);
            continue;
        }
        for (const Split &split : record.splits) {
            if (!split.hasAmount)
                refuseLine(split.line, QStringLiteral("金额"));
            Entry entry = base;
            entry.line = split.line;
            entry.amount = amountAt(split.amount, split.line);
            entry.memo = split.memo.isEmpty() ? record.memo : split.memo;
            applyCategory(entry, split.category);
            add(entry);
        }
    }
    return out;
}

// ---- OFX -----------------------------------------------------------------------------------------

namespace {
// The encoding an OFX file names in its header: "ENCODING:USASCII" with "CHARSET:1252" of 1.x,
// encoding="…" of 2.x.
QString declaredEncoding(const QByteArray &data)
{
    const QByteArray head = data.left(2048);
    static const QRegularExpression sgml(QStringLiteral("(?:^|\\s)(CHARSET|ENCODING):\\s*([A-Za-z0-9_-]+)"));
    static const QRegularExpression xml(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_-]+)[\"']"));
    const QString text = QString::fromLatin1(head);
    if (const QRegularExpressionMatch m = xml.match(text); m.hasMatch())
        return m.captured(1);
    QString encoding;
    QString charset;
    for (QRegularExpressionMatchIterator it = sgml.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(1) == u"CHARSET" ? charset : encoding) = m.captured(2);
    }
    // A file in Unicode ("UNICODE", "UTF-8") is UTF-8, whatever its CHARSET says; else CHARSET
    // names the code page.
    if (encoding.compare(u"UNICODE", Qt::CaseInsensitive) == 0 || encoding.startsWith(u"UTF", Qt::CaseInsensitive))
        return QStringLiteral("UTF-8");
    if (!charset.isEmpty() && charset.compare(u"NONE", Qt::CaseInsensitive) != 0)
        return charset;
    return encoding;
}

QString entities(QString text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|amp|lt|gt|quot|apos|nbsp);"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        char32_t code = 0;
        if (name.startsWith(u'#'))
            code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(nullptr, 16)
                                                                                 : name.mid(1).toUInt();
        else
            code = name == u"amp" ? u'&' : name == u"lt" ? u'<' : name == u"gt" ? u'>' : name == u"quot" ? u'"'
                 : name == u"apos" ? u'\'' : 0xA0;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code < 0x20 && code != u'\t'))
            out += m.captured(0);
        else
            out += QString::fromUcs4(&code, 1);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The statement's own account: of a bank, a credit card or an investment statement (whose
// cash lines, "INVBANKTRAN", are read as a bank's).
bool isAccount(const QString &name)
{
    return name == u"BANKACCTFROM" || name == u"CCACCTFROM" || name == u"INVACCTFROM";
}

// The records of an investment statement's list other than its cash lines.
bool isInvestmentRecord(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("BUYDEBT"),  QStringLiteral("BUYMF"),          QStringLiteral("BUYOPT"),
        QStringLiteral("BUYOTHER"), QStringLiteral("BUYSTOCK"),       QStringLiteral("CLOSUREOPT"),
        QStringLiteral("INCOME"),   QStringLiteral("INVEXPENSE"),     QStringLiteral("JRNLFUND"),
        QStringLiteral("JRNLSEC"),  QStringLiteral("MARGININTEREST"), QStringLiteral("REINVEST"),
        QStringLiteral("RETOFCAP"), QStringLiteral("SELLDEBT"),       QStringLiteral("SELLMF"),
        QStringLiteral("SELLOPT"),  QStringLiteral("SELLOTHER"),      QStringLiteral("SELLSTOCK"),
        QStringLiteral("SPLIT"),    QStringLiteral("TRANSFER"),
    };
    return names.contains(name);
}

std::optional<QDateTime> ofxDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(\\d{2})?)?"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time;
    if (m.hasCaptured(4)) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}
} // namespace

Statement ImportStatements::readOfx(const QByteArray &data)
{
    const QString text = decode(data, declaredEncoding(data));
    const qsizetype begin = text.indexOf(QStringLiteral("<OFX>"), 0, Qt::CaseInsensitive);
    if (begin < 0)
        refuse(QStringLiteral("该文件不是 OFX 格式的文件，请确认导入来源"));
    Statement out;
    int line = 1 + int(QStringView(text).left(begin).count(u'\n'));
    qsizetype counted = begin;
    const auto lineAt = [&](qsizetype at) {
        line += int(QStringView(text).mid(counted, at - counted).count(u'\n'));
        counted = at;
        return line;
    };
    bool inTransaction = false;
    bool inAccount = false;
    bool inInvestments = false; // an investment statement's list of transactions
    bool ended = false;
    int transactionLine = 0;
    QString accountNumber;
    QHash<QString, QString> fields;
    QString openTag; // the element whose text comes next
    const auto finishTransaction = [&] {
        Entry entry;
        entry.line = transactionLine;
        const std::optional<QDateTime> posted = ofxDate(fields.value(QStringLiteral("DTPOSTED")));
        if (!posted)
            refuseLine(transactionLine, QStringLiteral("日期"));
        entry.date = posted->date();
        entry.time = posted->time();
        const QString amountText = fields.value(QStringLiteral("TRNAMT"));
        const std::optional<double> value = amount(amountText);
        if (amountText.isEmpty() || !value)
            refuseLine(transactionLine, QStringLiteral("金额"));
        entry.amount = *value;
        entry.payee = fields.value(QStringLiteral("NAME")).left(200);
        entry.memo = fields.value(QStringLiteral("MEMO"));
        entry.fitid = fields.value(QStringLiteral("FITID")).left(255);
        entry.accountNumber = accountNumber;
        entry.account = accountNumber;
        if (std::llround(std::abs(entry.amount) * 100) == 0) {
            ++out.zeroLines;
            return;
        }
        out.entries << entry;
        checkCount(out.entries.size());
    };
    qsizetype at = begin;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        const qsizetype valueEnd = open < 0 ? text.size() : open;
        if (!openTag.isEmpty()) {
            const QString value = entities(text.mid(at, valueEnd - at).trimmed());
            if (!value.isEmpty()) {
                if (inTransaction && !fields.contains(openTag))
                    fields.insert(openTag, value);
                else if (!inTransaction && inAccount && openTag == u"ACCTID")
                    accountNumber = value.left(64);
            }
            openTag.clear();
        }
        if (open < 0)
            break;
        if (text.mid(open, 4) == u"<!--") {
            const qsizetype close = text.indexOf(QStringLiteral("-->"), open + 4);
            if (close < 0)
                refuseIncomplete();
            at = close + 3;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            refuseIncomplete();
        at = close + 1;
        QStringView tag = QStringView(text).mid(open + 1, close - open - 1).trimmed();
        if (tag.startsWith(u'?') || tag.startsWith(u'!'))
            continue;
        const bool closing = tag.startsWith(u'/');
        if (closing)
            tag = tag.mid(1).trimmed();
        const bool empty = tag.endsWith(u'/');
        if (empty)
            tag.chop(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !tag.at(nameEnd).isSpace())
            ++nameEnd;
        const QString name = tag.left(nameEnd).toString().toUpper().left(32);
        if (closing) {
            if (name == u"STMTTRN" && inTransaction) {
                finishTransaction();
                inTransaction = false;
            } else if (isAccount(name)) {
                inAccount = false;
            } else if (name == u"INVTRANLIST") {
                inInvestments = false;
            } else if (name == u"OFX") {
                ended = true;
                break;
            }
            continue;
        }
        if (name == u"STMTTRN") {
            if (inTransaction)
                refuseIncomplete(); // the one before was never closed
            inTransaction = true;
            transactionLine = lineAt(open);
            fields.clear();
        } else if (!inTransaction && isAccount(name)) {
            inAccount = true;
            accountNumber.clear();
        } else if (name == u"INVTRANLIST") {
            inInvestments = true;
        } else if (inInvestments && isInvestmentRecord(name)) {
            ++out.investmentRecords; // a buy, sale, dividend…: not read
        }
        if (!empty)
            openTag = name;
    }
    if (!ended || inTransaction)
        refuseIncomplete();
    return out;
}
