/*
 * Runs the statistics' bill sheets against a local database and a fake server and checks which
 * bills they show, when they ask the server and what they store. A test sets up its surroundings
 * with world(), inserts local bills, sets replies where it needs them, and turns a
 * StatBillSheetRequest into a sheet through StatRoutes. The sheet shows local rows first; with an
 * account it may then load server rows, which are saved and replace those on screen. Clock,
 * account, database and throttle records are shared through static interfaces, so world() must
 * come before bills are built or sheets opened.
 */
#include "../ui_fixture.h"
#include "../billview/bill_list_checks.h"
#include "bill_fixtures.h"
#include "fake_server.h"

#include "app/page_entries.h"
#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/billlist/bill_list_by_filter_sheet.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/statistics/stat_routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QSqlQuery>
#include <QTimeZone>

using namespace BillFixtures;

namespace {
// The request paths serve both to set the replies and to count the requests, so a sheet that asked
// elsewhere would show up as a missing count.
const QString kByType = QStringLiteral("bill/listbytype");
const QString kByFee = QStringLiteral("bill/listbyfee");

// Ten in the morning in the Clock's zone, well away from the day's borders. The zone is set by
// world(), so call this only after it.
qint64 at(int year, int month, int day)
{
    return Clock::localDateTime(QDate(year, month, day), QTime(10, 0)).toSecsSinceEpoch();
}

// Builds a bill that differs only in what a test cares about. The remark carries the id, which
// makes rows recognisable in painted text. Tests without an account pass an empty user, as the
// default belongs to the logged-in user u1.
Bill row(qint64 id, int type, double money, qint64 time, const QString &user = QStringLiteral("u1"), qint64 book = -1)
{
    Bill b = bill(id, type, money);
    b.time = time;
    b.userid = user;
    b.bookId = book;
    b.cateid = 0;
    b.updatetime = 100;
    b.remark = QStringLiteral("row %1").arg(id);
    return b;
}

Book book(qint64 id)
{
    Book b;
    b.bookid = id;
    b.name = QStringLiteral("book %1").arg(id);
    return b;
}

// Wraps the bills as the sheets' requests expect them, under "list" in an envelope. An empty list
// is still a successful answer, which matters where a test relies on the refresh being recorded.
FakeReply billsReply(const QList<Bill> &bills)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    return FakeReply::envelope(QJsonObject{{"list", list}});
}

// Reads the ids from the view's model in display order, so comparing the lists checks both choice
// and sorting. Model rows without a bill are skipped, and a bill without an id counts as 0.
QList<qint64> idsShown(const AbsBillListByFilterState *sheet)
{
    QList<qint64> ids;
    const BillListModel *model = sheet->listView()->billModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (const Bill *bill = model->billAt(row))
            ids << bill->id.value_or(0);
    return ids;
}
} // namespace

// There is no init() slot, because login, window size and theme differ between tests: each one
// calls world() itself before anything else. Only the teardown is shared.
class TstBillListSheets : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // Builds the surroundings of one test: clock, window, server, account, books and page entries.
    // Its QVERIFYs end only this function on failure, not the test that called it.
    void world(bool login, QSize size = QSize(375, 812), bool dark = false)
    {
        // A fixed zone keeps the borders of May the same on every machine. It is set before the
        // time, since the next line converts a local time through it.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // Noon on 22 May 2024, inside the month that most tests filter by. The 12-hour refresh
        // window is measured from here.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 22), QTime(12, 0)).toMSecsSinceEpoch());
        ui = std::make_unique<UiFixture>(size, dark);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Marks the host refresh as just done, so that a refresh guarded by this key is not due
        // during the test and the fake server's address stays in place.
        KV::saveUserInt(ThrottleKeys::refreshApiHost, Clock::nowMs());
        if (login) {
            User user;
            user.id = QStringLiteral("u1");
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        BookManager::instance().init();
        registerPageEntries();
    }

    // Opens the sheet the statistics summary would open for the request, and waits until it
    // has loaded.
    AbsBillListByFilterState *open(StatBillSheetRequest::Kind kind, const DateFilter &date, const BookFilter &books,
                                   int type = 20, bool fee = true, const BookMemberFilter &members = BookMemberFilter())
    {
        // The request gets its own copies of the filters, as the caller's are const references and
        // often temporaries.
        StatBillSheetRequest request{kind, QStringLiteral("标题"), type, fee, QString(), DateFilter(date),
                                     BookFilter(books), BookMemberFilter(members)};
        auto *sheet = qobject_cast<AbsBillListByFilterState *>(StatRoutes::buildBillSheet(request));
        // Null also covers a widget of another class, so callers check the result before using it.
        if (!sheet)
            return nullptr;
        showSheet(ui->context(), sheet);
        // QTRY_VERIFY returns without a value on failure, which would not compile in a function
        // that returns a pointer; the lambda gives it a void function to leave. After a timeout
        // the failure is recorded, but the sheet is still returned.
        [&] { QTRY_VERIFY(!sheet->isLoading()); }();
        QTest::qWait(20);
        return sheet;
    }

    static DateFilter may()
    {
        DateFilter f;
        f.setMonthFilter(2024, 5, false);
        return f;
    }

private Q_SLOTS:
    // The clock is static state, so a time that a test has fixed or advanced is handed back here
    // rather than left for the next one.
    void cleanup()
    {
        server.reset();
        ui.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // Logged out: local bills only, no request, for every sheet.
    void loggedOutAsksNoServer()
    {
        world(false);
        // Type 20 is the default of open() and selects refunds, so the type sheet must show this
        // bill and not the spending one with a fee.
        Bill refund = row(1, Bill::REFUND, 5, at(2024, 5, 3), QString());
        Bill fee = row(2, Bill::SPEND, 20, at(2024, 5, 4), QString());
        withFee(fee, 2);
        QVERIFY(BillDao().insert(refund));
        QVERIFY(BillDao().insert(fee));
        const Book none = book(-1);
        const BookFilter books(&none);
        AbsBillListByFilterState *types = open(StatBillSheetRequest::Kind::ByType, may(), books);
        QVERIFY(types);
        QCOMPARE(idsShown(types), QList<qint64>{1});
        AbsBillListByFilterState *fees = open(StatBillSheetRequest::Kind::ByTransfee, may(), books);
        QCOMPARE(idsShown(fees), QList<qint64>{2});
        // Checked after both sheets have finished loading, so a request sent during the load would
        // have been counted.
        QCOMPARE(server->count(kByType), 0);
        QCOMPARE(server->count(kByFee), 0);
    }

    // The type sheet asks once per period, type and book within 12 hours; the fee sheet's key
    // does not depend on the book. Several books: asked each time, nothing recorded.
    void refreshKeys()
    {
        world(true);
        // Empty but successful replies: a failed one would record no key, and every later opening
        // would ask again.
        server->reply(kByType, billsReply({}));
        server->reply(kByFee, billsReply({}));
        const Book none = book(-1);
        const Book other = book(42);
        const BookFilter one(&none);
        const BookFilter two(&other);
        auto *first = static_cast<BillListByTypeSheet *>(open(StatBillSheetRequest::Kind::ByType, may(), one));
        QVERIFY(first);
        // The type and the book id follow each other without a separator: type 20 and book -1 give
        // "_20-1".
        QCOMPARE(*first->refreshKey(), QStringLiteral("type_bill_list_") + may().getValue() + QStringLiteral("_20-1"));
        QCOMPARE(server->count(kByType), 1);
        // The same period, type and book give the same key, so the count stays at 1. Each of the
        // next openings changes one part of the key (book, type, then month) and adds one request.
        open(StatBillSheetRequest::Kind::ByType, may(), one);
        QCOMPARE(server->count(kByType), 1);
        open(StatBillSheetRequest::Kind::ByType, may(), two);
        QCOMPARE(server->count(kByType), 2);
        open(StatBillSheetRequest::Kind::ByType, may(), one, 2);
        QCOMPARE(server->count(kByType), 3);
        DateFilter april;
        april.setMonthFilter(2024, 4, false);
        open(StatBillSheetRequest::Kind::ByType, april, one);
        QCOMPARE(server->count(kByType), 4);
        // 12 hours later the key has expired.
        Clock::advanceMs(12 * 3600 * 1000LL + 1000);
        // The clock now stands 12 hours and one second after the first request, just past the
        // window, so the count goes from 4 to 5.
        open(StatBillSheetRequest::Kind::ByType, may(), one);
        QCOMPARE(server->count(kByType), 5);

        // With two books there is no single id for the key, and refreshKey() returns an empty
        // optional. It must be tested before it is dereferenced in such a case.
        BookFilter both(&none);
        both.addBook(&other);
        auto *multi = static_cast<BillListByTypeSheet *>(open(StatBillSheetRequest::Kind::ByType, may(), both));
        QVERIFY(!multi->refreshKey());
        QCOMPARE(server->count(kByType), 6);
        // Straight after the same request, yet it asks again, because nothing was recorded.
        open(StatBillSheetRequest::Kind::ByType, may(), both);
        QCOMPARE(server->count(kByType), 7);

        auto *fee = static_cast<BillListByTransfeeSheet *>(open(StatBillSheetRequest::Kind::ByTransfee, may(), one));
        // Built from the first and last second of the period only. That is why opening the sheet
        // for book 42 below sends no second request.
        QCOMPARE(fee->refreshKey(), QStringLiteral("fee_bill_%1_%2").arg(may().getStartDayInSec()).arg(may().getEndDayInSec()));
        QCOMPARE(server->count(kByFee), 1);
        open(StatBillSheetRequest::Kind::ByTransfee, may(), two);
        QCOMPARE(server->count(kByFee), 1);
        // With fee false the same sheet class lists coupons. The key has its own prefix, so the
        // fee request just made does not hold this one back.
        auto *coupon = static_cast<BillListByTransfeeSheet *>(open(StatBillSheetRequest::Kind::ByTransfee, may(), one, 0, false));
        QVERIFY(coupon->refreshKey().startsWith(QStringLiteral("coupon_bill_")));
        QCOMPARE(server->count(kByFee), 2);
        QCOMPARE(server->requestsTo(kByFee).last().formValue(QStringLiteral("coupon")), QStringLiteral("1"));
    }

    // What each sheet chooses from the local bills; titles of the fee sheets. The sheets that test
    // the extra read only the rows that have one: among usual and odd bills (pending, deleted,
    // another member's, another currency, images, an extra stored as null, "null" or "{}") they
    // show what a test of every bill shows.
    void localChoices_data()
    {
        // The kind travels as an int and is cast back to the enum when the sheet is opened.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fee");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<QString>("title");
        using K = StatBillSheetRequest::Kind;
        // Bill 9 is a refund too, but dated 9 April, outside the period.
        QTest::newRow("refunds") << int(K::ByType) << 20 << true << QList<qint64>{6} << "标题";
        // Newest first: bill 13 is from 13 May, bill 7 from 8 May. Having a fee does not take a
        // transfer out of the type sheet.
        QTest::newRow("transfers") << int(K::ByType) << 2 << true << QList<qint64>{13, 7} << "标题";
        // A fee is a value above zero. Pending bill 11 counts; bill 1 with fee 0, deleted bill 10
        // and bill 12 of user u2 do not. The sheet replaces the requested title with its own.
        QTest::newRow("fees") << int(K::ByTransfee) << 0 << true << QList<qint64>{13, 11, 2} << "含手续费账单";
        // Coupons are stored as negative fees, here -0.5 and -3.
        QTest::newRow("coupons") << int(K::ByTransfee) << 0 << false << QList<qint64>{14, 3} << "含优惠账单";
        // Either bit is enough: bill 8 has flag 2, and bill 16 the not-counted flag while still
        // pending.
        QTest::newRow("flagged") << int(K::ByBillFlag) << 0 << true << QList<qint64>{16, 8} << "标题";
        // Only a refund larger than the price leaves income: 120 of 100 and 25 of 20 qualify,
        // while bill 5 with 100 of 100 does not.
        QTest::newRow("refund income") << int(K::ByRefundIncome) << 0 << true << QList<qint64>{15, 4} << "标题";
    }
    // All 19 bills are inserted for every data row, so each sheet has to leave out what belongs to
    // the others.
    void localChoices()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(bool, fee);
        QFETCH(QList<qint64>, shown);
        QFETCH(QString, title);
        world(false);
        Bill plain = row(1, Bill::SPEND, 10, at(2024, 5, 2), QString());
        // Zero is neither a fee nor a coupon, so this bill must be in neither list.
        withFee(plain, 0);
        Bill withAFee = row(2, Bill::SPEND, 10, at(2024, 5, 3), QString());
        withFee(withAFee, 2);
        Bill withACoupon = row(3, Bill::SPEND, 10, at(2024, 5, 4), QString());
        withFee(withACoupon, -3);
        Bill overRefunded = row(4, Bill::SPEND, 100, at(2024, 5, 5), QString());
        withRefund(overRefunded, 120);
        Bill fullyRefunded = row(5, Bill::SPEND, 100, at(2024, 5, 6), QString());
        withRefund(fullyRefunded, 100);
        Bill refund = row(6, Bill::REFUND, 100, at(2024, 5, 7), QString());
        Bill transfer = row(7, Bill::TRANSFER, 50, at(2024, 5, 8), QString());
        Bill flagged = row(8, Bill::SPEND, 9, at(2024, 5, 9), QString());
        withFlag(flagged, 2);
        Bill lastMonth = row(9, Bill::REFUND, 9, at(2024, 4, 9), QString());
        Bill deletedFee = row(10, Bill::SPEND, 10, at(2024, 5, 10), QString());
        withFee(deletedFee, 2);
        deletedFee.status = Bill::STATUS_DELETED;
        Bill pendingFee = row(11, Bill::SPEND, 10, at(2024, 5, 11), QString());
        withFee(pendingFee, 1);
        pendingFee.status = Bill::STATUS_PENDING;
        // With nobody logged in, a bill that carries another user's id must stay out although its
        // fee and date fit.
        Bill othersFee = row(12, Bill::SPEND, 10, at(2024, 5, 12), QStringLiteral("u2"));
        withFee(othersFee, 2);
        Bill transferWithFee = row(13, Bill::TRANSFER, 70, at(2024, 5, 13), QString());
        withFee(transferWithFee, 1.5);
        inCurrency(transferWithFee, QStringLiteral("USD"), 10, QStringLiteral("CNY"), 70);
        transferWithFee.images = QStringList{QStringLiteral("bill/a.jpg"), QStringLiteral("bill/b.jpg")};
        transferWithFee.descinfo = QStringLiteral("卡->钱包");
        Bill couponInCurrency = row(14, Bill::SPEND, 30, at(2024, 5, 14), QString());
        withFee(couponInCurrency, -0.5);
        inCurrency(couponInCurrency, QStringLiteral("JPY"), 600, QStringLiteral("CNY"), 30);
        Bill refundedWithImage = row(15, Bill::SPEND, 20, at(2024, 5, 15), QString());
        withRefund(refundedWithImage, 25);
        refundedWithImage.images = QStringList{QStringLiteral("bill/c.jpg")};
        Bill flaggedPending = row(16, Bill::INCOME, 5, at(2024, 5, 16), QString());
        withFlag(flaggedPending, BillExtra::FLAG_NOT_COUNT);
        flaggedPending.status = Bill::STATUS_PENDING;
        // The extra column as other writers may have left it: null, the text "null", an empty object.
        const Bill extraNull = row(17, Bill::SPEND, 1, at(2024, 5, 17), QString());
        const Bill extraNullText = row(18, Bill::SPEND, 1, at(2024, 5, 18), QString());
        const Bill extraEmpty = row(19, Bill::SPEND, 1, at(2024, 5, 19), QString());
        for (const Bill &b : {plain, withAFee, withACoupon, overRefunded, fullyRefunded, refund, transfer, flagged,
                              lastMonth, deletedFee, pendingFee, othersFee, transferWithFee, couponInCurrency,
                              refundedWithImage, flaggedPending, extraNull, extraNullText, extraEmpty})
            QVERIFY(BillDao().insert(b));
        // The column is written directly after the insert, so that it holds exactly these three
        // forms. The ids must match the bills 17 to 19 above.
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra=NULL WHERE id=17")));
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra='null' WHERE id=18")));
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra='{}' WHERE id=19")));
        const Book none = book(-1);
        AbsBillListByFilterState *sheet =
            open(StatBillSheetRequest::Kind(kind), may(), BookFilter(&none), type, fee);
        QVERIFY(sheet);
        // The lists are compared in order, so a wrong sort fails as well as a wrong choice.
        QCOMPARE(idsShown(sheet), shown);
        QCOMPARE(sheet->titleRow()->findChild<QLabel *>()->text(), title);
    }

    // Dates carry the year only for a period across a year end.
    void datesWithTheYear_data()
    {
        QTest::addColumn<bool>("acrossYears");
        QTest::newRow("December to January") << true;
        QTest::newRow("a month") << false;
    }
    void datesWithTheYear()
    {
        QFETCH(bool, acrossYears);
        world(false);
        // 30 December lies inside the range from 1 December to 31 January, and 3 May inside the
        // month, so either way the sheet has one row to read at index 0.
        QVERIFY(BillDao().insert(row(1, Bill::REFUND, 5, acrossYears ? at(2023, 12, 30) : at(2024, 5, 3), QString())));
        DateFilter filter;
        if (acrossYears)
            filter.setTimeRangeFilter(QDate(2023, 12, 1), QDate(2024, 1, 31), false);
        else
            filter.setMonthFilter(2024, 5, false);
        const Book none = book(-1);
        AbsBillListByFilterState *sheet = open(StatBillSheetRequest::Kind::ByType, filter, BookFilter(&none));
        QVERIFY(sheet);
        QCOMPARE(sheet->fullDate(), acrossYears);
        const BillRowContent &content = sheet->listView()->billModel()->billContent(0);
        // The date is shown in both cases; only its form differs, 2023-12-30 against 05-03.
        QVERIFY(content.options.showDate);
        QCOMPARE(content.options.fullDate, acrossYears);
        QCOMPARE(content.date.trimmed(), acrossYears ? QStringLiteral("2023-12-30") : QStringLiteral("05-03"));
    }

    // The sheet's bills act as the month list's: the rows as painted (no headers, no rounded
    // ends), a tap opens the bill, a right click its menu; Down from the sheet puts the keyboard
    // on the first bill, the arrows move it, Enter opens and Delete asks to delete.
    void theBillsActAsTheMonthList()
    {
        world(false);
        // Bill i costs 5 * i on day i of May, so newest first puts bill 3 with 15.00 at the top
        // and bill 2 in row 1.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(BillDao().insert(row(i, Bill::REFUND, 5 * i, at(2024, 5, i), QString())));
        const Book none = book(-1);
        AbsBillListByFilterState *sheet = open(StatBillSheetRequest::Kind::ByType, may(), BookFilter(&none));
        QVERIFY(sheet);
        BillListView *list = sheet->listView();
        QVERIFY(list->isVisible());
        QCOMPARE(BillListChecks::rowTexts(list),
                 QStringList({QStringLiteral("其它 05-03 row 3 15.00"), QStringLiteral("其它 05-02 row 2 10.00"),
                              QStringLiteral("其它 05-01 row 1 5.00")}));
        // Row 2 is the last one, where a group's end would otherwise be marked.
        QVERIFY(!list->billModel()->billContent(2).groupLast);
        QVERIFY(sheet->findChildren<BillItemWidget *>().isEmpty());

        BillListChecks::tapRow(list, 1);
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = ui->context()->window()->findChild<BillPreviewSheet *>()));
        QCOMPARE(preview->bill().id.value_or(0), qint64(2));
        // The preview is closed and waited for, since the later findChild would otherwise find
        // this one again and prove nothing about the Enter key.
        closeRoute(preview);
        QTRY_VERIFY(!ui->context()->window()->findChild<BillPreviewSheet *>());

        QCOMPARE(BillListChecks::menuAt(list, 2), BillListChecks::billMenu());

        // Focus starts on the sheet, not the list, to show that Down passes it on. It lands on row
        // 0 although row 1 was tapped before.
        sheet->setFocus();
        BillListChecks::press(Qt::Key_Down);
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        BillListChecks::press(Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        BillListChecks::press(Qt::Key_Return);
        QTRY_VERIFY((preview = ui->context()->window()->findChild<BillPreviewSheet *>()));
        QCOMPARE(preview->bill().id.value_or(0), qint64(2));
        closeRoute(preview);
        QTRY_VERIFY(!ui->context()->window()->findChild<BillPreviewSheet *>());
        // Focus is put back on the list explicitly, so the Delete key does not depend on where
        // closing the preview left it.
        list->setFocus();
        BillListChecks::press(Qt::Key_Delete);
        PNDialogReact *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->context()->window()->findChild<PNDialogReact *>()));
        closeRoute(dialog);
        // The dialog was closed without an answer, so the bill must still be stored.
        QVERIFY(BillDao().findById(2));
    }

    // Thousands of bills are painted by the list, not built as a widget a bill; the sort
    // switch orders them all.
    void thousandsOfBillsMakeNoWidgets()
    {
        world(false);
        QList<Bill> bills;
        // One bill a minute from 10:00 on 1 May. The last, 3999 minutes later, falls on 4 May at
        // 04:39, so all lie inside the month and their times give a strict order. The amounts are
        // spread over 1 to 1000.
        for (int i = 0; i < 4000; ++i)
            bills << row(1000 + i, Bill::REFUND, 1 + (i * 37) % 1000, at(2024, 5, 1) + i * 60, QString());
        QVERIFY(BillDao().saveAll(bills));
        const Book none = book(-1);
        // Built by hand because open() returns only after loading, too late to count the model's
        // resets.
        StatBillSheetRequest request{StatBillSheetRequest::Kind::ByType, QStringLiteral("退款记录"), 20, true,
                                     QString(), may(), BookFilter(&none), BookMemberFilter()};
        auto *sheet = qobject_cast<AbsBillListByFilterState *>(StatRoutes::buildBillSheet(request));
        QVERIFY(sheet);
        int layouts = 0;
        showSheet(ui->context(), sheet);
        // Connected before control returns to the event loop, so that resets made by the load are
        // counted.
        connect(sheet->listView()->model(), &QAbstractItemModel::modelReset, this, [&] { ++layouts; });
        QTRY_VERIFY(!sheet->isLoading());
        QTest::qWait(50);
        // The local rows are laid out once; the load's end with the same rows keeps them.
        QCOMPARE(layouts, 1);
        QCOMPARE(sheet->items().size(), 4000);
        QCOMPARE(sheet->listView()->billModel()->rowCount(), 4000);
        // The newest bill is the last one made: 1000 + 3999 = 4999.
        QCOMPARE(idsShown(sheet).first(), qint64(4999));
        QVERIFY(sheet->findChildren<BillItemWidget *>().isEmpty());
        QVERIFY(sheet->findChildren<BillRowView *>().isEmpty());
        // The last bill comes into view and opens.
        BillListChecks::tapRow(sheet->listView(), 3999);
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = ui->context()->window()->findChild<BillPreviewSheet *>()));
        // Row 3999 is the oldest bill, the one made with i = 0.
        QCOMPARE(preview->bill().id.value_or(0), qint64(1000));
    }

    // A member filter narrows local and server rows alike; the server's rows replace the
    // local ones and are stored, without overwriting a row that waits for upload.
    void membersAndServerRows()
    {
        world(true);
        const Book shared = book(42);
        Bill mine = row(1, Bill::REFUND, 5, at(2024, 5, 3), QStringLiteral("u1"), 42);
        Bill theirs = row(2, Bill::REFUND, 6, at(2024, 5, 4), QStringLiteral("u2"), 42);
        Bill pending = row(3, Bill::REFUND, 7, at(2024, 5, 5), QStringLiteral("u2"), 42);
        pending.status = Bill::STATUS_PENDING;
        for (const Bill &b : {mine, theirs, pending})
            QVERIFY(BillDao().insert(b));
        // The same id as the pending local bill, but synced and with 70 instead of 7, so the
        // amount read back tells which version was kept.
        Bill serverCopy = pending;
        serverCopy.status = Bill::STATUS_SYNCED;
        serverCopy.money = 70;
        Bill serverNew = row(4, Bill::REFUND, 8, at(2024, 5, 6), QStringLiteral("u2"), 42);
        Bill serverMine = row(5, Bill::REFUND, 9, at(2024, 5, 7), QStringLiteral("u1"), 42);
        // The reply also holds a bill of u1, which shows that the member filter is applied to
        // server rows and not left to the server.
        server->reply(kByType, billsReply({serverMine, serverNew, serverCopy}));

        BookMember member;
        member.id = QStringLiteral("u2");
        BookMemberFilter members;
        members.toggle(&member);
        StatBillSheetRequest request{StatBillSheetRequest::Kind::ByType, QStringLiteral("退款记录"), 20, true,
                                     QString(), may(), BookFilter(&shared), BookMemberFilter(members)};
        auto *sheet = qobject_cast<AbsBillListByFilterState *>(StatRoutes::buildBillSheet(request));
        QVERIFY(sheet);
        QList<QList<qint64>> seen;
        // Records each rebuild, as the stage with only local rows is gone by the time loading
        // ends. It has to be connected before the sheet is shown.
        connect(sheet, &AbsListSheetBase::rebuilt, this, [&] { seen << idsShown(sheet); });
        showSheet(ui->context(), sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QTest::qWait(20);
        QVERIFY(seen.contains(QList<qint64>{3, 2}));       // local, newest first, u2 only
        // Bill 2 has left the sheet because the server did not send it, and bill 5 is missing
        // because it belongs to u1.
        QCOMPARE(idsShown(sheet), (QList<qint64>{4, 3})); // the server's, u2 only
        QCOMPARE(*BillDao().findById(3)->money, 7.0);     // still the device's version
        QCOMPARE(*BillDao().findById(3)->status, Bill::STATUS_PENDING);
        QVERIFY(BillDao().findById(4));
        // The successful load recorded its key, so another opening within the interval would not
        // ask.
        QVERIFY(!isExpired(*static_cast<BillListByTypeSheet *>(sheet)->refreshKey(), ThrottleIntervals::billSheets));
    }

    // A failed reply keeps the local rows and records no key.
    void aFailedReplyKeepsTheLocalRows()
    {
        world(true);
        QVERIFY(BillDao().insert(row(1, Bill::REFUND, 5, at(2024, 5, 3))));
        // The reply arrives as a well-formed envelope, but with code 500 and no list, so the
        // failure lies in the code and not in the connection.
        server->reply(kByType, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("busy")));
        const Book none = book(-1);
        auto *sheet = static_cast<BillListByTypeSheet *>(open(StatBillSheetRequest::Kind::ByType, may(), BookFilter(&none)));
        QVERIFY(sheet);
        // Shows that the sheet did ask; otherwise the local row and the missing key would prove
        // nothing about failures.
        QCOMPARE(server->count(kByType), 1);
        QCOMPARE(idsShown(sheet), QList<qint64>{1});
        // A key that was never recorded counts as expired, so the next opening asks again.
        QVERIFY(isExpired(*sheet->refreshKey(), ThrottleIntervals::billSheets));
    }

    // A sheet closed before the server answers stores the answer but shows nothing more.
    void aLoadAfterTheSheetClosedIsDropped()
    {
        world(true);
        // The body is sent slowly, which leaves time to close the sheet between the request's
        // arrival and the end of the answer.
        server->reply(kByType, FakeReply::drip(billsReply({row(4, Bill::REFUND, 8, at(2024, 5, 6))}).body, 5, 64));
        const Book none = book(-1);
        StatBillSheetRequest request{StatBillSheetRequest::Kind::ByType, QStringLiteral("退款记录"), 20, true,
                                     QString(), may(), BookFilter(&none), BookMemberFilter()};
        // A QPointer turns null when the widget is destroyed, which is how the test sees that the
        // sheet is really gone.
        QPointer<QWidget> sheet = StatRoutes::buildBillSheet(request);
        const RouteHandle route = showSheet(ui->context(), sheet);
        // Closing any earlier could mean that no request was sent at all, and nothing would be
        // left to store.
        QTRY_COMPARE(server->count(kByType), 1);
        route.close();
        QTRY_VERIFY(!sheet);
        // The bill is saved after the widget's destruction, so storing must not depend on the
        // sheet being alive.
        QTRY_VERIFY(BillDao().findById(4).has_value());
    }

    // Three window sizes in both themes; the row names carry size and theme, so each of the six
    // can be run alone.
    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("bill_sheet_phone_%s", look) << dark << QSize(375, 812);
            QTest::addRow("bill_sheet_desktop_%s", look) << dark << QSize(1280, 800);
            QTest::addRow("bill_sheet_small_%s", look) << dark << QSize(760, 560);
        }
    }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        world(false, size, dark);
        for (int i = 1; i <= 6; ++i) {
            Bill b = row(i, Bill::SPEND, 12.5 * i, at(2024, 5, i * 3), QString());
            // Odd ids get a fee and even ones a coupon. The fee sheet opened below therefore lists
            // bills 5, 3 and 1 and leaves out the other three.
            withFee(b, i % 2 ? 1.5 : -2);
            QVERIFY(BillDao().insert(b));
        }
        const Book none = book(-1);
        QVERIFY(open(StatBillSheetRequest::Kind::ByTransfee, may(), BookFilter(&none)));
        // A longer wait than in the other tests, so that the window has settled before it is
        // captured.
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstBillListSheets)
#include "tst_bill_list_sheets.moc"
