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

    // Reads the bill's own keys and "catename"; a "remark" of another kind than text is kept in
    // its text form.
    static std::optional<ImportBill> fromJson(const QJsonObject &map, ReadError *error = nullptr);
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

    static std::optional<ImportPack> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};
