// The currency list's loads (table first, the server on the 30-minute throttle, searches,
// the device-only tick) and the rate fetches of CurrencyConvertor: one at a time, on the
// throttle, a code the server does not list, failures; the records of a conversion.
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/asset.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_convertor.h"
#include "core/currency/currency_manage_presenter.h"
#include "core/db/currency_dao.h"
#include "core/i18n/message_catalogue.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Replies are set and requests are counted under this one route, so the counts below are counts of
// list loads.
const QString kRoute = u"currency/listv2"_s;

// An entry as the server sends it. The iscommon member is 0 in each, so a tick found after a load
// can only have come from the device.
QJsonObject serverCurrency(const QString &code, double price, const QString &name = QString())
{
    return QJsonObject{{u"symbol"_s, code},         {u"name"_s, name.isEmpty() ? code : name},
                       {u"sign"_s, u"$"_s},         {u"baseprice"_s, price},
                       {u"iscommon"_s, 0},          {u"type"_s, 1},
                       {u"pricetime"_s, 1700000000}};
}

FakeReply listReply(const QJsonArray &list)
{
    return FakeReply::envelope(QJsonObject{{u"list"_s, list}});
}

// Deliberately not in alphabetical order: a test that expects AUD, CNY, EUR, USD thereby proves
// that the list was sorted.
const QJsonArray kServerList{serverCurrency(u"USD"_s, 7.1, u"美元"_s), serverCurrency(u"CNY"_s, 1, u"人民币"_s),
                             serverCurrency(u"EUR"_s, 7.75, u"欧元"_s),
                             serverCurrency(u"AUD"_s, 4.68, u"澳大利亚元"_s)};

// A row as the device's table holds it. By default it is of type 1, which the page's list shows,
// and has no tick set.
Currency stored(const QString &code, double price, int type = 1, std::optional<int> iscommon = std::nullopt,
                const QString &name = QString())
{
    Currency c;
    c.symbol = code;
    c.name = name.isEmpty() ? code : name;
    c.baseprice = price;
    c.type = type;
    c.iscommon = iscommon;
    return c;
}

// Keeps the order of the list, so comparisons check the sorting too; a record without a code shows
// up as an empty string.
QStringList codes(const QList<Currency> &list)
{
    QStringList out;
    for (const Currency &c : list)
        out << c.symbol.value_or(QString());
    return out;
}

QStringList codes(const CurrencyMap &map)
{
    return map.keys();
}

// Keeps what the presenter reports, in order. The list stays optional because a failed load (none)
// must be told apart from an empty table (a list of size 0).
struct RecordingView : QObject, CurrencyManageView
{
    QList<std::pair<std::optional<QList<Currency>>, bool>> lists;
    QList<QList<Currency>> searches;
    void onGetCurrencyList(const std::optional<QList<Currency>> &list, bool final) override
    {
        lists.append({list, final});
    }
    void onSearch(const QList<Currency> &list) override { searches << list; }
};

// Backdates the last load: 0 means just now, 31 minutes means expired. The stamp is stored per
// user, so somebody must be logged in first.
void stampThrottle(qint64 ageMs)
{
    KV::saveUserInt(ThrottleKeys::currencyList, Clock::nowMs() - ageMs);
}

// An account that differs from the others in its currency alone; none stands for an account
// without a code.
Asset account(const std::optional<QString> &code)
{
    Asset a;
    a.assetId = 1;
    a.setCurrency(code);
    return a;
}
} // namespace

class TstCurrencyLoading : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    // The order matters: the host can be set only once the server has its address, and the user
    // must be logged in before per-user stamps are written. The default reply is the full list,
    // which single tests replace.
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(u"zh"_s);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = u"u1"_s;
        QVERIFY(AccountManager::instance().onPreLogin(user, u"tok"_s));
        server->reply(kRoute, listReply(kServerList));
    }
    // Takes things down in the reverse order of init, so the server is gone before the environment
    // it was started in.
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void entriesWithoutOptionalFieldsAreStored()
    {
        // Only the code, the name and the price: the list is stored all the same.
        server->reply(kRoute, listReply({QJsonObject{{u"symbol"_s, u"USD"_s}, {u"baseprice"_s, u"7.1"_s}},
                                         serverCurrency(u"CNY"_s, 1)}));
        // The temporary presenter lives until the end of the full expression, so it outlasts the
        // load that waitFor runs.
        const auto list = QCoro::waitFor(CurrencyManagePresenterImpl().loadFromAPI());
        QVERIFY(list);
        QCOMPARE(CurrencyDao().count(), 2);
        const Currency usd = *CurrencyDao().findById(u"USD"_s);
        // The price came as the text "7.1" and must be read as a number; the tick the entry left
        // out is stored as 0.
        QCOMPARE(usd.baseprice, 7.1);
        QCOMPARE(usd.iscommon, 0);
    }

    void anEmptyTableAsksTheServer()
    {
        RecordingView view;
        CurrencyManagePresenterImpl presenter(&view);
        stampThrottle(0); // fresh, but the table holds nothing
        QCoro::waitFor(presenter.startRefresh(false));
        QCOMPARE(server->count(kRoute), 1);
        // The request carries the id of the user logged in by init.
        QCOMPARE(server->last().formValue(u"uid"_s), u"u1"_s);
        // Two reports: first what the table holds, so the page can draw at once, then the server's
        // answer.
        QCOMPARE(view.lists.size(), 2);
        QCOMPARE(view.lists[0].first->size(), 0); // the empty table, not final
        QVERIFY(!view.lists[0].second);
        QCOMPARE(codes(*view.lists[1].first), (QStringList{u"AUD"_s, u"CNY"_s, u"EUR"_s, u"USD"_s}));
        QVERIFY(view.lists[1].second);
        QCOMPARE(CurrencyDao().count(), 4);
        QVERIFY(!isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));
    }

    // The ages lie one minute on either side of the limit: 29 minutes is 1,740,000 ms and still
    // fresh, 31 minutes is 1,860,000 ms and expired.
    void theThrottleDecides_data()
    {
        QTest::addColumn<qint64>("ageMs"); // -1: no stamp
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("requests");
        QTest::newRow("within 30 minutes") << qint64(29 * 60 * 1000) << false << 0;
        QTest::newRow("after 30 minutes") << qint64(31 * 60 * 1000) << false << 1;
        QTest::newRow("never loaded") << qint64(-1) << false << 1;
        QTest::newRow("forced within 30 minutes") << qint64(60 * 1000) << true << 1;
    }
    void theThrottleDecides()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, force);
        QFETCH(int, requests);
        // BTC is of type 2. It sits in the table but must be missing from the list read there,
        // which shows that the type filter works.
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.0), stored(u"BTC"_s, 1e5, 2)}));
        if (ageMs >= 0)
            stampThrottle(ageMs);
        RecordingView view;
        CurrencyManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh(force));
        QCOMPARE(server->count(kRoute), requests);
        // A forced load skips the table, so the view hears from the server alone. Otherwise the
        // table's list comes first and is marked final just when no request follows it.
        if (force) {
            QCOMPARE(view.lists.size(), 1); // nothing read from the table
        } else {
            QCOMPARE(codes(*view.lists.first().first), QStringList{u"USD"_s}); // type 1 only
            QCOMPARE(view.lists.first().second, requests == 0);
        }
        if (requests)
            QCOMPARE(view.lists.last().first->size(), 4); // every type the server sent
    }

    void aFailedListChangesNothing()
    {
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.0)}));
        // The server answers, but its envelope carries an error code; this is a refusal, not a
        // broken connection.
        server->reply(kRoute, FakeReply::envelope(QJsonObject(), 500, u"服务器错误"_s));
        RecordingView view;
        CurrencyManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh(true));
        QCOMPARE(view.lists.size(), 1);
        QVERIFY(!view.lists.first().first); // none: the page keeps its list
        QVERIFY(view.lists.first().second); // but the spinner stops
        QCOMPARE(codes(CurrencyDao().listAll()), QStringList{u"USD"_s});
        // A failure leaves no stamp, so the throttle does not hold back the next attempt.
        QVERIFY(!KV::containsSysKey(u"u1_currency_list_refresh"_s));
    }

    void ticksStayOnTheDeviceAndSurviveARefresh()
    {
        // GBP starts out ticked and USD does not, so both ways of getting a tick are covered:
        // already stored, and set through the presenter.
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.0), stored(u"GBP"_s, 9.0, 1, 1)}));
        CurrencyManagePresenterImpl presenter;
        Currency usd = *CurrencyDao().findById(u"USD"_s);
        usd.setSelected(true);
        QVERIFY(presenter.setSelect(usd));
        QCOMPARE(codes(QCoro::waitFor(presenter.listSelected())), (QStringList{u"GBP"_s, u"USD"_s}));
        // Ticking and listing the ticked ones work on the table alone.
        QCOMPARE(server->requests().size(), 0);

        const auto list = QCoro::waitFor(presenter.loadFromAPI());
        QVERIFY(list);
        // The ticked USD first; GBP, which the server no longer lists, is gone with its tick.
        QCOMPARE(codes(*list), (QStringList{u"USD"_s, u"AUD"_s, u"CNY"_s, u"EUR"_s}));
        // The server sent 0 for this member: the load took the new price, 7.1 for 7.0, but kept
        // the device's tick.
        QCOMPARE(CurrencyDao().findById(u"USD"_s)->iscommon, 1);
        QCOMPARE(CurrencyDao().findById(u"USD"_s)->baseprice, 7.1);
        QVERIFY(!CurrencyDao().findById(u"GBP"_s));
    }

    void searchesFollowTheLastText()
    {
        // Three of the four names contain 元 and one code contains "us", so each search below has
        // one exact answer.
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.1, 1, std::nullopt, u"美元"_s),
                                       stored(u"AUD"_s, 4.68, 1, std::nullopt, u"澳大利亚元"_s),
                                       stored(u"EUR"_s, 7.75, 1, std::nullopt, u"欧元"_s),
                                       stored(u"RUB"_s, 0.08, 1, std::nullopt, u"俄罗斯卢布"_s)}));
        RecordingView view;
        CurrencyManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.search(u"us"_s));
        QCOMPARE(view.searches.size(), 1);
        QCOMPARE(codes(view.searches.last()), QStringList{u"USD"_s}); // codes in either case
        QCoro::waitFor(presenter.search(u"us"_s));                    // the same text again: no search
        // The presenter remembers the last text and does not search for it again, so the count
        // stays where it was.
        QCOMPARE(view.searches.size(), 1);
        QCoro::waitFor(presenter.search(u"元"_s)); // names too
        QCOMPARE(view.searches.size(), 2);
        QCOMPARE(view.searches.last().size(), 3);
        presenter.clearSearch(); // the field was cleared: the same text searches again
        QCoro::waitFor(presenter.search(u"元"_s));
        QCOMPARE(view.searches.size(), 3);
        QCOMPARE(server->requests().size(), 0); // the table only
    }

    void aLoadOvertakenOrWithoutItsPresenterReachesNoView()
    {
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.0)}));
        RecordingView view;
        // A plain pointer, because the presenter has to be deleted further down while its load is
        // still running.
        auto *presenter = new CurrencyManagePresenterImpl(&view);
        // A QCoro task runs up to its first wait as soon as it is called, so both loads are under
        // way before either is awaited.
        auto first = presenter->startRefresh(true);  // waits for the server
        auto second = presenter->startRefresh(true); // a newer load
        QCoro::waitFor(second);
        QCoro::waitFor(first);
        // Both requests were sent: the older load is not cancelled, its answer is merely not
        // passed on.
        QCOMPARE(server->count(kRoute), 2);
        QCOMPARE(view.lists.size(), 1); // the older answer was dropped

        view.lists.clear();
        auto gone = presenter->startRefresh(true);
        // The load is now waiting for the server with its presenter gone; when it resumes, it has
        // to notice this and leave the view alone.
        delete presenter;
        QCoro::waitFor(gone);
        QVERIFY(view.lists.isEmpty());
    }

    void currencyMapsOfAccounts()
    {
        // EUR is left out on purpose, so that one account asks for a currency the table cannot
        // give.
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.1), stored(u"CNY"_s, 1)}));
        const CurrencyMap map = QCoro::waitFor(CurrencyConvertor::loadCurrencyMap(
            {account(u"USD"_s), account(std::nullopt), account(u"USD"_s), account(u"EUR"_s)}));
        // USD appears once though two accounts use it, the account without a code counts as CNY,
        // and the order is that of first appearance, not the alphabet.
        QCOMPARE(codes(map), (QStringList{u"USD"_s, u"CNY"_s, u"EUR"_s}));
        QCOMPARE(map.value(u"USD"_s)->baseprice, 7.1);
        QVERIFY(map.contains(u"EUR"_s));
        QVERIFY(!map.value(u"EUR"_s)); // the table lacks it
        QVERIFY(CurrencyConvertor::needConvert(map));
    }

    void startConvertOneAtATime()
    {
        CurrencyMap map;
        // A code without a record makes a fetch necessary; CNY already has its price.
        map.insert(u"USD"_s, std::nullopt);
        map.insert(u"CNY"_s, stored(u"CNY"_s, 1));
        auto first = CurrencyConvertor::startConvert(map);
        // The flag is already up although nothing has been awaited yet, because the call runs as
        // far as its request before it returns.
        QVERIFY(CurrencyConvertor::isRefreshing());
        // A second call while the first runs gets nothing and sends nothing.
        QVERIFY(!QCoro::waitFor(CurrencyConvertor::startConvert(map)));
        const auto fresh = QCoro::waitFor(first);
        QVERIFY(!CurrencyConvertor::isRefreshing());
        QCOMPARE(server->count(kRoute), 1);
        QVERIFY(fresh);
        // The result is cut down to the codes of the map, while the table below receives all four
        // entries the server sent.
        QCOMPARE(codes(*fresh), (QStringList{u"USD"_s, u"CNY"_s}));
        QCOMPARE(fresh->value(u"USD"_s)->baseprice, 7.1);
        QCOMPARE(CurrencyDao().count(), 4);
        QVERIFY(!isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));
    }

    void startConvertOnTheThrottle_data()
    {
        QTest::addColumn<bool>("priced"); // every code has a record with a price
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("requested");
        QTest::newRow("fresh and priced: nothing") << true << qint64(60 * 1000) << false;
        QTest::newRow("fresh but a price missing") << false << qint64(60 * 1000) << true;
        QTest::newRow("priced but expired") << true << qint64(31 * 60 * 1000) << true;
    }
    void startConvertOnTheThrottle()
    {
        QFETCH(bool, priced);
        QFETCH(qint64, ageMs);
        QFETCH(bool, requested);
        stampThrottle(ageMs);
        CurrencyMap map;
        map.insert(u"CNY"_s, stored(u"CNY"_s, 1));
        // A record with price 0 counts as unpriced, so it forces a fetch even when the stamp is
        // one minute old.
        map.insert(u"USD"_s, stored(u"USD"_s, priced ? 7.0 : 0.0));
        const auto fresh = QCoro::waitFor(CurrencyConvertor::startConvert(map));
        QCOMPARE(server->count(kRoute), requested ? 1 : 0);
        // No value here means that nothing had to be fetched, so a caller cannot take it for an
        // error by itself.
        QCOMPARE(fresh.has_value(), requested);
    }

    void aCodeTheServerLacksIsLeftOut()
    {
        CurrencyMap map;
        // The server's list has no XAU. One missing code must not spoil the call: EUR still comes
        // back, and the user is told about the other.
        map.insert(u"XAU"_s, std::nullopt);
        map.insert(u"EUR"_s, std::nullopt);
        const auto fresh = QCoro::waitFor(CurrencyConvertor::startConvert(map));
        QVERIFY(fresh);
        QCOMPARE(codes(*fresh), QStringList{u"EUR"_s});
        QCOMPARE(env->toasts().texts(), QStringList{u"Not support this currency, symbol=XAU"_s});
    }

    void aFailedFetchClearsTheFlag()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject(), 500, u"服务器错误"_s));
        CurrencyMap map;
        map.insert(u"USD"_s, std::nullopt);
        // The failed call has to lower the flag on its way out; left up, it would turn away every
        // later call as a second one.
        QVERIFY(!QCoro::waitFor(CurrencyConvertor::startConvert(map)));
        QVERIFY(!CurrencyConvertor::isRefreshing());
        QVERIFY(!KV::containsSysKey(u"u1_currency_list_refresh"_s));
        QCOMPARE(CurrencyDao().count(), 0);
        // The next call may ask again.
        server->reply(kRoute, listReply(kServerList));
        QVERIFY(QCoro::waitFor(CurrencyConvertor::startConvert(map)));
        // One request failed and one was the retry, so the failure did not block the second call.
        QCOMPARE(server->count(kRoute), 2);

        // A device failure (nothing listens any more) clears it too.
        stampThrottle(31 * 60 * 1000);
        server.reset();
        QVERIFY(!QCoro::waitFor(CurrencyConvertor::startConvert(map)));
        QVERIFY(!CurrencyConvertor::isRefreshing());
    }

    void recordsOfAConversion()
    {
        QVERIFY(CurrencyDao().saveAll({stored(u"USD"_s, 7.0), stored(u"CNY"_s, 1), stored(u"JPY"_s, 0.05)}));
        // From the table: no request.
        LoadedCurrencies loaded = QCoro::waitFor(CurrencyConvertor::loadCurrency(u"USD"_s, u"JPY"_s, u"CNY"_s));
        QCOMPARE(loaded.source->baseprice, 7.0);
        QCOMPARE(loaded.target->baseprice, 0.05);
        // The base is a third currency here, so it needs a record of its own beside source and
        // target.
        QCOMPARE(*loaded.base->symbol, u"CNY"_s);
        QCOMPARE(server->requests().size(), 0);
        // The target is the base: one record for both.
        loaded = QCoro::waitFor(CurrencyConvertor::loadCurrency(u"USD"_s, u"CNY"_s, u"CNY"_s));
        QCOMPARE(*loaded.base->symbol, u"CNY"_s);
        // A source the table lacks: the server's list gives it and is stored.
        loaded = QCoro::waitFor(CurrencyConvertor::loadCurrency(u"EUR"_s, u"CNY"_s, u"CNY"_s));
        // The first request of this test: the two conversions before it found their records in the
        // table.
        QCOMPARE(server->count(kRoute), 1);
        QCOMPARE(loaded.source->baseprice, 7.75);
        QVERIFY(CurrencyDao().findById(u"EUR"_s));
        // Neither has it: none.
        loaded = QCoro::waitFor(CurrencyConvertor::loadCurrency(u"XAU"_s, u"CNY"_s, u"CNY"_s));
        // A code that stays unknown after the fetch empties its own slot; the target found in the
        // table is still returned.
        QVERIFY(!loaded.source);
        QVERIFY(loaded.target);
        // Without a code: nothing at once.
        loaded = QCoro::waitFor(CurrencyConvertor::loadCurrency(QString(), u"CNY"_s, u"CNY"_s));
        QVERIFY(!loaded.source && !loaded.target && !loaded.base);
        // One request for EUR and one for XAU; the call without a code added none.
        QCOMPARE(server->count(kRoute), 2);
    }
};

QTEST_GUILESS_MAIN(TstCurrencyLoading)
#include "tst_currency_loading.moc"
