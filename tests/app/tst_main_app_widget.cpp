/*
 * Tests the root widget in a real window: when its lock page appears, covers the other pages and
 * goes, and how quick open and the host's quick actions put pages on the navigator. A test first
 * stores the login and lock, then calls startRoot, which builds the root with FakeLock's factory
 * and pushes it. From there FakeLock's stored callback plays the user passing or failing the lock,
 * while lifecycle changes and the test clock play time away. The root, the pages and the lock all
 * live in the window, which is made anew for each test.
 */
#include "app_fixture.h"

#include "app/app_window.h"
#include "app/main_app_widget.h"
#include "core/account/account_manager.h"
#include "core/auth/local_auth.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"
#include "ui/base/navigator.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/home_page/home_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/theme/theme_manager.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr qint64 kStart = 5000000; // monotonic ms at the start of each test

// The lock page of the tests: reports what the test tells it to.
struct FakeLock
{
    // Turns null by itself when the widget is deleted, so a test can wait for the page's end
    // without holding a dangling pointer.
    QPointer<QWidget> page;
    // The callback handed over with the latest page; making another page replaces it, so a report
    // speaks for the newest lock.
    std::function<void(bool)> report;
    int type = 0;
    int made = 0;

    MainAppWidget::LockPageFactory factory()
    {
        // Captures this, so the FakeLock has to outlive the root that holds the factory. It is a
        // member of the test class, and the assignment in init renews its contents, not its
        // address.
        return [this](int securityType, std::function<void(bool)> onResult) {
            auto *widget = new QWidget;
            widget->setObjectName(QStringLiteral("fakeLockPage"));
            page = widget;
            report = std::move(onResult);
            type = securityType;
            ++made;
            return widget;
        };
    }
};

// The last entry of pages() is the topmost one. Null means that there is no page or that the top
// one is of another class.
template <typename Page> Page *topPage(Navigator *navigator)
{
    const QList<QWidget *> pages = navigator->pages();
    return pages.isEmpty() ? nullptr : qobject_cast<Page *>(pages.last());
}
} // namespace

class TstMainAppWidget : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;
    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<AppWindow> window;
    FakeLock lock;
    MainAppWidget *root = nullptr;

    void logIn(const QString &uid = QStringLiteral("u1"))
    {
        User user;
        user.id = uid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        AppFixture::quietStartDuties(uid);
    }

    // Waits until the type is stored and reads it back. Tests call it after logIn, so the lock
    // belongs to that user, and before startRoot, which shows a stored lock at once.
    void setLock(int type)
    {
        QCoro::waitFor(saveSecurityType(type, QStringLiteral("1234")));
        QCOMPARE(getSecurityProtectType(), type);
    }

    // The state must have started by the time push returns, because the tests look at the lock
    // page straight afterwards without waiting.
    void startRoot()
    {
        root = new MainAppWidget(lock.factory());
        window->navigator()->push(root);
        QVERIFY(root->isStateStarted());
    }

    Navigator *navigator() const { return window->navigator(); }

    // Pauses now and resumes after the gap.
    void awayFor(qint64 gapMs)
    {
        // The clock moves only between the two states, so the whole gap counts as time away and
        // none of it as time in use.
        f->lifecycle->setState(AppLifecycleState::Paused);
        Clock::advanceMs(gapMs);
        f->lifecycle->setState(AppLifecycleState::Resumed);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AppFixture>();
        AppFixture::quietStartDuties();
        Clock::setMonotonicMs(kStart);
        theme = std::make_unique<ThemeManager>();
        window = std::make_unique<AppWindow>();
        window->resize(800, 600);
        // Shown and exposed before a root exists, since the tests check visibility, focus and
        // geometry of what is pushed later.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Drops the count and the callback of the previous test, whose root went with its window.
        lock = FakeLock();
        root = nullptr;
    }
    void cleanup()
    {
        // The window goes first because it holds the root and its pages, which may still use the
        // theme and the fixture while they are destroyed.
        window.reset();
        theme.reset();
        f.reset();
    }

    void noLockShowsTheHomePage()
    {
        startRoot();
        QVERIFY(root->homePage());
        QVERIFY(root->homePage()->isVisible());
        QCOMPARE(root->homePage()->size(), root->size());
        QVERIFY(!root->lockPage());
        QCOMPARE(lock.made, 0);
    }

    void aLockCoversTheHomePageUntilPassed()
    {
        logIn();
        setLock(2);
        startRoot();
        QVERIFY(root->homePage()); // built and loading beneath
        QCOMPARE(root->lockPage(), lock.page.data());
        QCOMPARE(lock.type, 2);
        QVERIFY(lock.page->isVisible());
        QCOMPARE(lock.page->geometry(), navigator()->rect());
        QVERIFY(!root->homePage()->isEnabled());

        lock.report(false); // a failed attempt leaves it in place
        QCOMPARE(root->lockPage(), lock.page.data());
        // -1 means that the lock has not been passed since the start; a failed attempt must not
        // set a time.
        QCOMPARE(root->lastActiveMs(), -1);
        QCOMPARE(lock.made, 1);

        Clock::advanceMs(10);
        lock.report(true);
        QVERIFY(!root->lockPage());
        QVERIFY(root->homePage()->isEnabled());
        QCOMPARE(root->lastActiveMs(), kStart + 10);
        QTRY_VERIFY(!lock.page); // gone once its own handler returned
    }

    void relockAfterMoreThanAMinuteAway_data()
    {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("locked");
        // The limit itself is still free: exactly 60000 ms away keeps the program open, one more
        // millisecond locks it.
        QTest::newRow("60 000 ms") << qint64(60000) << false;
        QTest::newRow("60 001 ms") << qint64(60001) << true;
    }
    void relockAfterMoreThanAMinuteAway()
    {
        QFETCH(qint64, awayMs);
        QFETCH(bool, locked);
        logIn();
        setLock(3);
        startRoot();
        lock.report(true);
        Clock::advanceMs(5000); // working for a while: the time away counts from the pause

        awayFor(awayMs);
        QCOMPARE(root->lockPage() != nullptr, locked);
        // One page is made at the start; a relock asks the factory for a second one instead of
        // reusing the passed page.
        QCOMPARE(lock.made, locked ? 2 : 1);
        // Back within the minute: unlocked and stamped anew; after it, the stamp stays.
        QCOMPARE(root->lastActiveMs(), locked ? kStart + 5000 : kStart + 5000 + awayMs);
    }

    void theClockSetBackDoesNotSkipTheLock()
    {
        logIn();
        setLock(2);
        startRoot();
        lock.report(true);
        f->lifecycle->setState(AppLifecycleState::Paused);
        Clock::setNowMs(Clock::nowMs() - 3600000); // the wall clock moves back an hour
        // The clocks part here: the monotonic one shows 120000 ms away, beyond the limit, while a
        // difference of wall times would be negative and look like no time at all.
        Clock::setMonotonicMs(Clock::monotonicMs() + 120000);
        f->lifecycle->setState(AppLifecycleState::Resumed);
        QVERIFY(root->lockPage());
    }

    void afterAFailedUnlockEveryResumeStaysLocked()
    {
        logIn();
        setLock(2);
        startRoot();
        lock.report(false);
        // 1000 ms is far below the limit, but that grace applies only once the lock has been
        // passed.
        awayFor(1000);
        QVERIFY(root->lockPage());
        QCOMPARE(lock.made, 1); // the same page stays
        lock.report(true);
        QVERIFY(!root->lockPage());
    }

    void leavingWhileLockedDoesNotCountAsPassing()
    {
        logIn();
        setLock(2);
        startRoot();
        awayFor(1000); // away and back within the minute without passing the lock
        QVERIFY(root->lockPage());
        // A later rebuild must not drop the lock either.
        eventBus().sendEvent(QString::fromLatin1(Events::accountChange), true);
        QVERIFY(root->lockPage());
        // If the pause had stamped a time while locked, the quick return would look like a normal
        // one within the minute and open the program.
        QCOMPARE(root->lastActiveMs(), -1);
    }

    // The lock lies over every page of the window: those open when it comes back and those
    // opened while it is up. Nothing beneath takes keys or focus until it is passed.
    void aRelockCoversPagesOpenedAboveTheHomePage()
    {
        logIn();
        setLock(2);
        startRoot();
        lock.report(true);
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        navigator()->push(page);
        // The field needs the focus first, otherwise its loss after the relock would prove
        // nothing.
        field->setFocus();
        QVERIFY(field->hasFocus());

        awayFor(60001);
        QVERIFY(root->lockPage());
        QCOMPARE(navigator()->lockLayer(), lock.page.data());
        const QPoint centre = navigator()->rect().center();
        auto coversCentre = [&] {
            // childAt returns the innermost widget at the point, so a hit on a child of the lock
            // page counts as covered too.
            QWidget *hit = navigator()->childAt(centre);
            return hit && (hit == lock.page || lock.page->isAncestorOf(hit));
        };
        QVERIFY(coversCentre());
        QVERIFY(!field->hasFocus());
        // keyClicks delivers to the field directly, focused or not, so the empty text shows that
        // the field itself refuses input while locked.
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(field->text(), QString());

        // A page opened while locked (a quick action, say) stays beneath the lock.
        auto *later = new QWidget;
        auto *laterField = new QLineEdit(later);
        navigator()->push(later);
        laterField->setFocus();
        QVERIFY(coversCentre());
        QVERIFY(!laterField->hasFocus());

        lock.report(true);
        QVERIFY(!navigator()->lockLayer());
        // The page pushed during the lock must become usable as well, not just those that were
        // open before it.
        QTest::keyClicks(laterField, QStringLiteral("y"));
        QCOMPARE(laterField->text(), QStringLiteral("y"));
    }

    void loggingOutDropsTheLock()
    {
        installLocalLockSwitchOff();
        logIn();
        setLock(2);
        startRoot();
        QVERIFY(root->lockPage());

        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);
        AccountManager::instance().onLogout();
        // The logout may finish inside onLogout; wait() would then run into its timeout, as it
        // sees only later signals. The count covers that case.
        QVERIFY(finished.count() == 1 || finished.wait());
        QCOMPARE(root->securityType(), -1);
        QVERIFY(!root->lockPage());
        QVERIFY(root->homePage()->isEnabled());
    }

    void quickOpen_data()
    {
        QTest::addColumn<bool>("quickOpen");
        QTest::addColumn<int>("lockType");
        QTest::newRow("on, no lock") << true << -1;
        QTest::newRow("off") << false << -1;
        QTest::newRow("on, behind a lock") << true << 2;
    }
    void quickOpen()
    {
        QFETCH(bool, quickOpen);
        QFETCH(int, lockType);
        logIn();
        KV::saveUserBool(MainAppWidget::kQuickOpenKey, quickOpen);
        if (lockType != -1)
            setLock(lockType);
        // Measures real time, as the Clock set in init stands still. It starts before the root
        // does, so the elapsed time cannot come out shorter than the delay.
        QElapsedTimer clock;
        clock.start();
        startRoot();
        QVERIFY(!topPage<SubmitBillPage>(navigator()));

        if (lockType == -1 && quickOpen) {
            QTRY_VERIFY(topPage<SubmitBillPage>(navigator()));
            QVERIFY(clock.elapsed() >= MainAppWidget::kQuickOpenDelayMs);
            QCOMPARE(topPage<SubmitBillPage>(navigator())->options().initType, 0);
            return;
        }
        // Proving that nothing opens needs a wait beyond the delay; the extra 150 ms leave room
        // for a late timer. A single page then means just the root.
        QTest::qWait(MainAppWidget::kQuickOpenDelayMs + 150);
        QCOMPARE(navigator()->pages().size(), 1);
        if (lockType == -1)
            return;

        // Behind a lock it opens 250 ms after the lock was passed.
        lock.report(true);
        clock.restart();
        QTRY_VERIFY(topPage<SubmitBillPage>(navigator()));
        QVERIFY(clock.elapsed() >= MainAppWidget::kQuickOpenDelayMs);
    }

    void quickActions_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("page"); // class of the page opened; empty for none
        QTest::addColumn<int>("initType");
        QTest::addColumn<QStringList>("toasts");

        const QString click = QStringLiteral("clickShortcut");
        QTest::newRow("spending") << click << QVariant(QuickActions::addSpend) << false
                                  << QStringLiteral("SubmitBillPage") << 0 << QStringList();
        QTest::newRow("income") << click << QVariant(QuickActions::addIncome) << false
                                << QStringLiteral("SubmitBillPage") << 1 << QStringList();
        QTest::newRow("statistics") << click << QVariant(QuickActions::statistics) << true
                                    << QStringLiteral("BillStatPage") << 0 << QStringList();
        QTest::newRow("statistics without a login")
            << click << QVariant(QuickActions::statistics) << false << QString() << 0 << QStringList{"请先登录"};
        QTest::newRow("unknown action") << click << QVariant(QStringLiteral("com.dalvimo.pennora.fltand.other")) << true
                                        << QString() << 0 << QStringList();
        // The right action wrapped in a list: the argument must be a text itself, so nothing
        // opens.
        QTest::newRow("not a text") << click << QVariant(QStringList{QuickActions::addSpend}) << true << QString() << 0
                                    << QStringList();
        QTest::newRow("another method") << QStringLiteral("openUrl") << QVariant(QuickActions::addSpend) << true
                                        << QString() << 0 << QStringList();
    }
    void quickActions()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(bool, loggedIn);
        QFETCH(QString, page);
        QFETCH(int, initType);
        QFETCH(QStringList, toasts);
        auto info = std::make_unique<FakeDeviceInfo>();
        // A mobile system is needed here, since desktops register no handler and deliver would
        // have nobody to call.
        info->osKind = OsKind::Android;
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        // Ownership moves to HostChannel in the next line; this plain pointer stays for delivering
        // calls later.
        FakeHostChannel *host = channel.get();
        HostChannel::setInstance(std::move(channel));
        if (loggedIn)
            logIn();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // 23:30 in Shanghai is still 31 March, while one hour further east it is already 1 April.
        // The statistics page has to take year and month from the set zone to show March 2024.
        Clock::setNowMs(QDateTime(QDate(2024, 3, 31), QTime(23, 30), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch());
        startRoot();

        // Expected to be true in every row, ignored calls included; the rows differ only in toasts
        // and in the page on top.
        QVERIFY(host->deliver(method, argument));
        QCOMPARE(f->env.toasts().texts(), toasts);
        QWidget *top = navigator()->pages().last();
        if (page.isEmpty()) {
            QCOMPARE(top, static_cast<QWidget *>(root));
            return;
        }
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), page);
        if (auto *entry = qobject_cast<SubmitBillPage *>(top)) {
            QCOMPARE(entry->options().initType, initType);
            QVERIFY(!entry->options().editBill);
        }
        if (auto *stats = qobject_cast<BillStatPage *>(top)) {
            QCOMPARE(stats->year(), 2024);
            QCOMPARE(stats->month(), 3);
        }
    }

    void desktopsTakeNoQuickActions()
    {
        auto channel = std::make_unique<FakeHostChannel>();
        FakeHostChannel *host = channel.get();
        HostChannel::setInstance(std::move(channel));
        // The channel is in place before the root starts, because that is when a handler would be
        // registered.
        startRoot();
        QVERIFY(!host->hasHandler());
    }

    void aHandlerTheHostRefusesIsOnlyLogged()
    {
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::IOS;
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        channel->refuseHandlers(true);
        HostChannel::setInstance(std::move(channel));
        // Has to precede startRoot, which logs the warning. Qt Test also fails the test if the
        // message never comes, so this line checks the logging too.
        QTest::ignoreMessage(QtWarningMsg, "=========_initQuickActions error: the host refused the handler");
        startRoot();
        QVERIFY(root->homePage());
    }
};

QTEST_MAIN(TstMainAppWidget)
#include "tst_main_app_widget.moc"
