// Offscreen pictures of the currency pages at 1200×700 (a desktop) and 375×812 (a phone),
// light and dark: the management page, the base-currency confirmation, both choosers, the
// conversion dialog with a fee row and the money-set sheet. They go to
// $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "currency_ui_fixture.h"

#include "core/bean/asset_currency_set.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/base_currency_widget.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/currency/currency_set_detail_sheet.h"
#include "ui/widget/option_rows.h"

// Each data row builds a fresh world, opens the management page, lays one scene over it and saves
// the window. "manage" has no branch in scenes() and shows the page as it is.
class TstCurrencyScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("scene");
        // Six scenes in two themes and two sizes make 24 rows, named like
        // currency_manage_375x812_dark.
        for (const char *scene :
             {"manage", "base_confirm", "choose_base", "choose_selected", "convert_fee", "money_set"}) {
            for (bool dark : {false, true}) {
                for (const QSize &size : {QSize(1200, 700), QSize(375, 812)}) {
                    QTest::addRow("currency_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << size << QString::fromLatin1(scene);
                }
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, scene);
        CurrencyWorld w(size, dark);
        // Of the two sizes, 375 falls below this limit and 1200 above. The device has to be
        // switched before the page is built further down.
        if (size.width() < 500) {
            // The phone size is shown as a phone shows it: pulled to refresh, phone dialogs.
            auto phone = std::make_unique<FakeDeviceInfo>();
            phone->osKind = OsKind::IOS;
            DeviceInfo::setInstance(std::move(phone));
        }
        // Two ticks among the five give the choose_selected scene its two rows.
        CurrencyWorld::storeList(CurrencyWorld::defaultList(), {u"USD"_s, u"EUR"_s});
        // Fresh, so no fetch replaces the list while a picture is taken.
        CurrencyWorld::stampThrottle(0);
        auto *page = new CurrencyManagePage;
        w.ui.navigator()->push(page);
        QTRY_COMPARE(page->currencyRows().size(), 5);

        if (scene == u"base_confirm"_s) {
            Currency usd;
            usd.symbol = u"USD"_s;
            // Goes straight to the confirmation without passing through the chooser; the code is
            // all that is filled in of the currency.
            page->baseCurrencyWidget()->_switchBase(usd);
        } else if (scene == u"choose_base"_s) {
            tap(page->baseCurrencyWidget()->tile());
            // Searched from the window, because the sheet opens over the page and not inside it.
            QTRY_VERIFY(page->window()->findChild<ChooseCurrencyListSheet *>());
            QTRY_COMPARE(page->window()->findChild<ChooseCurrencyListSheet *>()->items().size(), 5);
        } else if (scene == u"choose_selected"_s) {
            auto *sheet = new SelectedCurrencyListSheet(u"币种管理"_s, {});
            showSheet(page, sheet);
            QTRY_COMPARE(sheet->items().size(), 2);
        } else if (scene == u"convert_fee"_s) {
            Asset jpy;
            jpy.assetId = 1;
            jpy.setCurrency(u"JPY"_s);
            CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, &jpy, 100.0, 2.0, 0);
            // Set after the values are built, so the amount is fixed here whatever the conversion
            // came to.
            values.targetValue = 14853.56;
            CurrencyConvertDialog::show(page, 0, jpy, values, {});
        } else if (scene == u"money_set"_s) {
            AssetCurrencySet money;
            money.record(u"CNY"_s, 12800.5);
            money.record(u"USD"_s, 350);
            money.record(u"JPY"_s, 52000);
            CurrencyMap map;
            for (const QJsonValue &v : CurrencyWorld::defaultList()) {
                const Currency c = *Currency::fromJson(v.toObject());
                // Keyed by code, so the sheet can find the rate of each amount recorded above;
                // CNY, USD and JPY are all in the list.
                map.insert(*c.symbol, c);
            }
            showSheet(page, new CurrencySetDetailSheet(u"换算详情"_s, u"汇率每半小时自动更新"_s, {}, money, map));
        }
        // Lets opening animations and late layout finish before the picture.
        QTest::qWait(300);
        const QImage shot = saveWindowShot(w.ui.window);
        QVERIFY(!shot.isNull());
        // The picture is in device pixels: at a ratio of 2 a 1200×700 window gives 2400×1400.
        QCOMPARE(shot.size(), w.ui.window.size() * shot.devicePixelRatio());
    }
};

QTEST_MAIN(TstCurrencyScreenshots)
#include "tst_currency_screenshots.moc"
