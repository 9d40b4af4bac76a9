// Currencies against the real local server, through the pages a person uses: the management
// page loads and refreshes the list with its rates, the rates of the account list are
// fetched, and the base currency is changed on the server and then on the device, where a
// later configuration load finds it again.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_convertor.h"
#include "core/db/currency_dao.h"
#include "core/kv/throttle.h"
#include "core/network/api/client_api.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/base_currency_provider.h"
#include "ui/currency/base_currency_widget.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/currency/currency_widgets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/refresh_buttons.h"
#include <QCheckBox>

#include <QTest>

using namespace Qt::StringLiterals;

class TstE2eCurrency : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, u"ann@example.com"_s);
        QVERIFY(E2e::actAs(ann));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void everyCurrencyShowsItsFlagOrItsCode()
    {
        auto *page = new CurrencyManagePage;
        ui->navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->currencyRows().size() >= 20, 10000);
        QHash<QString, CurrencyLogoView *> logos;
        for (CurrencyManageItemWidget *row : page->currencyRows())
            logos.insert(row->currency().symbol.value_or(QString()), row->findChild<CurrencyLogoView *>());
        QCOMPARE(logos.size(), page->currencyRows().size());
        // The flags the server names and draws, each loaded; the one currency without a flag
        // shows its code on the logo's box.
        for (auto it = logos.cbegin(); it != logos.cend(); ++it) {
            QVERIFY2(it.value(), qPrintable(it.key()));
            if (it.key() == u"TWD"_s)
                QTRY_VERIFY_WITH_TIMEOUT(it.value()->isFailed(), 10000);
            else
                QTRY_VERIFY2_WITH_TIMEOUT(!it.value()->image().isNull(), qPrintable(it.key()), 10000);
        }
        QVERIFY(ui->window.grab().save(screenshotDir() + u"/currency-flags.png"_s));
    }

    void theListAndItsRatesComeFromTheServer()
    {
        auto *page = new CurrencyManagePage;
        ui->navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->currencyRows().size() >= 20, 10000);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        const int count = int(page->currencyRows().size());
        QCOMPARE(CurrencyDao().count(), count);
        // The stored list is the one the pages offer (type 1), and lasts 30 minutes.
        QCOMPARE(CurrencyDao().listAll({u"type"_s}, {1}).size(), count);
        QVERIFY(!isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));
        const Currency usd = *CurrencyDao().findById(u"USD"_s);
        QCOMPARE(usd.baseprice, 7.1);

        // A tick stays on the device through a refresh.
        CurrencyManageItemWidget *usdRow = nullptr;
        for (CurrencyManageItemWidget *row : page->currencyRows()) {
            if (row->currency().symbol == u"USD"_s)
                usdRow = row;
        }
        tap(usdRow->checkBox());
        tap(page->refreshButton());
        QTRY_VERIFY(page->refreshButton()->isRefreshing());
        QTRY_VERIFY_WITH_TIMEOUT(!page->refreshButton()->isRefreshing(), 10000);
        QCOMPARE(page->currencyRows().first()->currency().symbol, u"USD"_s);
        QCOMPARE(CurrencyDao().findById(u"USD"_s)->iscommon, 1);

        // The account list's rates: a currency without a record is fetched.
        CurrencyMap map;
        map.insert(u"CNY"_s, CurrencyDao().findById(u"CNY"_s));
        map.insert(u"EUR"_s, std::nullopt);
        const auto fresh = QCoro::waitFor(CurrencyConvertor::startConvert(map));
        QVERIFY(fresh);
        QCOMPARE(fresh->keys(), (QStringList{u"CNY"_s, u"EUR"_s}));
        QCOMPARE(CurrencyConvertor::getCurrencyPrice(fresh, u"EUR"_s), 7.75);
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }

    void theBaseCurrencyChangesOnTheServerFirst()
    {
        auto *page = new CurrencyManagePage;
        ui->navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->currencyRows().size() >= 20, 10000);
        QCOMPARE(page->baseCurrencyWidget()->codeLabel()->text(), u"CNY"_s);
        tap(page->baseCurrencyWidget()->tile());
        ChooseCurrencyListSheet *chooser = nullptr;
        QTRY_VERIFY((chooser = ui->navigator()->findChild<ChooseCurrencyListSheet *>()));
        QTRY_VERIFY(!chooser->isLoading());
        CurrencySimpleItemWidget *usd = nullptr;
        for (QWidget *row : chooser->rowWidgets()) {
            if (auto *item = qobject_cast<CurrencySimpleItemWidget *>(row); item && item->currency().symbol == u"USD"_s)
                usd = item;
        }
        QVERIFY(usd);
        tap(usd);
        PNDialogReact *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->navigator()->findChild<PNDialogReact *>()));
        tap(dialog->confirmButton());
        QTRY_COMPARE_WITH_TIMEOUT(baseCurrencyProvider().value(), u"USD"_s, 10000);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"USD"_s);
        QCOMPARE(page->baseCurrencyWidget()->codeLabel()->text(), u"USD"_s);

        // The server kept it: the user's configuration carries it to any device.
        const APIResult config = QCoro::waitFor(ClientAPI::init(ann.id(), 0, false));
        QCOMPARE(config.ec, 200);
        QVERIFY(config.json);
        QCOMPARE(config.json->value(u"userconfigs"_s).toObject().value(u"basecur"_s).toString(), u"USD"_s);
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }
};

QTEST_MAIN(TstE2eCurrency)
#include "tst_e2e_currency.moc"
