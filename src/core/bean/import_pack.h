#pragma once

#include "core/bean/bill.h"
#include "core/bean/ibean.h"

#include <QList>
#include <QStringList>

// A source whose exports the server can read.
class ImportPlatform
{
public:
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<qint64> id; // named by the upload
    // The kinds of file the server reads for the source, by extension in lower case ("csv");
    // none named: the server did not say.
    QStringList extensions;

    static std::optional<ImportPlatform> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};

// The uploaded file of an import pack.
class ImportPackInfo
{
public:
    std::optional<QString> name;

    static std::optional<ImportPackInfo> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};

// A bill of an import pack, with the category name the server read from the file.
class ImportBill : public Bill
{
public:
    std::optional<QString> catename;
    // "dup": the server found a stored bill like it (or its bank's id imported before); the
    // import leaves it out unless the user keeps it.
    bool duplicate = false;

    // Reads the bill's own keys and "catename"; a "remark" of another kind than text is kept in
    // its text form.
    static std::optional<ImportBill> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};

// The first bills of a file whose dates read both as month/day and as day/month, read one way.
class ImportDateOrder
{
public:
    QString order; // "md" month first, "dm" day first
    QList<ImportBill> bills;
};

// What the server read from an uploaded file, for the preview before the user confirms.
class ImportPack
{
public:
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> time;
    std::optional<int> count; // bills found in the file; the preview may carry fewer
    std::optional<int> spendCount;
    std::optional<int> incomeCount;
    std::optional<int> transferCount;
    QStringList newAccounts;
    QList<ImportBill> billList;
    QStringList newSpendCates;
    QStringList newIncomeCates;
    std::optional<ImportPackInfo> info;
    std::optional<int> dupCount; // bills that look stored already
    // What a statement file holds that no bill was made of: opening balances (an import never
    // moves a balance), records of investment accounts, and lines of no amount.
    std::optional<int> openingCount;
    std::optional<int> investCount;
    std::optional<int> zeroCount;
    // Not empty: the server asks which order the file's dates are in and stored no pack yet.
    QList<ImportDateOrder> dateOrders;

    static std::optional<ImportPack> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};
