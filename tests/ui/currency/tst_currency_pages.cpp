// The currency management page, the base currency and the currency choosers, used as a
// person uses them in an offscreen window against a fake server: what is shown, stored and
// sent.
#include "currency_ui_fixture.h"

#include "core/config/local_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "platform/device_info.h"
#include "platform/haptics.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/base_currency_provider.h"
#include "ui/currency/base_currency_widget.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"
#include <QCheckBox>

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The fake server counts requests under these paths; a count of 0 for one of them is how a test
// proves that nothing was fetched or posted.
const QString kList = u"currency/listv2"_s;
const QString kUpdate = u"user/updateconfig"_s;

// Returns the first visible T below the navigator, or null. The visibility check leaves out a
// sheet or dialog that is hidden but not yet deleted, so the same call serves to wait for opening
// and for closing. T needs Q_OBJECT, because findChildren matches by meta-object.
template <typename T> T *findOpen(const Navigator *navigator)
{
    for (T *candidate : navigator->findChildren<T *>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// Matches the accessible name or the visible text, so a button that shows no text can be found
// too. Null when nothing matches; check it before tapping.
QAbstractButton *buttonNamed(const QWidget *root, const QString &accessibleName)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == accessibleName || button->text() == accessibleName)
            return button;
    }
    return nullptr;
}

// Rows of another widget type are passed over, and a currency without a symbol equals no code.
// Null until the row exists, so a test that has just opened a sheet waits on this call or on the
// row count before it taps.
CurrencySimpleItemWidget *sheetRow(const AbsListSheetBase *sheet, const QString &code)
{
    for (QWidget *row : sheet->rowWidgets()) {
        auto *item = qobject_cast<CurrencySimpleItemWidget *>(row);
        if (item && item->currency().symbol == code)
            return item;
    }
    return nullptr;
}

QList<CurrencySimpleItemWidget *> sheetRows(const AbsListSheetBase *sheet)
{
    QList<CurrencySimpleItemWidget *> out;
    for (QWidget *row : sheet->rowWidgets()) {
        if (auto *item = qobject_cast<CurrencySimpleItemWidget *>(row))
            out << item;
    }
    return out;
}

// Looks at the rows shown now, so during a search it gives null for a currency outside the result
// even though the page still holds it in fullList().
CurrencyManageItemWidget *pageRow(const CurrencyManagePage *page, const QString &code)
{
    for (CurrencyManageItemWidget *row : page->currencyRows()) {
        if (row->currency().symbol == code)
            return row;
    }
    return nullptr;
}

CurrencyManagePage *openPage(CurrencyWorld &w)
{
    auto *page = new CurrencyManagePage;
    w.ui.navigator()->push(page);
    return page;
}

// Records the events a base-currency change sends, in order.
struct EventLog
{
    EventScope scope;
    QStringList names;
    // The listeners hold this, so the log must stay where it was made: a copy or a move would
    // leave them writing to the old object.
    EventLog()
    {
        for (const char *name : {Events::assetRefreshLocal, Events::billMainRefreshLocal}) {
            const QString n = QString::fromLatin1(name);
            scope.add(n, [this, n](const QVariant &) { names << n; });
        }
    }
};

// Install it before the page is opened: the search test expects the page to come up without its
// refresh button. The reference is taken before the pointer is moved away and is good while this
// instance stays installed.
FakeDeviceInfo &installPhone()
{
    auto fake = std::make_unique<FakeDeviceInfo>();
    fake->osKind = OsKind::Android;
    FakeDeviceInfo &ref = *fake;
    DeviceInfo::setInstance(std::move(fake));
    return ref;
}
} // namespace

// The tests share no members; each builds its own CurrencyWorld. Where a test needs a stored list,
// the list and the age of the last fetch are set before the page or sheet opens, because that age
// decides whether the server is asked.
class TstCurrencyPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstOpeningWithAnEmptyTable()
    {
        CurrencyWorld w;
        CurrencyManagePage *page = nullptr;
        // -1 means not asked at all and -2 asked before openPage() returned. The 0 expected below
        // therefore proves that the page existed and had no rows when the request came.
        int rowsWhenAsked = -1;
        w.server.handle(kList, [&](const RecordedRequest &) {
            rowsWhenAsked = page ? int(page->currencyRows().size()) : -2;
            return CurrencyWorld::listReply(CurrencyWorld::defaultList());
        });
        page = openPage(w);
        QVERIFY(page->refreshButton()); // a desktop: the app bar has the refresh button
        QTRY_COMPARE(page->currencyRows().size(), 5);
        QCOMPARE(rowsWhenAsked, 0); // empty until the server answered
        QCOMPARE(w.server.count(kList), 1);
        QCOMPARE(w.server.requestsTo(kList).last().formValue(u"uid"_s), u"u1"_s);
        QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"AUD"_s, u"CNY"_s, u"EUR"_s, u"JPY"_s, u"USD"_s}));
        CurrencyManageItemWidget *usd = pageRow(page, u"USD"_s);
        QCOMPARE(usd->nameLabel()->text(), u"美元"_s);
        QCOMPARE(usd->priceLabel()->text(), u"USD($) ≈7.1"_s);
        QCOMPARE(pageRow(page, u"CNY"_s)->priceLabel()->text(), u"CNY(¥) ≈1.0"_s);
        QVERIFY(!usd->checkBox()->isChecked());
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(CurrencyDao().count(), 5);
        QCOMPARE(page->baseCurrencyWidget()->codeLabel()->text(), u"CNY"_s);
        QVERIFY(!page->isFirstLoad());
    }

    void theThrottleKeepsTheServerAway_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("requests");
        // The ages are 1,200,000 and 1,860,000 ms against a limit of 1,800,000, far enough from it
        // that the time the test itself takes does not tip a row over.
        QTest::newRow("within 30 minutes") << qint64(20 * 60 * 1000) << 0;
        QTest::newRow("after 30 minutes") << qint64(31 * 60 * 1000) << 1;
    }
    void theThrottleKeepsTheServerAway()
    {
        QFETCH(qint64, ageMs);
        QFETCH(int, requests);
        CurrencyWorld w;
        // Stored: three currencies, GBP ticked; the server lists five.
        CurrencyWorld::storeList({CurrencyWorld::serverCurrency(u"USD"_s, u"美元"_s, u"$"_s, 7.0),
                                  CurrencyWorld::serverCurrency(u"GBP"_s, u"英镑"_s, u"£"_s, 9.05),
                                  CurrencyWorld::serverCurrency(u"CNY"_s, u"人民币"_s, u"¥"_s, 1)},
                                 {u"GBP"_s});
        // Has to come before openPage(), since the page weighs this age when it loads.
        CurrencyWorld::stampThrottle(ageMs);
        QStringList shownWhenAsked;
        CurrencyManagePage *page = nullptr;
        w.server.handle(kList, [&](const RecordedRequest &) {
            shownWhenAsked = rowCodes(page->currencyRows());
            return CurrencyWorld::listReply(CurrencyWorld::defaultList());
        });
        page = openPage(w);
        QTRY_VERIFY(!page->isFirstLoad());
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        // A wrong request would need a moment to arrive; without the pause a count of 0 could be
        // read too early and pass.
        QTest::qWait(50);
        QCOMPARE(w.server.count(kList), requests);
        if (requests == 0) {
            // Ticked currencies come first and the others follow by code: GBP leads here, where
            // the alphabet alone would give CNY, GBP, USD.
            QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"GBP"_s, u"CNY"_s, u"USD"_s}));
            QVERIFY(pageRow(page, u"GBP"_s)->checkBox()->isChecked());
        } else {
            // The stored list showed at once; the server's replaced it.
            QCOMPARE(shownWhenAsked, (QStringList{u"GBP"_s, u"CNY"_s, u"USD"_s}));
            // GBP is missing from the server's list, so it disappears together with its tick and
            // the order is by code again.
            QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"AUD"_s, u"CNY"_s, u"EUR"_s, u"JPY"_s, u"USD"_s}));
        }

        // A refresh always asks the server.
        tap(page->refreshButton());
        // 0 becomes 1 and 1 becomes 2: in the first data row the stamp is still fresh, and the tap
        // gets past it.
        QTRY_COMPARE(w.server.count(kList), requests + 1);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(page->currencyRows().size(), 5);
    }

    void aFailedRefreshKeepsTheList()
    {
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        // An age of 0 keeps the opening from asking, so the one request counted below is the
        // tap's.
        CurrencyWorld::stampThrottle(0);
        CurrencyManagePage *page = openPage(w);
        QTRY_COMPARE(page->currencyRows().size(), 5);
        w.server.reply(kList, FakeReply::envelope(QJsonObject(), 500, u"服务器开小差了"_s));
        tap(page->refreshButton());
        QTRY_COMPARE(w.server.count(kList), 1);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(page->currencyRows().size(), 5);
        QCOMPARE(CurrencyDao().count(), 5);
        QVERIFY(w.ui.env.toasts().texts().contains(u"服务器开小差了"_s));
    }

    void searchClearingAndATickInAResult()
    {
        CurrencyWorld w;
        installPhone(); // haptic feedback exists; the list is refreshed by pulling
        auto haptics = std::make_unique<FakeHaptics>();
        FakeHaptics &fake = *haptics;
        Haptics::setInstance(std::move(haptics));
        LocalConfigs::setVibrateOn(true);
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        CurrencyWorld::stampThrottle(0);
        int selectChanges = 0;
        EventScope events;
        events.add(QString::fromLatin1(Events::currencySelectChange), [&](const QVariant &) { ++selectChanges; });

        CurrencyManagePage *page = openPage(w);
        QVERIFY(!page->refreshButton());
        QTRY_COMPARE(page->currencyRows().size(), 5);
        page->searchField()->setFocus();
        QTest::keyClicks(page->searchField(), u"u"_s);
        // The letter matches anywhere in the code and in either case; CNY and JPY have none. The
        // result has an order of its own, USD before EUR and AUD, unlike the full list.
        QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"USD"_s, u"EUR"_s, u"AUD"_s}));
        QTest::keyClicks(page->searchField(), u"s"_s);
        QCOMPARE(rowCodes(page->currencyRows()), QStringList{u"USD"_s});
        // Widening the text brings EUR and AUD back, which works because a search starts from the
        // full list and not from the last result.
        QTest::keyClick(page->searchField(), Qt::Key_Backspace);
        QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"USD"_s, u"EUR"_s, u"AUD"_s}));
        QCOMPARE(page->fullList().size(), 5);

        // Tick EUR in the result, once on its box and once more on the row: ticked again.
        tap(pageRow(page, u"EUR"_s)->checkBox());
        QVERIFY(pageRow(page, u"EUR"_s)->checkBox()->isChecked());
        // The tick is in the table as soon as the tap returns: 1 stands for ticked, -1 for not
        // ticked.
        QCOMPARE(CurrencyDao().findById(u"EUR"_s)->iscommon, 1);
        tap(pageRow(page, u"EUR"_s));
        QVERIFY(!pageRow(page, u"EUR"_s)->checkBox()->isChecked());
        QCOMPARE(CurrencyDao().findById(u"EUR"_s)->iscommon, -1);
        tap(pageRow(page, u"EUR"_s)->checkBox());
        QCOMPARE(selectChanges, 3);
        QCOMPARE(fake.performed, QList<HapticKind>(3, HapticKind::LightImpact));

        // Clearing the field shows the full list, EUR ticked there too.
        page->searchField()->selectAll();
        QTest::keyClick(page->searchField(), Qt::Key_Delete);
        // EUR keeps its place by code although it is now ticked. A tick does not reorder an open
        // page; ticked rows lead when the list is loaded with the tick stored, as GBP does in the
        // throttle test.
        QCOMPARE(rowCodes(page->currencyRows()), (QStringList{u"AUD"_s, u"CNY"_s, u"EUR"_s, u"JPY"_s, u"USD"_s}));
        QVERIFY(pageRow(page, u"EUR"_s)->checkBox()->isChecked());
        QVERIFY(!pageRow(page, u"USD"_s)->checkBox()->isChecked());
        // Typing the same text again searches again.
        QTest::keyClicks(page->searchField(), u"us"_s);
        QCOMPARE(rowCodes(page->currencyRows()), QStringList{u"USD"_s});
        // The choice stays on the device: nothing was posted.
        QCOMPARE(w.server.requests().size(), 0);
    }

    void theSelectedSheetFollowsTheTicks()
    {
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList(), {u"USD"_s});
        CurrencyWorld::stampThrottle(0);
        QStringList chosen;
        auto *sheet = new SelectedCurrencyListSheet(u"币种管理"_s, [&](const Currency &c) { chosen << *c.symbol; });
        showSheet(w.context(), sheet);
        QTRY_COMPARE(rowCodes(sheetRows(sheet)), QStringList{u"USD"_s});
        QCOMPARE(sheetRow(sheet, u"USD"_s)->priceLabel()->text(), u"USD($) ≈7.1"_s);

        // Its action opens the management page over it; a tick there reaches the sheet.
        QAbstractButton *manage = buttonNamed(sheet->titleRow(), u"管理"_s);
        QVERIFY(manage);
        tap(manage);
        auto *page = qobject_cast<CurrencyManagePage *>(w.ui.navigator()->pages().last());
        QVERIFY(page);
        QTRY_COMPARE(page->currencyRows().size(), 5);
        tap(pageRow(page, u"JPY"_s));
        // The sheet follows while the page still covers it. The new row is sorted in by code, JPY
        // before USD, not appended.
        QTRY_COMPARE(rowCodes(sheetRows(sheet)), (QStringList{u"JPY"_s, u"USD"_s}));
        QVERIFY(w.ui.navigator()->pop());
        QTRY_VERIFY(sheet->isVisible());
        tap(sheetRow(sheet, u"JPY"_s));
        QCOMPARE(chosen, QStringList{u"JPY"_s});
        QCOMPARE(w.server.requests().size(), 0);
    }

    void theSelectedSheetAsksTheServerAfter30Minutes()
    {
        CurrencyWorld w;
        // The stored 6.9 differs from the server's 7.1, so the price label tells which of the two
        // lists the sheet is showing.
        CurrencyWorld::storeList({CurrencyWorld::serverCurrency(u"USD"_s, u"美元"_s, u"$"_s, 6.9)}, {u"USD"_s});
        CurrencyWorld::stampThrottle(31 * 60 * 1000);
        auto *sheet = new SelectedCurrencyListSheet(u"币种管理"_s, {});
        showSheet(w.context(), sheet);
        QTRY_COMPARE(w.server.count(kList), 1);
        // Read again from the refreshed table: the tick kept, the new price.
        QTRY_COMPARE(sheetRow(sheet, u"USD"_s) ? sheetRow(sheet, u"USD"_s)->priceLabel()->text() : QString(),
                     u"USD($) ≈7.1"_s);
        QCOMPARE(sheetRows(sheet).size(), 1);
    }

    void choosingTheCurrentBaseChangesNothing()
    {
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        CurrencyWorld::stampThrottle(0);
        CurrencyManagePage *page = openPage(w);
        QTRY_COMPARE(page->currencyRows().size(), 5);
        tap(page->baseCurrencyWidget()->tile());
        ChooseCurrencyListSheet *chooser = nullptr;
        // The assignment sits inside the condition so that each retry searches anew and the
        // pointer is kept once the sheet shows; the extra parentheses mark it as intended.
        QTRY_VERIFY((chooser = findOpen<ChooseCurrencyListSheet>(w.ui.navigator())));
        QCOMPARE(child<QLabel>(chooser, "pnSheetTitle")->text(), u"选择本位币"_s);
        QTRY_COMPARE(sheetRows(chooser).size(), 5);
        tap(sheetRow(chooser, u"CNY"_s));
        QTRY_VERIFY(!findOpen<ChooseCurrencyListSheet>(w.ui.navigator()));
        // A dialog that must not come can't be waited for, so it is given a moment to appear.
        QTest::qWait(20);
        QVERIFY(!findOpen<PNDialogReact>(w.ui.navigator()));
        QCOMPARE(w.server.count(kUpdate), 0);
    }

    void changingTheBaseCurrency_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("ec"); // the server's answer
        QTest::addColumn<QString>("base");
        // No request goes out when the person cancels, so the 200 in this row is not sent.
        QTest::newRow("cancel: nothing posted") << false << 200 << u"CNY"_s;
        QTest::newRow("confirm") << true << 200 << u"USD"_s;
        QTest::newRow("refused: nothing changes") << true << 500 << u"CNY"_s;
    }
    // Follows one choice from the tile through the chooser, the confirmation and the post. USD is
    // chosen in each data row; the button and the server's answer decide whether it takes hold or
    // CNY remains.
    void changingTheBaseCurrency()
    {
        QFETCH(bool, confirm);
        QFETCH(int, ec);
        QFETCH(QString, base);
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        CurrencyWorld::stampThrottle(0);
        bool loadingShownWhenPosted = false;
        w.server.handle(kUpdate, [&](const RecordedRequest &) {
            // Sampled while the request is being answered, because the loading dialog is closed
            // again afterwards and a later look would miss it.
            loadingShownWhenPosted = findOpen<LoadingDialog>(w.ui.navigator()) != nullptr;
            return FakeReply::envelope(QJsonObject(), ec, ec == 200 ? QString() : u"设置失败"_s);
        });
        EventLog events;
        CurrencyManagePage *page = openPage(w);
        QTRY_COMPARE(page->currencyRows().size(), 5);
        tap(page->baseCurrencyWidget()->tile());
        ChooseCurrencyListSheet *chooser = nullptr;
        QTRY_VERIFY((chooser = findOpen<ChooseCurrencyListSheet>(w.ui.navigator())));
        QTRY_VERIFY(sheetRow(chooser, u"USD"_s));
        tap(sheetRow(chooser, u"USD"_s));
        PNDialogReact *dialog = nullptr;
        QTRY_VERIFY((dialog = findOpen<PNDialogReact>(w.ui.navigator())));
        QVERIFY(!findOpen<ChooseCurrencyListSheet>(w.ui.navigator()));
        QCOMPARE(child<QLabel>(dialog, "pnDialogTitle")->text(), u"提示"_s);
        QCOMPARE(child<QLabel>(dialog, "pnDialogMessage")->text(),
                 u"更换本位币，将产生以下影响，请谨慎操作：\n1. 若旧账单有币种转换，变更后，仍然保留旧的转换货币；\n"
                 u"2.若旧账单没有币种转换，则会以新的币种显示；\n3.所有统计数据将以新的本位币进行汇总；\n"
                 u"4.含有多币种的资产，将转换为本位币汇总；"_s);
        QCOMPARE(dialog->confirmButton()->text(), u"确定更换"_s);

        tap(confirm ? static_cast<QWidget *>(dialog->confirmButton()) : dialog->cancelButton());
        if (confirm) {
            QTRY_COMPARE(w.server.count(kUpdate), 1);
            const RecordedRequest posted = w.server.requestsTo(kUpdate).first();
            QCOMPARE(posted.formValue(u"uid"_s), u"u1"_s);
            // The field v holds JSON text. Comparing parsed objects ignores spacing and also
            // proves that basecur is the one key sent.
            QCOMPARE(QJsonDocument::fromJson(posted.formValue(u"v"_s).toUtf8()).object(),
                     (QJsonObject{{u"basecur"_s, u"USD"_s}}));
            QVERIFY(loadingShownWhenPosted);
            QTRY_VERIFY(!findOpen<LoadingDialog>(w.ui.navigator()));
        } else {
            QTest::qWait(50);
            QCOMPARE(w.server.count(kUpdate), 0);
        }
        // Stored setting, provider and label have to agree in all three cases; after a refusal
        // that means each still says CNY.
        QCOMPARE(UserApiConfigs::getBaseCurrency(), base);
        QCOMPARE(baseCurrencyProvider(u"u1"_s).value(), base);
        QCOMPARE(page->baseCurrencyWidget()->codeLabel()->text(), base);
        if (base == u"USD"_s) {
            // The exact list also fixes the order, assets before bills, and rules out an event
            // sent twice.
            QCOMPARE(events.names, (QStringList{u"asset.refresh_local"_s, u"bill.main_refresh_local"_s}));
            QCOMPARE(KV::getUserString(u"confu_basecur"_s), u"USD"_s);
        } else {
            QVERIFY(events.names.isEmpty());
        }
        if (ec != 200)
            QVERIFY(w.ui.env.toasts().texts().contains(u"设置失败"_s));
    }

    void theSettingsRowFollowsTheProvider()
    {
        CurrencyWorld w;
        auto *row = new BaseCurrencyWidget(buildOptionBgBottom(), false);
        auto *bold = new BaseCurrencyWidget(std::nullopt, true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(row);
        column->addWidget(bold);
        column->addStretch(1);
        w.ui.navigator()->push(page);
        QVERIFY(row->findChild<QWidget *>(u"baseCurrencyIcon"_s));
        QVERIFY(!bold->findChild<QWidget *>(u"baseCurrencyIcon"_s));
        QCOMPARE(row->codeLabel()->text(), u"CNY"_s);
        // The settings row: the title in normal weight; on the page: bold.
        QCOMPARE(child<QLabel>(row, "baseCurrencyTitle")->font().weight(), QFont::Normal);
        QCOMPARE(child<QLabel>(bold, "baseCurrencyTitle")->font().weight(), QFont::Bold);
        // No currency list is stored in this test and HKD still shows: the label needs nothing but
        // the code. Both widgets change before setValue() returns, so there is no wait.
        baseCurrencyProvider().setValue(u"HKD"_s);
        QCOMPARE(row->codeLabel()->text(), u"HKD"_s);
        QCOMPARE(bold->codeLabel()->text(), u"HKD"_s);
    }

    void theGuideExplainsTheBaseCurrency()
    {
        CurrencyWorld w;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *base = new BaseCurrencyWidget;
        column->addWidget(base);
        column->addStretch(1);
        w.ui.navigator()->push(page);
        QCOMPARE(base->guideLabel()->text(), u"关于本位币"_s);
        // Two rounds over the same page: a tap, then a long press, with the same sheet expected
        // from each.
        for (bool longPress : {false, true}) {
            if (longPress) {
                QTest::mousePress(base->guideLabel(), Qt::LeftButton);
                // The hold has to outlast the long-press time. A shorter one would count as a tap,
                // which opens the same sheet and would hide a broken long press.
                QTest::qWait(650);
                QTest::mouseRelease(base->guideLabel(), Qt::LeftButton);
            } else {
                tap(base->guideLabel());
            }
            IndexTipsListSheet *tips = nullptr;
            QTRY_VERIFY((tips = findOpen<IndexTipsListSheet>(w.ui.navigator())));
            QCOMPARE(tips->itemViews().size(), 3);
            QStringList texts;
            for (QWidget *item : tips->itemViews()) {
                for (QLabel *label : item->findChildren<QLabel *>()) {
                    // Drops labels of up to three characters, so that short ones beside the
                    // sentences stay out of the comparison.
                    if (label->text().size() > 3)
                        texts << label->text();
                }
            }
            QCOMPARE(texts, (QStringList{u"本位币一般指当前国家使用的货币，比如 人民币 CNY；"_s,
                                         u"所有非本位币的币种消费，在统计时，均会转换为本位币单位；"_s,
                                         u"本位币不要轻易调整，因为会影响到账单的统计；"_s}));
            auto *confirm = qobject_cast<SimpleSheetConfirmButtonWidget *>(tips->confirmButton());
            QCOMPARE(confirm->button()->findChild<QLabel *>()->text(), u"好的，知道了"_s);
            tap(confirm->button());
            // The sheet must be gone before the second round, or findOpen() would return the one
            // from the first.
            QTRY_VERIFY(!findOpen<IndexTipsListSheet>(w.ui.navigator()));
        }
    }

    void theCurrencyCode_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void theCurrencyCode()
    {
        QFETCH(bool, enabled);
        CurrencyWorld w;
        int taps = 0;
        auto *code = new CurrencyChooseWidget(
            u"USD"_s, [&] { ++taps; }, enabled);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(code, 0, Qt::AlignLeft);
        column->addStretch(1);
        w.ui.navigator()->push(page);
        QCOMPARE(code->accessibleName(), u"转换汇率"_s);
        const ThemeData &theme = ThemeManager::current();
        // Enabled, it wears the body colour and, while pressed, the secondary one; disabled, it
        // stays in the small-text colour throughout.
        QCOMPARE(code->currentColor(), enabled ? theme.textTheme.bodyMedium.color : theme.textTheme.bodySmall.color);
        // Press and release are sent apart, since the pressed colour shows between them.
        QTest::mousePress(code, Qt::LeftButton, Qt::NoModifier, code->rect().center());
        QCOMPARE(code->currentColor(), enabled ? theme.scheme.secondary : theme.textTheme.bodySmall.color);
        QTest::mouseRelease(code, Qt::LeftButton, Qt::NoModifier, code->rect().center());
        QCOMPARE(taps, enabled ? 1 : 0);
        QCOMPARE(code->currentColor(), enabled ? theme.textTheme.bodyMedium.color : theme.textTheme.bodySmall.color);
    }
};

QTEST_MAIN(TstCurrencyPages)
#include "tst_currency_pages.moc"
