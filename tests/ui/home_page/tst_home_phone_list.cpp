/*
 * Drives the phone home page and its monthly bill list in a window, with the clock starting at
 * noon on 20 May 2024, bills in the local database and a fake server behind the list request. Most
 * tests go through openPhone(), which prepares that world, opens the page and hands back the
 * loaded list; they then check header rows, taps, swipes and refreshes on it. The world, the
 * lifecycle and the pinned clock are shared state that cleanup() takes down after each test. The
 * screenshot test builds its own world, as it also covers the desktop size.
 */
#include "home_fixture.h"

#include "core/db/bill_dao.h"
#include "platform/device_info.h"
#include "platform/gui/app_lifecycle.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_routes.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/main_right_content.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_slidable_row.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

namespace {
const QString kList = QStringLiteral("bill/list");

// Turns a day of May 2024 into epoch seconds, the unit of Bill::time. It goes through
// Clock::localDateTime, as the pinned "now" in openPhone() does, so bills and clock agree on where
// a day begins.
qint64 at(int day, int hour = 10, int minute = 0)
{
    return Clock::localDateTime(QDate(2024, 5, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Builds a synced bill in book -1, the book id that also stands in the refresh key of openPhone().
// The owner defaults to u1, so a test without a login has to pass its own.
Bill bill(qint64 id, double money, qint64 time, const QString &user = QStringLiteral("u1"), int type = 0)
{
    Bill b;
    b.id = id;
    b.userid = user;
    b.bookId = -1;
    b.cateid = 10;
    b.type = type;
    b.money = money;
    b.status = Bill::STATUS_SYNCED;
    b.time = time;
    b.updatetime = 100;
    b.remark = QStringLiteral("午饭");
    return b;
}

// Names the head rows in list order, so one QCOMPARE checks both which rows exist and how they are
// ordered. The switch has no default: a kind without a case adds nothing and would go unnoticed
// here.
QStringList kinds(const MainBillListForMobile *list)
{
    QStringList out;
    for (const auto &[kind, row] : list->headRows()) {
        switch (kind) {
        case HeadItem::HeaderCard: out << "header"; break;
        case HeadItem::LoginTips: out << "login"; break;
        case HeadItem::BudgetCard: out << "budget"; break;
        case HeadItem::WeeklyCard: out << "weekly"; break;
        case HeadItem::BaoXiaoCard: out << "baoxiao"; break;
        case HeadItem::EmptyText: out << "empty"; break;
        case HeadItem::Welcome: out << "welcome"; break;
        }
    }
    return out;
}
} // namespace

class TstHomePhoneList : public QObject
{
    Q_OBJECT
    std::unique_ptr<HomeWorld> world;
    // Not owned: openPhone() moves the object into AppLifecycle and keeps this pointer to drive
    // its state. It is usable only until cleanup() replaces the instance.
    ManualAppLifecycle *lifecycle = nullptr;

    // The phone home at 375 × 812 on 20 May 2024, 12:00.
    MainBillListForMobile *openPhone(bool login, const QList<Bill> &local, bool dark = false)
    {
        world = std::make_unique<HomeWorld>(QSize(375, 812), login, dark);
        // Pinned before the page opens, because the month it shows follows the clock; the bills
        // from at() lie in that same month.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
        auto manual = std::make_unique<ManualAppLifecycle>();
        lifecycle = manual.get();
        AppLifecycle::setInstance(std::move(manual));
        // The key ends in the book id, the year and the month, so it has to change together with
        // the pinned date above.
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        for (const Bill &b : local)
            [&] { QVERIFY(BillDao().insert(b)); }();
        // An empty list for the same month, so the bills on screen are the ones inserted locally.
        world->server.reply(kList, FakeReply::envelope(QJsonObject{{"year", 2024}, {"month", 5}, {"list", QJsonArray()}}));
        HomePageForMobile *phone = world->open()->phoneHome();
        // A window that gets no phone home gives null, which is why callers check the list before
        // using it.
        if (!phone)
            return nullptr;
        MainBillListForMobile *list = phone->billList();
        // QTRY_VERIFY returns without a value when it fails, which this pointer-returning function
        // can't do, hence the lambda. A failure leaves only the lambda: the test is marked as
        // failed, but the list is still returned.
        [&] { QTRY_VERIFY(list->isLoaded()); }();
        return list;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The world goes first, so the page is torn down while the lifecycle and the pinned clock
        // are still in place.
        world.reset();
        AppLifecycle::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
    }

    // The header rows by login and month; the budget and weekly cards are left out until
    // their parts register them.
    void headerRows_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("withBills");
        QTest::addColumn<QStringList>("rows");
        // With neither login nor bills the welcome row stands alone; a login or a bill brings the
        // header card instead.
        QTest::newRow("logged out, empty") << false << false << QStringList{"welcome"};
        QTest::newRow("logged out, with bills") << false << true << QStringList{"header", "login"};
        QTest::newRow("logged in, empty") << true << false << QStringList{"header", "empty"};
        QTest::newRow("logged in, with bills") << true << true << QStringList{"header"};
    }
    void headerRows()
    {
        QFETCH(bool, login);
        QFETCH(bool, withBills);
        QFETCH(QStringList, rows);
        const QString user = login ? QStringLiteral("u1") : QStringLiteral("");
        QList<Bill> local;
        if (withBills)
            local << bill(101, 25, at(3), user) << bill(102, 8, at(3, 12), user);
        MainBillListForMobile *list = openPhone(login, local);
        QVERIFY(list);
        QCOMPARE(kinds(list), rows);
        QCOMPARE(list->isEmpty(), !withBills);
        // Both bills are on 3 May, so the model holds one day header and two bill rows: 3 in all.
        QCOMPARE(list->listView()->billModel()->rowCount(), withBills ? 3 : 0);
        if (rows.contains("empty")) {
            // The empty text is the last head row, and its first and last labels carry the two
            // lines.
            const QList<QLabel *> labels = list->headRows().last().second->findChildren<QLabel *>();
            QCOMPARE(labels.first()->text(), QStringLiteral("本月还没有账单哦"));
            QCOMPARE(labels.last()->text(), QStringLiteral("点击顶部可切换月份"));
        }
        // A logged-out user is never asked for the server.
        if (!login)
            QCOMPARE(world->server.count(kList), 0);
    }

    // A tap on a day header opens a spending entry 2 s after the day's newest bill.
    void aDayHeaderOpensEntry()
    {
        MainBillListForMobile *list =
            openPhone(true, {bill(101, 25, at(3, 9)), bill(102, 8, at(3, 18, 30))});
        QVERIFY(list);
        BillListView *view = list->listView();
        QVERIFY(view->billModel()->isGroup(0));
        // The bill list sits inside an outer scroll area, so it is brought into view before a
        // click is aimed at its viewport.
        list->scrollArea()->ensureWidgetVisible(view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->billModel()->index(0)).center());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        QCOMPARE(*entry->options().billTime, Clock::localDateTime(QDate(2024, 5, 3), QTime(18, 30, 2)));
        QCOMPARE(entry->options().initType, 0);
    }

    // On phones a bill row swiped to the left shows its actions in a pane of 0.7 of the row:
    // refund, edit and delete for a spending; a scroll of the list closes the pane. Desktop
    // systems have no swipe actions.
    void swipeActions_data()
    {
        QTest::addColumn<OsKind>("os");
        QTest::addColumn<bool>("swipes");
        QTest::newRow("Android") << OsKind::Android << true;
        QTest::newRow("iOS") << OsKind::IOS << true;
        QTest::newRow("Linux") << OsKind::Linux << false;
    }
    void swipeActions()
    {
        QFETCH(OsKind, os);
        QFETCH(bool, swipes);
        QList<Bill> local;
        // One bill a day gives twelve day headers and twelve bills, enough rows for the outer
        // scroll bar to have a range, which the last part of the test needs.
        for (int day = 1; day <= 12; ++day)
            local << bill(100 + day, 10 + day, at(day));
        MainBillListForMobile *list = openPhone(true, local);
        QVERIFY(list);
        // The system is swapped after the page has been opened, so the swipe itself has to ask for
        // it; a value kept from the opening would fail one of the rows.
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = os;
        device->package = DesktopDeviceInfo().packageInfo();
        DeviceInfo::setInstance(std::move(device));
        QStringList edited;
        // A recorder stands in for the edit page, so the tap on the edit button below leaves an id
        // behind instead of opening a page.
        BillRoutes::setEditBillPage(
            [&edited](const QWidget *, const Bill &b) { edited << QString::number(b.id.value_or(0)); });

        BillListView *view = list->listView();
        QCOMPARE(view->slideRatio(), 0.7);
        // The second row: the newest bill (12 May).
        const QModelIndex index = view->billModel()->index(1);
        // Days run from newest to oldest and row 0 is the header of 12 May, so row 1 is bill 100 +
        // 12 = 112.
        QCOMPARE(view->billModel()->billAt(1)->id, std::optional<qint64>(112));
        const QRect rect = view->visualRect(index);
        const QPoint start(rect.right() - 20, rect.center().y());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(view->viewport(), start - QPoint(40, 2));
        // The drag ends 240 px to the left. On a row of 350 px the pane would be 245 px wide, so
        // the release has to carry it to the fully open offset checked below.
        QTest::mouseMove(view->viewport(), start - QPoint(240, 4));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start - QPoint(240, 4));
        // A swipe is no tap: no detail sheet.
        QCOMPARE(world->topPage()->metaObject()->className(), "HomePage");
        BillItemWidget *row = view->swipedRow();
        QCOMPARE(row != nullptr, swipes);
        // Put back before the early return, so the desktop case drops the fake too.
        DeviceInfo::setInstance(nullptr);
        if (!swipes)
            return;
        PNSlidableRow *pane = row->slidable();
        QVERIFY(pane->isOpen());
        // The live row widget has to cover the painted row exactly, or the list would seem to jump
        // when a swipe starts.
        QCOMPARE(row->geometry(), rect);
        QCOMPARE(pane->paneWidth(), qRound(rect.width() * 0.7));
        QCOMPARE(pane->offset(), -pane->paneWidth());
        QStringList labels;
        for (QAction *action : pane->buildMenu()->actions())
            labels << action->text();
        QCOMPARE(labels, (QStringList{"退款", "修改", "删除"}));

        // The pane's edit button edits the swiped bill and closes the pane.
        const QList<PNButtonBase *> buttons = pane->findChildren<PNButtonBase *>(Qt::FindDirectChildrenOnly);
        // Only direct children count, so buttons nested deeper can't shift the index; the order is
        // that of the menu, which puts edit at 1.
        QCOMPARE(buttons.size(), 3);
        tap(buttons.at(1));
        QCOMPARE(edited, QStringList{"112"});
        QTRY_VERIFY(!pane->isOpen());

        // Open again, then scroll the list: the pane closes and the painted row is back.
        pane->open();
        QVERIFY(view->swipedRow());
        QScrollBar *bar = list->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0); // once the list is laid out
        bar->setValue(bar->value() + 40);
        // The swiped row is given up at once, while its widget may need a turn of the event loop
        // to go, so the next check polls.
        QVERIFY(!view->swipedRow());
        QTRY_VERIFY(view->findChildren<BillItemWidget *>().isEmpty());
    }

    // Paused before midnight and resumed after it: one refresh 500 ms later; the same day: none.
    void resumingOnAnotherDayRefreshesOnce()
    {
        MainBillListForMobile *list = openPhone(true, {});
        QVERIFY(list);
        // The opening's own request to the server goes out once its pending bills are packed
        // on a reading thread: it is counted before the resumes are.
        QTest::qWait(500);
        const int before = world->server.count(kList);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(23, 59)).toMSecsSinceEpoch());
        lifecycle->setState(AppLifecycleState::Paused);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(23, 59, 30)).toMSecsSinceEpoch());
        lifecycle->setState(AppLifecycleState::Resumed);
        // Longer than the 500 ms delay, so a refresh wrongly started by a resume on the same date
        // would be counted here.
        QTest::qWait(700);
        QCOMPARE(world->server.count(kList), before);

        // The month's stamp has gone stale by then, so the refresh asks the server.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(23, 59, 50)).toMSecsSinceEpoch());
        lifecycle->setState(AppLifecycleState::Paused);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 21), QTime(6, 2)).toMSecsSinceEpoch());
        lifecycle->setState(AppLifecycleState::Resumed);
        // Still within the delay, so the count must not have moved. After the request has come,
        // another 700 ms shows that no second one follows.
        QTest::qWait(200);
        QCOMPARE(world->server.count(kList), before);
        QTRY_COMPARE(world->server.count(kList), before + 1);
        QTest::qWait(700);
        QCOMPARE(world->server.count(kList), before + 1);
    }

    // Supplies the dark and scene columns that shots() fetches.
    void shots_data() { addThemedScenes({"home_month_desktop", "home_month_phone"}); }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool phone = scene == QLatin1String("home_month_phone");
        world = std::make_unique<HomeWorld>(phone ? QSize(375, 812) : QSize(1200, 700), true, dark);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        int id = 100;
        // Five days with three bills each: ids 101 to 115, amounts 12.5, 25 and 37.5 at 8, 12 and
        // 16 o'clock, the third of each day with type 1.
        for (int day : {20, 18, 15, 9, 3})
            for (int i = 0; i < 3; ++i)
                QVERIFY(BillDao().insert(bill(++id, 12.5 * (i + 1), at(day, 8 + i * 4), QStringLiteral("u1"), i == 2 ? 1 : 0)));
        world->open();
        QTest::qWait(300);
        const QImage shot = saveWindowShot(world->ui.window);
        // The test only asks that an image came back; it compares it with no reference.
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TstHomePhoneList)
#include "tst_home_phone_list.moc"
