// The calendar view as a person uses it: the month from the device, the server's month under
// the home list's 24-hour stamp, day taps, month changes, the month chooser, the today action,
// the swipe guide and bill events. Screenshots of the calendar with sums and a day's bills.

#include "../ui_fixture.h"
#include "../billview/bill_list_checks.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bill/calendar_hub_presenter.h"
#include "core/bill/replaced_bill_restore.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/calendarhub/calendar_hub_page.h"
#include "ui/calendarhub/tablecalendar/calendar_item_with_detail_widget.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimeZone>

namespace {
const QString kList = QStringLiteral("bill/list");
const QString kKey = QStringLiteral("main_bill_refresh_-1_2024_3");

qint64 at(int month, int day, int hour = 10, int minute = 0)
{
    return Clock::toSeconds(QDate(2024, month, day), QTime(hour, minute));
}

Bill bill(qint64 id, double money, qint64 time, int type = 0, int status = Bill::STATUS_SYNCED,
          const QString &user = QString())
{
    Bill b;
    b.id = id;
    b.userid = user;
    b.bookId = -1;
    b.cateid = 10;
    b.type = type;
    b.money = money;
    b.status = status;
    b.time = time;
    b.updatetime = 100;
    return b;
}

QJsonObject monthJson(int month, const QList<Bill> &bills)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    return QJsonObject{{"year", 2024}, {"month", month}, {"list", list}};
}

QString storedIds()
{
    QStringList out;
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1/%2").arg(b.id.value_or(0)).arg(b.status.value_or(-1));
    return out.join(u' ');
}

// The texts of a day cell, empty lines left out.
QStringList cellTexts(CalendarHubPage *page, int month, int day)
{
    QStringList out;
    for (const auto &line : page->calendar()->cellOf(QDate(2024, month, day)).lines())
        if (!line.text.isEmpty())
            out << line.text;
    return out;
}

QString summaryText(CalendarHubPage *page, const char *name)
{
    auto *label = page->listBody() ? page->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

QList<qint64> dayBillIds(CalendarHubPage *page)
{
    QList<qint64> out;
    for (const Bill &b : page->dayBills())
        out << b.id.value_or(0);
    return out;
}

// The month chooser on screen, if any.
ChooseMonthWidget *shownChooser(QWidget *window)
{
    for (ChooseMonthWidget *c : window->findChildren<ChooseMonthWidget *>())
        if (c->isVisible())
            return c;
    return nullptr;
}

void tapCell(CalendarHubPage *page, const QDate &date)
{
    CalendarHubGrid *grid = page->calendar();
    tap(grid, grid->cellRect(date).center().toPoint());
}
} // namespace

class TstCalendarHubPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // 31 March 2024, 12:00 in Shanghai.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(at(3, 31, 12) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void login()
    {
        User user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("小明");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }
    CalendarHubPage *open(int year, int month)
    {
        auto *page = new CalendarHubPage(year, month);
        gotoPage(ui->context(), page);
        // The checks that follow wait for their own cells; this only saves them the first wait.
        (void)QTest::qWaitFor([page] { return page->isReady(); }, 2000);
        return page;
    }
    void storeMarch(const QString &user = QString())
    {
        for (const Bill &b : {bill(1, 12.5, at(3, 5, 9), 0, Bill::STATUS_SYNCED, user),
                              bill(2, 300, at(3, 5, 18), 1, Bill::STATUS_SYNCED, user),
                              bill(3, 120, at(3, 8), 0, Bill::STATUS_SYNCED, user),
                              bill(4, 45, at(3, 31, 8), 0, Bill::STATUS_SYNCED, user)})
            QVERIFY(BillDao().insert(b));
    }

private Q_SLOTS:
    void cleanup()
    {
        server.reset();
        ui.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    void openingDay_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("selected");
        QTest::newRow("february of a leap year") << 2024 << 2 << QDate(2024, 2, 29);
        QTest::newRow("february") << 2023 << 2 << QDate(2023, 2, 28);
        QTest::newRow("april") << 2024 << 4 << QDate(2024, 4, 30);
        QTest::newRow("a long month") << 2024 << 1 << QDate(2024, 1, 31);
        QTest::newRow("no month") << 0 << 0 << QDate(2024, 3, 31);
    }
    // Opened on 31 March: the given month's day with today's number, or its last day.
    void openingDay()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, selected);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        const QDateTime now = Clock::fromSeconds(at(3, 31, 12));
        const QDateTime day = CalendarHubPage::initialSelectedDate(year, month, now);
        QCOMPARE(day.date(), selected);
        QCOMPARE(day.time(), year > 0 ? QTime(0, 0) : QTime(12, 0));
        Clock::setZone(std::nullopt);
    }

    void cellTextsAndRatios()
    {
        QCOMPARE(CalendarItemWithDetailWidget::amountText(QStringLiteral("-"), 12.5), QStringLiteral("-12.50"));
        QCOMPARE(CalendarItemWithDetailWidget::amountText(QStringLiteral("+"), 300), QStringLiteral("+300"));
        QCOMPARE(CalendarItemWithDetailWidget::amountText(QStringLiteral("-"), 12345.6), QStringLiteral("-12345.60"));
        QCOMPARE(calendarDayKey(QDate(2026, 3, 7)), QStringLiteral("2026-3-7"));
        QCOMPARE(CalendarHubPage::cellRatio(QSizeF(375, 812)), 0.8);
        QCOMPARE(CalendarHubPage::cellRatio(QSizeF(414, 896)), 0.8666666666666667);
        QCOMPARE(CalendarHubPage::cellRatio(QSizeF(1200, 700)), 2.2);
        QCOMPARE(CalendarHubPage::cellRatio(QSizeF(700, 1000)), 1.5555555555555554);
        QCOMPARE(CalendarHubGrid::gridStart(QDate(2024, 3, 1)), QDate(2024, 2, 25)); // a Friday
    }

    // Logged out: the month from the device with day sums and month summary, today's bills; the
    // server is never asked, also not by the refresh button.
    void loggedOutShowsTheDeviceMonth()
    {
        start();
        storeMarch();
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(cellTexts(page, 3, 5), (QStringList{"05", "-12.50", "+300"}));
        QCOMPARE(cellTexts(page, 3, 8), (QStringList{"08", "-120"}));
        QCOMPARE(cellTexts(page, 3, 9), (QStringList{"09"}));
        QCOMPARE(summaryText(page, "calendarMonthIncome"), QStringLiteral("300.00"));
        QCOMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("177.50"));
        QCOMPARE(summaryText(page, "calendarMonthBalance"), QStringLiteral("122.50"));
        QCOMPARE(page->selectedDate().date(), QDate(2024, 3, 31));
        QCOMPARE(dayBillIds(page), QList<qint64>{4});
        QVERIFY(page->dayBills().last().isGroupLast);
        QVERIFY(!page->isBusy());
        QVERIFY(page->refreshButton());
        tap(page->refreshButton());
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(!page->isBusy());
    }

    // A day tap selects the day and loads its bills under the header; the swipe guide goes,
    // once for the device.
    void dayTapLoadsItsBillsAndDismissesTheGuide()
    {
        start();
        storeMarch();
        CalendarHubPage *page = open(2024, 3);
        QTRY_VERIFY(page->slideGuide() && page->slideGuide()->isVisible());
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        tapCell(page, QDate(2024, 3, 5));
        QCOMPARE(page->selectedDate().date(), QDate(2024, 3, 5));
        QCOMPARE(page->selectedDate().time(), QTime(12, 0));
        QTRY_COMPARE(dayBillIds(page), (QList<qint64>{2, 1}));
        QVERIFY(page->dayList());
        // The header with the day and no total, then the bills in the order they came.
        QCOMPARE(BillListChecks::rowTexts(page->dayList()).size(), 3);
        QCOMPARE(BillListChecks::rowText(page->dayList(), 0), QStringLiteral("[账单列表 03-05 ]"));
        QCOMPARE(page->dayList()->billModel()->billAt(1)->id.value_or(0), qint64(2));
        QVERIFY(page->dayList()->billModel()->billContent(2).groupLast);
        QVERIFY(page->listBody()->findChildren<BillItemWidget *>().isEmpty());
        QVERIFY(page->slideGuideShown());
        QVERIFY(!page->slideGuide() || !page->slideGuide()->isVisible());
        QCOMPARE(KV::getSysBool(QStringLiteral("calendar_slide_guide")), true);
        // A day without bills empties the list.
        tapCell(page, QDate(2024, 3, 9));
        QTRY_VERIFY(page->dayBills().isEmpty());
        QVERIFY(!page->dayList());
        QVERIFY(!page->listBody()->findChild<BillListView *>());

        // Another page on this device starts without the guide.
        CalendarHubPage *second = open(2024, 3);
        QVERIFY(!second->slideGuide());
    }

    // Arrows, drags and the wheel change the month: its first day is selected, the sums start
    // at zero and the month is loaded.
    void monthChangeResetsAndReloads()
    {
        start();
        storeMarch();
        QVERIFY(BillDao().insert(bill(9, 66, at(4, 2))));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("177.50"));
        CalendarHubGrid *grid = page->calendar();
        tap(grid, grid->arrowRect(true).center().toPoint());
        QCOMPARE(grid->shownMonth(), QDate(2024, 4, 1));
        QCOMPARE(page->selectedDate().date(), QDate(2024, 4, 1));
        QVERIFY(page->slideGuideShown());
        QTRY_COMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("66.00"));
        QCOMPARE(cellTexts(page, 4, 2), (QStringList{"02", "-66"}));
        QVERIFY(page->dayBills().isEmpty());

        // A drag to the right goes back; the wheel forward again.
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        QTest::mouseMove(grid, QPoint(320, 205));
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, QPoint(320, 205));
        QCOMPARE(page->selectedDate().date(), QDate(2024, 3, 1));
        QTRY_COMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("177.50"));
        QWheelEvent wheel(QPointF(100, 100), grid->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &wheel);
        QCOMPARE(page->selectedDate().date(), QDate(2024, 4, 1));
    }

    // A tap on the title opens the month chooser; the shown month changes nothing, another one
    // selects its first day and loads it.
    void monthChooser()
    {
        start();
        storeMarch();
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        tap(page->calendar(), page->calendar()->titleRect().center().toPoint());
        ChooseMonthWidget *chooser = nullptr;
        QTRY_VERIFY((chooser = shownChooser(&ui->window)));
        QVERIFY(!chooser->fullYearButton() || !chooser->fullYearButton()->isVisible());
        tap(chooser->monthTile(3));
        QTest::qWait(ChooseMonthWidget::kReportDelayMs + 100);
        QCOMPARE(page->selectedDate().date(), QDate(2024, 3, 31));
        QCOMPARE(dayBillIds(page), QList<qint64>{4});

        tap(page->calendar(), page->calendar()->titleRect().center().toPoint());
        QTRY_VERIFY((chooser = shownChooser(&ui->window)));
        tap(chooser->monthTile(1));
        QTRY_COMPARE(page->selectedDate().date(), QDate(2024, 1, 1));
        QCOMPARE(page->selectedDate().time(), QTime(0, 0));
        QCOMPARE(page->calendar()->shownMonth(), QDate(2024, 1, 1));
        QTRY_COMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("0.00"));
    }

    // The today action is invisible on today, shows on another day and brings back today,
    // also from another month.
    void todayAction()
    {
        start();
        storeMarch();
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        QCOMPARE(page->todayOpacity(), 0.0);
        tapCell(page, QDate(2024, 3, 8));
        QTRY_COMPARE(page->todayOpacity(), 1.0);
        tap(page->todayAction());
        QCOMPARE(page->selectedDate().date(), QDate(2024, 3, 31));
        QTRY_COMPARE(page->todayOpacity(), 0.0);
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});

        tap(page->calendar(), page->calendar()->arrowRect(false).center().toPoint());
        QCOMPARE(page->calendar()->shownMonth(), QDate(2024, 2, 1));
        QTRY_COMPARE(page->todayOpacity(), 1.0);
        tap(page->todayAction());
        QCOMPARE(page->calendar()->shownMonth(), QDate(2024, 3, 1));
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        QTRY_COMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("177.50"));
    }

    // Bills added, edited or deleted elsewhere reload the shown month.
    void billEventsReload()
    {
        start();
        storeMarch();
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(cellTexts(page, 3, 9), QStringList{"09"});
        QVERIFY(BillDao().insert(bill(5, 20, at(3, 9))));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant());
        QTRY_COMPARE(cellTexts(page, 3, 9), (QStringList{"09", "-20"}));
        QVERIFY(BillDao().deleteById(5));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billDelete), QVariant());
        QTRY_COMPARE(cellTexts(page, 3, 9), QStringList{"09"});
    }

    // Logged in with an expired stamp: the device month, then the server's; the month is stored
    // through the month-list store (the bill waiting for upload stays) and the home list's
    // stamp is recorded. Within 24 hours only the device is read; a forced refresh asks again.
    void serverMonthUnderTheSharedStamp()
    {
        start();
        login();
        storeMarch(QStringLiteral("u1"));
        QVERIFY(BillDao().insert(bill(7, 9, at(3, 12), 0, Bill::STATUS_PENDING, QStringLiteral("u1"))));
        server->reply(kList, FakeReply::envelope(monthJson(3, {bill(1, 12.5, at(3, 5, 9), 0, 1, "u1"),
                                                                bill(21, 80, at(3, 20), 0, 1, "u1")})));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(server->count(kList), 1);
        const RecordedRequest sent = server->requestsTo(kList).first();
        QCOMPARE(sent.formValue("year"), QStringLiteral("2024"));
        QCOMPARE(sent.formValue("month"), QStringLiteral("3"));
        QCOMPARE(sent.formValue("bookid"), QStringLiteral("-1"));
        QTRY_COMPARE(cellTexts(page, 3, 20), (QStringList{"20", "-80"}));
        QVERIFY(!page->isBusy());
        // The reply's grouping is shown: the 8th is gone from the server's month.
        QCOMPARE(cellTexts(page, 3, 8), QStringList{"08"});
        QCOMPARE(storedIds(), QStringLiteral("1/1 7/2 21/1"));
        QVERIFY(!isExpired(kKey, CalendarHubPresenterImpl::kRefreshIntervalMs));

        // Within 24 hours: the device only.
        CalendarHubPage *again = open(2024, 3);
        QTRY_COMPARE(cellTexts(again, 3, 12), (QStringList{"12", "-9"}));
        QTest::qWait(100);
        QCOMPARE(server->count(kList), 1);
        // The refresh button always asks.
        tap(again->refreshButton());
        QTRY_COMPARE(server->count(kList), 2);
        QTRY_VERIFY(!again->isBusy());
    }

    // The month's answer tells what another device took from this one without an upload (a
    // bill of its deleted there unseen): the version is kept aside, the bill leaves the device,
    // and the user is told once.
    void aVersionLostElsewhereIsKeptAndTold()
    {
        start();
        login();
        storeMarch(QStringLiteral("u1"));
        QList<int> told;
        const EventBus::ListenerId listener = eventBus().addListener(
            QLatin1String(Events::billReplacedElsewhere), [&told](const QVariant &count) { told << count.toInt(); });
        const auto drop =
            qScopeGuard([&] { eventBus().removeListener(QLatin1String(Events::billReplacedElsewhere), listener); });
        QJsonObject month = monthJson(3, {bill(1, 12.5, at(3, 5, 9), 0, 1, "u1")});
        month.insert(QStringLiteral("sync_result"),
                     QJsonObject{{QStringLiteral("bill"),
                                  QJsonObject{{QStringLiteral("replaced_list"),
                                               QJsonArray{QJsonObject{
                                                   {QStringLiteral("reason"), 2},
                                                   {QStringLiteral("bill"), bill(3, 120, at(3, 8), 0, 1, "u1")
                                                                                .toJson()
                                                                                .toJsonObject()}}}}}}});
        server->reply(kList, FakeReply::envelope(month));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(server->count(kList), 1);
        QTRY_COMPARE(told, QList<int>{1});
        QTRY_COMPARE(cellTexts(page, 3, 8), QStringList{"08"});
        QCOMPARE(storedIds(), QStringLiteral("1/1"));
        const QList<ReplacedBill> kept = ReplacedBills::list(QStringLiteral("u1"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).billId, 3);
        QCOMPARE(kept.at(0).reason, int(ReplacedBill::DeletedElsewhere));
        QCOMPARE(kept.at(0).bill.money, 120.0);
    }

    // A failed load ends the busy state and leaves the month as the device had it.
    void failedLoadEndsBusy()
    {
        start();
        login();
        storeMarch(QStringLiteral("u1"));
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器开小差了")));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(server->count(kList), 1);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(cellTexts(page, 3, 8), (QStringList{"08", "-120"}));
        QCOMPARE(storedIds(), QStringLiteral("1/1 2/1 3/1 4/1"));
        QVERIFY(isExpired(kKey, CalendarHubPresenterImpl::kRefreshIntervalMs));
    }

    // A slow answer for a month the user has left is stored but not shown.
    void deliveriesForAnotherMonthAreDropped()
    {
        start();
        login();
        QVERIFY(BillDao().insert(bill(9, 66, at(4, 2), 0, 1, QStringLiteral("u1"))));
        server->reply(kList, FakeReply::drip(FakeReply::envelope(monthJson(3, {bill(21, 80, at(3, 20), 0, 1, "u1")})).body,
                                             40, 64));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(server->count(kList), 1);
        server->reply(kList, FakeReply::never());
        tap(page->calendar(), page->calendar()->arrowRect(true).center().toPoint());
        QTRY_COMPARE(cellTexts(page, 4, 2), (QStringList{"02", "-66"}));
        QTRY_VERIFY(storedIds().contains(QStringLiteral("21/1")));
        QTest::qWait(100);
        QCOMPARE(page->calendar()->shownMonth(), QDate(2024, 4, 1));
        QCOMPARE(summaryText(page, "calendarMonthSpend"), QStringLiteral("66.00"));
        // And a day answer for a day no longer selected changes nothing.
        page->onGetBillsOfDay(2024, 4, 9, {bill(30, 1, at(4, 9))});
        QVERIFY(page->dayBills().isEmpty());
    }

    // The add button opens bill entry for spending at the selected day.
    void addButtonOpensEntry()
    {
        start();
        CalendarHubPage *page = open(2024, 3);
        tapCell(page, QDate(2024, 3, 8));
        tap(page->addButton());
        QTRY_VERIFY(ui->navigator()->pages().last() != page);
    }

    // The day's bills act as the month list's: a tap opens the bill, a right click its menu,
    // the arrow keys move from bill to bill, Enter opens and Delete asks to delete.
    void theDaysBillsActAsTheMonthList()
    {
        start();
        storeMarch();
        QVERIFY(BillDao().insert(bill(8, 33, at(3, 5, 12), 0)));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        tapCell(page, QDate(2024, 3, 5));
        QTRY_COMPARE(page->dayBills().size(), 3);
        QTRY_VERIFY(page->dayList());
        BillListView *list = page->dayList();
        const QList<qint64> shown = dayBillIds(page);
        BillListChecks::tapRow(list, 0); // the header opens nothing
        QVERIFY(!ui->navigator()->topModal());
        BillListChecks::tapRow(list, 2);
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = ui->window.findChild<BillPreviewSheet *>()));
        QCOMPARE(preview->bill().id.value_or(0), shown.at(1));
        closeRoute(preview);
        QTRY_VERIFY(!ui->window.findChild<BillPreviewSheet *>());

        QCOMPARE(BillListChecks::menuAt(list, 3), BillListChecks::billMenu());
        QCOMPARE(list->currentIndex().row(), 3);
        BillListChecks::press(Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 2);
        BillListChecks::press(Qt::Key_Return);
        QTRY_VERIFY((preview = ui->window.findChild<BillPreviewSheet *>()));
        QCOMPARE(preview->bill().id.value_or(0), shown.at(1));
        closeRoute(preview);
        QTRY_VERIFY(!ui->window.findChild<BillPreviewSheet *>());
        list->setFocus();
        BillListChecks::press(Qt::Key_Delete);
        PNDialogReact *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->window.findChild<PNDialogReact *>()));
        closeRoute(dialog);
        QVERIFY(BillDao().findById(shown.at(1)));
    }

    // A day of thousands of bills is painted by the list, not built as a widget a bill.
    void aDayOfThousandsMakesNoWidgetPerBill()
    {
        start();
        QList<Bill> bills;
        for (int i = 0; i < 2000; ++i)
            bills << bill(100 + i, 1 + i % 40, at(3, 31, 0) + i * 20, 0);
        QVERIFY(BillDao().saveAll(bills));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(page->dayBills().size(), 2000);
        QTRY_VERIFY(page->dayList());
        QCOMPARE(page->dayList()->billModel()->rowCount(), 2001);
        QVERIFY(page->findChildren<BillItemWidget *>().isEmpty());
        QVERIFY(page->findChildren<BillRowView *>().isEmpty());
        const qint64 last = page->dayBills().last().id.value_or(0);
        BillListChecks::tapRow(page->dayList(), 2000);
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = ui->window.findChild<BillPreviewSheet *>()));
        QCOMPARE(preview->bill().id.value_or(0), last);
    }

    void screenshots_data()
    {
        addThemedScenes({"calendar_desktop", "calendar_small", "calendar_phone"});
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const QSize size = scene.endsWith(QStringLiteral("phone")) ? QSize(375, 812)
                           : scene.endsWith(QStringLiteral("small")) ? QSize(760, 560)
                                                                      : QSize(1280, 800);
        start(size, dark);
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), scene.endsWith(QStringLiteral("desktop")));
        storeMarch();
        QVERIFY(BillDao().insert(bill(5, 1280.35, at(3, 14), 0)));
        QVERIFY(BillDao().insert(bill(6, 8600, at(3, 15), 1)));
        QVERIFY(BillDao().insert(bill(8, 33, at(3, 5, 12), 0)));
        CalendarHubPage *page = open(2024, 3);
        QTRY_COMPARE(dayBillIds(page), QList<qint64>{4});
        tapCell(page, QDate(2024, 3, 5));
        QTRY_COMPARE(page->dayBills().size(), 3);
        QTest::qWait(300);
        // The wider windows scrolled down to the day's bills.
        if (size.width() > 375)
            page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
        QTest::qWait(100);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstCalendarHubPage)
#include "tst_calendar_hub_page.moc"
