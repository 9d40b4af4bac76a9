/*
 * Runs the program's start inside the test process and checks what comes out of it: the order of
 * the steps, the language, the window's size and place, the dialog for a database that cannot be
 * opened, the frame rate overlay and the money separators. A test first prepares stored state,
 * such as settings keys, a user with a token or a database file, and then calls start(), which has
 * startApp open the same settings file again. The program therefore meets that state as it would
 * after an earlier run. The separators are tested without a whole start, against a fake device and
 * host.
 */
#include "../ui/ui_fixture.h"
#include "app_fixture.h"

#include "app/app_language.h"
#include "app/app_startup.h"
#include "app/app_window.h"
#include "app/frame_rate_overlay.h"
#include "app/home_window_listener.h"
#include "app/main_app.h"
#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/money/money_formatter.h"
#include "pennora/build_settings.h"
#include "platform/credential_store.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"
#include "ui/base/base.h"
#include "ui/base/navigator.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/settings/settings_page.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>

#include <tuple>

// The MainApp that start() returns is a local variable of the test, so it is destroyed before
// cleanup() takes away the fixture whose files it uses.
class TstStartup : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

    // Runs the start as the program does, opening this test's settings file itself.
    std::unique_ptr<MainApp> start(QStringList *steps = nullptr)
    {
        // Closing flushes what the test has stored and leaves the opening to the start itself,
        // which does it through openSettings.
        KV::close();
        StartupOptions options;
        options.openSettings = [this] { KV::initWithFile(f->env.settingsPath()); };
        // The pointer is copied into the callback, so the caller's list has to live until the
        // start is through; null means that the steps are not wanted.
        options.onStep = [steps](const QString &step) {
            if (steps)
                steps->append(step);
        };
        // Runs the event loop until the coroutine has finished, so the tests can go on in plain
        // sequence.
        return QCoro::waitFor(startApp(std::move(options)));
    }

    void storeUser(const QString &uid)
    {
        // A session is stored in two halves: the user record in the settings and the token in the
        // credential store, both tied to the same id. The id goes into the JSON unescaped, so it
        // must not hold quotes or backslashes.
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"%1\"}").arg(uid));
        QCoro::waitFor(f->env.credentials().write(AccountManager::kTokenKeyPrefix + uid, QStringLiteral("tok")));
        AppFixture::quietStartDuties(uid);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The language test installs a function that refers to one of its local variables; it must
        // not stay in place after that test.
        AppLanguage::setSystemLanguagesForTests({});
        f.reset();
    }

    void startsInOrder_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("nobody logged in") << false;
        QTest::newRow("a user logged in") << true;
    }
    void startsInOrder()
    {
        QFETCH(bool, loggedIn);
        AppFixture::quietStartDuties();
        if (loggedIn) {
            storeUser(QStringLiteral("u1"));
            KV::saveSysInt(QStringLiteral("u1_key_current_bookid"), 5); // no such book: the default
        }
        QStringList steps;
        const auto app = start(&steps);

        // The whole list is compared, so a missing, additional or swapped step fails the test.
        QCOMPARE(steps, (QStringList{"start_time", "settings", "catalogue", "separators", "tablet_flag",
                                     "database_driver", "session", "book", "window", "root"}));
        // The session came from the settings opened before it; the database is opened by the
        // current book of a logged-in user only.
        QCOMPARE(AccountManager::instance().isLogin(), loggedIn);
        QCOMPARE(AccountManager::instance().token().isEmpty(), !loggedIn);
        QCOMPARE(DBProvider::isOpen(), loggedIn);
        // Both rows end at the default book for different reasons: without a user no book is
        // chosen, and with one the stored id 5 finds no book.
        QCOMPARE(BookManager::instance().currentBookId(), Book::DEFAULT_BOOK_ID);

        AppWindow *window = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("PennoraHD"));
        QCOMPARE(window->navigator()->pages().size(), 1);
        QCOMPARE(window->navigator()->pages().first(), static_cast<QWidget *>(app->root()));
    }

    // The start takes the table of the system's languages, with Qt's own translations; a change
    // of the system's language while the program runs loads the new table and translations:
    // pages opened afterwards show it, an open page keeps the texts it was made with.
    void theSystemLanguageAtTheStartAndOnAChange()
    {
        QStringList languages{QStringLiteral("zh-CN")};
        // Captured by reference, so that assigning to the list below changes what the program
        // hears at its next question.
        AppLanguage::setSystemLanguagesForTests([&languages] { return languages; });
        AppFixture::quietStartDuties();
        const auto app = start();
        AppWindow *window = app->window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Opens another settings page on each call and returns the texts of its theme row. The row
        // may appear some time after the page, so it is awaited for up to five seconds; if it
        // never comes the list is empty and the caller's check fails.
        const auto themeTitleOfANewPage = [&app] {
            auto *page = new SettingsPage;
            gotoPage(app->root(), page);
            QStringList texts;
            if (QTest::qWaitFor([page] { return page->row(QStringLiteral("theme")) != nullptr; }, 5000))
                for (QLabel *label : page->row(QStringLiteral("theme"))->findChildren<QLabel *>())
                    texts << label->text();
            return texts;
        };
        QCOMPARE(MessageCatalogue::currentLocaleName(), QStringLiteral("zh"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QVERIFY(themeTitleOfANewPage().contains(QStringLiteral("主题设置")));
        QWidget *openedBefore = window->navigator()->pages().last();

        // The first preferred language that has a table wins, and English is used when none has.
        // fr-FR with en-GB reaches "en" through its second entry, ja-JP alone falls back to "en",
        // and zh-Hant-TW takes "zh" before en-US is considered, whatever its script and region.
        for (const auto &[preferred, table, cancel, theme] :
             {std::tuple{QStringList{"fr-FR", "en-GB"}, "en", "Cancel", "Theme"},
              std::tuple{QStringList{"ja-JP"}, "en", "Cancel", "Theme"},
              std::tuple{QStringList{"zh-Hant-TW", "en-US"}, "zh", "取消", "主题设置"}}) {
            languages = preferred;
            QEvent change(QEvent::LocaleChange);
            // sendEvent() delivers before it returns, so the new table can be checked on the next
            // line without waiting.
            QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
            QCOMPARE(MessageCatalogue::currentLocaleName(), QString::fromUtf8(table));
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancel));
            QVERIFY(themeTitleOfANewPage().contains(QString::fromUtf8(theme)));
        }
        // The page opened before the changes kept its texts.
        QStringList before;
        for (QLabel *label : openedBefore->findChildren<QLabel *>())
            before << label->text();
        QVERIFY(before.contains(QStringLiteral("主题设置")));
        QVERIFY(!before.contains(QStringLiteral("Theme")));
    }

    void windowOpensAtTheStoredSize_data()
    {
        QTest::addColumn<QString>("width"); // null: none stored
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("nothing stored") << QString() << QString() << QSize(1200, 700);
        QTest::newRow("stored") << QStringLiteral("900") << QStringLiteral("600") << QSize(900, 600);
        // Fractions are rounded to the nearest pixel: 900.6 becomes 901 and 600.4 becomes 600.
        QTest::newRow("fractions") << QStringLiteral("900.6") << QStringLiteral("600.4") << QSize(901, 600);
        // A usable but small size is raised to the minimum of 400 by 500 and not replaced by the
        // default.
        QTest::newRow("below the minimum") << QStringLiteral("300") << QStringLiteral("200") << QSize(400, 500);
        QTest::newRow("not numbers") << QStringLiteral("wide") << QStringLiteral("") << QSize(1200, 700);
        // Both texts are valid numbers, yet neither can be a window's side, so the default applies
        // as it does for texts that are no numbers.
        QTest::newRow("out of range") << QStringLiteral("-5") << QStringLiteral("1e12") << QSize(1200, 700);
    }
    void windowOpensAtTheStoredSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, expected);
        AppFixture::quietStartDuties();
        // The width decides for both keys. A null width leaves them absent, which is a different
        // case from the empty height stored by the "not numbers" row.
        if (!width.isNull()) {
            KV::saveSysString(HomeWindowListener::kWidthKey, width);
            KV::saveSysString(HomeWindowListener::kHeightKey, height);
        }
        const auto app = start();
        AppWindow *window = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(window->size(), expected);
        QCOMPARE(window->minimumSize(), QSize(400, 500));
        // The minimum also binds later changes: Qt raises 100 by 100 to 400 by 500.
        window->resize(100, 100);
        QCOMPARE(window->size(), QSize(400, 500));
    }

    void windowIsCentred()
    {
        AppFixture::quietStartDuties();
        const auto app = start();
        AppWindow *window = app->window();
        const QPoint screenCentre = window->screen()->availableGeometry().center();
        const QPoint windowCentre = QRect(window->pos(), window->size()).center();
        // QRect::center() works in whole pixels, so an even side has its centre half a pixel off:
        // a width of 1200 from 0 gives 599. Two pixels in all leave room for such rounding on both
        // axes.
        QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(windowCentre.x()).arg(windowCentre.y())));
    }

    void theLastSizeIsStoredAndReopened()
    {
        AppFixture::quietStartDuties();
        auto app = start();
        AppWindow *window = app->window();
        // Qt holds back the resize event of a hidden window until it is shown, so the window has
        // to be up before its sizes can be recorded.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Several sizes in a row show that the last one counts. It differs from the default, so
        // the reopened window cannot match it by chance.
        for (const QSize &size : {QSize(900, 600), QSize(950, 650), QSize(910, 610)})
            window->resize(size);
        QCOMPARE(KV::getSysDouble(HomeWindowListener::kWidthKey), std::optional<double>(910));
        QCOMPARE(KV::getSysDouble(HomeWindowListener::kHeightKey), std::optional<double>(610));

        // The first program has to be gone before the second start; assigning alone would destroy
        // it only after the new one had been made.
        app.reset();
        app = start();
        QCOMPARE(app->window()->size(), QSize(910, 610));
    }

    // A database file that cannot be opened is shown on the page with its reason, at the
    // start (the current book of a logged-in user opens it) or at its first use later on; the
    // file stays as it is and the program runs on.
    void anUnopenableDatabaseIsShownOnThePage_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("file"); // foreign or newer
        QTest::addColumn<QString>("reason");
        QTest::newRow("a foreign file at the start")
            << true << "foreign" << QStringLiteral("数据文件已损坏，或不是 Pennora 的数据文件。");
        QTest::newRow("a newer file at its first use")
            << false << "newer"
            << QStringLiteral(
                   "这个数据文件由更新版本的 Pennora 写入（数据版本 400，本程序支持到 319），本程序无法打开。"
                   "请安装最新版本的 Pennora。");
    }
    void anUnopenableDatabaseIsShownOnThePage()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        AppFixture::quietStartDuties();
        if (loggedIn)
            storeUser(QStringLiteral("u1"));
        const QString path = DBProvider::filePath();
        if (file == "foreign") {
            QFile foreign(path);
            QVERIFY(foreign.open(QIODevice::WriteOnly));
            // Plain text without the header of an SQLite file, so it cannot be read as a database.
            foreign.write("name,amount\n午饭,12.5\n");
        } else {
            // The first access creates a proper database, whose version is then raised to 400,
            // above the 319 named in the message. The reset makes the program open the file anew
            // and meet that version.
            QVERIFY(DBProvider::database().isOpen());
            QSqlQuery(DBProvider::database()).exec(QStringLiteral("PRAGMA user_version = 400"));
            DBProvider::resetForTests();
        }
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Taken after the last change by the test itself, as the measure for the comparison at the
        // end.
        const QByteArray before = stored.readAll();
        stored.close();

        const auto app = start();
        AppWindow *window = app->window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Without a user the start leaves the database alone, so no dialog may be there yet. The
        // first read triggers it, and that read gives an empty list instead of failing.
        if (!loggedIn) {
            QVERIFY(!window->findChild<PNDialogReact *>());
            QVERIFY(BillDao().listUnSync(QString()).isEmpty()); // a page reads its bills
        }
        PNDialogReact *dialog = nullptr;
        // The assignment is part of the condition, so every attempt searches again and the last
        // one leaves the dialog in the pointer.
        QTRY_VERIFY((dialog = window->findChild<PNDialogReact *>()) != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(child<QLabel>(dialog, "pnDialogTitle")->text(), QStringLiteral("无法打开数据文件"));
        auto *message = child<QLabel>(dialog, "pnDialogMessage");
        // A path may contain characters that rich text would take for markup; as plain text it is
        // shown as it is.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY2(message->text().startsWith(reason + QStringLiteral("\n文件：") + path + u'\n'),
                 qPrintable(message->text()));
        QVERIFY(message->text().endsWith(
            QStringLiteral("文件没有任何改动。本次运行不会保存数据，下次启动时会再次尝试打开。")));
        auto *confirm = child<QAbstractButton>(dialog, "pnDialogConfirm");
        QCOMPARE(confirm->text(), QStringLiteral("好的，知道了"));
        QVERIFY(!child(dialog, "pnDialogCancel"));

        // Shown once, however often the pages ask for the database.
        BillDao().listUnSync(QString());
        // Lets waiting events run, so that a second dialog queued by the read above would be there
        // to be counted.
        QTest::qWait(0);
        QCOMPARE(window->findChildren<PNDialogReact *>().size(), 1);

        tap(confirm);
        // Either outcome counts as closed: the dialog is already deleted, or it still exists but
        // is hidden.
        QTRY_VERIFY(!window->findChild<PNDialogReact *>() || !window->findChild<PNDialogReact *>()->isVisible());
        QCOMPARE(window->navigator()->pages().first(), static_cast<QWidget *>(app->root()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
    }

    void frameRateOverlayForTheDebugUserOnly_data()
    {
        QTest::addColumn<QString>("uid"); // empty: nobody
        QTest::addColumn<bool>("shown");
        QTest::newRow("debug user") << QString::fromLatin1(BuildSettings::debugUserId) << true;
        QTest::newRow("another user") << QStringLiteral("u1") << false;
        QTest::newRow("nobody") << QString() << false;
    }
    void frameRateOverlayForTheDebugUserOnly()
    {
        QFETCH(QString, uid);
        QFETCH(bool, shown);
        AppFixture::quietStartDuties();
        if (!uid.isEmpty())
            storeUser(uid);
        const auto app = start();
        QCOMPARE(app->frameRateOverlay() != nullptr, shown);
        if (!shown)
            return;
        auto *overlay = qobject_cast<FrameRateOverlay *>(app->frameRateOverlay());
        QVERIFY(overlay->isVisible());
        // The overlay lies above the page, so clicks have to pass through to what is beneath it.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // It counts the window's frames.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QElapsedTimer clock;
        clock.start();
        // update() only asks for a repaint, which happens while qWait() runs the event loop. Going
        // on for more than a second gives a figure per second a whole second of frames.
        while (clock.elapsed() < 1300) {
            app->window()->centralWidget()->update();
            QTest::qWait(20);
        }
        QVERIFY(overlay->framesPerSecond() > 0);
    }

    void separatorsFromTheHostOnPhones_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QVariant>("answer"); // invalid: the call fails
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QStringList>("calls");

        // An answer is used only if it is a list of exactly two texts, the group separator first
        // and the decimal one second. A failed call, three texts or two numbers leave the
        // separators of the locale, though the host has been asked once.
        const QStringList asked{QStringLiteral("getNumberFormatter")};
        const int android = int(OsKind::Android);
        // The locale of the tests (C) gives "," and ".".
        QTest::newRow("host answers") << android << QVariant(QStringList{QStringLiteral("."), QStringLiteral(",")})
                                      << "."
                                      << "," << asked;
        QTest::newRow("host fails") << android << QVariant() << ","
                                    << "." << asked;
        QTest::newRow("three texts") << android << QVariant(QStringList{"a", "b", "c"}) << ","
                                     << "." << asked;
        QTest::newRow("not texts") << android << QVariant(QVariantList{1, 2}) << ","
                                   << "." << asked;
        // An answer lies ready here too; the empty list of calls shows that it is never fetched.
        QTest::newRow("desktop asks no host")
            << int(OsKind::Linux) << QVariant(QStringList{QStringLiteral("."), QStringLiteral(",")}) << ","
            << "." << QStringList();
    }
    void separatorsFromTheHostOnPhones()
    {
        QFETCH(int, os);
        QFETCH(QVariant, answer);
        QFETCH(QString, group);
        QFETCH(QString, decimal);
        QFETCH(QStringList, calls);
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind(os);
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        // setInstance() takes the ownership, so a plain pointer is kept for reading the calls
        // afterwards.
        FakeHostChannel *host = channel.get();
        // An invalid value prepares no answer at all, and the fake host then lets the call fail.
        if (answer.isValid())
            host->answer(QStringLiteral("getNumberFormatter"), HostCallResult::success(answer));
        HostChannel::setInstance(std::move(channel));

        QCoro::waitFor(initMoneySeparators());
        QCOMPARE(PNMoneyFormatter::groupSeparator(), group);
        QCOMPARE(PNMoneyFormatter::decimalSeparator(), decimal);
        QCOMPARE(host->calls(), calls);
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
