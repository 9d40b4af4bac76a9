// The home month list against the real local server: a bill waiting for upload goes up with
// the month's request and comes back synced in the month the server lists.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/bill/range_bill_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/utils/clock.h"

#include <QTest>

namespace {
// Runs the range list presenter once with a bill still to be uploaded and once with nothing left
// to send, and compares the reports its view gets. RecordingView turns each report into a line of
// text, so a single comparison covers their number, order, source and content. The test
// environment is set up first, then the server and the API host. The test registers a user, acts
// as that user and stores the bill before the presenter loads the month.
class RecordingView : public RangeBillListView
{
public:
    QStringList calls;
    void onGetData(std::optional<MonthBillList> list, bool fromLocal) override
    {
        QStringList ids;
        if (list)
            for (const Bill &b : list->dayList.bills())
                ids << QStringLiteral("%1:%2").arg(b.id.value_or(0)).arg(b.remark.value_or(QString()));
        // A bill 7001 with the remark 早饭 gives "local 7001:早饭" from the device. A missing list
        // gives "server null", while an empty one leaves nothing after the space, so the two stay
        // apart.
        calls << QStringLiteral("%1 %2").arg(fromLocal ? "local" : "server", list ? ids.join(u',') : "null");
    }
};
} // namespace

class TstE2eMonthList : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void aPendingBillGoesUpWithTheMonthAndComesBackSynced()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        QVERIFY(E2e::actAs(ann));
        BookManager::instance().init();

        const QDate today = Clock::now().date();
        Bill bill;
        bill.id = 7001;
        bill.userid = ann.id();
        bill.bookId = -1;
        bill.type = Bill::SPEND;
        bill.money = 18;
        bill.status = Bill::STATUS_PENDING;
        bill.cateid = 0;
        // The first of the current month lies inside the month filter on whatever day the test
        // runs.
        bill.time = Clock::toSeconds(QDate(today.year(), today.month(), 1), QTime(9, 0));
        bill.createtime = bill.time;
        bill.updatetime = bill.time;
        bill.remark = QStringLiteral("早饭");
        QVERIFY(BillDao().insert(bill));

        DateFilter month;
        month.setMonthFilter(today.year(), today.month(), false);
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh(DateFilter(month), false, false));
        // The stored month is shown before the request is answered, so the order of the two
        // entries matters as much as their text.
        QCOMPARE(view.calls, (QStringList{"local 7001:早饭", "server 7001:早饭"}));
        const std::optional<Bill> stored = BillDao().findById(7001);
        QVERIFY(stored);
        QCOMPARE(stored->status, Bill::STATUS_SYNCED);
        // An empty upload queue is what lets the second load below do without a request.
        QVERIFY(BillDao().listUnSync(ann.id()).isEmpty());

        // A second load finds nothing pending and a fresh stamp: no request, the stored month.
        view.calls.clear();
        QCoro::waitFor(presenter.startRefresh(DateFilter(month), false, false));
        QCOMPARE(view.calls, QStringList{"local 7001:早饭"});
    }
};

QTEST_GUILESS_MAIN(TstE2eMonthList)
#include "tst_e2e_month_list.moc"
