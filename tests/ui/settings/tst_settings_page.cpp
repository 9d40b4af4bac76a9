// The settings page in an offscreen window, driven with taps: the rows by login and system,
// the three kinds of switch and what each stores and sends, the dialogs, the lock row, the
// data and help rows, the version row and the device line.

#include "settings_fixture.h"

#include "core/account/client_configs_refresh.h"
#include "core/account/home_switches.h"
#include "core/account/multi_currency_provider.h"
#include "core/auth/local_auth.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/config/local_configs.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/home_page/weekly/weekly_entry_helper.h"
#include "ui/settings/settings_routes.h"
#include "ui/theme/theme_helper.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_simple_dialog.h"

using namespace SettingsTest;

namespace {
// Joins the row ids of each group with commas, giving one string per group, so a comparison checks
// both the order of the rows and where one group ends. For example {{"a","b"},{"c"}} becomes
// {"a,b","c"}, which differs from {"a","b,c"} although the ids are the same.
QStringList flatten(const QList<QStringList> &groups)
{
    QStringList out;
    for (const QStringList &group : groups)
        out << group.join(u',');
    return out;
}

// Taps the option of the open option dialog with the object name.
void chooseOption(Navigator *navigator, const char *name)
{
    // The dialog must already be open, so callers wait for topModal() first. A failed QVERIFY here
    // returns only from this helper: the test is marked as failed, but its caller goes on with the
    // next line.
    QWidget *modal = topModal(navigator);
    QVERIFY(modal);
    auto *option = modal->findChild<QWidget *>(QString::fromLatin1(name));
    // The object name is the failure message, so a missing option can be told apart from a missing
    // dialog.
    QVERIFY2(option, name);
    tap(option);
}
} // namespace

// The tests address rows by id and check up to three sides of a tap: what the switch shows, what
// is stored, and what reached the fake server. Plain QCOMPARE is used where the effect must be
// there when the tap returns, and the QTRY_ forms where it may need the event loop. Login, system
// and window size are mostly set before openSettings(), because the rows depend on them.
class TstSettingsPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<World> w;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so no row
    // inherits the login, the stored keys or the requests held by an earlier World.
    void init() { w = std::make_unique<World>(); }
    void cleanup()
    {
        // The routes are static and outlive the World. The export factory set in dataRows()
        // captures a local variable of that test by reference, so it must not stay registered once
        // the test has returned.
        SettingsRoutes::setImportPage({});
        SettingsRoutes::setExportPage({});
        w.reset();
    }

    // Each expected string is one group in the form flatten() gives. The login adds the currency
    // group, asseton2, baoxiaoon, expandSubList, clearBills and replacedBills. The system decides
    // the rest: the desktop rows have shortcuts, both mobile rows have weibo instead, and vibrate
    // stands only in the Android phone row.
    void rowsByLoginAndSystem_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("os");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("groups");
        const QString head = QStringLiteral("crossPlatform");
        QTest::newRow("logged out, Linux")
            << false << int(OsKind::Linux) << QSize(1200, 700)
            << QStringList{head, QStringLiteral("theme"), QStringLiteral("couponon,billimageon,billflag,billtimeon"),
                           QStringLiteral("quickOpen,thousands,budgetEntry,weeklyEntry,security,moneycolor"),
                           QStringLiteral("import,export,category"), QStringLiteral("guide,shortcuts,version")};
        QTest::newRow("logged in, Windows")
            << true << int(OsKind::Windows) << QSize(1200, 700)
            << QStringList{
                   head,
                   QStringLiteral("theme"),
                   QStringLiteral("mcurrency,baseCurrency"),
                   QStringLiteral("asseton2,baoxiaoon,couponon,billimageon,billflag,billtimeon"),
                   QStringLiteral("quickOpen,thousands,expandSubList,budgetEntry,weeklyEntry,security,moneycolor"),
                   QStringLiteral("import,export,clearBills,replacedBills,category"),
                   QStringLiteral("guide,shortcuts,version")};
        QTest::newRow("logged in, Android phone")
            << true << int(OsKind::Android) << QSize(375, 812)
            << QStringList{head,
                           QStringLiteral("theme"),
                           QStringLiteral("mcurrency,baseCurrency"),
                           QStringLiteral("asseton2,baoxiaoon,couponon,billimageon,billflag,billtimeon"),
                           QStringLiteral("quickOpen,thousands,vibrate,expandSubList,budgetEntry,weeklyEntry,security,"
                                          "moneycolor"),
                           QStringLiteral("import,export,clearBills,replacedBills,category"),
                           QStringLiteral("guide,weibo,privacy,version")};
        QTest::newRow("logged out, iOS tablet")
            << false << int(OsKind::IOS) << QSize(800, 1000)
            << QStringList{head, QStringLiteral("theme"), QStringLiteral("couponon,billimageon,billflag,billtimeon"),
                           QStringLiteral("quickOpen,thousands,budgetEntry,weeklyEntry,security,moneycolor"),
                           QStringLiteral("import,export,category"), QStringLiteral("guide,weibo,version")};
    }
    void rowsByLoginAndSystem()
    {
        QFETCH(bool, login);
        QFETCH(int, os);
        QFETCH(QSize, window);
        QFETCH(QStringList, groups);
        // Size, system and login are all in place before the page is opened, so the groups
        // compared below are those of the first build and not of a later rebuild.
        w->ui.window.resize(window);
        w->useSystem(OsKind(os));
        if (login)
            w->logIn();
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QCOMPARE(flatten(page->groups()), groups);
        QCOMPARE(page->appBar()->findChild<QLabel *>()->text(), QStringLiteral("设置中心"));
        // The multi-currency switch on: the management row with the base currency instead.
        if (login) {
            tapRow(page, QStringLiteral("mcurrency"));
            QTRY_VERIFY(page->row(QStringLiteral("currencyManage")));
            // Group 2 follows the head and the theme. It keeps its two entries: currencyManage
            // takes the place of baseCurrency, so the indexes of the later groups don't move.
            QCOMPARE(page->groups().at(2), (QStringList{QStringLiteral("mcurrency"), QStringLiteral("currencyManage")}));
            QCOMPARE(page->row(QStringLiteral("currencyManage"))->findChild<QLabel *>("settingsBaseCurrencyCode")->text(),
                     QStringLiteral("CNY"));
        }
    }

    // The multi-currency switch changes the row under it, not the place of the rows below: the
    // next switch stays under the pointer, whichever way the switch goes, in both looks.
    void theRowsBelowStayWhenTheCurrencySwitchChanges_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("760 x 560") << QSize(760, 560);
    }
    void theRowsBelowStayWhenTheCurrencySwitchChanges()
    {
        QFETCH(QSize, window);
        w->ui.window.resize(window);
        w->logIn();
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        const auto rowTop = [page] {
            // The row is looked up by id on every call, so the lambda still works if the row
            // widget was replaced. A missing row gives -1, which fails the "> 0" wait below
            // instead of crashing.
            QWidget *row = page->row(QStringLiteral("asseton2"));
            return row ? row->mapTo(page, QPoint(0, 0)).y() : -1;
        };
        QTRY_VERIFY(rowTop() > 0);
        // Taken once, before the first tap. Both directions of the switch are compared with this
        // same value, so small shifts can't add up unnoticed over the two taps.
        const int before = rowTop();
        tapRow(page, QStringLiteral("mcurrency"));
        QTRY_VERIFY(page->row(QStringLiteral("currencyManage")));
        // The new row may exist before the layout has placed it. Handling the pending events first
        // keeps the check below from passing on the old position.
        QCoreApplication::processEvents();
        // One pixel of difference is allowed for rounding. The message gives both positions, so a
        // failure shows how far the row jumped.
        QTRY_VERIFY2(qAbs(rowTop() - before) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(rowTop())));
        tapRow(page, QStringLiteral("mcurrency"));
        QTRY_VERIFY(page->row(QStringLiteral("baseCurrency")));
        QCoreApplication::processEvents();
        QTRY_VERIFY2(qAbs(rowTop() - before) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(rowTop())));
    }

    // By keyboard: Tab reaches every row in the order the rows stand, top to bottom; Space or
    // Enter on a switch row turns its switch, and the focus stays on that row, which stays in
    // its place.
    void theRowsByKeyboard_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("row");
        QTest::addColumn<Qt::Key>("key");
        // The row ids are plain literals here: Qt Test stores a const char * as a QString, which
        // is why they fit the QString column.
        QTest::newRow("1280 x 800, Space on 千分位") << QSize(1280, 800) << "thousands" << Qt::Key_Space;
        QTest::newRow("1280 x 800, Enter on 多币种") << QSize(1280, 800) << "mcurrency" << Qt::Key_Return;
        QTest::newRow("760 x 560, Enter on 千分位") << QSize(760, 560) << "thousands" << Qt::Key_Return;
        QTest::newRow("760 x 560, Space on 多币种") << QSize(760, 560) << "mcurrency" << Qt::Key_Space;
    }
    void theRowsByKeyboard()
    {
        QFETCH(QSize, window);
        QFETCH(QString, row);
        QFETCH(Qt::Key, key);
        w->ui.window.resize(window);
        w->logIn();
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        // All groups in one list, so the index of an id is its place from top to bottom. The list
        // is read before any switch is turned and stays usable afterwards: turning on mcurrency
        // replaces only the entry after it, so the index of mcurrency itself holds.
        QStringList ids;
        for (const QStringList &group : page->groups())
            ids << group;
        // The row (by its place among the rows) holding a widget, -1 for none.
        const auto rowOf = [&](const QWidget *focused) {
            for (int i = 0; i < ids.size(); ++i) {
                // An id from the list may have no row any more, as baseCurrency has none once the
                // multi-currency switch is on. Such ids are passed over.
                const QWidget *r = page->row(ids[i]);
                // The focus may rest on a child of the row, such as its switch, and that counts as
                // the row too. With no focused widget at all nothing matches and the result is -1.
                if (r && (r == focused || r->isAncestorOf(focused)))
                    return i;
            }
            return -1;
        };
        // The rows a keyboard user must reach: those that take a tap.
        QList<int> tappable;
        for (int i = 0; i < ids.size(); ++i) {
            // A row that isn't a PNInkWell gives a null cast, and one with Qt::NoFocus can't be
            // reached by Tab. Neither is expected in the walk.
            const auto *r = qobject_cast<const PNInkWell *>(page->row(ids[i]));
            if (r && r->focusPolicy() != Qt::NoFocus)
                tappable << i;
        }
        // Without this the walk could succeed while proving nothing: with an empty or very short
        // list there would be hardly a row to miss.
        QVERIFY(tappable.size() > 5);
        page->row(ids[tappable.first()])->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(rowOf(QApplication::focusWidget()), tappable.first());
        QList<int> reached{tappable.first()};
        // Tab may stop outside the rows or several times inside one, so there are more key presses
        // than rows. Four per row is the upper bound that ends the loop if the last row is never
        // reached.
        for (int i = 0; i < 4 * ids.size() && reached.last() != tappable.last(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const int at = rowOf(QApplication::focusWidget());
            if (at < 0 || at == reached.last())
                continue; // a stop outside the rows, or another one in the same row
            // Only a move downwards is accepted here. A row that was jumped over doesn't fail at
            // this point but is found below: if 0, 1 and 2 take a tap and the walk went 0, 2, then
            // row 1 ends up in missed.
            QVERIFY2(at > reached.last(),
                     qPrintable(
                         QStringLiteral("Tab went from %1 back to %2").arg(ids.value(reached.last()), ids.value(at))));
            reached << at;
        }
        QStringList missed;
        for (const int i : std::as_const(tappable))
            if (!reached.contains(i))
                missed << ids[i];
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached by Tab: ") + missed.join(u',')));

        QWidget *target = page->row(row);
        QVERIFY(target);
        // Scrolling and focusing come before the position is measured, since both may move the
        // list. Otherwise that scroll would look like a shift caused by the switch.
        page->list()->ensureWidgetVisible(target);
        target->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const int top = target->mapTo(page, QPoint(0, 0)).y();
        const bool before = switchShows(page, row);
        // The key goes to whatever holds the focus, not straight to target, so the test fails if
        // the row didn't really take the focus.
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_COMPARE(switchShows(page, row), !before);
        QTRY_VERIFY(page->row(row));
        // The row is fetched again by its id instead of through target, so the check doesn't
        // depend on the widget having survived the change of the switch.
        QTRY_COMPARE(page->row(row)->mapTo(page, QPoint(0, 0)).y(), top);
        QTRY_COMPARE(rowOf(QApplication::focusWidget()), int(ids.indexOf(row)));
    }

    // Nobody logged in: the switches the server keeps are stored under the bare key, nothing is
    // sent; the toggles that need a login say so and change nothing.
    void loggedOutSwitches_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("before");
        QTest::newRow("coupon") << QStringLiteral("couponon") << QStringLiteral("confu_couponon") << true;
        QTest::newRow("bill flag") << QStringLiteral("billflag") << QStringLiteral("confu_billflag") << true;
        QTest::newRow("bill time") << QStringLiteral("billtimeon") << QStringLiteral("confu_billtimeon") << false;
        QTest::newRow("thousands") << QStringLiteral("thousands") << QStringLiteral("confu_thousands") << false;
    }
    // The column "before" is what the switch shows with nothing stored, so these rows also fix the
    // defaults without a login: coupon and bill flag on, bill time and thousands off.
    void loggedOutSwitches()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(bool, before);
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QCOMPARE(switchShows(page, row), before);
        tapRow(page, row);
        QCOMPARE(switchShows(page, row), !before);
        // The value is an optional, so a key that was never written fails the comparison instead
        // of passing as 0. For couponon, on by default, the first tap must store 0 and the second
        // 1.
        QCOMPARE(KV::getSysInt(key), std::optional<qint64>(before ? 0 : 1));
        // And back with a tap on the switch itself.
        tap(page->switchOf(row));
        // The switch lies inside a row that takes taps as well. If one tap were handled by both,
        // the state would flip twice and end where it was.
        QCOMPARE(switchShows(page, row), before);
        QCOMPARE(KV::getSysInt(key), std::optional<qint64>(before ? 1 : 0));
        // Proving that nothing is sent needs some time for a late request to arrive before the
        // list is read.
        QTest::qWait(50);
        // No call (the pictures of the page come from the same server).
        QStringList calls;
        for (const RecordedRequest &request : w->server.requests())
            if (!request.path.startsWith(QStringLiteral("/static/")))
                calls << request.path;
        QCOMPARE(calls, QStringList());
    }

    void loginOnlyTogglesLoggedOut_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("bill image") << QStringLiteral("billimageon");
        QTest::newRow("budget card") << QStringLiteral("budgetEntry");
        QTest::newRow("categories") << QStringLiteral("category");
    }
    // One body serves rows of different kinds, so it compares the state before and after the tap
    // rather than with a fixed value.
    void loginOnlyTogglesLoggedOut()
    {
        QFETCH(QString, row);
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        const bool before = switchShows(page, row);
        const int pages = int(w->ui.navigator()->pages().size());
        tapRow(page, row);
        QCOMPARE(w->toasts(), QStringList{QStringLiteral("请先登录")});
        QCOMPARE(switchShows(page, row), before);
        // For the category row the tap would lead to another page, so the number of pages must
        // stay the same as well.
        QCOMPARE(int(w->ui.navigator()->pages().size()), pages);
        // Both keys are checked for every data row. A refused tap must leave no stored value
        // behind, since that could later be taken for a choice of the user.
        QVERIFY(!KV::containsKey(QStringLiteral("confu_billimageon")));
        QVERIFY(!KV::containsKey(QStringLiteral("budget_main_entry_-1")));
    }

    // Logged in: each switch the server keeps sends one request holding only its key.
    void loggedInSwitchesSendOneRequest_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("after");
        QTest::newRow("multi-currency") << QStringLiteral("mcurrency") << QStringLiteral("mcurrency") << true;
        QTest::newRow("accounts") << QStringLiteral("asseton2") << QStringLiteral("asseton2") << false;
        QTest::newRow("reimbursement") << QStringLiteral("baoxiaoon") << QStringLiteral("baoxiaoon") << true;
        QTest::newRow("coupon, off for users registered from mid-2022") << QStringLiteral("couponon") << QStringLiteral("couponon") << true;
        QTest::newRow("bill image") << QStringLiteral("billimageon") << QStringLiteral("billimageon") << false;
        QTest::newRow("bill flag") << QStringLiteral("billflag") << QStringLiteral("billflag") << false;
        QTest::newRow("bill time") << QStringLiteral("billtimeon") << QStringLiteral("billtimeon") << true;
        QTest::newRow("thousands") << QStringLiteral("thousands") << QStringLiteral("thousands") << true;
    }
    // The column "after" is the state one tap must lead to, so each switch starts at the opposite.
    // For couponon that means off at the start, while loggedOutSwitches() finds it on without a
    // login.
    void loggedInSwitchesSendOneRequest()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(bool, after);
        w->logIn();
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QVariantList refreshes;
        // Registered before the tap so that no event is missed. The list only counts the calls;
        // the payload is not looked at.
        eventBus().addListener(QString::fromLatin1(Events::billMainRefreshUi), [&](const QVariant &) { refreshes << 1; });
        tapRow(page, row);
        QTRY_COMPARE(w->server.count(kUpdateConfig), 1);
        // The whole object is compared, not just one field, so a request carrying a second key
        // fails. The state travels as the number 1 or 0, not as a JSON boolean.
        QCOMPARE(w->sentConfigs().first(), (QJsonObject{{key, after ? 1 : 0}}));
        QCOMPARE(w->server.requestsTo(kUpdateConfig).last().formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // With a login the value is stored among the user's keys, under the same "confu_" name
        // that the logged-out test reads with getSysInt().
        QCOMPARE(KV::getUserInt(QStringLiteral("confu_") + key), std::optional<qint64>(after ? 1 : 0));
        QTRY_COMPARE(switchShows(page, row), after);
        // Only the thousands switch asks the main bill list to redraw. For the other keys the
        // count must stay 0.
        QCOMPARE(refreshes.size(), key == QLatin1String("thousands") ? 1 : 0);
        // These two switches also feed a shared provider, which has to change along with the
        // stored value.
        if (key == QLatin1String("asseton2"))
            QCOMPARE(assetSwitchProvider().value(), after);
        if (key == QLatin1String("mcurrency"))
            QCOMPARE(multiCurrencyProvider().value(), after);
        // The wait above ends with the first request. This pause gives a second one time to show
        // up before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(w->server.count(kUpdateConfig), 1);
    }

    // A switch whose request failed stays as set, goes again before the next client
    // configuration stores "userconfigs", and outlives the server's older value.
    void aFailedSwitchSurvivesTheNextUserConfigs()
    {
        w->logIn();
        // Two replies set up the conflict: the update is refused with code 500, and client/init
        // still reports billtimeon as 0, the value from before the tap.
        w->server.reply(kUpdateConfig, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务繁忙")));
        w->server.reply(QStringLiteral("client/init"),
                        FakeReply::envelope(QJsonObject{
                            {QStringLiteral("userconfigs"), QJsonObject{{QStringLiteral("billtimeon"), 0}}}}));
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        tapRow(page, QStringLiteral("billtimeon"));
        QTRY_COMPARE(w->server.count(kUpdateConfig), 1);
        // The refusal doesn't turn the switch back; the user only sees the server's message as a
        // toast.
        QVERIFY(switchShows(page, QStringLiteral("billtimeon")));
        QTRY_VERIFY(w->toasts().contains(QStringLiteral("服务繁忙")));

        // Dropping the first attempt makes the first recorded request below the one sent by the
        // refresh.
        w->server.clearRequests();
        QCoro::waitFor(refresh_client_configs(true));
        // The order is the point: the unsent value must go out before client/init is asked.
        QCOMPARE(w->server.requests().first().path, QStringLiteral("/user/updateconfig"));
        QCOMPARE(w->sentConfigs(), (QList<QJsonObject>{QJsonObject{{QStringLiteral("billtimeon"), 1}}}));
        // The reply of client/init said 0, so reading on here shows that the local choice wasn't
        // overwritten.
        QVERIFY(UserApiConfigs::isBillTimeOpen());
        // Opened again, the page still shows it on.
        w->ui.navigator()->pop();
        // The first page was popped, so this one has to take its state from storage and not from a
        // value kept in a widget.
        page = w->openSettings();
        QVERIFY(page);
        QVERIFY(switchShows(page, QStringLiteral("billtimeon")));
    }

    // The money colour: the choice in force changes nothing for red, and is sent again for green.
    void moneyColour()
    {
        w->logIn();
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QVariantList events;
        eventBus().addListener(QString::fromLatin1(Events::moneyColorSwitch),
                               [&](const QVariant &payload) { events << payload; });
        // The label is kept for the whole test and read again after each choice, so the row must
        // update its text in place and not replace the label.
        QLabel *name = page->row(QStringLiteral("moneycolor"))->findChild<QLabel *>("settingsMoneyColorName");
        QCOMPARE(name->text(), QStringLiteral("红色支出，绿色收入"));

        tapRow(page, QStringLiteral("moneycolor"));
        QTRY_VERIFY(topModal(w->ui.navigator()));
        QVERIFY(topModal(w->ui.navigator())->findChild<PNSimpleDialogTitle *>()->text() == QStringLiteral("收支金额颜色"));
        chooseOption(w->ui.navigator(), "moneyColorRed");
        QTRY_VERIFY(!topModal(w->ui.navigator()));
        // The dialog is already closed here, but a request could still be on its way. The pause
        // lets it arrive before the count is compared with 0.
        QTest::qWait(50);
        QCOMPARE(w->server.count(kUpdateConfig), 0);
        QVERIFY(events.isEmpty());

        // Round 1 changes red to green; round 2 picks green while it is already in force. Both
        // must send a request and fire the event, so after round 2 there are two requests and the
        // events are {false, false}.
        for (int round = 1; round <= 2; ++round) {
            tapRow(page, QStringLiteral("moneycolor"));
            QTRY_VERIFY(topModal(w->ui.navigator()));
            chooseOption(w->ui.navigator(), "moneyColorGreen");
            QTRY_COMPARE(w->server.count(kUpdateConfig), round);
            QCOMPARE(w->sentConfigs().last(), (QJsonObject{{QStringLiteral("moneycolor"), 0}}));
            QCOMPARE(events, QVariantList(round, false));
            QVERIFY(!UserApiConfigs::getMoneyColorFlag());
            QCOMPARE(name->text(), QStringLiteral("绿色支出，红色收入"));
            // The next round taps the row again, so the dialog has to be gone first or it would
            // still lie over the page.
            QTRY_VERIFY(!topModal(w->ui.navigator()));
        }
    }

    // Goes from following the system to dark and back. After each choice the look, the stored id
    // and the name in the row must agree, with the page open all the time.
    void themeAppliedAtOnce()
    {
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QLabel *name = page->row(QStringLiteral("theme"))->findChild<QLabel *>("settingsThemeName");
        QCOMPARE(name->text(), QStringLiteral("跟随系统"));
        // The test relies on the system look being light here. That makes the change to dark
        // visible, and the return to it as well.
        QVERIFY(!isDarkTheme());
        tapRow(page, QStringLiteral("theme"));
        QTRY_VERIFY(topModal(w->ui.navigator()));
        chooseOption(w->ui.navigator(), "themeDark");
        QTRY_VERIFY(isDarkTheme());
        QCOMPARE(ThemeHelper::getThemeId(), QStringLiteral("dark"));
        QCOMPARE(themeProvider().value(), QStringLiteral("dark"));
        QCOMPARE(name->text(), QStringLiteral("深色"));
        tapRow(page, QStringLiteral("theme"));
        QTRY_VERIFY(topModal(w->ui.navigator()));
        chooseOption(w->ui.navigator(), "themeAuto");
        QTRY_VERIFY(!isDarkTheme());
        // Following the system is kept as a null id, not as a name of its own, so code that reads
        // the id has to accept null.
        QVERIFY(ThemeHelper::getThemeId().isNull());
        QCOMPARE(name->text(), QStringLiteral("跟随系统"));
    }

    // The lock marks follow what the option sheet reports.
    void lockMarksFollowTheSheet()
    {
        w->logIn();
        // Saved before the page is opened, so the first marks come from storage. Type 2 is the one
        // shown with the PIN mark and without the face mark.
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1234")));
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QWidget *row = page->row(QStringLiteral("security"));
        QVERIFY(row->findChild<QWidget *>("settingsLockPin"));
        QVERIFY(!row->findChild<QWidget *>("settingsLockFace"));
        tapRow(page, QStringLiteral("security"));
        SecurityProtectOptionSheet *sheet = nullptr;
        // The assignment inside the condition is deliberate: it is repeated on each try until the
        // sheet is visible, and leaves the pointer ready for the tap. The extra parentheses mark
        // it as intended.
        QTRY_VERIFY((sheet = visibleChild<SecurityProtectOptionSheet>(w->ui.navigator())));
        tap(sheet->noneRow());
        // The value -1 stands for no lock. The page, its mark and the stored type are checked
        // separately, so a page that only changed its look would fail.
        QTRY_COMPARE(page->lockType(), -1);
        QTRY_VERIFY(!row->findChild<QWidget *>("settingsLockPin"));
        QCOMPARE(getSecurityProtectType(), -1);
    }

    // "account.change" brings the rows of a login while the switches read at the start stay.
    void accountChangeRebuildsTheRows()
    {
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QVERIFY(!page->row(QStringLiteral("mcurrency")));
        QVERIFY(!switchShows(page, QStringLiteral("billtimeon")));
        w->logIn();
        // Written straight to storage, past the switch. A page that read its switches again after
        // the login would now show this one as on, so the check below, which expects it off,
        // proves that the value from the opening is kept.
        KV::saveUserInt(QStringLiteral("confu_billtimeon"), 1);
        QTRY_VERIFY(page->row(QStringLiteral("mcurrency")));
        QVERIFY(page->row(QStringLiteral("asseton2")));
        QVERIFY(page->row(QStringLiteral("clearBills")));
        QVERIFY(!switchShows(page, QStringLiteral("billtimeon")));

        QVERIFY(AccountManager::instance().onLogout());
        QTRY_VERIFY(!page->row(QStringLiteral("mcurrency")));
        QVERIFY(!page->row(QStringLiteral("expandSubList")));
        // Logged out, the currency group is gone and the switch group moves up to index 2. It
        // starts with couponon because asseton2 and baoxiaoon are gone too.
        QCOMPARE(page->groups().at(2).first(), QStringLiteral("couponon"));
    }

    // Turns the switches that stay on the device, one after the other on a single page, and checks
    // at the end that none of them called the server.
    void deviceSwitches()
    {
        w->logIn();
        // The stored type and the shared provider are set together, so the weekly card starts as
        // shown. The type 12 is chosen to differ from the 1 that turning the card on again must
        // give.
        KV::saveUserInt(WeeklyEntryHelper::settingKey(-1), 12);
        weeklyEntryParamProvider().refreshType(12);
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        // Quick open, a user key.
        tapRow(page, QStringLiteral("quickOpen"));
        // The default passed in is the opposite of the expected value, so a key that was never
        // written would fail. The budget check below does the same with true.
        QCOMPARE(KV::getUserBool(QStringLiteral("isQuickOpen"), false), true);
        // Expanding the sub-lists: a user configuration that is never sent.
        tapRow(page, QStringLiteral("expandSubList"));
        QCOMPARE(UserApiConfigs::isExpandSubList(), false);
        // The budget card: the book's key and the shared value.
        QVERIFY(switchShows(page, QStringLiteral("budgetEntry")));
        tapRow(page, QStringLiteral("budgetEntry"));
        QCOMPARE(KV::getUserBool(QStringLiteral("budget_main_entry_-1"), true), false);
        QVERIFY(!homeEntryBudgetProvider().value());
        QVERIFY(!switchShows(page, QStringLiteral("budgetEntry")));
        // The weekly card: hidden from any value, back on as this week's spending.
        QVERIFY(switchShows(page, QStringLiteral("weeklyEntry")));
        tapRow(page, QStringLiteral("weeklyEntry"));
        // Hiding the card stores -1 in place of the type, so the earlier 12 is lost. That is why
        // turning it on again gives 1 and not 12.
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), -1);
        QCOMPARE(weeklyEntryParamProvider().params().type, -1);
        QVERIFY(!switchShows(page, QStringLiteral("weeklyEntry")));
        tapRow(page, QStringLiteral("weeklyEntry"));
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), 1);
        QVERIFY(switchShows(page, QStringLiteral("weeklyEntry")));
        QTest::qWait(50);
        QCOMPARE(w->server.count(kUpdateConfig), 0);
    }

    // The vibrate row exists only on some systems, so the phone size and Android must be set
    // before the page is opened. No login is needed for it.
    void vibrationOnPhones()
    {
        w->ui.window.resize(375, 812);
        w->useSystem(OsKind::Android);
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        QVERIFY(!switchShows(page, QStringLiteral("vibrate")));
        tapRow(page, QStringLiteral("vibrate"));
        QVERIFY(LocalConfigs::isVibrateOn());
        QVERIFY(switchShows(page, QStringLiteral("vibrate")));
    }

    // The switch rows speak for their switch.
    void accessibleNames()
    {
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        // The name holds the title, the current state and a hint on how to change it. Since the
        // state is part of the text, the row has to renew the name after each tap, as the second
        // check shows.
        QCOMPARE(page->row(QStringLiteral("billtimeon"))->accessibleName(),
                 QStringLiteral("账单时间 已关闭 点两下来切换设置"));
        tapRow(page, QStringLiteral("billtimeon"));
        QCOMPARE(page->row(QStringLiteral("billtimeon"))->accessibleName(),
                 QStringLiteral("账单时间 已开启 点两下来切换设置"));
        // The description is taken as the second label of the row, so a label added before it
        // would shift the index and break this check.
        QCOMPARE(page->row(QStringLiteral("thousands"))->findChildren<QLabel *>().at(1)->text(),
                 QStringLiteral("金额显示千分位，比如 123,456.78"));
    }

    // The data rows: the login message, then the registered page or "暂未支持".
    void dataRows()
    {
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        tapRow(page, QStringLiteral("import"));
        tapRow(page, QStringLiteral("export"));
        QCOMPARE(w->toasts(), (QStringList{QStringLiteral("未登录用户因为无法区分数据来源，所以暂不支持导入"),
                                           QStringLiteral("未登录用户没有数据来源，所以无法导出")}));
        // Cleared so that the exact comparison below sees only the toast of the next tap.
        w->ui.env.toasts().clear();
        w->logIn();
        // The rows of the login appear with a rebuild. Waiting for clearBills makes sure that the
        // next tap meets the new rows.
        QTRY_VERIFY(page->row(QStringLiteral("clearBills")));
        tapRow(page, QStringLiteral("export"));
        // No export page is registered yet, so the logged-in user gets the message for unsupported
        // functions instead of a new page.
        QCOMPARE(w->toasts(), QStringList{QStringLiteral("暂未支持")});
        QPointer<QWidget> exportPage;
        // The factory runs only when the row is tapped. It leaves the page it made in exportPage,
        // so the test can check that this very widget is on top of the navigator.
        SettingsRoutes::setExportPage([&exportPage] {
            auto *p = new QWidget;
            p->setObjectName(QStringLiteral("exportStandIn"));
            exportPage = p;
            return p;
        });
        tapRow(page, QStringLiteral("export"));
        QTRY_VERIFY(exportPage && w->ui.navigator()->pages().last() == exportPage);
    }

    void versionRowAndDeviceLine()
    {
        FakeDeviceInfo *device = w->useSystem(OsKind::Linux);
        // The fake package data must be filled in before the page opens, because the version text
        // is built from it as version, hyphen, build number: "3.0.11" and "716" give "3.0.11-716".
        device->package.version = QStringLiteral("3.0.11");
        device->package.buildNumber = QStringLiteral("716");
        SettingsPage *page = w->openSettings();
        QVERIFY(page);
        auto *version = page->row(QStringLiteral("version"))->findChild<QLabel *>("settingsVersionText");
        QTRY_COMPARE(version->text(), QStringLiteral("3.0.11-716"));
        tapRow(page, QStringLiteral("version"));
        QTRY_VERIFY(visibleChild<UpgradeInfoDialog>(w->ui.navigator()));
        // Closed so that the dialog doesn't cover the device line, which is tapped further down.
        w->ui.navigator()->findChild<UpgradeInfoDialog *>()->close();

        auto *text = page->deviceLine()->findChild<QLabel *>("settingsDeviceText");
        // The expected text uses the page's own pixel ratio, so the test doesn't depend on the
        // scale it is run with.
        const qreal dpr = page->devicePixelRatioF();
        const QString info = SettingsPage::deviceInfoText(QSizeF(1200, 700), dpr);
        QCOMPARE(text->text(), QStringLiteral("DeviceInfo ") + info);
        // The line may lie outside the visible part of the list, and a tap would miss it without
        // this scroll.
        page->list()->ensureWidgetVisible(page->deviceLine());
        tap(page->deviceLine());
        // Only the sizes are copied; the "DeviceInfo " prefix of the label is left out.
        QCOMPARE(w->clipboard->text(), info);
        QVERIFY(w->toasts().contains(QStringLiteral("分辨率信息已复制")));
    }

    void deviceInfoText_data()
    {
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("text");
        QTest::newRow("ratio 1.5") << QSizeF(1200, 700) << 1.5 << QStringLiteral("logic=1200x700 pixel=1800x1050");
        QTest::newRow("ratio 1") << QSizeF(375, 812) << 1.0 << QStringLiteral("logic=375x812 pixel=375x812");
        // Fractions are cut off, not rounded, and the pixels come from the uncut size: 411.5 *
        // 2.625 = 1080.19 gives 1080, while the already cut 411 would give 1078. Likewise 731.4 *
        // 2.625 = 1919.93 gives 1919 and not 1920.
        QTest::newRow("truncated") << QSizeF(411.5, 731.4) << 2.625 << QStringLiteral("logic=411x731 pixel=1080x1919");
    }
    void deviceInfoText()
    {
        QFETCH(QSizeF, logical);
        QFETCH(qreal, ratio);
        QFETCH(QString, text);
        QCOMPARE(SettingsPage::deviceInfoText(logical, ratio), text);
    }

    // Closed before its rows come: the delayed start does nothing.
    void closedBeforeTheRows()
    {
        // A QPointer becomes null when the page is destroyed, which is how the test sees that
        // pop() has deleted it.
        QPointer<SettingsPage> page = new SettingsPage;
        gotoPage(w->ui.context(), page);
        // Long enough for the page to be shown, but short enough that its delayed start is still
        // waiting when the page is popped.
        QTest::qWait(50);
        w->ui.navigator()->pop();
        QTRY_VERIFY(!page);
        // Waits past the delay, so a start that outlived the page would run now, while the test
        // can still notice it.
        QTest::qWait(400);
        // Unlike in loggedOutSwitches(), the pictures aren't filtered out here: a page closed this
        // early must not have asked for those either.
        QCOMPARE(w->server.requests().size(), 0);
    }
};

// The class with Q_OBJECT stands in this .cpp and not in a header, so the moc output has to be
// included after it.
QTEST_MAIN(TstSettingsPage)
#include "tst_settings_page.moc"
