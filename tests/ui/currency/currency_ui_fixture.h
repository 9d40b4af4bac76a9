/*
 * Starts a local fake server, points the API host at it, logs in a user with a base currency and
 * registers the two default replies, so a currency page or dialog can be opened on `context()`
 * right after construction. A test then chooses where prices come from: `storeList` fills the
 * table, and a new `server.reply` replaces the list the server hands out. Login, API host, table
 * and throttle stamps are set through static or shared objects, so each test builds its own world.
 * `rowCodes` reads back what a list shows.
 */
#pragma once

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/currency.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/currency_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/currency/currency_widgets.h"

#include <QJsonArray>
#include <QLabel>

using namespace Qt::StringLiterals;

// The currency pages' world: the window, a fake server that lists currencies, and the user u1
// logged in with the base currency CNY.
struct CurrencyWorld
{
    explicit CurrencyWorld(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        server.start();
        Configs::updateAPIHost(server.baseUrl());
        User user;
        user.id = u"u1"_s;
        AccountManager::instance().onPreLogin(user, u"tok"_s);
        UserApiConfigs::updateBaseCurrency(u"CNY"_s);
        server.reply(u"currency/listv2"_s, listReply(defaultList()));
        server.reply(u"user/updateconfig"_s, FakeReply::envelope());
    }

    static QJsonObject serverCurrency(const QString &code, const QString &name, const QString &sign, double price)
    {
        // `iscommon` starts at 0, so a currency counts as ticked only when `storeList` is given
        // its code.
        return QJsonObject{{u"symbol"_s, code},     {u"name"_s, name},  {u"sign"_s, sign},
                           {u"baseprice"_s, price}, {u"iscommon"_s, 0}, {u"type"_s, 1}};
    }
    static QJsonArray defaultList()
    {
        // Prices are in the base currency CNY, which is 1 itself: 100 JPY are 4.78 CNY.
        return {serverCurrency(u"USD"_s, u"美元"_s, u"$"_s, 7.1), serverCurrency(u"CNY"_s, u"人民币"_s, u"¥"_s, 1),
                serverCurrency(u"EUR"_s, u"欧元"_s, u"€"_s, 7.75),
                serverCurrency(u"AUD"_s, u"澳大利亚元"_s, u"A$"_s, 4.68),
                serverCurrency(u"JPY"_s, u"日元"_s, u"¥"_s, 0.0478)};
    }
    static FakeReply listReply(const QJsonArray &list) { return FakeReply::envelope(QJsonObject{{u"list"_s, list}}); }
    // Stores the list as the server would have, every currency of type 1.
    static void storeList(const QJsonArray &list, const QStringList &ticked = {})
    {
        QList<Currency> currencies;
        for (const QJsonValue &v : list) {
            // The parse result is dereferenced unchecked, so each entry must be an object that
            // `Currency::fromJson` accepts, as those from `serverCurrency` are.
            Currency c = *Currency::fromJson(v.toObject());
            if (c.symbol && ticked.contains(*c.symbol))
                c.iscommon = 1;
            currencies << c;
        }
        CurrencyDao().saveAll(currencies);
    }
    // An age of 0 stamps the list's throttle with the current time; a larger age puts the stamp
    // that far in the past.
    static void stampThrottle(qint64 ageMs) { KV::saveUserInt(ThrottleKeys::currencyList, Clock::nowMs() - ageMs); }

    QWidget *context() const { return ui.context(); }

    // Declared before the server, so it is built first and destroyed last.
    UiFixture ui;
    FakeServer server;
};

// The codes of currency rows in order.
template <typename Row> QStringList rowCodes(const QList<Row *> &rows)
{
    QStringList out;
    for (Row *row : rows)
        out << row->currency().symbol.value_or(QString());
    return out;
}
