// What the account chooser and its pickers read from the real local server: the account type
// catalogue with its headings, the bank list and its search, and the user's accounts stored as
// the chooser stores them.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/network/api/asset_api.h"
#include "core/network/parser/asset_parsers.h"

#include <QTest>

// Reads lists from the server through AssetAPI, writes them to the local tables through the DAOs
// and reads them back, with no window involved. The first test takes the shared catalogues, which
// it fetches without a user; the second needs a registered user, because accounts belong to one.
// Each test has its own environment and server process, and the server's address must be set
// before the first request.
class TstE2eAssetCatalogues : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // The reverse of init: the server stops first, then the environment goes.
        server.reset();
        env.reset();
    }

    void typeCatalogueAndBanks()
    {
        const APIResult types = QCoro::waitFor(AssetAPI::typeList());
        QCOMPARE(types.ec, 200);
        const auto *catalogue = types.dataAs<QList<AssetTypeWrapper>>();
        QVERIFY(catalogue && catalogue->size() > 4);
        QVERIFY(!catalogue->first().type); // a heading first
        bool bankType = false;
        for (const AssetTypeWrapper &entry : *catalogue) {
            // Headings carry no type, so the pointer-like value is tested before it is asked about
            // banks.
            if (entry.type && entry.type->needBank())
                bankType = true;
        }
        QVERIFY(bankType);
        QVERIFY(AssetTypeDao().replaceAll({}, {}, *catalogue));
        // The count includes the headings, so a store that dropped them would come out short.
        QCOMPARE(AssetTypeDao().listAll().size(), catalogue->size());

        const APIResult banks = QCoro::waitFor(AssetAPI::bankList());
        QCOMPARE(banks.ec, 200);
        const auto *list = banks.dataAs<QList<Bank>>();
        QVERIFY(list && list->size() >= 5);
        QVERIFY(BankDao().replaceAll({}, {}, *list));
        const Bank &first = list->first();
        // The icon address has to lead to the server under test, not to some fixed host.
        QVERIFY(first.icon.value_or(QString()).startsWith(server->baseUrl()));
        // The search finds a bank by its second name as well.
        if (first.name2 && !first.name2->isEmpty()) {
            // Searches with the first bank's second name and expects that bank as the first hit.
            // If that bank has no second name, this check is passed over.
            const QList<Bank> found = BankDao().search(*first.name2);
            QVERIFY(!found.isEmpty());
            QCOMPARE(found.first().name, first.name);
        }
    }

    void accountsStoredAsTheChooserStoresThem()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        Asset card;
        card.name = QStringLiteral("招行信用卡");
        card.type = 2;
        card.stype = 21;
        // A negative amount, to see that the sign survives the way to the server, back, and into
        // the local table.
        card.money = -120.5;
        QCOMPARE(QCoro::waitFor(AssetAPI::submit(ann.id(), card)).ec, 200);
        Asset cash;
        cash.name = QStringLiteral("现金");
        cash.type = 1;
        cash.stype = 11;
        cash.money = 88;
        QCOMPARE(QCoro::waitFor(AssetAPI::submit(ann.id(), cash)).ec, 200);

        const APIResult listed = QCoro::waitFor(AssetAPI::list(ann.id(), 0));
        QCOMPARE(listed.ec, 200);
        const auto *assets = listed.dataAs<QList<Asset>>();
        QVERIFY(assets && assets->size() == 2);
        // A payment recorded on this device is kept through the replacement.
        QList<Asset> stored = *assets;
        for (Asset &a : stored)
            a.lastPayTime = a.type == 2 ? 1700000000 : -1;
        QVERIFY(AssetDao().saveAll(stored));
        // Saves the untouched server list over the rows just written. The time 1700000000 exists
        // only in those rows, so finding it afterwards shows that the replacement carried it over.
        QVERIFY(AssetDao().saveChooseList(ann.id(), *assets));
        const QList<Asset> local = AssetDao().listAllAssets(ann.id(), false);
        // Two saves of the same two accounts must still leave two rows, not four.
        QCOMPARE(local.size(), 2);
        for (const Asset &a : local) {
            if (a.type == 2) {
                QCOMPARE(a.lastPayTime, 1700000000);
                QCOMPARE(a.money, -120.5);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstE2eAssetCatalogues)
#include "tst_e2e_asset_catalogues.moc"
