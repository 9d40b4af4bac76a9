// The bill search against the local server: a keyword holding "%" read page after page until
// the server says no more follow, every matching bill listed once and stored on the device.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/search/search_presenter.h"
#include "core/sync/data_syncer.h"

#include <QDateTime>
#include <QSet>
#include <QTest>

namespace {
// The fixed id lets the test recognise the bill when the server hands it back. The pending status
// marks it for upload, which startSync relies on.
Bill pendingBill(qint64 id, const QString &userid, qint64 time, const QString &remark)
{
    Bill bill;
    bill.id = id;
    bill.userid = userid;
    bill.bookId = -1;
    bill.type = Bill::SPEND;
    bill.money = 3;
    bill.status = Bill::STATUS_PENDING;
    bill.cateid = 0;
    bill.time = time;
    bill.createtime = time;
    bill.updatetime = time;
    bill.remark = remark;
    return bill;
}

// Records what each server page delivered. Both lists grow together, so pages[i] and more[i]
// belong to the same answer. Local results are ignored, since only the server's pages are under
// test.
class PageView : public SearchView
{
public:
    QList<QList<Bill>> pages;
    QList<bool> more;
    int failures = 0;
    void onGetListFromLocal(const QList<Bill> &) override {}
    void onGetListFromServer(const QList<Bill> &bills, bool hasMore) override
    {
        pages << bills;
        more << hasMore;
    }
    void onServerPageFailed() override { ++failures; }
};
} // namespace

class TstE2eSearch : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test function, so no test runs without a
    // reachable server.
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // Reverse order of init: the server object goes while the environment it was created under
        // still exists.
        server.reset();
        env.reset();
    }

    void percentKeywordOverSeveralPagesListsEachBillOnce()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
        // 75 bills with "5%" in the remark, eight of them in one second, and 20 near misses.
        const qint64 base = QDateTime(QDate(2025, 6, 30), QTime(12, 0)).toSecsSinceEpoch();
        QSet<qint64> expected;
        for (int i = 0; i < 75; ++i) {
            // Bills 26 to 33 all get base - 1560, the others lie a minute apart. A mark in seconds
            // cannot tell these eight apart, so a page ending among them must neither skip nor
            // repeat one.
            const qint64 time = (i >= 26 && i < 34) ? base - 26 * 60 : base - i * 60;
            // arg() replaces only "%1"; the "%" after the 5 is followed by a space and stays in
            // the remark.
            QVERIFY(BillDao().insert(pendingBill(5000 + i, ann.id(), time, QStringLiteral("折扣 5% 第%1笔").arg(i))));
            expected.insert(5000 + i);
        }
        // These hold a 5 but no "%", so they would match only if the keyword's "%" acted as a
        // wildcard. Their times fall among those of the matching bills.
        for (int i = 0; i < 20; ++i)
            QVERIFY(BillDao().insert(pendingBill(6000 + i, ann.id(), base - i * 90, QStringLiteral("折扣 5 第%1笔").arg(i))));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        // The device forgets them: what is shown comes from the server's pages.
        QVERIFY(BillDao().deleteAll() >= 95);

        PageView view;
        SearchPresenterImpl presenter(&view);
        DateFilter allDates;
        const Book defaultBook = [] {
            Book b;
            b.bookid = Book::DEFAULT_BOOK_ID;
            return b;
        }();
        BookFilter books(&defaultBook);
        QList<Bill> shown;
        qint64 mark = SearchPresenterImpl::pageMark({}, true);
        // The bound ends the test even if the server reports more pages forever.
        for (int page = 0; page < 10; ++page) {
            QCoro::waitFor(presenter.searchFromServer(
                SearchQuery::of(QStringLiteral("5%"), &allDates, nullptr, nullptr, &books), mark));
            QCOMPARE(view.failures, 0);
            // Exactly one page per search; this also guards the last() calls below against an
            // empty list.
            QCOMPARE(view.pages.size(), page + 1);
            shown += view.pages.last();
            if (!view.more.last())
                break;
            // The mark is derived from everything shown so far, not just the latest page.
            mark = SearchPresenterImpl::pageMark(shown, false);
            QVERIFY(mark < 1000000000000LL); // seconds from the second page on
        }
        QVERIFY2(view.pages.size() > 2, qPrintable(QString::number(view.pages.size())));
        QSet<qint64> ids;
        for (const Bill &b : shown) {
            // Checked before inserting, because the set would silently swallow a repeated bill.
            QVERIFY2(!ids.contains(*b.id), qPrintable(QString::number(*b.id)));
            ids.insert(*b.id);
        }
        QCOMPARE(ids, expected);
        // Every listed bill is stored, in step with the server.
        QCOMPARE(BillDao().listAll().size(), qsizetype(75));
    }
};

QTEST_GUILESS_MAIN(TstE2eSearch)
#include "tst_e2e_search.moc"
