// The cross-platform card and page as a person uses them, the rating prompt's rules and where
// its links go, and the upgrade offer's dialog with the address it hands to the browser.

#include "settings_fixture.h"

#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/host_channel.h"
#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/settings/app_store_score.h"
#include "ui/settings/crossplatform/cross_platform_page.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/upgradekit/upgrade_kit.h"
#include "ui/widget/option_rows.h"

#include <QJsonArray>

using namespace SettingsTest;

namespace {
// In seconds; init() pins the clock here. kRegisteredAt lies 19304000 s (about 223 days) earlier,
// so a user logged in with the default time is well past the three days the rating prompt asks
// for.
constexpr qint64 kNow = 1700000000;

// The names in row order, taken from the rows below the heading. A row without an edition tile
// among its descendants is skipped, so the list can be shorter than the number of rows.
QStringList shownEditions(const CrossPlatformPage *page)
{
    QStringList names;
    for (int i = page->headingIndex() + 1; i < page->rows().size(); ++i) {
        const QWidget *row = page->rows().at(i);
        if (auto *tile = row->findChild<PNListTile *>(QStringLiteral("crossPlatformEdition")))
            names << tile->accessibleName();
    }
    return names;
}

// Searches the whole page by accessible name, wherever the tile sits; null when the system has no
// such edition.
PNListTile *edition(const CrossPlatformPage *page, const QString &name)
{
    for (PNListTile *tile : page->findChildren<PNListTile *>(QStringLiteral("crossPlatformEdition")))
        if (tile->accessibleName() == name)
            return tile;
    return nullptr;
}
} // namespace

// Each test, and each data row of a test, runs against its own World, built in init() and
// destroyed in cleanup(), so what the server and the opener recorded never carries over from one
// row to the next.
class TstCrossPlatform : public QObject
{
    Q_OBJECT
    std::unique_ptr<World> w;

    // Call useSystem() and logIn() first: the tests set both before the page is built, and the
    // rows depend on them.
    CrossPlatformPage *openPage()
    {
        auto *page = new CrossPlatformPage;
        gotoPage(w->ui.context(), page);
        // The rows may come after the page is shown, so this polls for up to 2 s. It returns null
        // on a timeout because QVERIFY can only leave a void function; the caller checks the
        // result.
        if (!QTest::qWaitFor([page] { return !page->rows().isEmpty(); }, 2000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void init()
    {
        w = std::make_unique<World>();
        // The clock takes milliseconds. With the time fixed, ages since registration are exact to
        // the second.
        Clock::setNowMs(kNow * 1000);
    }
    // Qt Test calls this after a failed test too, so a fake never reaches the next one.
    void cleanup()
    {
        // The clock override and the host channel are global, and World's destructor resets
        // neither, so both are put back here.
        Clock::setNowMs(std::nullopt);
        HostChannel::setInstance(nullptr);
        w.reset();
    }

    // "heading" is the index of the heading row, and so the number of rows above it: one at least,
    // one more when logged in, one more when the rating row shows. Windows logged in gives 2, iOS
    // logged in gives 3.
    void rowsBySystemAndLogin_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("heading");
        QTest::addColumn<QStringList>("editions");
        const QStringList others{QStringLiteral("iPhone/iPad"),  QStringLiteral("Mac 电脑"),
                                 QStringLiteral("Windows 电脑(Beta)"), QStringLiteral("Android 手机"),
                                 QStringLiteral("Android 平板"), QStringLiteral("Android 手表"),
                                 QStringLiteral("华为鸿蒙手表")};
        // Apple systems name three editions, the last one standing for all the other platforms.
        const QStringList apple{QStringLiteral("iPhone/iPad"), QStringLiteral("Mac 电脑"),
                                QStringLiteral("更多其他平台")};
        QTest::newRow("Windows, logged out") << int(OsKind::Windows) << false << 1 << others;
        QTest::newRow("Windows, logged in") << int(OsKind::Windows) << true << 2 << others;
        QTest::newRow("macOS, logged in") << int(OsKind::MacOS) << true << 2 << apple;
        QTest::newRow("iOS, logged in: rating") << int(OsKind::IOS) << true << 3 << apple;
        QTest::newRow("Android, logged out") << int(OsKind::Android) << false << 1 << others;
        QTest::newRow("Android, logged in: rating") << int(OsKind::Android) << true << 3 << others;
    }
    void rowsBySystemAndLogin()
    {
        QFETCH(int, os);
        QFETCH(bool, login);
        QFETCH(int, heading);
        QFETCH(QStringList, editions);
        w->useSystem(OsKind(os));
        if (login)
            w->logIn();
        CrossPlatformPage *page = openPage();
        QVERIFY(page);
        QCOMPARE(page->headingIndex(), heading);
        // Eight rows follow the heading on each system, even where fewer editions are named: seven
        // tiles and one other row, or three tiles and five others. For iOS logged in that is 3 + 1
        // + 8 = 12.
        QCOMPARE(page->rows().size(), heading + 1 + 8);
        QCOMPARE(qobject_cast<QLabel *>(page->rows().at(heading))->text(), QStringLiteral("已支持的平台"));
        QCOMPARE(shownEditions(page), editions);
        QCOMPARE(page->findChild<QWidget *>("crossPlatformLoginRecords") != nullptr, login);
        // Only a heading at index 3 leaves room for the rating row, so the index doubles as the
        // expectation here.
        QCOMPARE(page->findChild<QWidget *>("crossPlatformRating") != nullptr, heading == 3);
        QCOMPARE(page->appBar()->findChild<QLabel *>()->text(), QStringLiteral("全平台通用"));
    }

    // A message instead of an address is shown for 3 s and opens nothing; an address opens in
    // the browser with the system added.
    void editionTaps()
    {
        w->useSystem(OsKind::Windows);
        CrossPlatformPage *page = openPage();
        QVERIFY(page);
        for (const QString &name : {QStringLiteral("Android 手机"), QStringLiteral("Android 手表"),
                                    QStringLiteral("华为鸿蒙手表")}) {
            // Cleared for each name, so that the count of one below belongs to this tap alone.
            w->ui.env.toasts().clear();
            PNListTile *tile = edition(page, name);
            QVERIFY(tile);
            // The later tiles can lie below the visible part of the page, so each is scrolled into
            // view before the tap.
            page->findChild<QScrollArea *>()->ensureWidgetVisible(tile);
            tap(tile);
            QCOMPARE(w->ui.env.toasts().toasts().size(), 1);
            QVERIFY(w->ui.env.toasts().toasts().first().text.startsWith(QStringLiteral("请直接在")));
            QCOMPARE(w->ui.env.toasts().toasts().first().durationMs, 3000);
        }
        // Checked before the Windows tile is tapped, so the single address counted afterwards can
        // only come from that tap.
        QVERIFY(w->opener->opened().isEmpty());
        PNListTile *windows = edition(page, QStringLiteral("Windows 电脑(Beta)"));
        tap(windows);
        QTRY_COMPARE(w->opener->opened().size(), 1);
        QCOMPARE(w->opener->opened().first().toString(),
                 QStringLiteral("https://www.pennora.app/download/windows.html?&os=7"));
    }

    // The settings card: its hint per system, and a tap opens the page.
    void theCard_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Android") << int(OsKind::Android) << QStringLiteral("已支持 iPhone、Mac、Windows 等，多设备使用无限制");
        QTest::newRow("Windows") << int(OsKind::Windows) << QStringLiteral("已支持 安卓、iPhone、Mac、Windows 等，多设备使用无限制");
        // A desktop other than Windows names the peers of a desktop, not a tablet's.
        QTest::newRow("Linux") << int(OsKind::Linux) << QStringLiteral("已支持 安卓、iPhone、Mac、Windows 等，多设备使用无限制");
    }
    void theCard()
    {
        QFETCH(int, os);
        QFETCH(QString, hint);
        w->useSystem(OsKind(os));
        SettingsPage *settings = w->openSettings();
        QVERIFY(settings);
        auto *card = settings->row(QStringLiteral("crossPlatform"));
        QCOMPARE(card->findChild<QLabel *>("crossPlatformHint")->text(), hint);
        tap(card->findChild<QWidget *>("crossPlatformCard"));
        // The new page may not be on top at once, so the navigator is polled.
        QTRY_VERIFY(qobject_cast<CrossPlatformPage *>(w->ui.navigator()->pages().last()));
    }

    // Three days are 3 * 86400 = 259200 s, and the limit itself is still too early: 259201 is the
    // first age that shows the prompt. Desktops never show it, even at 9999999 s, and without a
    // login the age plays no part.
    void showAppStoreScore_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("login");
        QTest::addColumn<qint64>("sinceRegistration");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Android, exactly three days") << int(OsKind::Android) << true << qint64(259200) << false;
        QTest::newRow("Android, a second later") << int(OsKind::Android) << true << qint64(259201) << true;
        QTest::newRow("iOS, a second later") << int(OsKind::IOS) << true << qint64(259201) << true;
        QTest::newRow("iOS, logged out") << int(OsKind::IOS) << false << qint64(9999999) << false;
        QTest::newRow("Windows") << int(OsKind::Windows) << true << qint64(9999999) << false;
        QTest::newRow("macOS") << int(OsKind::MacOS) << true << qint64(9999999) << false;
    }
    // The age becomes a registration time counted back from the pinned clock: 259201 gives
    // 1700000000 - 259201 = 1699740799.
    void showAppStoreScore()
    {
        QFETCH(int, os);
        QFETCH(bool, login);
        QFETCH(qint64, sinceRegistration);
        QFETCH(bool, shown);
        w->useSystem(OsKind(os));
        if (login)
            w->logIn(QStringLiteral("u1"), kNow - sinceRegistration);
        // The leading :: is needed: inside the class the plain name means this test slot, not the
        // function under test.
        QCOMPARE(::showAppStoreScore(), shown);
    }

    // An empty link means that nothing may be opened. "hostCall" tells whether the host is asked
    // instead.
    void gotoAppStoreScore_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("hostCall");
        QTest::newRow("Android") << int(OsKind::Android) << QStringLiteral("Pixel")
                                 << QStringLiteral("market://details?id=com.example.pennora") << false;
        // The mixed case shows that the brand is compared without regard to case.
        QTest::newRow("OPPO, any case") << int(OsKind::Android) << QStringLiteral("OpPo")
                                        << QStringLiteral("oaps://mk/developer/comment?pkg=com.example.pennora") << false;
        QTest::newRow("iOS") << int(OsKind::IOS) << QString() << QString() << true;
        QTest::newRow("Windows") << int(OsKind::Windows) << QString() << QString() << false;
    }
    void gotoAppStoreScore()
    {
        QFETCH(int, os);
        QFETCH(QString, brand);
        QFETCH(QString, link);
        QFETCH(bool, hostCall);
        FakeDeviceInfo *device = w->useSystem(OsKind(os));
        device->brandText = brand;
        auto channel = std::make_unique<FakeHostChannel>();
        FakeHostChannel *host = channel.get();
        // The host reports a failure, so the iOS row also shows that a failed call does not fall
        // back to opening a link.
        host->answer(QStringLiteral("appStoreScore"), HostCallResult::failure(QStringLiteral("no store")));
        HostChannel::setInstance(std::move(channel));
        // Waits until the coroutine has finished, so the records below can be read without
        // polling.
        QCoro::waitFor(::gotoAppStoreScore());
        QCOMPARE(w->opener->opened().isEmpty(), link.isEmpty());
        if (!link.isEmpty())
            QCOMPARE(w->opener->opened().first().toString(), link);
        // The whole list is compared: exactly one call on iOS and none on the other systems,
        // Windows included.
        QCOMPARE(host->calls(), hostCall ? QStringList{QStringLiteral("appStoreScore")} : QStringList());
    }

    // The rating row runs the prompt.
    void ratingRow()
    {
        w->useSystem(OsKind::Android);
        // 400000 s is more than the 259200 s limit, so the row is there to tap.
        w->logIn(QStringLiteral("u1"), kNow - 400000);
        CrossPlatformPage *page = openPage();
        QVERIFY(page);
        tap(page->findChild<QWidget *>("crossPlatformRating"));
        QTRY_COMPARE(w->opener->opened().size(), 1);
        QCOMPARE(w->opener->opened().first().scheme(), QStringLiteral("market"));
    }

    // The upgrade check as Windows against the fake server's file: the offer dialog, whose
    // button hands only a web address to the browser; as Linux no request at all.
    void upgradeOffer_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Windows, https") << int(OsKind::Windows) << QStringLiteral("https://www.example.com/pennora.exe") << true;
        // In this row and the next the dialog still appears and its button still closes it; only
        // the opening is refused.
        QTest::newRow("Windows, file address") << int(OsKind::Windows) << QStringLiteral("file:///C:/pennora.exe") << false;
        QTest::newRow("Windows, http elsewhere") << int(OsKind::Windows) << QStringLiteral("http://www.example.com/p.exe") << false;
        QTest::newRow("Linux") << int(OsKind::Linux) << QStringLiteral("https://www.example.com/p") << false;
    }
    void upgradeOffer()
    {
        QFETCH(int, os);
        QFETCH(QString, downloadUrl);
        QFETCH(bool, opened);
        Clock::setNowMs(std::nullopt);
        FakeDeviceInfo *device = w->useSystem(OsKind(os));
        // The installed build, 716, is below the 720 offered by the file, which makes it an
        // upgrade.
        device->package.buildNumber = QStringLiteral("716");
        // Only the start of the address: the system's name and ".txt" follow, giving
        // "/upgrade-windows.txt" as served below.
        UpgradeKit::setCheckBaseUrlForTests(w->server.baseUrl() + QStringLiteral("upgrade-"));
        const QJsonObject file{{QStringLiteral("title"), QString()},
                               {QStringLiteral("versionName"), QStringLiteral("3.1.0")},
                               {QStringLiteral("versionCode"), 720},
                               {QStringLiteral("changeLogs"), QJsonArray{QStringLiteral("更快的首页"), QStringLiteral("修复")}},
                               {QStringLiteral("downloadUrl"), downloadUrl}};
        // The Linux file is served as well, so the missing request in that row comes from the
        // check itself and not from an absent file.
        for (const char *name : {"windows", "linux"})
            w->server.serveFile(QStringLiteral("/upgrade-%1.txt").arg(QString::fromLatin1(name)), FakeReply::json(file));
        const std::optional<UpgradeVersionInfo> info = QCoro::waitFor(UpgradeKit::checkUpgrade());
        if (OsKind(os) == OsKind::Linux) {
            QVERIFY(!info);
            QCOMPARE(w->server.requests().size(), 0);
            return;
        }
        QVERIFY(info);
        auto *content = new UpgradeVersionDialog(*info);
        showDialogCard(w->ui.context(), new PNDialogReact({.child = content, .contentPadding = QMargins()}), false,
                       content);
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(content->findChild<QLabel *>("upgradeTitle")->text(), QStringLiteral("新版本来临！"));
        // The version name and code joined by a hyphen.
        QCOMPARE(content->findChild<QLabel *>("upgradeVersionName")->text(), QStringLiteral("3.1.0-720"));
        QStringList lines;
        for (QLabel *line : content->findChildren<QLabel *>("upgradeChangeLog"))
            lines << line->text();
        QCOMPARE(lines, (QStringList{QStringLiteral("更快的首页"), QStringLiteral("修复")}));
        // Closing may delete the dialog. The QPointer then turns null, where the plain pointer
        // would dangle, so the wait below accepts either a deleted or a hidden dialog.
        QPointer<UpgradeVersionDialog> guard(content);
        tap(content->findChild<QWidget *>("upgradeDownload"));
        QTRY_VERIFY(!guard || !guard->isVisible());
        // The address may be handed over after the dialog has closed. Without this pause the rows
        // that expect no opening could pass merely by looking too early.
        QTest::qWait(20);
        QCOMPARE(w->opener->opened().size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(w->opener->opened().first().toString(), downloadUrl);
    }
};

// The class has Q_OBJECT and lives in a .cpp file, so its moc output must be included after it, or
// the program does not link.
QTEST_MAIN(TstCrossPlatform)
#include "tst_cross_platform.moc"
