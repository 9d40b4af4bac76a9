#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// Reading the statement files other bookkeeping programs and banks write: QIF (bank, cash,
// credit-card and other asset or liability accounts) and OFX (1.x SGML and 2.x XML, bank,
// credit-card and the cash lines of investment statements). Each reader gives the file's money
// movements as entries in the file's order, signed as the file has them; what becomes of them
// (types, accounts, categories) is the import's business. What a reader leaves out (opening
// balances, investment records, lines of no amount) it counts for the preview to tell. A file that cannot be read
// refuses the call (ApiError, bad input) with a plain message. Both readers keep to the import's limits: at most
// kMaxFileBytes of file and kMaxEntries entries (split lines count each), in one pass over the text.
namespace ImportStatements {

inline constexpr qsizetype kMaxEntries = 20000;

// How the day and the month of a date like "03/04/2024" are ordered.
enum class DateOrder { Unknown, MonthDay, DayMonth };

struct Entry
{
    int line = 0;    // of the record in the file, from 1
    QDate date;
    QTime time;      // OFX may give one; null otherwise
    double amount = 0; // negative: money left the account
    QString payee;
    QString memo;
    QString category;    // top level ("Food" of "Food:Groceries"); empty for none
    QString subcategory; // second level ("Groceries"); a deeper path stays joined by ":"
    QString transfer;    // the other account of a transfer ("[Savings]"), empty for none
    QString account;     // the account the file names for it; empty when it names none
    // QIF: the account the opening balance of the entry's section names, in a file that names
    // its account nowhere else (no "!Account" block); for when none is chosen on the page.
    QString openingAccount;
    QString accountNumber; // OFX: the statement's account number (ACCTID)
    QString fitid;       // OFX: the bank's id of the transaction
};

struct Statement
{
    QList<Entry> entries;
    // QIF: every date of the file reads as month/day and as day/month, and the two differ;
    // the entries were read with `order` (the one asked for, else the file's likelier one).
    bool bothOrders = false;
    DateOrder order = DateOrder::Unknown;
    // Left out, and counted for the preview: the opening balances of QIF accounts (an import
    // never moves a balance), the records of investment accounts (buys, sells, dividends; in QIF
    // every record of such an account), and lines of no amount.
    int openingBalances = 0;
    int investmentRecords = 0;
    int zeroLines = 0;
};

// The text of a file in UTF-16 with a byte-order mark, UTF-8 (with or without one), GB18030
// (GBK, GB2312) or Windows-1252. `declared` is the encoding the file names for itself, if any
// ("1252", "936", "GB2312", "UTF-8"…): bytes that are not UTF-8 are read in it where they can
// be (also in another encoding the system knows by that name), else by what the bytes look
// like. Refuses a file in none of them (UTF-16 without a mark, binary data, bytes neither
// GB18030 nor Windows-1252 has).
QString decode(const QByteArray &data, const QString &declared = QString());

Statement readQif(const QByteArray &data, DateOrder order = DateOrder::Unknown);
Statement readOfx(const QByteArray &data);

// A date as QIF files write it: "12/31/2024", "31.12.2024", "12/31'24", "1/ 5/99", "2024-12-31",
// "2024'12'31", "20241231".
// Null when it is none of them or not a day of the calendar under the order.
QDate qifDate(const QString &text, DateOrder order);
// An amount as such files write it: "-1,234.56", "1.234,56", "12".
std::optional<double> amount(const QString &text);

} // namespace ImportStatements
