/*
 * Builds the JSON with which a fake server answers for installment plans and their bills, on top
 * of a fixture that already holds what they point at: card 3, category 11, user "u1" and book -1.
 * A bill belongs to a plan through packid, which planJson() sets to 100 plus the plan's id, so a
 * test passes 105 to billJson() for the bills of plan 5. listReply() wraps either kind for the
 * server.
 */
#pragma once

// The world of the installment pages' tests: the repeat pages' world (user "u1", books,
// categories, two accounts, a pinned clock at 20 May 2024 09:05 in Shanghai) with a credit card,
// the plans' change event recorded, and plans and bills as the server sends them.
#include "repeat_page_fixture.h"

#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"

#include <QJsonArray>
#include <QJsonObject>

namespace InstallmentPage {

// Starts from a plain account and overrides its two type fields, 1 and 11, with 2 and 21; the
// balance of -200 is money owed.
inline Asset creditCard(qint64 id, const QString &name)
{
    Asset a = RepeatPage::account(id, name, -200);
    a.type = 2;
    a.stype = 21;
    return a;
}

// A plan of 12 periods of 1200 with 36 interest from 20 March 2024 09:15 on card 3, with three
// periods done.
inline QJsonObject planJson(qint64 id, int status = 1, int count = 3, int totalCount = 12,
                            qint64 createtime = 1700000000, double totalMoney = 1200, double money = 900)
{
    // data is a nested object, but the category inside it is JSON text in a string.
    const QJsonObject data{{QStringLiteral("cateid"), 11},
                           {QStringLiteral("remark"), QStringLiteral("手机分期")},
                           {QStringLiteral("feetype"), QStringLiteral("ave")},
                           {QStringLiteral("lefttype"), QStringLiteral("first")},
                           {QStringLiteral("category"), QStringLiteral("{\"id\":11,\"name\":\"餐饮\",\"type\":0}")},
                           {QStringLiteral("asset"), QStringLiteral("招行信用卡")},
                           {QStringLiteral("billflag"), 0}};
    // The default money is what is left after three periods: 1200 / 12 = 100 each, so 900, and the
    // fee likewise 36 - 3 × 3 = 27. Neither is worked out from count; a caller that passes another
    // count passes a fitting money too, while fee stays 27.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("手机%1").arg(id)},
            {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("assetid"), 3},
            {QStringLiteral("type"), 1},
            {QStringLiteral("starttime"), 1710897300}, // 2024-03-20 09:15 in Shanghai
            {QStringLiteral("createtime"), createtime},
            {QStringLiteral("updatetime"), createtime},
            {QStringLiteral("totalcount"), totalCount},
            {QStringLiteral("count"), count},
            {QStringLiteral("totalmoney"), totalMoney},
            {QStringLiteral("totalfee"), 36},
            {QStringLiteral("money"), money},
            {QStringLiteral("fee"), 27},
            {QStringLiteral("status"), status},
            {QStringLiteral("packid"), 100 + id},
            {QStringLiteral("incount"), 1},
            {QStringLiteral("data"), data}};
}

inline QJsonObject billJson(qint64 id, qint64 packId, qint64 time, double money)
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("bookid"), -1},     {QStringLiteral("type"), 0},
            {QStringLiteral("money"), money},   {QStringLiteral("time"), time},
            {QStringLiteral("status"), 1},      {QStringLiteral("cateid"), 11},
            {QStringLiteral("assetid"), 3},     {QStringLiteral("remark"), QStringLiteral("手机分期")},
            {QStringLiteral("packid"), packId}, {QStringLiteral("platform"), 121}};
}

inline FakeReply listReply(const QJsonArray &list)
{
    return FakeReply::envelope({{QStringLiteral("list"), list}});
}

struct Fixture : RepeatPage::Fixture
{
    explicit Fixture(QSize size = QSize(1200, 700), bool dark = false) : RepeatPage::Fixture(size, dark)
    {
        QVERIFY(AssetDao().insert(creditCard(3, QStringLiteral("招行信用卡"))));
        const QString event = QString::fromLatin1(Events::installRefreshLoc);
        // Appends to the base fixture's list, so this event and the three recorded there stand in
        // one order of arrival.
        eventBus().addListener(event, [this, event](const QVariant &) { events << event; });
    }
};

} // namespace InstallmentPage
