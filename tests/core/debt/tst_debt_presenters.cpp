// The debt and loan presenters without their pages: the overview's loading, the debt form's post,
// borrowing or lending more, repaying and collecting, each over a debt (51) and a loan (52).
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/asset/asset_data_helper.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/debt/debt_presenters.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {
const QString kUid = QStringLiteral("u1");
const QString kSync = QStringLiteral("bill/syncall");
const QString kListLoan = QStringLiteral("asset/listloan");
const QString kSubmit = QStringLiteral("asset/submit");
// A and B are the user's own accounts, on the other side of the debt; the number of each also
// appears in its name, and so in the expected bill texts.
constexpr qint64 A = 1;
constexpr qint64 B = 2;
constexpr qint64 DEBT = 50;
// The moment at which the clock is held, in seconds. Expected bill times are given relative to it,
// so a bill saved with this time reads as 0.
constexpr qint64 kTime = 1716170000;

Asset account(qint64 id, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

// A debt (51) carries a negative balance and principal, a loan (52) positive ones, while the paid
// total is positive in both: -300 is -500 + 200, and 300 is 500 - 200. Without a principal the
// asset has no loan data at all, a case submitEdit needs.
Asset debtAsset(qint64 id, int stype, double balance, std::optional<double> principal, double paid = 0,
                int status = 0)
{
    Asset a = account(id, balance);
    // The name becomes part of the bill description, so the expected rows below depend on it.
    a.name = stype == 51 ? QStringLiteral("张三") : QStringLiteral("李四");
    a.type = 5;
    a.stype = stype;
    a.status = status;
    if (principal) {
        LoanInfo loan;
        loan.money = *principal;
        loan.totalpay = paid;
        loan.startdate = QStringLiteral("2024-01-02");
        a.loanInfo = loan;
    }
    return a;
}

// Reads the row anew on each call. The Asset objects a test holds do not follow a save, so checks
// after one have to go through here.
std::optional<Asset> stored(qint64 id)
{
    return AssetDao().findById(id);
}

// A missing account or amount gives NaN, which equals none of the numbers expected here, so the
// check fails instead of passing on a default of 0.
double balance(qint64 id)
{
    const auto a = stored(id);
    return a ? a->money.value_or(NAN) : NAN;
}

// "balance principal paid" of a stored debt.
QString debtState(qint64 id = DEBT)
{
    const auto d = stored(id);
    if (!d)
        return QStringLiteral("none");
    // At most six significant digits are printed, so a tiny binary remainder does not show. Tests
    // that care about the exact value compare the fields themselves.
    return QStringLiteral("%1 %2 %3")
        .arg(d->money.value_or(NAN))
        .arg(d->loanInfo ? d->loanInfo->money.value_or(NAN) : NAN)
        .arg(d->loanInfo ? d->loanInfo->totalpay.value_or(NAN) : NAN);
}

// "type money time asset from target desc status" of each stored bill, by time.
QStringList billRows()
{
    QList<Bill> bills = BillDao().listAll({}, {});
    // An interest bill is stored one second after its principal bill, so sorting by time puts the
    // principal first whatever order the table returns.
    std::sort(bills.begin(), bills.end(), [](const Bill &a, const Bill &b) { return a.time < b.time; });
    QStringList out;
    // In "6 100 0 50 0 1 ... 1" a borrowing of 100 at kTime belongs to debt 50, has no source,
    // goes to account 1 and is synced. A field without a value prints its own default, such as -9
    // for the status, so it stands out from a stored 0.
    for (const Bill &b : bills)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(b.type.value_or(-1))
                   .arg(b.money.value_or(NAN))
                   .arg(b.time.value_or(0) - kTime)
                   .arg(b.assetid.value_or(0))
                   .arg(b.fromid.value_or(0))
                   .arg(b.targetid.value_or(0))
                   .arg(b.descinfo.value_or(QStringLiteral("-")))
                   .arg(b.status.value_or(-9));
    return out;
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(id);
    return out;
}

// The server takes every uploaded bill.
FakeReply acceptAll(const RecordedRequest &request)
{
    // The change list is a JSON text inside the JSON of the form field, so it is parsed a second
    // time. Its bill ids go back as update_ids, and with that answer the client marks the bills
    // synced.
    const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
    QList<qint64> ids;
    const QString changes = v.value(QStringLiteral("bills")).toObject().value(QStringLiteral("changelist")).toString();
    for (const QJsonValue &b : QJsonDocument::fromJson(changes.toUtf8()).array())
        ids << b.toObject().value(QStringLiteral("id")).toInteger();
    const QJsonObject bill{{QStringLiteral("update_ids"), idArray(ids)},
                           {QStringLiteral("new_ids"), QJsonArray()},
                           {QStringLiteral("del_ids"), QJsonArray()},
                           {QStringLiteral("has_failed"), false}};
    return FakeReply::envelope({{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), bill}}}});
}

// Keeps one entry for each call, an empty list included, so the size of shown tells how often the
// presenter updated the page and the order tells local data from the server's.
struct HomeView : QObject, DebtLoanHomeView
{
    QList<QList<Asset>> shown;
    void onGetList(const QList<Asset> &list) override { shown << list; }
};

struct FormView : QObject, SubmitLoanView
{
    QList<bool> results;
    void onSubmit(bool success) override { results << success; }
};

// Records what the page is told, which failedUploadThenNoSecondWrite compares with the outcome
// returned to the caller.
struct BillView : QObject, DebtBillView
{
    QList<DebtSaveOutcome> outcomes;
    void onFinished(DebtSaveOutcome outcome) override { outcomes << outcome; }
};

QStringList ids(const QList<Asset> &list)
{
    QStringList out;
    for (const Asset &a : list)
        out << QString::number(a.assetId.value_or(0));
    return out;
}
} // namespace

// Runs the presenters against a real local database, a fake server and a fake host channel. init()
// builds this world and logs a user in; each test then stores its assets, saves through a
// presenter and compares balances, bill rows, requests and events.
class TstDebtPresenters : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    // Not owned: the object belongs to HostChannel from init() on and goes when cleanup() sets the
    // instance to null, so it may be used only between the two.
    FakeHostChannel *host = nullptr;
    // Events in the order they arrived, as "name id" when the payload is an asset and as the bare
    // name otherwise. Some tests check the full sequence, others just the last entry.
    QStringList events;

    // Needs the environment and the server address in place. The books are initialised after the
    // login, for the user it has set.
    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
    }

    // Writes straight to the table, with no upload and no event from a presenter. An id already
    // present is replaced, so a test may store the same asset twice.
    void store(const QList<Asset> &assets)
    {
        for (const Asset &a : assets)
            QVERIFY(AssetDao().insertOrReplace(a));
    }

    // The bill type follows the debt: 6 for borrowing on a debt, 7 for lending on a loan. The
    // remark is padded with spaces on purpose, as appendBill expects it trimmed. Waiting on the
    // task keeps the event loop running until the upload has been answered.
    DebtSaveOutcome append(const Asset &debt, std::optional<Asset> own, double amount)
    {
        AppendDebtPresenterImpl presenter(nullptr);
        return QCoro::waitFor(presenter.saveAppendBill(debt, own, amount, debt.stype == 51 ? 6 : 7,
                                                       QStringLiteral(" 备注 "), kTime, std::nullopt));
    }

    // Passes the type of the principal bill, 9 for repaying a debt and 4 for collecting a loan.
    // The presenter itself adds the interest bill, of type 10 or 11, when the interest is not 0.
    DebtSaveOutcome pay(const Asset &debt, std::optional<Asset> own, double amount, double interest,
                        std::optional<QStringList> images = std::nullopt)
    {
        PayDebtPresenterImpl presenter(nullptr);
        return QCoro::waitFor(presenter.savePayBill(debt, own, amount, interest, debt.stype == 51 ? 9 : 4,
                                                    QString(), kTime, images));
    }

    // Deletes a stored bill as bill deletion does: marked deleted, then its balances undone.
    void deleteBill(Bill bill)
    {
        // The row has to be stored as deleted before the balances are undone, in the order the app
        // uses. The bill is taken by value, so the caller's copy keeps its status.
        bill.status = Bill::STATUS_DELETED;
        QVERIFY(BillDao().insertOrReplace(bill));
        QVERIFY(AssetDataHelper::deleteSingleBill(bill));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // With the time held still, bill times are predictable and the overview's throttle expires
        // only when a test moves the clock.
        Clock::setNowMs(kTime * 1000);
        // The fake device is an iOS one and the channel is prepared to answer refreshWidgetKit,
        // the host call that appendBill expects after an upload.
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::IOS;
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        channel->answer(QStringLiteral("refreshWidgetKit"), HostCallResult::success());
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        host = channel.get();
        HostChannel::setInstance(std::move(channel));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The address is handed over once the server runs, and before the login, so requests of
        // the app go to the fake server from then on.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Uploads succeed by default; a test that wants a refusal sets its own reply for the same
        // path.
        server->handle(kSync, acceptAll);
        logIn();
        // The list is a member shared by the tests, so what an earlier test or data row left in it
        // has to go before this one records.
        events.clear();
        for (const char *name : {Events::assetDetailChangeSingle, Events::assetRefreshLocal, Events::assetSubmit,
                                 Events::billAdd}) {
            const QString event = QLatin1String(name);
            eventBus().addListener(event, [this, event](const QVariant &payload) {
                if (payload.canConvert<Asset>())
                    events << event + u' ' + QString::number(payload.value<Asset>().assetId.value_or(-1));
                else
                    events << event;
            });
        }
    }
    void cleanup()
    {
        // The instances, the clock and the zone are global, so each is put back here. Otherwise
        // the next test would start with this one's time or with a channel it did not set up.
        server.reset();
        HostChannel::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // ---- borrowing or lending more ---------------------------------------------------------

    void appendBill_data()
    {
        QTest::addColumn<Asset>("debt");
        QTest::addColumn<bool>("withOwn");
        QTest::addColumn<QString>("debtAfter");
        QTest::addColumn<double>("ownAfter");
        QTest::addColumn<QString>("bill");
        // Borrowing 100 moves balance and principal alike, -300 to -400 and -500 to -600, and
        // leaves the paid 200 alone; A receives the money and holds 1100.
        QTest::newRow("debt into A") << debtAsset(DEBT, 51, -300, -500, 200) << true << "-400 -600 200" << 1100.0
                                     << "6 100 0 50 0 1 张三->账户1 1";
        // Without an own account the debt changes just the same, A stays at 1000, and the bill
        // carries -1 as its target and no description.
        QTest::newRow("debt, no account") << debtAsset(DEBT, 51, -300, -500, 200) << false << "-400 -600 200"
                                          << 1000.0 << "6 100 0 50 0 -1 - 1";
        // A loan mirrors the debt: the amounts grow upwards, A pays and drops to 900, and the
        // account is the bill's source instead of its target.
        QTest::newRow("loan from A") << debtAsset(DEBT, 52, 300, 500, 200) << true << "400 600 200" << 900.0
                                     << "7 100 0 50 1 0 账户1->李四 1";
        QTest::newRow("loan, no account") << debtAsset(DEBT, 52, 300, 500, 200) << false << "400 600 200"
                                          << 1000.0 << "7 100 0 50 -1 0 - 1";
        // 650 was paid on 500. Another 100 makes the principal -600, still less than was paid, so
        // the balance stays at 0 instead of turning into a credit of 50. A receives its 100 all
        // the same.
        QTest::newRow("debt over-repaid stays 0") << debtAsset(DEBT, 51, 0, -500, 650) << true << "0 -600 650"
                                                  << 1100.0 << "6 100 0 50 0 1 张三->账户1 1";
    }
    void appendBill()
    {
        QFETCH(Asset, debt);
        QFETCH(bool, withOwn);
        store({debt, account(A, 1000)});
        const DebtSaveOutcome outcome = append(debt, withOwn ? stored(A) : std::nullopt, 100);
        QCOMPARE(outcome, DebtSaveOutcome::Uploaded);
        QTEST(debtState(), "debtAfter");
        QTEST(balance(A), "ownAfter");
        // Uploaded: the row is marked synced by the answer.
        QFETCH(QString, bill);
        QCOMPARE(billRows(), QStringList{bill});
        QCOMPARE(BillDao().listAll({}, {}).at(0).remark, QStringLiteral("备注"));
        // One save makes one upload, however many rows it touches.
        QCOMPARE(server->count(kSync), 1);
        // The own account (when changed) and the local refresh with the commit, then the debt.
        QCOMPARE(events.last(), QStringLiteral("asset.detail_change_single 50"));
        QVERIFY(events.contains(QStringLiteral("asset.refresh_local")));
        QCOMPARE(host->calls(), QStringList{QStringLiteral("refreshWidgetKit")});
    }

    void editAppendedBill_data()
    {
        QTest::addColumn<Asset>("debt");
        QTest::addColumn<qint64>("oldOwn");
        QTest::addColumn<qint64>("newOwn");
        QTest::addColumn<double>("oldMoney");
        QTest::addColumn<double>("newMoney");
        QTest::addColumn<QString>("debtAfter");
        QTest::addColumn<QString>("owns"); // A B after
        // A borrowing of 100 into A is stored: debt -100/-100, A 1000 includes it.
        QTest::newRow("same account, more") << debtAsset(DEBT, 51, -100, -100) << A << A << 100.0 << 150.0
                                            << "-150 -150 0" << "1050 500";
        // The old amount leaves the old account and the new amount enters the new one: A 1000 -
        // 100 = 900, B 500 + 150 = 650.
        QTest::newRow("other account") << debtAsset(DEBT, 51, -100, -100) << A << B << 100.0 << 150.0
                                       << "-150 -150 0" << "900 650";
        QTest::newRow("to no account") << debtAsset(DEBT, 51, -100, -100) << A << qint64(-1) << 100.0 << 100.0
                                       << "-100 -100 0" << "900 500";
        // The principal shrinks to -80 while 90 is already paid, so the balance stops at 0 and
        // does not become +10. A gives back the difference of 20.
        QTest::newRow("repaid 90, less borrowed") << debtAsset(DEBT, 51, -10, -100, 90) << A << A << 100.0 << 80.0
                                                  << "0 -80 90" << "980 500";
        // For a loan the directions turn round: A gets its 100 back and B pays the new 40, leaving
        // 1100 and 460.
        QTest::newRow("loan, other account") << debtAsset(DEBT, 52, 100, 100) << A << B << 100.0 << 40.0
                                             << "40 40 0" << "1100 460";
    }
    void editAppendedBill()
    {
        QFETCH(Asset, debt);
        QFETCH(qint64, oldOwn);
        QFETCH(qint64, newOwn);
        QFETCH(double, oldMoney);
        QFETCH(double, newMoney);
        store({debt, account(A, 1000), account(B, 500)});
        Bill bill = Bill::newInstance(kUid, debt.stype == 51 ? 6 : 7, std::nullopt, oldMoney, kTime - 60, std::nullopt);
        bill.setDebtCurrentAsset(&debt);
        const Asset old = *stored(oldOwn);
        bill.setDebtAboutAsset(&old);
        bill.status = Bill::STATUS_SYNCED;
        // The old bill is inserted directly, which moves no balance; the stored assets already
        // include its effect. Going through a presenter here would count it twice.
        QVERIFY(BillDao().insert(bill));
        AppendDebtPresenterImpl presenter(nullptr);
        // Debt and account are read from storage, so the presenter starts from the balances that
        // include the old bill. A newOwn of -1 is passed as no account.
        const DebtSaveOutcome outcome = QCoro::waitFor(presenter.saveEditBill(
            bill, stored(DEBT), newOwn > 0 ? stored(newOwn) : std::nullopt, newMoney, QString(), kTime, {}));
        QCOMPARE(outcome, DebtSaveOutcome::Uploaded);
        QTEST(debtState(), "debtAfter");
        QTEST(QStringLiteral("%1 %2").arg(balance(A)).arg(balance(B)), "owns");
        // The edit replaces the row under the same id instead of adding one.
        QCOMPARE(BillDao().count(), 1);
        const Bill saved = *BillDao().findById(*bill.id);
        QCOMPARE(saved.money, newMoney);
        QCOMPARE(saved.getDebtAboutAssetId(), newOwn);
    }

    // The debt is gone from the device: the own accounts still move, the bill is stored.
    void editWithoutStoredDebt()
    {
        store({account(A, 1000)});
        // This debt is built in memory for the bill's sake and is not stored, so the presenter has
        // no debt row to correct.
        Asset debt = debtAsset(DEBT, 51, -100, -100);
        Bill bill = Bill::newInstance(kUid, 6, std::nullopt, 100, kTime - 60, std::nullopt);
        bill.setDebtCurrentAsset(&debt);
        const Asset a = *stored(A);
        bill.setDebtAboutAsset(&a);
        QVERIFY(BillDao().insert(bill));
        AppendDebtPresenterImpl presenter(nullptr);
        QCOMPARE(QCoro::waitFor(presenter.saveEditBill(bill, std::nullopt, std::nullopt, 100, QString(), kTime, {})),
                 DebtSaveOutcome::Uploaded);
        // Taking the old borrowing back costs A its 100, and with no new account nothing returns.
        // The debt must not be created by the edit, and the bill then names -1 as its target.
        QCOMPARE(balance(A), 900.0);
        QCOMPARE(debtState(), QStringLiteral("none"));
        QCOMPARE(BillDao().findById(*bill.id)->targetid, -1);
    }

    // ---- repaying and collecting --------------------------------------------------------------

    void payBill_data()
    {
        QTest::addColumn<Asset>("debt");
        QTest::addColumn<bool>("withOwn");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("interest");
        QTest::addColumn<QString>("debtAfter");
        QTest::addColumn<double>("ownAfter");
        QTest::addColumn<QStringList>("bills");
        // The 100 reduces what is owed to -200 and raises the paid total to 300; the 10 of
        // interest touches the debt in neither figure. A pays both and keeps 890. The interest is
        // a bill of its own, booked on A with the debt as its source.
        QTest::newRow("repay with interest")
            << debtAsset(DEBT, 51, -300, -500, 200) << true << 100.0 << 10.0 << "-200 -500 300" << 890.0
            << QStringList{"9 100 0 50 1 0 账户1->张三 1", "10 10 1 1 50 0 账户1 1"};
        QTest::newRow("repay, no interest") << debtAsset(DEBT, 51, -300, -500, 200) << true << 100.0 << 0.0
                                            << "-200 -500 300" << 900.0
                                            << QStringList{"9 100 0 50 1 0 账户1->张三 1"};
        // The debt is settled as before but A stays at 1000, and both bills carry -1 where the
        // account would be.
        QTest::newRow("repay, no account")
            << debtAsset(DEBT, 51, -300, -500, 200) << false << 100.0 << 10.0 << "-200 -500 300" << 1000.0
            << QStringList{"9 100 0 50 -1 0 - 1", "10 10 1 -1 50 0 - 1"};
        // 1000 against 300 owed brings the balance to 0 and no further, while the paid total
        // records the full amount, 200 + 1000 = 1200, and A pays all of it.
        QTest::newRow("over-repayment") << debtAsset(DEBT, 51, -300, -500, 200) << true << 1000.0 << 0.0
                                        << "0 -500 1200" << 0.0 << QStringList{"9 1000 0 50 1 0 账户1->张三 1"};
        // An amount of 0 makes no principal bill, so the interest bill stands alone and the debt
        // keeps its three figures.
        QTest::newRow("interest only") << debtAsset(DEBT, 51, -300, -500, 200) << true << 0.0 << 50.0
                                       << "-300 -500 200" << 950.0 << QStringList{"10 50 1 1 50 0 账户1 1"};
        // The sign of the amount is dropped: -100 gives the same balances and the same bill as
        // 100.
        QTest::newRow("negative amount counts") << debtAsset(DEBT, 51, -300, -500, 200) << true << -100.0 << 0.0
                                                << "-200 -500 300" << 900.0
                                                << QStringList{"9 100 0 50 1 0 账户1->张三 1"};
        // Collecting works towards A: the loan falls from 300 to 200, and A gains 100 + 5 and
        // holds 1105. The types are now 4 and 11, and A is the target of the principal bill.
        QTest::newRow("collect with interest")
            << debtAsset(DEBT, 52, 300, 500, 200) << true << 100.0 << 5.0 << "200 500 300" << 1105.0
            << QStringList{"4 100 0 50 0 1 李四->账户1 1", "11 5 1 1 50 0 账户1 1"};
        QTest::newRow("over-collection") << debtAsset(DEBT, 52, 300, 500, 200) << true << 400.0 << 0.0
                                         << "0 500 600" << 1400.0 << QStringList{"4 400 0 50 0 1 李四->账户1 1"};
        QTest::newRow("loan interest only") << debtAsset(DEBT, 52, 300, 500, 200) << false << 0.0 << 5.0
                                            << "300 500 200" << 1000.0 << QStringList{"11 5 1 -1 50 0 - 1"};
    }
    void payBill()
    {
        QFETCH(Asset, debt);
        QFETCH(bool, withOwn);
        QFETCH(double, amount);
        QFETCH(double, interest);
        store({debt, account(A, 1000)});
        QCOMPARE(pay(debt, withOwn ? stored(A) : std::nullopt, amount, interest, QStringList{"k1"}),
                 DebtSaveOutcome::Uploaded);
        QTEST(debtState(), "debtAfter");
        QTEST(balance(A), "ownAfter");
        QTEST(billRows(), "bills");
        // The images go with the principal bill, with the interest bill only when it is alone.
        for (const Bill &b : BillDao().listAll({}, {})) {
            // A single row means that the interest was saved without a principal, the one case
            // where the interest bill has to carry the images.
            const bool alone = BillDao().count() == 1;
            const bool interestBill = b.type == 10 || b.type == 11;
            QCOMPARE(b.hasImages(), !interestBill || alone);
        }
    }

    // Repaying to the cent leaves exactly 0.
    void payToTheCent()
    {
        // Values like 0.3 and 99.8 have no exact binary form, so plain sums could leave a small
        // remainder. The fields are compared directly because debtState() would round such a
        // remainder away.
        store({debtAsset(DEBT, 51, -0.3, -100.1, 99.8), account(A, 1000)});
        QCOMPARE(pay(*stored(DEBT), stored(A), 0.3, 0), DebtSaveOutcome::Uploaded);
        QCOMPARE(stored(DEBT)->money, 0.0);
        QCOMPARE(stored(DEBT)->loanInfo->totalpay, 100.1);
        QCOMPARE(balance(A), 999.7);
    }

    // ---- a bill added and deleted again leaves everything as it was ------------------------------

    void addThenDelete_data()
    {
        QTest::addColumn<Asset>("debt");
        // Chooses append() or pay() in the test; the interest column matters just for paying.
        QTest::addColumn<int>("kind"); // 0 append, 1 pay
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("interest");
        QTest::newRow("6 borrowing") << debtAsset(DEBT, 51, -300, -500, 200) << 0 << 100.0 << 0.0;
        QTest::newRow("7 lending") << debtAsset(DEBT, 52, 300, 500, 200) << 0 << 100.0 << 0.0;
        QTest::newRow("9 repayment + 10 interest") << debtAsset(DEBT, 51, -300, -500, 200) << 1 << 100.0 << 10.0;
        // The hard case for undoing: the balance stopped at 0 although 1000 was paid. Adding the
        // 1000 back to it would give -1000, while principal and paid total, -500 + 200, give the
        // -300 it had.
        QTest::newRow("9 over-repayment") << debtAsset(DEBT, 51, -300, -500, 200) << 1 << 1000.0 << 0.0;
        QTest::newRow("4 collection + 11 interest") << debtAsset(DEBT, 52, 300, 500, 200) << 1 << 100.0 << 7.5;
        QTest::newRow("4 over-collection") << debtAsset(DEBT, 52, 300, 500, 200) << 1 << 350.25 << 0.0;
        QTest::newRow("10 interest alone") << debtAsset(DEBT, 51, -300, -500, 200) << 1 << 0.0 << 12.34;
        QTest::newRow("11 interest alone") << debtAsset(DEBT, 52, 300, 500, 200) << 1 << 0.0 << 12.34;
        // Starts with nothing paid and repays all of it, so the total has to return to 0 and the
        // balance to -0.3 in the printed text.
        QTest::newRow("9 first repayment") << debtAsset(DEBT, 51, -0.3, -0.3, 0) << 1 << 0.3 << 0.0;
    }
    void addThenDelete()
    {
        QFETCH(Asset, debt);
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(double, interest);
        store({debt, account(A, 1000)});
        const QString before = debtState();
        const DebtSaveOutcome outcome =
            kind == 0 ? append(debt, stored(A), amount) : pay(debt, stored(A), amount, interest);
        QCOMPARE(outcome, DebtSaveOutcome::Uploaded);
        // Makes sure that the save had an effect, or the comparison at the end would prove
        // nothing. Interest alone leaves the debt as it was, hence the second condition on A.
        QVERIFY(debtState() != before || balance(A) != 1000.0);
        // The list is read once before the loop, so changing the rows inside does not disturb it.
        // A repayment with interest has two bills, and both have to go before the old state is
        // back.
        for (const Bill &b : BillDao().listAll({}, {}))
            deleteBill(b);
        QCOMPARE(debtState(), before);
        QCOMPARE(balance(A), 1000.0);
    }

    // The repaid total never falls below 0 when a repayment goes.
    void deletedRepaymentNeverBelowZero()
    {
        // Only 50 is recorded as paid, yet a repayment of 80 is deleted. The total stops at 0
        // instead of -30, and the balance follows from it as -500, not as -450 - 80 = -530. The
        // bill is inserted directly, so its 80 was not added before.
        store({debtAsset(DEBT, 51, -450, -500, 50), account(A, 1000)});
        Asset debt = *stored(DEBT);
        Bill repay = Bill::newInstance(kUid, 9, std::nullopt, 80, kTime, std::nullopt);
        repay.setDebtCurrentAsset(&debt);
        QVERIFY(BillDao().insert(repay));
        deleteBill(repay);
        QCOMPARE(debtState(), QStringLiteral("-500 -500 0"));
    }

    // ---- one write per save ----------------------------------------------------------------------

    void failedUploadThenNoSecondWrite_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("kind");
        QTest::newRow("upload refused, pay") << true << 1;
        QTest::newRow("upload refused, append") << true << 0;
        QTest::newRow("nobody logged in, pay") << false << 1;
    }
    void failedUploadThenNoSecondWrite()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, kind);
        // Replaces the accepting answer from init(), so the bills are stored on the device but the
        // upload is refused.
        server->reply(kSync, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        if (!loggedIn) {
            // The spy is created before the logout so that a signal sent during the call is
            // caught; the wait is needed just when it has not come by then.
            QSignalSpy done(&AccountManager::instance(), &AccountManager::logoutFinished);
            QVERIFY(AccountManager::instance().onLogout());
            QVERIFY(done.count() > 0 || done.wait(5000));
        }
        // Stored after the logout, so the test does not depend on what a logout does to local
        // data.
        store({debtAsset(DEBT, 51, -300, -500, 200), account(A, 1000)});
        events.clear();
        // Taken as a baseline, because the channel keeps its earlier calls and the check below
        // concerns just the ones this save would add.
        const qsizetype hostCalls = host->calls().size();
        BillView view;
        const Asset debt = *stored(DEBT);
        // Saves through the presenter that hangs under the test object, so both calls reach the
        // same one, as two taps on one form would. It may be called only after that presenter was
        // created below.
        const auto once = [&]() -> DebtSaveOutcome {
            if (kind == 0) {
                AppendDebtPresenterImpl *p = findChild<AppendDebtPresenterImpl *>();
                return QCoro::waitFor(p->saveAppendBill(debt, stored(A), 100, 6, QString(), kTime, {}));
            }
            PayDebtPresenterImpl *p = findChild<PayDebtPresenterImpl *>();
            return QCoro::waitFor(p->savePayBill(debt, stored(A), 100, 10, 9, QString(), kTime, {}));
        };
        if (kind == 0)
            new AppendDebtPresenterImpl(&view, this);
        else
            new PayDebtPresenterImpl(&view, this);
        QCOMPARE(once(), DebtSaveOutcome::Pending);
        const QString debtAfter = debtState();
        const double ownAfter = balance(A);
        const int bills = BillDao().count();
        // Paying stores a principal bill and an interest bill, as the interest is 10; appending
        // stores one.
        QCOMPARE(bills, kind == 0 ? 1 : 2);
        for (const Bill &b : BillDao().listAll({}, {}))
            QCOMPARE(b.status, Bill::STATUS_PENDING);
        // The stored balances changed: both account events went out.
        QVERIFY(events.contains(QStringLiteral("asset.refresh_local")));
        QCOMPARE(events.last(), QStringLiteral("asset.detail_change_single 50"));
        QCOMPARE(view.outcomes, QList<DebtSaveOutcome>{DebtSaveOutcome::Pending});
        // No gadget data for bills that are not on the server.
        QCOMPARE(host->calls().size(), hostCalls);
        // A second save of the same form writes nothing.
        QCOMPARE(once(), DebtSaveOutcome::NotStored);
        QCOMPARE(BillDao().count(), bills);
        QCOMPARE(debtState(), debtAfter);
        QCOMPARE(balance(A), ownAfter);
        // The presenters are children of the test object, which outlives the data row. Left in
        // place, the next row's findChild could return one that has already saved and refuses to
        // write.
        qDeleteAll(findChildren<DebtBillPresenter *>());
    }

    // ---- the debt form -----------------------------------------------------------------------------

    void submitNew_data()
    {
        QTest::addColumn<int>("stype");
        QTest::addColumn<bool>("withOwn");
        QTest::addColumn<bool>("replyBill");
        QTest::addColumn<double>("ownAfter");
        // The own account moves only if an account was chosen and the reply holds a bill. With the
        // account but no bill A stays at 1000, as it does with a bill but no account.
        QTest::newRow("debt, account, bill") << 51 << true << true << 1100.0;
        QTest::newRow("debt, account, no bill") << 51 << true << false << 1000.0;
        QTest::newRow("debt, no account") << 51 << false << true << 1000.0;
        QTest::newRow("loan, account, bill") << 52 << true << true << 900.0;
        QTest::newRow("loan, no account, no bill") << 52 << false << false << 1000.0;
    }
    void submitNew()
    {
        QFETCH(int, stype);
        QFETCH(bool, withOwn);
        QFETCH(bool, replyBill);
        store({account(A, 1000)});
        SubmitLoanForm form;
        // Padded on purpose: the name is expected trimmed in the request and in the stored asset.
        form.name = QStringLiteral(" 王五 ");
        form.stype = stype;
        form.amount = 100;
        form.ownAccount = withOwn ? stored(A) : std::nullopt;
        form.startDate = QDate(2024, 5, 20);
        form.endDate = QDate(2024, 6, 1);
        form.incount = false;
        const Asset debt = SubmitLoanPresenterImpl::buildDebt(std::nullopt, form);
        const JsonMap extra = SubmitLoanPresenterImpl::buildExtra(form);

        // The server's answer is the debt as built, completed with the id 77 and the fields a
        // server adds. The row is stored under that id.
        Asset answer = debt;
        answer.assetId = 77;
        answer.userId = kUid;
        answer.icon = QString();
        answer.createtime = kTime;
        QJsonObject data{{QStringLiteral("asset"), answer.toJson().toJsonObject()}};
        // The reply's bill is given the debt but no own account, so the change of A has to come
        // from the account passed to submit().
        Bill bill = Bill::newInstance(kUid, stype == 51 ? 6 : 7, std::nullopt, 100, kTime, std::nullopt);
        bill.id = 900;
        bill.setDebtCurrentAsset(&answer);
        bill.status = Bill::STATUS_SYNCED;
        if (replyBill)
            data.insert(QStringLiteral("bill"), bill.toJson().toJsonObject());
        server->reply(kSubmit, FakeReply::envelope(data));

        FormView view;
        SubmitLoanPresenterImpl presenter(&view);
        QVERIFY(QCoro::waitFor(presenter.submit(debt, extra, form.ownAccount)));
        QCOMPARE(view.results, QList<bool>{true});

        const RecordedRequest sent = server->requestsTo(kSubmit).at(0);
        const QJsonObject v = QJsonDocument::fromJson(sent.formValue(QStringLiteral("v")).toUtf8()).object();
        // The form takes a positive amount; the sign is added when the debt is built, negative for
        // 51 and positive for 52, in the balance and the principal alike.
        const double signedAmount = stype == 51 ? -100 : 100;
        QCOMPARE(v.value(QStringLiteral("name")).toString(), QStringLiteral("王五"));
        QCOMPARE(v.value(QStringLiteral("type")).toInt(), 5);
        QCOMPARE(v.value(QStringLiteral("stype")).toInt(), stype);
        QCOMPARE(v.value(QStringLiteral("money")).toDouble(), signedAmount);
        QCOMPARE(v.value(QStringLiteral("incount")).toInt(), 0);
        const QJsonObject loan = v.value(QStringLiteral("loan")).toObject();
        QCOMPARE(loan.value(QStringLiteral("money")).toDouble(), signedAmount);
        QCOMPARE(loan.value(QStringLiteral("startdate")).toString(), QStringLiteral("2024-05-20"));
        QCOMPARE(loan.value(QStringLiteral("enddate")).toString(), QStringLiteral("2024-06-01"));
        const QJsonObject sentExtra =
            QJsonDocument::fromJson(sent.formValue(QStringLiteral("extra")).toUtf8()).object();
        QStringList keys = sentExtra.keys();
        keys.sort();
        // The exact key set matters: accountId is missing without an account, and remark is
        // missing because the form has none.
        QCOMPARE(keys, withOwn ? QStringList({"accountId", "images"}) : QStringList{"images"});
        // Without images the field holds the text "null", not a JSON null, for which toString()
        // would return an empty string.
        QCOMPARE(sentExtra.value(QStringLiteral("images")).toString(), QStringLiteral("null"));
        if (withOwn)
            QCOMPARE(sentExtra.value(QStringLiteral("accountId")).toInteger(), A);

        QCOMPARE(stored(77)->name, QStringLiteral("王五"));
        QCOMPARE(BillDao().findById(900).has_value(), replyBill);
        QTEST(balance(A), "ownAfter");
        // The order counts: first the own account if it changed, then the bill if one came, then
        // the debt, and the submit event last, when the data it announces is stored.
        QStringList expected;
        if (withOwn && replyBill)
            expected << QStringLiteral("asset.detail_change_single 1");
        if (replyBill)
            expected << QStringLiteral("bill.add");
        expected << QStringLiteral("asset.detail_change_single 77") << QStringLiteral("asset.submit 77");
        QCOMPARE(events, expected);
    }

    void submitExtraWithRemarkAndImages()
    {
        SubmitLoanForm form;
        form.remark = QStringLiteral("  借条  ");
        form.imageKeys = QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
        const JsonMap extra = SubmitLoanPresenterImpl::buildExtra(form);
        QCOMPARE(extra.value(QStringLiteral("remark")).toString(), QStringLiteral("借条"));
        // The image keys travel as a JSON array written into a string, not as an array inside the
        // extra object.
        QCOMPARE(extra.value(QStringLiteral("images")).toString(), QStringLiteral(R"(["a.jpg","b.jpg"])"));
        // Zero is accepted, and a debt of 0 is stored as 0, not -0.
        form.amount = 0;
        const Asset debt = SubmitLoanPresenterImpl::buildDebt(std::nullopt, form);
        QCOMPARE(debt.money, 0.0);
        // 0.0 and -0.0 compare as equal, so the check above cannot tell them apart; the sign bit
        // can.
        QVERIFY(!std::signbit(*debt.money));
    }

    void submitEdit_data()
    {
        QTest::addColumn<Asset>("debt");
        QTest::addColumn<QString>("loanSent");
        // The edit takes the start date from the form and clears the end date, which the form
        // leaves empty, but keeps the principal of -500 and the paid 200 from the existing debt.
        QTest::newRow("with loan data") << debtAsset(DEBT, 51, -300, -500, 200)
                                        << R"({"enddate":null,"money":-500,"startdate":"2024-03-04","totalpay":200})";
        // A loan that has no loan data gets it in the edit: the balance of 120 becomes the
        // principal, with 0 paid.
        QTest::newRow("without loan data: made from the balance")
            << debtAsset(DEBT, 52, 120, std::nullopt)
            << R"({"enddate":null,"money":120,"startdate":"2024-03-04","totalpay":0})";
    }
    void submitEdit()
    {
        QFETCH(Asset, debt);
        store({debt});
        SubmitLoanForm form;
        form.name = QStringLiteral("新名");
        form.startDate = QDate(2024, 3, 4);
        form.amount = 999; // not read in an edit
        const Asset edited = SubmitLoanPresenterImpl::buildDebt(debt, form);
        QCOMPARE(edited.money, debt.money);
        server->reply(kSubmit, FakeReply::envelope({{QStringLiteral("asset"), edited.toJson().toJsonObject()}}));
        SubmitLoanPresenterImpl presenter(nullptr);
        // An edit sends neither extra data nor an account, and the request then has no extra field
        // at all rather than an empty one.
        QVERIFY(QCoro::waitFor(presenter.submit(edited, {}, std::nullopt)));
        const RecordedRequest sent = server->requestsTo(kSubmit).at(0);
        QVERIFY(!sent.hasForm(QStringLiteral("extra")));
        const QJsonObject v = QJsonDocument::fromJson(sent.formValue(QStringLiteral("v")).toUtf8()).object();
        QJsonObject loan = v.value(QStringLiteral("loan")).toObject();
        // keys() returns a list of its own, so entries can be removed while looping. What remains
        // is the four fields of interest, in the sorted order in which QJsonObject writes them,
        // which makes the text comparable.
        for (const QString &key : loan.keys())
            if (!QStringList{"enddate", "money", "startdate", "totalpay"}.contains(key))
                loan.remove(key);
        QFETCH(QString, loanSent);
        QCOMPARE(QString::fromUtf8(QJsonDocument(loan).toJson(QJsonDocument::Compact)), loanSent);
        QCOMPARE(stored(DEBT)->name, QStringLiteral("新名"));
        QVERIFY(stored(DEBT)->loanInfo.has_value());
    }

    // A refusal by the server leaves the device untouched: the one asset is still A with its 1000,
    // no bill exists, the page is told of the failure and no event goes out.
    void submitRefused()
    {
        store({account(A, 1000)});
        server->reply(kSubmit, FakeReply::envelope({}, 500, QStringLiteral("不行")));
        SubmitLoanForm form;
        form.name = QStringLiteral("王五");
        form.amount = 100;
        form.ownAccount = stored(A);
        FormView view;
        SubmitLoanPresenterImpl presenter(&view);
        QVERIFY(!QCoro::waitFor(presenter.submit(SubmitLoanPresenterImpl::buildDebt(std::nullopt, form),
                                                 SubmitLoanPresenterImpl::buildExtra(form), form.ownAccount)));
        QCOMPARE(view.results, QList<bool>{false});
        QCOMPARE(AssetDao().count(), 1);
        QCOMPARE(BillDao().count(), 0);
        QCOMPARE(balance(A), 1000.0);
        QVERIFY(events.isEmpty());
    }

    // ---- the overview ------------------------------------------------------------------------------

    void overviewThrottle()
    {
        // The second asset is a loan, which a load for type 51 must leave alone when it replaces
        // the stored debts.
        store({debtAsset(DEBT, 51, -300, -500, 200), debtAsset(DEBT + 1, 52, 10, 10)});
        server->reply(kListLoan, FakeReply::envelope({{QStringLiteral("list"),
                                                       QJsonArray{debtAsset(60, 51, -5, -5).toJson().toJsonObject()}}}));
        HomeView view;
        DebtLoanHomePresenterImpl presenter(&view, 51, 0);
        // Never loaded: local first, then the server, whose list replaces the stored one.
        QCoro::waitFor(presenter.loadList(false, true, 0));
        QCOMPARE(server->count(kListLoan), 1);
        const RecordedRequest sent = server->requestsTo(kListLoan).at(0);
        QCOMPARE(sent.formValue(QStringLiteral("t")), QStringLiteral("51"));
        QCOMPARE(sent.formValue(QStringLiteral("status")), QStringLiteral("0"));
        // Two updates from one load: the stored debt 50 at once, then the server's 60. Debt 50 is
        // not in the server's list and is therefore removed from the device.
        QCOMPARE(view.shown.size(), 2);
        QCOMPARE(ids(view.shown.at(0)), QStringList{"50"});
        QCOMPARE(ids(view.shown.at(1)), QStringList{"60"});
        QVERIFY(!stored(DEBT));
        QVERIFY(stored(DEBT + 1)); // a loan stays
        // Within two hours: the device only.
        QCoro::waitFor(presenter.loadList(false, true, 0));
        QCOMPARE(server->count(kListLoan), 1);
        QCOMPARE(view.shown.size(), 3);
        // Forced: the server only.
        QCoro::waitFor(presenter.loadList(true, true, 0));
        QCOMPARE(server->count(kListLoan), 2);
        QCOMPARE(view.shown.size(), 4);
        // After two hours the server again.
        Clock::setNowMs(kTime * 1000 + ThrottleIntervals::debtLoanHome + 1);
        QCoro::waitFor(presenter.loadList(false, true, 0));
        QCOMPARE(server->count(kListLoan), 3);
    }

    void overviewEmptyServerListRemovesLocal()
    {
        // Two loans with different status, of which the presenter asks for status 1. An empty
        // answer is a valid list: it clears the loans of that type and status and no others.
        store({debtAsset(DEBT, 52, 30, 30, 0, 1), debtAsset(DEBT + 1, 52, 10, 10, 0, 0)});
        server->reply(kListLoan, FakeReply::envelope({{QStringLiteral("list"), QJsonArray()}}));
        HomeView view;
        DebtLoanHomePresenterImpl presenter(&view, 52, 1);
        QCoro::waitFor(presenter.loadList(true, false, 1));
        QCOMPARE(view.shown.size(), 1);
        QVERIFY(view.shown.at(0).isEmpty());
        QVERIFY(!stored(DEBT));
        QVERIFY(stored(DEBT + 1)); // the open loan stays
        // A refused load changes nothing.
        store({debtAsset(DEBT, 52, 30, 30, 0, 1)});
        server->reply(kListLoan, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        QCoro::waitFor(presenter.loadList(true, false, 1));
        QVERIFY(stored(DEBT));
        QCOMPARE(view.shown.size(), 1);
    }

    // A load that ends after a newer one began is ignored; so is one whose page went.
    void overviewStaleLoadIgnored()
    {
        server->reply(kListLoan, FakeReply::envelope({{QStringLiteral("list"),
                                                       QJsonArray{debtAsset(60, 51, -5, -5).toJson().toJsonObject()}}}));
        HomeView view;
        auto *presenter = new DebtLoanHomePresenterImpl(&view, 51, 0, this);
        // A QCoro task starts running when it is called, so both loads are under way before either
        // is waited for, and the second makes the first outdated.
        QCoro::Task<> first = presenter->loadList(true, true, 0);
        QCoro::Task<> second = presenter->loadList(true, true, 0);
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(first));
        // Both loads have finished but just the newer one reached the page; a second entry here
        // would mean that the outdated answer was shown too.
        QCOMPARE(view.shown.size(), 1);
        // The presenter goes while its load runs.
        QCoro::Task<> orphan = presenter->loadList(true, true, 0);
        // Deletes the presenter in the middle of its load. The coroutine goes on to its end and
        // must then notice that its owner is gone and leave the view alone, which still holds one
        // entry.
        delete presenter;
        QCoro::waitFor(std::move(orphan));
        QCOMPARE(view.shown.size(), 1);
    }
};

// Runs with a QCoreApplication and no GUI; its event loop carries the network replies and the
// coroutines that the tests wait for.
QTEST_GUILESS_MAIN(TstDebtPresenters)
#include "tst_debt_presenters.moc"
