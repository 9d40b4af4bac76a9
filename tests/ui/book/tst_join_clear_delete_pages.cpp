// Joining a book by its invitation code, clearing a book's bills between two days and
// deleting a book, as a person uses the pages.
#include "book_ui_fixture.h"

#include "bill_fixtures.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "ui/base/base.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/book/clear_book_page.h"
#include "ui/book/delete_book_page.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/tips_sheets.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
const QString kInfo = u"book/infobycode"_s;
const QString kJoin = u"book/addbycode"_s;
const QString kClear = u"data/clearbook"_s;
const QString kDelete = u"book/delete"_s;
const QString kMembers = u"book/members"_s;

FakeReply refused()
{
    return FakeReply::envelope({}, 403, u"无权操作"_s);
}

FakeReply bookReply(const QJsonObject &book)
{
    return FakeReply::envelope(QJsonObject{{u"v"_s, book}});
}

template <typename T> T *topPage(BookUiWorld &world)
{
    return qobject_cast<T *>(world.ui.navigator()->topRoute()->widget());
}

qint64 at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

Bill billAt(qint64 id, const QString &user, qint64 book, const QString &iso)
{
    Bill b = BillFixtures::bill(id, Bill::SPEND, 10, iso);
    b.userid = user;
    b.bookId = book;
    return b;
}

QList<qint64> storedBillIds()
{
    QList<qint64> out;
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{u"id"_s}}}))
        out << b.id.value_or(0);
    return out;
}

struct Sent
{
    QStringList events;
    EventScope scope;
    Sent()
    {
        for (const char *name : {Events::bookRefreshLocal, Events::billMainRefreshLocal, Events::bookSwitch,
                                 Events::bookDelete}) {
            const QString n = QLatin1String(name);
            scope.add(n, [this, n](const QVariant &payload) {
                events << (payload.isValid() ? n + u':' + payload.toList().value(0).toString() : n);
            });
        }
    }
};

// 2025-03-07 10:30 in Shanghai.
void pinNow()
{
    Clock::setZone(QTimeZone("Asia/Shanghai"));
    Clock::setNowMs(Clock::localDateTime(QDate(2025, 3, 7), QTime(10, 30)).toMSecsSinceEpoch());
}

// Opens the page's date picker and taps the day.
void pickDay(BookUiWorld &world, QWidget *row, const QDate &day)
{
    tap(row);
    auto *picker = topModalWidget(world)->findChild<DatePickerWidget *>();
    QVERIFY(picker);
    PNMonthCalendar *calendar = picker->calendar();
    while (calendar->shownMonth() > QDate(day.year(), day.month(), 1))
        calendar->showPreviousMonth();
    tap(calendar, calendar->dayRect(day).center());
    QTRY_VERIFY(!world.ui.navigator()->topModal());
}

// Chooses the book in the page's chooser.
void chooseBook(BookUiWorld &world, ClearBookPage *page, qint64 bookId)
{
    tap(page->bookRow());
    auto *chooser = topModalWidget(world)->findChild<ChooseBookSheet *>();
    QVERIFY(chooser);
    QCOMPARE(chooser->filter(), -1);
    QTRY_VERIFY(!chooser->rowWidgets().isEmpty());
    for (QWidget *row : chooser->rowWidgets()) {
        auto *item = qobject_cast<BookItemForChooseWidget *>(row);
        if (item && item->book().bookid == bookId) {
            tap(item->tile());
            QTRY_VERIFY(!world.ui.navigator()->topModal());
            return;
        }
    }
    QFAIL("the book is not offered");
}
} // namespace

class TstJoinClearDeletePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A code of 7 digits is refused; letters and blanks are not taken; the code found goes to
    // both calls; the joined book is stored, "book_refresh_local" goes without payload and the
    // current book stays.
    void joining()
    {
        BookUiWorld world;
        QJsonObject found = BookUiWorld::serverBook(9, u"旅行"_s, 1, 2);
        found[u"userid"_s] = u"u2"_s;
        QJsonObject joined = found;
        joined[u"memberid"_s] = u"u1"_s;
        world.server.reply(kInfo, bookReply(found));
        world.server.reply(kJoin, bookReply(joined));
        Sent sent;
        QPointer<JoinBookPage> page = new JoinBookPage;
        gotoPage(world.ui.context(), page);
        QTRY_COMPARE(page->window()->focusWidget(), page->codeField());
        typeText(page->codeField(), u"1234567"_s);
        tap(page->confirmButton());
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{u"请输入邀请码"_s});
        QCOMPARE(world.server.count(kInfo), 0);

        page->codeField()->clear();
        typeText(page->codeField(), u" 5271a8364 "_s);
        QCOMPARE(page->codeField()->text(), u"52718364"_s);
        tap(page->confirmButton());
        QTRY_VERIFY(page->bookCard());
        QCOMPARE(world.server.requestsTo(kInfo).first().formValue(u"v"_s), u"52718364"_s);
        QVERIFY(!page->codeField());
        QCOMPARE(qobject_cast<BookItemWidget *>(page->bookCard())->book().name, std::optional<QString>(u"旅行"_s));
        // The card takes its 16:9 shape once the page's layout has settled.
        const auto cardRatio = [&] {
            const QRect card = page->bookCard()->geometry();
            return card.height() > 0 ? double(card.width()) / card.height() : 0.0;
        };
        QTRY_VERIFY(qAbs(cardRatio() - 16.0 / 9) < 0.05);

        tap(page->joinButton());
        QTRY_VERIFY(!page || !Route::of(page));
        QCOMPARE(world.server.requestsTo(kJoin).first().formValue(u"v"_s), u"52718364"_s);
        QCOMPARE(world.server.requestsTo(kJoin).first().formValue(u"uid"_s), u"u1"_s);
        const std::optional<Book> stored = BookDao().findByUserAndId(9, u"u1"_s);
        QVERIFY(stored);
        QCOMPARE(stored->name, std::optional<QString>(u"旅行"_s));
        QCOMPARE(sent.events, QStringList{u"book_refresh_local"_s});
        QCOMPARE(BookManager::instance().currentBookId(), -1);
    }

    // A refused look-up stays on the first step with the code; a refused join stays on the
    // second with its button usable.
    void refusalsKeepTheStep()
    {
        BookUiWorld world;
        QJsonObject found = BookUiWorld::serverBook(9, u"旅行"_s);
        int infos = 0;
        world.server.handle(kInfo, [&](const RecordedRequest &) { return ++infos == 1 ? refused() : bookReply(found); });
        world.server.reply(kJoin, refused());
        auto *page = new JoinBookPage;
        gotoPage(world.ui.context(), page);
        typeText(page->codeField(), u"52718364"_s);
        tap(page->confirmButton());
        QTRY_COMPARE(world.server.count(kInfo), 1);
        QTRY_VERIFY(!page->isLookingUp());
        QVERIFY(page->codeField());
        QCOMPARE(page->codeField()->text(), u"52718364"_s);
        QVERIFY(!page->confirmButton()->isLoading());

        tap(page->confirmButton());
        QTRY_VERIFY(page->joinButton());
        tap(page->joinButton());
        QTRY_COMPARE(world.server.count(kJoin), 1);
        QTRY_VERIFY(!page->isJoining());
        QVERIFY(!page->joinButton()->isLoading());
        QCOMPARE(topPage<JoinBookPage>(world), page);
        QVERIFY(!BookDao().exist(9));
    }

    // The guide sheet's three numbered tips.
    void joinGuide()
    {
        BookUiWorld world;
        auto *page = new JoinBookPage;
        gotoPage(world.ui.context(), page);
        tap(page->guideButton());
        auto *sheet = topModalWidget(world)->findChild<IndexTipsListSheet *>();
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), u"如何获得邀请码？"_s);
        QCOMPARE(sheet->items().size(), 3);
        QCOMPARE(sheet->items()[2].toString(), u"每个邀请码有效期为5分钟，过期后需要重新生成"_s);
    }

    // The refusals in order: no book, another's book, a day missing; a start after the end is
    // not taken.
    void clearRefusals()
    {
        BookUiWorld world;
        pinNow();
        BookUiWorld::freshStamps();
        Book other = testBook(9, u"u2"_s, u"u1"_s);
        other.name = u"旅行"_s;
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(7, u"家庭"_s), other}));
        auto *page = new ClearBookPage; // opened from the settings: no book
        gotoPage(world.ui.context(), page);
        QCOMPARE(page->bookText()->text(), QString());
        tap(page->clearButton());
        chooseBook(world, page, 9);
        QCOMPARE(page->bookText()->text(), u"旅行"_s);
        tap(page->clearButton());
        chooseBook(world, page, 7);
        tap(page->clearButton());
        pickDay(world, page->endRow(), QDate(2025, 3, 5));
        tap(page->clearButton());
        pickDay(world, page->startRow(), QDate(2025, 3, 6));
        QCOMPARE(page->startText()->text(), QString());
        QCOMPARE(page->endText()->text(), u"2025-03-05"_s);
        QCOMPARE(world.ui.env.toasts().texts(),
                 (QStringList{u"请选择要清除的账本"_s, u"只有账本拥有者才能清除账单"_s, u"请选择日期范围"_s,
                              u"请选择日期范围"_s, u"开始日期不能晚于截止日期"_s}));
        QVERIFY(!world.ui.navigator()->topModal()); // no confirmation dialog
        QCOMPARE(world.server.count(kClear), 0);
        // A book of another user handed over by the opener is not taken.
        auto *second = new ClearBookPage(other);
        gotoPage(world.ui.context(), second);
        QVERIFY(!second->chosenBook());
    }

    // Clearing one day D: a wrong code sends nothing; the server gets D 00:00:00 to
    // D 23:59:59; the device deletes the user's bills of the book at both ends of D and keeps
    // the one at 00:00:00 of D + 1 and those of others; a refusal can be tried again.
    void clearingOneDay()
    {
        BookUiWorld world;
        pinNow();
        QVERIFY(BookDao().insert(BookUiWorld::storedBook(7, u"家庭"_s)));
        QVERIFY(BillDao().saveAll({billAt(1, u"u1"_s, 7, u"2025-03-05T00:00:00+08:00"_s),
                                   billAt(2, u"u1"_s, 7, u"2025-03-05T23:59:59+08:00"_s),
                                   billAt(3, u"u1"_s, 7, u"2025-03-06T00:00:00+08:00"_s),
                                   billAt(4, u"u1"_s, 7, u"2025-03-04T23:59:59+08:00"_s),
                                   billAt(5, u"u2"_s, 7, u"2025-03-05T12:00:00+08:00"_s),
                                   billAt(6, u"u1"_s, 8, u"2025-03-05T12:00:00+08:00"_s)}));
        int calls = 0;
        world.server.handle(kClear, [&](const RecordedRequest &) {
            return ++calls == 1 ? refused() : FakeReply::envelope();
        });
        Sent sent;
        QPointer<ClearBookPage> page = new ClearBookPage(BookUiWorld::storedBook(7, u"家庭"_s));
        gotoPage(world.ui.context(), page);
        QCOMPARE(page->bookText()->text(), u"家庭"_s);
        pickDay(world, page->startRow(), QDate(2025, 3, 5));
        pickDay(world, page->endRow(), QDate(2025, 3, 5));
        QCOMPARE(page->startText()->text(), u"2025-03-05"_s);
        QCOMPARE(page->endText()->text(), u"2025-03-05"_s);

        tap(page->clearButton());
        const QString shown = child<QLabel>(topModalWidget(world), "pnDialogMessage")->text().right(4);
        const QString wrong = QString::number(shown.toInt() == 9999 ? 1000 : shown.toInt() + 1);
        QVERIFY(enterConfirmCode(world, wrong));
        QVERIFY(world.ui.navigator()->topModal());
        QTest::qWait(50);
        QCOMPARE(world.server.count(kClear), 0);
        QVERIFY(enterConfirmCode(world));
        QTRY_COMPARE(world.server.count(kClear), 1);
        QTRY_VERIFY(!page->isBusy()); // refused: the button works again
        QCOMPARE(storedBillIds(), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        QVERIFY(sent.events.isEmpty());

        tap(page->clearButton());
        QVERIFY(enterConfirmCode(world));
        QTRY_VERIFY(!page || !Route::of(page));
        const RecordedRequest request = world.server.requestsTo(kClear).last();
        QCOMPARE(request.formValue(u"bookid"_s), u"7"_s);
        QCOMPARE(request.formValue(u"uid"_s), u"u1"_s);
        QCOMPARE(request.formValue(u"start"_s).toLongLong(), at(u"2025-03-05T00:00:00+08:00"_s));
        QCOMPARE(request.formValue(u"end"_s).toLongLong(), at(u"2025-03-05T23:59:59+08:00"_s));
        QCOMPARE(storedBillIds(), (QList<qint64>{3, 4, 5, 6}));
        QCOMPARE(sent.events, QStringList{u"bill.main_refresh_local"_s});
    }

    // Deleting the current book from its settings: the server's consent closes both pages,
    // leaves the default book without a toast and takes the book off the device; a refusal
    // before it leaves everything and the button usable.
    void deletingTheCurrentBook()
    {
        BookUiWorld world;
        QVERIFY(BookDao().insert(BookUiWorld::storedBook(7, u"家庭"_s)));
        KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 7);
        BookManager::instance().init();
        world.server.reply(kMembers, FakeReply::envelope(QJsonObject{{u"list"_s, QJsonArray()}}));
        int calls = 0;
        world.server.handle(kDelete, [&](const RecordedRequest &) {
            return ++calls == 1 ? refused() : FakeReply::envelope();
        });
        QPointer<BookDetailPage> detail = new BookDetailPage(BookUiWorld::storedBook(7, u"家庭"_s));
        gotoPage(world.ui.context(), detail);
        tap(detail->deleteRow());
        QPointer<DeleteBookPage> page = topPage<DeleteBookPage>(world);
        QVERIFY(page);
        QCOMPARE(child<QLabel>(page, "deleteBookName")->text(), u"家庭"_s);
        tap(page->deleteButton());
        QVERIFY(enterConfirmCode(world));
        QTRY_COMPARE(world.server.count(kDelete), 1);
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(BookDao().exist(7));
        QCOMPARE(BookManager::instance().currentBookId(), 7);

        tap(page->deleteButton());
        QVERIFY(enterConfirmCode(world));
        QTRY_VERIFY(!page || !Route::of(page));
        QTRY_VERIFY(!detail || !Route::of(detail));
        QCOMPARE(world.server.requestsTo(kDelete).last().formValue(u"bookid"_s), u"7"_s);
        QVERIFY(!BookDao().exist(7));
        QCOMPARE(BookManager::instance().currentBookId(), -1);
        // The request layer's toast of the refusal, and nothing from the switch.
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{u"无权操作"_s});
    }
};

QTEST_MAIN(TstJoinClearDeletePages)
#include "tst_join_clear_delete_pages.moc"
