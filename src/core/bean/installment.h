#pragma once

#include "core/bean/category.h"
#include "core/bean/ibean.h"

#include <QStringList>

// The template of the bills that an installment plan generates.
class InstallmentData
{
public:
    std::optional<qint64> cateid; // -1 for none
    std::optional<QString> remark;
    std::optional<QStringList> images;
    std::optional<QString> feetype;  // "ave", "first" or "last"
    std::optional<QString> lefttype; // "first", "last", "rndf" or "rnd"
    std::optional<Category> category;
    std::optional<QString> asset;
    int billflag = 0;

    static std::optional<InstallmentData> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "category" is always the JSON text of the category (the text "null" without one).
    JsonMap toJson() const;
};

// A credit-card purchase split into monthly instalments; the server generates its bills.
class Installment : public IBean
{
public:
    std::optional<qint64> dataId;
    std::optional<QString> name;
    std::optional<QString> userid;
    std::optional<qint64> assetid;
    std::optional<int> type = 1;
    std::optional<qint64> startInSec = 0;
    std::optional<qint64> createInSec = 0;
    std::optional<qint64> updateInSec = 0;
    std::optional<int> totalCount = 0;
    std::optional<int> count = 0;
    double totalMoney = 0.0; // principal to repay
    double totalFee = 0.0;
    double money = 0.0;            // principal still open
    double fee = 0.0;              // fee still open
    std::optional<int> status = 1; // 1 running, -1 finished, -3 in error
    std::optional<qint64> packId;
    std::optional<InstallmentData> data;
    std::optional<int> inCount = 1; // 1: the open amount counts in the card's totals

    // A missing key leaves its field empty; amounts read leniently (0.0 when missing).
    static std::optional<Installment> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    // "data" as JSON text.
    JsonMap toDbJson() const override;
    QVariant getId() const override { return dataId ? QVariant(*dataId) : QVariant(); }

    // The start of the installment form.
    static Installment newInstance();

private:
    JsonMap toMap(bool dataAsText) const;
};
