#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// Reading the statement files other bookkeeping programs and banks write: QIF (bank, cash,
// credit-card and other asset or liability accounts) and OFX (1.x SGML and 2.x XML, bank and
// credit-card statements). Each reader gives the file's money movements as entries in the
// file's order, signed as the file has them; what becomes of them (types, accounts, categories)
// is the import's business. A file that cannot be read refuses the call (ApiError, bad input)
// with a plain message. Both readers keep to the import's limits: at most kMaxFileBytes of file
// and kMaxEntries entries (split lines count each), in one pass over the text.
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
};

// The text of a file in UTF-8 (with or without a byte-order mark), GB18030 or Windows-1252.
// `declared` is the encoding the file names for itself, if any ("1252", "GB2312", "UTF-8"…);
// it decides between GB18030 and Windows-1252, which otherwise go by the file's bytes. Refuses
// a file in none of them (UTF-16, binary data, bytes Windows-1252 leaves undefined).
QString decode(const QByteArray &data, const QString &declared = QString());

Statement readQif(const QByteArray &data, DateOrder order = DateOrder::Unknown);
Statement readOfx(const QByteArray &data);

// A date as QIF files write it: "12/31/2024", "31.12.2024", "12/31'24", "1/ 5/99", "2024-12-31".
// Null when it is none of them or not a day of the calendar under the order.
QDate qifDate(const QString &text, DateOrder order);
// An amount as such files write it: "-1,234.56", "1.234,56", "12".
std::optional<double> amount(const QString &text);

} // namespace ImportStatements
