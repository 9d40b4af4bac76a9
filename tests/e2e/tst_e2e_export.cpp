// The export page against the real local server: a shared book of more than two pages of
// bills, recorded by two members partly within one second, is written with each bill once
// and with the name of the member who recorded it.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/book_api.h"
#include "platform/gui/file_opener.h"
#include "platform/gui/file_saver.h"
#include "ui/base/base.h"
#include "ui/export/export_page.h"
#include "ui/widget/pn_buttons.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
// The three timestamps get the same value, so the caller's time alone decides where a bill falls
// in a listing by time, and bills that share it differ by id. The remark repeats the id and holds
// no comma, quote or line break, which lets the test take the written file apart with a plain
// split.
Bill serverBill(qint64 id, const QString &user, qint64 book, qint64 time)
{
    Bill bill;
    bill.id = id;
    bill.userid = user;
    bill.bookId = book;
    bill.type = Bill::SPEND;
    bill.money = 1.5;
    bill.status = Bill::STATUS_PENDING;
    bill.cateid = 0;
    bill.time = time;
    bill.createtime = time;
    bill.updatetime = time;
    bill.remark = u"第%1笔"_s.arg(id);
    return bill;
}
} // namespace

// Qt Test calls init() before and cleanup() after each test slot, also when the slot fails, so a
// slot starts with a fresh fixture, server and pair of file fakes. E2e::actAs() sets the member
// for the API calls that follow, and is repeated whenever the other member has to act.
class TstE2eExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        // The base address is read after start() has succeeded and set before the first request
        // goes out.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        FileOpener::setInstance(std::make_unique<RecordingFileOpener>());
        FileSaver::setInstance(std::make_unique<FakeFileSaver>()); // the save dialog takes its proposal
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
        FileOpener::setInstance(nullptr);
        FileSaver::setInstance(nullptr);
    }

    void aSharedBookOfSeveralPagesExportsEachBillOnce()
    {
        const E2eUser ann = E2e::registerUser(*server, u"ann@example.com"_s);
        const E2eUser bob = E2e::registerUser(*server, u"bob@example.com"_s);
        QVERIFY(!ann.id().isEmpty() && !bob.id().isEmpty());

        QVERIFY(E2e::actAs(ann));
        BookForm form;
        form.name = u"家庭"_s;
        form.cover = u"-"_s;
        form.type = 1;
        const APIResult created = QCoro::waitFor(BookAPI::submit(ann.id(), form));
        const auto *book = created.dataAs<std::optional<Book>>();
        // Both levels are checked before use: the pointer and the optional behind it.
        QVERIFY(book && *book);
        const qint64 bookId = (*book)->bookid.value_or(0);
        const APIResult code = QCoro::waitFor(BookAPI::getInviteCode(ann.id(), bookId));
        const auto *text = code.dataAs<std::optional<QString>>();
        QVERIFY(text && *text);
        QVERIFY(E2e::actAs(bob));
        const APIResult joined = QCoro::waitFor(BookAPI::joinBookByCode(bob.id(), **text));
        QCOMPARE(joined.ec, 200);

        // 450 bills, four in seven by Ann, the others by Bob; 120 of them share one second,
        // across a page edge.
        const qint64 base = QDateTime(QDate(2025, 6, 30), QTime(12, 0)).toSecsSinceEpoch();
        QList<Bill> annBills;
        QList<Bill> bobBills;
        QHash<qint64, QString> recorder;
        for (int i = 0; i < 450; ++i) {
            const qint64 id = 70000 + i;
            // Index 150 keeps its own second, base - 150, and 151 to 269 join it; index 149 stays
            // at base - 149 and 270 goes on at base - 270. Paging by time alone could skip or
            // repeat bills inside such a group.
            const qint64 time = (i >= 150 && i < 270) ? base - 150 : base - i;
            // 450 is 64 sevens and 2 over, so Ann gets 64 * 4 + 2 = 258 bills and Bob 192, and
            // both have bills in the shared second.
            const bool byAnn = i % 7 < 4;
            (byAnn ? annBills : bobBills) << serverBill(id, byAnn ? ann.id() : bob.id(), bookId, time);
            recorder.insert(id, byAnn ? u"ann"_s : u"bob"_s);
        }
        QCOMPARE(recorder.size(), 450);
        // Bob is still acting since he joined the book, so his bills go up first; Ann's need the
        // switch that follows.
        QCOMPARE(QCoro::waitFor(BillAPI::syncAll(bob.id(), bobBills, {})).ec, 200);
        QVERIFY(E2e::actAs(ann));
        QCOMPARE(QCoro::waitFor(BillAPI::syncAll(ann.id(), annBills, {})).ec, 200);

        // Bob exports the shared book: it is his current book.
        QVERIFY(E2e::actAs(bob));
        const APIResult books = QCoro::waitFor(BookAPI::list(bob.id(), -1));
        const auto *list = books.dataAs<QList<Book>>();
        QVERIFY(list);
        QVERIFY(BookDao().saveAll(*list));
        const auto shared =
            std::find_if(list->cbegin(), list->cend(), [bookId](const Book &b) { return b.bookid == bookId; });
        QVERIFY(shared != list->cend());
        QVERIFY(BookManager::instance().switchBook(*shared, false));

        auto *page = new ExportPage;
        gotoPage(ui->context(), page);
        QTRY_VERIFY(page->isReady());
        QVERIFY(page->hasSeveralBooks());
        QCOMPARE(page->rowValue("exportBookRow"), u"家庭"_s);
        tap(page->startButton());
        QTRY_VERIFY_WITH_TIMEOUT(!page->resultFilePath().isEmpty(), 20000);
        QCOMPARE(page->resultCount(), 450);

        QFile file(page->resultFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // CR LF stands between lines and not after the last one: a closing line break would add an
        // empty element to the header and 450 bills counted below.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 451);
        QHash<qint64, QString> written;
        for (const QString &line : lines.mid(1)) {
            const QStringList cells = line.split(u',');
            QCOMPARE(cells.size(), 15);
            // The first two characters of the cell are not part of the number. Without digits
            // after them the id would be 0, which the final comparison rejects.
            const qint64 id = cells[0].mid(2).toLongLong();
            QVERIFY2(!written.contains(id), qPrintable(cells[0]));
            written.insert(id, cells[12]);
        }
        // Equal hashes mean the same 450 ids with the same name for each, so a lost bill, an extra
        // one or a wrong recorder fails here. Duplicates need the check inside the loop, because
        // insert() would just overwrite the first entry.
        QCOMPARE(written, recorder);
    }
};

QTEST_MAIN(TstE2eExport)
#include "tst_e2e_export.moc"
