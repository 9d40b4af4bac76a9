// bill/*: uploads (idempotent, with the access rule), the month list, the other lists, and what
// bills do to account balances.

#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace TestData;

namespace {
// The time is read in the machine's local zone, not in UTC. Calls that cut by month therefore send
// a Tzoffset header where the edge of a month matters. The default of noon keeps a bill well
// inside its day.
qint64 at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch();
}

// A bill as the client's Bill.toJson writes it.
QJsonObject bill(qint64 id, double money, qint64 time, qint64 cateid = 0, int type = 0, qint64 bookid = -1,
                 const QString &remark = QStringLiteral("午饭"), qint64 updatetime = 0)
{
    // An updatetime of 0 stands for "same as time". The userid is left empty as on a device
    // without a login, and the server fills in the uploading user. The status is sent as 2, and
    // theMonthListUploadsThenLists expects it back as 1.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userid"), QString()},
            {QStringLiteral("bookid"), bookid},
            {QStringLiteral("type"), type},
            {QStringLiteral("remark"), remark},
            {QStringLiteral("money"), money},
            {QStringLiteral("status"), 2},
            {QStringLiteral("cateid"), cateid},
            {QStringLiteral("time"), time},
            {QStringLiteral("createtime"), time},
            {QStringLiteral("updatetime"), updatetime ? updatetime : time},
            {QStringLiteral("assetid"), -1},
            {QStringLiteral("fromid"), QJsonValue()},
            {QStringLiteral("targetid"), QJsonValue()},
            {QStringLiteral("descinfo"), QJsonValue()},
            {QStringLiteral("category"), QJsonValue()},
            {QStringLiteral("extra"), QJsonValue()},
            {QStringLiteral("fromact"), QJsonValue()},
            {QStringLiteral("targetact"), QJsonValue()},
            {QStringLiteral("packid"), -1},
            {QStringLiteral("platform"), 0},
            {QStringLiteral("username"), QJsonValue()},
            {QStringLiteral("bookname"), QJsonValue()},
            {QStringLiteral("images"), QJsonValue()}};
}

// An absent value gives an empty list, exactly as an empty array does. Comparing with an empty
// QList therefore accepts both.
QList<qint64> ids(const QJsonValue &array)
{
    QList<qint64> out;
    for (const QJsonValue &v : array.toArray())
        out << v.toInteger();
    return out;
}
} // namespace

// Most tests upload bills through syncAll or syncFrom, then compare the lists in the answer with
// the rows and balances read straight from the database. The answer alone is not enough: an id is
// reported as updated even when the server kept its own version.
class TstServerBills : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;

    // bill/syncall with the changes and deletions; the sync result's "bill" object.
    QJsonObject syncAll(const TestUser &as, const QJsonArray &changes, const QList<qint64> &deletions = {})
    {
        // Uses the device id that CallOptions starts with, so every syncAll of a test comes from
        // the same device. Tests in which two devices of one user disagree call syncFrom.
        return syncFrom(as, CallOptions().deviceId, changes, deletions);
    }
    // bill/syncall from one of the user's devices, the deletions with their times ("deltimes"
    // when not empty).
    QJsonObject syncFrom(const TestUser &as, const QByteArray &device, const QJsonArray &changes,
                         const QList<qint64> &deletions = {}, const QJsonObject &deltimes = {})
    {
        // Empty lists are left out, so an upload without changes sends an empty "bills" object.
        // That is still a valid call, and noticesOf relies on it.
        QJsonObject set;
        // The changes travel as JSON text inside the JSON, while the deletions further down are a
        // real array.
        if (!changes.isEmpty())
            set.insert(QStringLiteral("changelist"), ServerFixture::json(changes));
        if (!deletions.isEmpty()) {
            QJsonArray dellist;
            for (qint64 id : deletions)
                dellist.append(id);
            set.insert(QStringLiteral("dellist"), dellist);
        }
        ServerFixture::Fields fields{
            {QStringLiteral("uid"), as.id},
            {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("bills"), set}})}};
        // The deletion times are a form field of their own beside "v", keyed by bill id. Without
        // it the server cannot know when a deletion was made.
        if (!deltimes.isEmpty())
            fields.append({QStringLiteral("deltimes"), ServerFixture::json(deltimes)});
        CallOptions options;
        options.deviceId = device;
        const TestReply reply = f->call(QStringLiteral("bill/syncall"), fields, &as, options);
        // QCOMPARE leaves its function with a bare return when it fails, which does not compile in
        // a method that returns a value. The lambda gives it a void function to leave; the failure
        // is recorded and the method goes on.
        [&] { QCOMPARE(reply.ec, 200); }();
        return reply.data.value(QStringLiteral("sync_result")).toObject().value(QStringLiteral("bill")).toObject();
    }
    // The notices a device finds with its next upload: "reason:remark" each.
    QStringList noticesOf(const TestUser &as, const QByteArray &device)
    {
        // Asking uses the notices up: they come with this empty upload and are not sent again. A
        // second call for the same device therefore returns nothing, so a test must compare the
        // first result.
        QStringList out;
        for (const QJsonValue &notice : syncFrom(as, device, {}).value(QStringLiteral("replaced_list")).toArray())
            out << QStringLiteral("%1:%2")
                       .arg(notice.toObject().value(QStringLiteral("reason")).toInt())
                       .arg(notice.toObject()
                                .value(QStringLiteral("bill"))
                                .toObject()
                                .value(QStringLiteral("remark"))
                                .toString());
        return out;
    }
    // Deleting a stored bill keeps its row with deleted=1, so this count and a plain count of the
    // rows can differ.
    int liveBills() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")).toInt(); }
    QJsonObject row(qint64 id)
    {
        // Gives an empty object when the id has no row. Fields read from that come out as 0 or
        // empty, so a test that must tell "absent" from "zero" compares the whole object.
        return f->db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}).value_or(QJsonObject());
    }
    qint64 category(const TestUser &user, const QString &name, qint64 bookid = -1)
    {
        // The ids of a user's categories are not fixed in the tests, so they are looked up by
        // name. A bookid of -1 means the user's default book.
        return named(categories(*f, user, bookid, 0), name).value(QStringLiteral("id")).toInteger();
    }
    // A debt the user owes 张三: 300 still owed of a loan of 500, 200 paid back.
    qint64 newDebt(const TestUser &user)
    {
        // What is owed is negative. The principal of -500 and the 200 paid back leave -300, the
        // balance given here, so the three numbers agree from the start.
        const TestReply reply = f->call(
            QStringLiteral("asset/submit"),
            {{QStringLiteral("uid"), user.id},
             {QStringLiteral("v"), ServerFixture::json(QJsonObject{
                                       {QStringLiteral("name"), QStringLiteral("张三")},
                                       {QStringLiteral("icon"), QString()},
                                       {QStringLiteral("money"), -300},
                                       {QStringLiteral("incount"), 1},
                                       {QStringLiteral("type"), 5},
                                       {QStringLiteral("stype"), 51},
                                       {QStringLiteral("loan"), QJsonObject{{QStringLiteral("money"), -500},
                                                                            {QStringLiteral("totalpay"), 200}}}})}},
            user);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    qint64 newAsset(const TestUser &user, const QString &name, double money)
    {
        // The balance given here is what bills are added to and taken from, so each test can work
        // out the result from it.
        const TestReply reply =
            f->call(QStringLiteral("asset/submit"),
                    {{QStringLiteral("uid"), user.id},
                     {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("name"), name},
                                                                           {QStringLiteral("icon"), QString()},
                                                                           {QStringLiteral("money"), money},
                                                                           {QStringLiteral("incount"), 1},
                                                                           {QStringLiteral("type"), 1},
                                                                           {QStringLiteral("stype"), 11}})}},
                    user);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    double balance(qint64 asset)
    {
        return f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {asset}).toDouble();
    }

private Q_SLOTS:
    // Runs before every test and every data row. There are no bills at the start, so the tests can
    // compare absolute counts, and they may reuse ids such as 101.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    void anUploadIsStoredOnceHoweverOftenItComes()
    {
        // The device chooses the ids, not the server. They are what lets the server recognise a
        // repeated upload as the same bills.
        const QJsonArray changes{bill(101, 12.5, at(2025, 3, 1)), bill(102, 30, at(2025, 3, 2))};
        QJsonObject result = syncAll(ann, changes, {103});
        // Bill 103 was never stored, yet its deletion is confirmed, so the device has no reason to
        // send it again.
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), (QList<qint64>{101, 102}));
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), QList<qint64>());
        QCOMPARE(ids(result.value(QStringLiteral("del_ids"))), QList<qint64>{103});
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), false);
        QCOMPARE(liveBills(), 2);
        // A bill recorded without a login belongs to the user who uploads it.
        QCOMPARE(row(101).value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(row(101).value(QStringLiteral("money")).toDouble(), 12.5);
        QCOMPARE(row(101).value(QStringLiteral("remark")).toString(), QStringLiteral("午饭"));

        // The same upload again (its reply was lost): nothing twice.
        result = syncAll(ann, changes, {103});
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), QList<qint64>());
        // On the second round the same bills are reported as updated instead of new. A device
        // whose first reply was lost can therefore treat both lists as "arrived".
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), (QList<qint64>{101, 102}));
        QCOMPARE(ids(result.value(QStringLiteral("del_ids"))), QList<qint64>{103});
        // Counts deleted rows as well, which proves that the deletion of 103 did not leave a row
        // behind.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), 2); // no mark for 103
        QCOMPARE(liveBills(), 2);
    }

    // Deleting ids the server never stored leaves nothing behind: no rows pile up, and no id is
    // held from the device of another user that made it.
    void deletingIdsNobodyStoredLeavesNoMark()
    {
        QList<qint64> madeUp;
        for (qint64 id = 1; id <= 1000; ++id)
            madeUp << 900000000000000000LL + id;
        const QJsonObject result = syncAll(ann, {}, madeUp);
        QCOMPARE(ids(result.value(QStringLiteral("del_ids"))), madeUp);
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), false);
        // The count covers rows marked deleted too, so a thousand confirmed deletions must have
        // written nothing.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), 0);

        // If Ann's deletion had left a row, the id would belong to her and Bob's new bill would
        // fail as a change to another user's bill.
        const QJsonObject bobs = syncAll(bob, {bill(madeUp.first(), 7, at(2025, 3, 1))});
        QCOMPARE(ids(bobs.value(QStringLiteral("new_ids"))), QList<qint64>{madeUp.first()});
        QCOMPARE(bobs.value(QStringLiteral("has_failed")).toBool(), false);
        QCOMPARE(row(madeUp.first()).value(QStringLiteral("userid")).toString(), bob.id);
    }

    void theLaterChangeWinsAndADeletionStays()
    {
        // The last argument is the update time, which decides between versions. The bill's own
        // time stays at 1 March throughout.
        syncAll(ann, {bill(101, 10, at(2025, 3, 1), 0, 0, -1, QStringLiteral("a"), 2000)});
        // An older change (another device, offline for a while) does not overwrite the newer one.
        // The device is told which version stands, so its user can learn that the change was replaced.
        QJsonObject result = syncAll(ann, {bill(101, 99, at(2025, 3, 1), 0, 0, -1, QStringLiteral("old"), 1000)});
        // An id in update_ids means that the change was dealt with, not that it was stored: the
        // money is still 10. What tells the device that it lost is kept_list, which carries the
        // whole version that stands.
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), QList<qint64>{101});
        QCOMPARE(row(101).value(QStringLiteral("money")).toDouble(), 10.0);
        QJsonArray kept = result.value(QStringLiteral("kept_list")).toArray();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).toObject().value(QStringLiteral("id")).toInteger(), 101);
        QCOMPARE(kept.at(0).toObject().value(QStringLiteral("remark")).toString(), QStringLiteral("a"));
        QCOMPARE(kept.at(0).toObject().value(QStringLiteral("money")).toDouble(), 10.0);
        QCOMPARE(kept.at(0).toObject().value(QStringLiteral("updatetime")).toInteger(), 2000);
        // kept_del_ids is the counterpart of kept_list for bills where a deletion stands instead
        // of another version.
        QCOMPARE(ids(result.value(QStringLiteral("kept_del_ids"))), QList<qint64>());
        // A newer change, and the same version again (a retry), are stored: nothing is kept back.
        for (int round = 0; round < 2; ++round) {
            // In the second round the update time equals the stored 3000. Equal has to count as
            // accepted, or every retry would be reported as a lost change.
            result = syncAll(ann, {bill(101, 11, at(2025, 3, 1), 0, 0, -1, QStringLiteral("new"), 3000)});
            QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), QList<qint64>{101});
            QCOMPARE(result.value(QStringLiteral("kept_list")).toArray(), QJsonArray());
            QCOMPARE(row(101).value(QStringLiteral("money")).toDouble(), 11.0);
            QCOMPARE(row(101).value(QStringLiteral("remark")).toString(), QStringLiteral("new"));
        }

        // This deletion carries no time, so there is nothing to weigh a later edit against. It
        // stands even against update time 4000, and the bill is reported in kept_del_ids.
        syncAll(ann, {}, {101});
        QCOMPARE(liveBills(), 0);
        result = syncAll(ann, {bill(101, 12, at(2025, 3, 1), 0, 0, -1, QStringLiteral("late"), 4000)});
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), QList<qint64>{101});
        QCOMPARE(ids(result.value(QStringLiteral("kept_del_ids"))), QList<qint64>{101});
        QCOMPARE(result.value(QStringLiteral("kept_list")).toArray(), QJsonArray());
        QCOMPARE(liveBills(), 0);
    }

    // Ann's devices A and B change bill 101 (stored by A with update time 2000, remark "原来")
    // one after the other. An edit "X edit U" stores remark X<U> with update time U; a deletion
    // "X delete T S" says when it was made (T) and which version it deleted (its update time
    // S); "X delete" says neither, as older programs do. The later change wins between an edit
    // and a deletion as between two edits, unless the deleting device had seen the change it
    // deletes; a device whose version is lost without its upload learns it once, with its next
    // upload (reason 1: its deletion undone, 2: its change deleted).
    void aDeletionIsWeighedByItsTime_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("lastAnswer"); // "new", "updated", "deleted", "kept <remark>" or "kept deleted"
        QTest::addColumn<QString>("stored");     // the remark that stands, or "deleted"
        QTest::addColumn<QStringList>("toldA");
        QTest::addColumn<QStringList>("toldB");
        // 2500 is earlier than 3000, and the deletion names version 2000, so B had not seen the
        // edit. B hears of it in the answer to its own upload, so no notice is left for it.
        QTest::newRow("an edit, then an older deletion")
            << QStringList{"A edit 3000", "B delete 2500 2000"} << "kept A3000"
            << "A3000" << QStringList() << QStringList();
        // 3500 is later than 3000, so the deletion wins although B knew only version 2000. A's
        // edit is lost without A taking part, hence its notice with reason 2 and the lost remark.
        QTest::newRow("an edit, then a later deletion that had not seen it")
            << QStringList{"A edit 3000", "B delete 3500 2000"} << "deleted"
            << "deleted" << QStringList{"2:A3000"} << QStringList();
        // With equal times the change that arrives last wins, which here is the deletion. The row
        // with the steps the other way round ends with the edit.
        QTest::newRow("an edit, then a deletion in the same second")
            << QStringList{"A edit 3000", "B delete 3000 2000"} << "deleted"
            << "deleted" << QStringList{"2:A3000"} << QStringList();
        // By time alone the deletion would lose, as 2900 is before 3000. It names version 3000,
        // however, so B saw the edit and meant to delete it. For the same reason A gets no notice.
        QTest::newRow("an edit, then a deletion of it with a clock behind")
            << QStringList{"A edit 3000", "B delete 2900 3000"} << "deleted"
            << "deleted" << QStringList() << QStringList();
        // A's edit brings the bill back and B's deletion is undone. B's notice carries the remark
        // of the version it had deleted.
        QTest::newRow("a deletion, then a later edit") << QStringList{"B delete 2500 2000", "A edit 3000"} << "updated"
                                                       << "A3000" << QStringList() << QStringList{"1:原来"};
        QTest::newRow("a deletion, then an edit in the same second")
            << QStringList{"B delete 3000 2000", "A edit 3000"} << "updated"
            << "A3000" << QStringList() << QStringList{"1:原来"};
        // The edit of 2400 is older than the deletion of 2500, and A learns so in the answer to
        // that very upload. No notice is needed on either side.
        QTest::newRow("a deletion, then an older edit")
            << QStringList{"B delete 2500 2000", "A edit 2400"} << "kept deleted"
            << "deleted" << QStringList() << QStringList();
        // The deletion of 3500 beat A's first edit, and the edit of 4000 beats the deletion. A has
        // nothing waiting at the end because it has uploaded again since. B is told of A3000, the
        // version its deletion removed.
        QTest::newRow("the device whose edit was deleted edits again")
            << QStringList{"A edit 3000", "B delete 3500 2000", "A edit 4000"} << "updated"
            << "A4000" << QStringList() << QStringList{"1:A3000"};
        // With neither a time nor a version there is nothing to show that the edit went unseen, so
        // A gets no notice.
        QTest::newRow("a deletion without a time deletes a later edit unheard")
            << QStringList{"A edit 3000", "B delete"} << "deleted"
            << "deleted" << QStringList() << QStringList();
        // Even 9000 does not bring the bill back, because a deletion made at an unknown time
        // cannot be shown to be the older one.
        QTest::newRow("a deletion without a time stays") << QStringList{"B delete", "A edit 9000"} << "kept deleted"
                                                         << "deleted" << QStringList() << QStringList();
        // A deletes its own edit with a clock set back. Naming version 3000 is enough for the
        // deletion to hold, and a device needs no notice about its own change.
        QTest::newRow("a device's own deletion") << QStringList{"A edit 3000", "A delete 2500 3000"} << "deleted"
                                                 << "deleted" << QStringList() << QStringList();
    }
    void aDeletionIsWeighedByItsTime()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, lastAnswer);
        QFETCH(QString, stored);
        QFETCH(QStringList, toldA);
        QFETCH(QStringList, toldB);
        const qint64 time = at(2025, 3, 1);
        // Each row starts from the same stored version, made by dev-A with update time 2000. A
        // deletion step ending in 2000 therefore means "had seen nothing newer than this".
        const QJsonObject created =
            syncFrom(ann, "dev-A", {bill(101, 10, time, 0, 0, -1, QStringLiteral("原来"), 2000)});
        QCOMPARE(ids(created.value(QStringLiteral("new_ids"))), QList<qint64>{101});

        QJsonObject answer;
        // A step is split at its blanks. "A edit 3000" uploads from dev-A a bill with remark
        // "A3000" and update time 3000, so the remark that stands later tells whose version won.
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QByteArray device = "dev-" + words.at(0).toLatin1();
            if (words.at(1) == u"edit") {
                const qint64 updatetime = words.at(2).toLongLong();
                answer = syncFrom(ann, device, {bill(101, 20, time, 0, 0, -1, words.at(0) + words.at(2), updatetime)});
            } else if (words.size() == 4) {
                // Four words make a deletion with its details: "B delete 2500 2000" sends deltime
                // 2500 and updatetime 2000 for bill 101. Two words fall through to the branch
                // below, which sends the id alone.
                answer = syncFrom(
                    ann, device, {}, {101},
                    {{QStringLiteral("101"), QJsonObject{{QStringLiteral("deltime"), words.at(2).toLongLong()},
                                                         {QStringLiteral("updatetime"), words.at(3).toLongLong()}}}});
            } else {
                answer = syncFrom(ann, device, {}, {101});
            }
        }
        // The order of the tests matters, since one answer can fill several lists. An id whose
        // change was not stored is in update_ids too, so both "kept" cases have to be looked at
        // before "updated".
        QString said;
        const QJsonArray kept = answer.value(QStringLiteral("kept_list")).toArray();
        if (!ids(answer.value(QStringLiteral("new_ids"))).isEmpty())
            said = QStringLiteral("new");
        else if (!ids(answer.value(QStringLiteral("kept_del_ids"))).isEmpty())
            said = QStringLiteral("kept deleted");
        else if (!kept.isEmpty())
            said = QStringLiteral("kept ") + kept.at(0).toObject().value(QStringLiteral("remark")).toString();
        else if (!ids(answer.value(QStringLiteral("update_ids"))).isEmpty())
            said = QStringLiteral("updated");
        else if (!ids(answer.value(QStringLiteral("del_ids"))).isEmpty())
            said = QStringLiteral("deleted");
        QCOMPARE(said, lastAnswer);
        // A deletion that loses is not confirmed as done.
        if (said.startsWith(u"kept A"))
            QCOMPARE(ids(answer.value(QStringLiteral("del_ids"))), QList<qint64>());
        // A deleted row still holds its last remark. The deleted flag therefore has to be read
        // first, or a deleted bill would look like a standing one.
        const QJsonObject now = row(101);
        QCOMPARE(now.value(QStringLiteral("deleted")).toInt() == 1 ? QStringLiteral("deleted")
                                                                   : now.value(QStringLiteral("remark")).toString(),
                 stored);
        QCOMPARE(liveBills(), stored == u"deleted" ? 0 : 1);

        // Told once: the next upload finds nothing more.
        QCOMPARE(noticesOf(ann, "dev-A"), toldA);
        QCOMPARE(noticesOf(ann, "dev-B"), toldB);
        QCOMPARE(noticesOf(ann, "dev-A"), QStringList());
        QCOMPARE(noticesOf(ann, "dev-B"), QStringList());
        // Another user's devices learn nothing of Ann's bills.
        QCOMPARE(noticesOf(bob, "dev-B"), QStringList());
    }

    // A notice waits for its device (30 days at most) and comes with the month list too; a
    // device without an id gets none.
    void noticesWaitForTheirDevice()
    {
        const qint64 time = at(2025, 3, 1);
        // A stores version 2000 and B deletes at 2500, naming version 1000. The deletion is later
        // and wins, but B had not seen what it deleted, so each call leaves one notice with reason
        // 2 for dev-A.
        auto deletedUnseen = [&](qint64 id) {
            syncFrom(ann, "dev-A", {bill(id, 10, time, 0, 0, -1, QStringLiteral("A"), 2000)});
            syncFrom(ann, "dev-B", {}, {id},
                     {{QString::number(id),
                       QJsonObject{{QStringLiteral("deltime"), 2500}, {QStringLiteral("updatetime"), 1000}}}});
        };
        // The 31 days taken off this notice's time are 2,678,400,000 milliseconds, more than a
        // 32-bit int can hold. That is why the product in the statement below starts from a
        // qint64.
        deletedUnseen(100);
        // Left for 31 days: the next notice drops it.
        f->db().exec(QStringLiteral("UPDATE bill_notices SET created_ms=created_ms-?"),
                     {qint64(31) * 24 * 60 * 60 * 1000});
        deletedUnseen(101);
        // An upload without a device id is told nothing and must not use the notice up either:
        // dev-A still finds it in the month list.
        QCOMPARE(noticesOf(ann, ""), QStringList());
        ServerFixture::Options options;
        options.deviceId = "dev-A";
        // The offset in seconds tells the server in which zone the month is meant; at() builds its
        // times in the local one.
        options.headers.append({"Tzoffset", QByteArray::number(QDateTime::currentDateTime().offsetFromUtc())});
        // No changes are sent, yet the answer has a sync_result, as a device that merely reads
        // must also learn what happened to its bills.
        const TestReply reply = f->call(QStringLiteral("bill/list"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("bookid"), QStringLiteral("-1")},
                                         {QStringLiteral("year"), QStringLiteral("2025")},
                                         {QStringLiteral("month"), QStringLiteral("3")}},
                                        &ann, options);
        QCOMPARE(reply.ec, 200);
        const QJsonArray notices = reply.data.value(QStringLiteral("sync_result"))
                                       .toObject()
                                       .value(QStringLiteral("bill"))
                                       .toObject()
                                       .value(QStringLiteral("replaced_list"))
                                       .toArray();
        // One notice, for bill 101. That of bill 100 was too old and does not come any more.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).toObject().value(QStringLiteral("reason")).toInt(), 2);
        const QJsonObject version = notices.at(0).toObject().value(QStringLiteral("bill")).toObject();
        QCOMPARE(version.value(QStringLiteral("id")).toInteger(), 101);
        QCOMPARE(version.value(QStringLiteral("money")).toDouble(), 10.0);
        QCOMPARE(version.value(QStringLiteral("updatetime")).toInteger(), 2000);
        // Both bills are deleted, so the month itself is empty while the notice still carries the
        // full lost version.
        QCOMPARE(reply.data.value(QStringLiteral("list")).toArray().size(), 0);
        // Neither the delivered notice nor the expired one may stay in the table, which would
        // otherwise keep growing.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bill_notices")).toInt(), 0);
    }

    void billsThatCannotBeStoredAreLeftOut_data()
    {
        // Each bad bill is a good one spoiled in a single place, so a row can fail for just one
        // reason.
        QTest::addColumn<QJsonObject>("bad");
        QTest::addColumn<bool>("bobsBill"); // the id is a bill Bob stored
        QJsonObject noId = bill(0, 1, 1000);
        QJsonObject badType = bill(201, 1, 1000, 0, 8);
        QJsonObject moneyText = bill(201, 1, 1000);
        moneyText.insert(QStringLiteral("money"), QStringLiteral("lots"));
        QJsonObject noTime = bill(201, 1, 1000);
        noTime.remove(QStringLiteral("time"));
        QJsonObject otherBook = bill(201, 1, 1000, 0, 0, 123456789);
        QJsonObject extraText = bill(201, 1, 1000);
        extraText.insert(QStringLiteral("extra"), QStringLiteral("{broken"));
        QJsonObject longRemark = bill(201, 1, 1000);
        // One character more than the 32767 that theLongestRemarkIsKept stores: the two tests hold
        // the limit from both sides.
        longRemark.insert(QStringLiteral("remark"), QString(32768, u'长'));
        QTest::newRow("no id") << noId << false;
        QTest::newRow("unknown type") << badType << false;
        QTest::newRow("money as words") << moneyText << false;
        QTest::newRow("no time") << noTime << false;
        QTest::newRow("a book the user is not in") << otherBook << false;
        QTest::newRow("extra not JSON") << extraText << false;
        QTest::newRow("another user's bill") << bill(301, 1, 1000) << true;
        QTest::newRow("a remark longer than any field takes") << longRemark << false;
    }

    // A remark as long as the program's remark field takes is kept whole.
    void theLongestRemarkIsKept()
    {
        // Five characters that quoting or line handling could spoil, followed by 32762 others,
        // make 32767. Comparing the whole string afterwards shows that nothing was cut or changed.
        const QString remark = QStringLiteral("'=\"\r\n") + QString(32762, u'长');
        QCOMPARE(remark.size(), 32767);
        const QJsonObject result = syncAll(ann, {bill(101, 10, at(2025, 3, 1), 0, 0, -1, remark)});
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), false);
        QCOMPARE(row(101).value(QStringLiteral("remark")).toString(), remark);
    }
    void billsThatCannotBeStoredAreLeftOut()
    {
        QFETCH(QJsonObject, bad);
        QFETCH(bool, bobsBill);
        if (bobsBill)
            syncAll(bob, {bill(301, 50, 1000, 0, 0, -1, QStringLiteral("Bob's"))});
        // Bill 202 follows the bad one in the same upload and must still be stored, so one bad
        // bill does not hold up the rest. In Bob's row Ann also tries to delete his bill, and that
        // id must be missing from del_ids.
        const QJsonObject result =
            syncAll(ann, {bad, bill(202, 5, 1000)}, bobsBill ? QList<qint64>{301} : QList<qint64>{});
        // The call as a whole answers 200. This flag is what tells the device that something in it
        // was refused.
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), true);
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), QList<qint64>{202});
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), QList<qint64>());
        QCOMPARE(ids(result.value(QStringLiteral("del_ids"))), QList<qint64>());
        QCOMPARE(row(202).value(QStringLiteral("money")).toDouble(), 5.0);
        // Bob's bill has to be untouched in money, in its deleted flag and in its owner, since
        // each could be changed by a different mistake.
        if (bobsBill) {
            QCOMPARE(row(301).value(QStringLiteral("money")).toDouble(), 50.0);
            QCOMPARE(row(301).value(QStringLiteral("deleted")).toInt(), 0);
            QCOMPARE(row(301).value(QStringLiteral("userid")).toString(), bob.id);
        } else {
            QCOMPARE(liveBills(), 1);
        }
    }

    // A bill carries a category of its own book only: one of another book would show its name to
    // the bill's readers, and that book's category deletion would rewrite the bill.
    void aBillNamesOnlyCategoriesOfItsBook_data()
    {
        // A word instead of an id, because the data rows are made before init has registered any
        // user. The test looks the real id up.
        QTest::addColumn<QString>("category");  // whose category the bill names
        QTest::addColumn<bool>("inSharedBook"); // the bill lies in Ann's book shared with Bob
        QTest::addColumn<bool>("stored");
        QTest::newRow("her own, in her default book") << "ann" << false << true;
        QTest::newRow("the shared book's, in the shared book") << "shared" << true << true;
        // An id that no category has is accepted and stored as it is. It can show nobody a foreign
        // name, and a device may not yet know that the category was deleted.
        QTest::newRow("an id no category has (one deleted meanwhile)") << "gone" << false << true;
        QTest::newRow("a stranger's, in her default book") << "bob" << false << false;
        QTest::newRow("a stranger's, in the shared book") << "bob" << true << false;
        QTest::newRow("her default book's, in the shared book") << "ann" << true << false;
        QTest::newRow("the shared book's, in her default book") << "shared" << false << false;
    }
    void aBillNamesOnlyCategoriesOfItsBook()
    {
        QFETCH(QString, category);
        QFETCH(bool, inSharedBook);
        QFETCH(bool, stored);
        // Made in every row, also where the bill goes into the default book, because the "shared"
        // category has to come from a real second book of Ann's.
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, book, bob));
        // this-> reaches the method, which the fetched column category hides. Ann and Bob both
        // have a category of this name, so it is the id and not the name that decides the row.
        const qint64 cateid = category == u"ann"      ? this->category(ann, QStringLiteral("餐饮"))
                              : category == u"bob"    ? this->category(bob, QStringLiteral("餐饮"))
                              : category == u"shared" ? this->category(ann, QStringLiteral("餐饮"), book)
                                                      : 123456789012345678LL;
        QVERIFY(cateid > 0);

        const QJsonObject result = syncAll(ann, {bill(101, 8, at(2025, 3, 1), cateid, 0, inSharedBook ? book : -1)});
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), !stored);
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), stored ? QList<qint64>{101} : QList<qint64>());
        // If the bill was refused there is no row, and reading the category from the empty object
        // gives 0.
        QCOMPARE(row(101).value(QStringLiteral("cateid")).toInteger(), stored ? cateid : 0);
        // A later change to a stored bill is held to the same rule.
        if (stored && category != u"gone") {
            // The change is dated 9 March, after the stored version of 1 March. It cannot lose for
            // being old, so the failure can come only from Bob's category.
            const qint64 stranger = this->category(bob, QStringLiteral("购物"));
            const QJsonObject change = syncAll(ann, {bill(101, 9, at(2025, 3, 1), stranger, 0, inSharedBook ? book : -1,
                                                          QStringLiteral("x"), at(2025, 3, 9))});
            QCOMPARE(change.value(QStringLiteral("has_failed")).toBool(), true);
            QCOMPARE(row(101).value(QStringLiteral("cateid")).toInteger(), cateid);
        }
    }

    // The programs of every member of a book load the pictures a bill names: a bill names keys of
    // its user's uploads only, never an address that each of them would fetch.
    void imagesAreKeysOfTheUsersUploads_data()
    {
        // The real ids are not known when the rows are made, so the placeholders are replaced at
        // the start of the test.
        QTest::addColumn<QString>("image"); // "<ann>" and "<bob>" stand for the users' ids
        QTest::addColumn<bool>("stored");
        // Together the rows fix the form of a key: the user's own id, an underscore and 32
        // lower-case hexadecimal digits, with nothing before or after.
        QTest::newRow("her own key") << "<ann>_0123456789abcdef0123456789abcdef" << true;
        QTest::newRow("an address on the network") << "http://192.168.1.1/cgi-bin/reboot" << false;
        QTest::newRow("an https address") << "https://tracker.example/p.gif?who=ann" << false;
        QTest::newRow("an address of this server") << "http://127.0.0.1:18725/objects/x" << false;
        QTest::newRow("another user's key") << "<bob>_0123456789abcdef0123456789abcdef" << false;
        QTest::newRow("her id with a short tail") << "<ann>_0123" << false;
        QTest::newRow("capital hexadecimal digits") << "<ann>_0123456789ABCDEF0123456789ABCDEF" << false;
        QTest::newRow("an import file's key") << "importfile/<ann>_0123456789abcdef0123456789abcdef" << false;
    }
    void imagesAreKeysOfTheUsersUploads()
    {
        QFETCH(QString, image);
        QFETCH(bool, stored);
        image.replace(QStringLiteral("<ann>"), ann.id).replace(QStringLiteral("<bob>"), bob.id);
        QJsonObject withImage = bill(101, 8, at(2025, 3, 1));
        withImage.insert(QStringLiteral("images"), QJsonArray{image});
        // Bill 102 has no picture, so it is stored in every row. It is used below to hold a list
        // that an upload would not have let through.
        const QJsonObject result = syncAll(ann, {withImage, bill(102, 5, at(2025, 3, 1))});
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), !stored);
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), stored ? (QList<qint64>{101, 102}) : QList<qint64>{102});

        // A list stored before keys were checked shows her own keys only.
        const QString own = ann.id + QStringLiteral("_ffffffffffffffffffffffffffffffff");
        // Written past the upload check on purpose. This proves that the list filters on reading
        // as well, and does not rely on every stored row having been checked.
        f->db().exec(QStringLiteral("UPDATE bills SET images=? WHERE id=102"),
                     {ServerFixture::json(QJsonArray{image, own})});
        const TestReply listed = f->call(QStringLiteral("bill/listbydayv2"), {{QStringLiteral("uid"), ann.id}}, ann);
        QJsonArray shown;
        for (const QJsonValue &b : listed.data.value(QStringLiteral("list")).toArray()) {
            if (b.toObject().value(QStringLiteral("id")).toInteger() == 102)
                shown = b.toObject().value(QStringLiteral("images")).toArray();
        }
        // The good keys stay in their stored order: the row's image comes first if it is
        // acceptable, then her own key, which must be shown either way.
        QJsonArray expected;
        if (stored)
            expected.append(image);
        expected.append(own);
        QCOMPARE(shown, expected);
    }

    void aMalformedUploadStoresNothing_data()
    {
        // Here the form of the upload is broken, not a single bill in it. The whole call is
        // refused with 400, unlike a bad bill, which is left out of an upload that succeeds.
        QTest::addColumn<QString>("v");
        QTest::newRow("not JSON") << "{bills";
        QTest::newRow("no bills") << R"({"other":{}})";
        QTest::newRow("changelist not a list") << R"({"bills":{"changelist":"{}"}})";
        // The changelist in this row is valid and empty, so the refusal must come from the word in
        // the deletion list.
        QTest::newRow("dellist of words") << ServerFixture::json(QJsonObject{
            {QStringLiteral("bills"), QJsonObject{{QStringLiteral("changelist"), QStringLiteral("[]")},
                                                  {QStringLiteral("dellist"), QJsonArray{QStringLiteral("x")}}}}});
    }
    void aMalformedUploadStoresNothing()
    {
        QFETCH(QString, v);
        const TestReply reply =
            f->call(QStringLiteral("bill/syncall"), {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), v}}, ann);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), 0);
    }

    void malformedDeletionTimesStoreNothing_data()
    {
        // The times are sent beside a well-formed deletion of bill 101. Nothing but this field can
        // be the reason for the refusal.
        QTest::addColumn<QString>("deltimes");
        QTest::newRow("not JSON") << "{101";
        QTest::newRow("a list") << "[101]";
        QTest::newRow("an id that is no number") << R"({"x":{"deltime":1}})";
        QTest::newRow("a bare time") << R"({"101":1})";
        // An updatetime alone is not enough: once an entry is given for a bill it has to say when
        // the deletion was made.
        QTest::newRow("no time") << R"({"101":{"updatetime":1}})";
        QTest::newRow("a time of words") << R"({"101":{"deltime":"soon"}})";
    }
    void malformedDeletionTimesStoreNothing()
    {
        QFETCH(QString, deltimes);
        // The bill has to exist first. Deleting an id that was never stored changes nothing, so
        // the check at the end would prove nothing.
        syncAll(ann, {bill(101, 12.5, at(2025, 3, 1))});
        const TestReply reply = f->call(QStringLiteral("bill/syncall"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("v"), QStringLiteral(R"({"bills":{"dellist":[101]}})")},
                                         {QStringLiteral("deltimes"), deltimes}},
                                        ann);
        QCOMPARE(reply.ec, 400);
        // The deletion must not be carried out as if the times had been left out, because such a
        // deletion could never be undone by a later edit.
        QCOMPARE(liveBills(), 1);
    }

    void aCategoryOfTheLoggedOutTreeBecomesTheUsersOwn()
    {
        // 1002 is breakfast in the tree a device without a login uses.
        syncAll(ann, {bill(101, 8, at(2025, 3, 1), 1002)});
        // The stored id is no longer the 1002 that was sent: on storing, the server puts Ann's own
        // category in its place.
        const qint64 own = row(101).value(QStringLiteral("cateid")).toInteger();
        // Far above 1002, so the id cannot be the one sent. The two queries below then check that
        // it has the right name and belongs to Ann.
        QVERIFY(own > 100000000000000000LL);
        QCOMPARE(f->db().value(QStringLiteral("SELECT name FROM categories WHERE id=?"), {own}).toString(),
                 QStringLiteral("早餐"));
        QCOMPARE(f->db().value(QStringLiteral("SELECT userid FROM categories WHERE id=?"), {own}).toString(), ann.id);
    }

    void theMonthListUploadsThenLists()
    {
        // Two bills just outside the month: 23:00 on 28 February, and midnight on 1 April, which
        // already belongs to April.
        syncAll(ann, {bill(100, 1, at(2025, 2, 28, 23)), bill(101, 2, at(2025, 4, 1, 0))}); // outside March
        const qint64 food = category(ann, QStringLiteral("餐饮"));
        ServerFixture::Options options;
        options.headers.append({"Tzoffset", QByteArray::number(QDateTime::currentDateTime().offsetFromUtc())});
        // This call takes changelist and dellist as fields of their own, not wrapped in "bills" as
        // bill/syncall does. Both are stored before the month is read, so the answer already
        // contains the new bills.
        const TestReply reply = f->call(
            QStringLiteral("bill/list"),
            {{QStringLiteral("uid"), ann.id},
             {QStringLiteral("bookid"), QStringLiteral("-1")},
             {QStringLiteral("year"), QStringLiteral("2025")},
             {QStringLiteral("month"), QStringLiteral("3")},
             {QStringLiteral("changelist"),
              ServerFixture::json(QJsonArray{bill(102, 20, at(2025, 3, 5), food), bill(103, 30, at(2025, 3, 31, 23))})},
             {QStringLiteral("dellist"), QStringLiteral("[100, 104]")},
             {QStringLiteral("withbudget"), QStringLiteral("true")}},
            &ann, options);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("year")).toInt(), 2025);
        QCOMPARE(reply.data.value(QStringLiteral("month")).toInt(), 3);
        const QJsonObject synced =
            reply.data.value(QStringLiteral("sync_result")).toObject().value(QStringLiteral("bill")).toObject();
        QCOMPARE(ids(synced.value(QStringLiteral("new_ids"))), (QList<qint64>{102, 103}));
        // Bill 100 was stored and 104 was not. The device sees no difference, as both deletions
        // are confirmed.
        QCOMPARE(ids(synced.value(QStringLiteral("del_ids"))), (QList<qint64>{100, 104}));
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        // Of the bills sent, 102 and 103 lie in March. The one at 23:00 on 31 March is the last
        // that still counts, and the newest comes first.
        QCOMPARE(list.size(), 2);
        const QJsonObject newest = list.at(0).toObject();
        QCOMPARE(newest.value(QStringLiteral("id")).toInteger(), 103);
        // The bill went up with status 2 and comes back with 1. The names of the user and the
        // book, null in the upload, are filled in for the reader.
        QCOMPARE(newest.value(QStringLiteral("status")).toInt(), 1);
        QCOMPARE(newest.value(QStringLiteral("username")).toString(), QStringLiteral("ann"));
        QCOMPARE(newest.value(QStringLiteral("bookname")).toString(), QStringLiteral("默认账本"));
        const QJsonObject withCategory = list.at(1).toObject();
        // The upload named the category by id. The list carries it as an object, so a reader can
        // show its name without looking it up.
        QCOMPARE(withCategory.value(QStringLiteral("category")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("餐饮"));
        // The request asked for budgets with withbudget. Ann has set none, so what is checked is
        // that an array comes back.
        QVERIFY(reply.data.value(QStringLiteral("budgets")).isArray());
    }

    void membersOfASharedBookSeeEachOthersBills()
    {
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, book, bob));
        syncAll(ann, {bill(101, 10, at(2025, 3, 1), 0, 0, book)});
        syncAll(bob, {bill(102, 20, at(2025, 3, 2), 0, 0, book)});
        // This bill stays in Bob's default book and must not show up in the shared one, nor in
        // Ann's own.
        syncAll(bob, {bill(103, 30, at(2025, 3, 3))}); // Bob's own default book
        // Bob cannot change or delete Ann's bill.
        const QJsonObject result =
            syncAll(bob, {bill(101, 99, at(2025, 3, 1), 0, 0, book, QStringLiteral("x"), at(2025, 3, 9))}, {101});
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), true);
        QCOMPARE(row(101).value(QStringLiteral("money")).toDouble(), 10.0);
        QCOMPARE(row(101).value(QStringLiteral("deleted")).toInt(), 0);

        // Both members must get the same list. Bob's bill of 2 March comes before Ann's of 1
        // March.
        for (const TestUser &who : {ann, bob}) {
            const TestReply reply = f->call(QStringLiteral("bill/list"),
                                            {{QStringLiteral("uid"), who.id},
                                             {QStringLiteral("bookid"), QString::number(book)},
                                             {QStringLiteral("year"), QStringLiteral("2025")},
                                             {QStringLiteral("month"), QStringLiteral("3")}},
                                            who);
            QStringList names;
            for (const QJsonValue &b : reply.data.value(QStringLiteral("list")).toArray())
                names << b.toObject().value(QStringLiteral("username")).toString();
            QCOMPARE(names, (QStringList{"bob", "ann"}));
        }
        // Ann's default book holds none of Bob's bills.
        const TestReply own = f->call(QStringLiteral("bill/list"),
                                      {{QStringLiteral("uid"), ann.id},
                                       {QStringLiteral("bookid"), QStringLiteral("-1")},
                                       {QStringLiteral("year"), QStringLiteral("2025")},
                                       {QStringLiteral("month"), QStringLiteral("3")}},
                                      ann);
        QCOMPARE(own.data.value(QStringLiteral("list")).toArray().size(), 0);
    }

    // One upload carrying every kind of outcome at once: a new bill, an edit, an older edit (the
    // stored version is kept and told), an edit of a bill deleted before it (brought back), an
    // edit of a bill deleted at an unknown time (stays deleted), a debt repayment, a bill made and
    // changed again in the same upload, one that cannot be stored, and deletions (one of a bill
    // the same upload made). Each bill's outcome and the accounts' balances are those of the
    // bills applied one after another.
    void aMixedUploadHasEachBillsOutcome()
    {
        const qint64 cash = newAsset(ann, QStringLiteral("现金"), 100);
        const qint64 debt = newDebt(ann);
        const qint64 time = at(2025, 3, 1);
        // A spending from the cash account: storing it lowers the balance by the money, and
        // deleting it adds the money back.
        const auto spend = [&](qint64 id, double money, const QString &remark, qint64 updatetime) {
            QJsonObject out = bill(id, money, time, 0, 0, -1, remark, updatetime);
            out.insert(QStringLiteral("assetid"), cash);
            return out;
        };
        // Another device of Ann's prepares the stored versions that dev-A's upload will run into.
        // Their update times are chosen so that 11 loses, 12 wins and 14 and 15 are deleted.
        syncFrom(ann, "dev-B",
                 {spend(11, 10, QStringLiteral("b11"), 2000), spend(12, 20, QStringLiteral("b12"), 3000),
                  spend(13, 5, QStringLiteral("b13"), 2000), spend(14, 1, QStringLiteral("b14"), 4000),
                  spend(15, 1, QStringLiteral("b15"), 4000)});
        syncFrom(ann, "dev-B", {}, {14},
                 {{QStringLiteral("14"),
                   QJsonObject{{QStringLiteral("deltime"), 5000}, {QStringLiteral("updatetime"), 4000}}}});
        // Sent without a time, unlike the deletion of 14 before it. This is the one difference
        // that lets 14 come back later while 15 stays deleted.
        syncFrom(ann, "dev-B", {}, {15});
        // 100 - 10 - 20 - 5 - 1 - 1 = 63, and the deletions of 14 and 15 give 1 back each.
        QCOMPARE(balance(cash), 65.0);

        // In a repayment the debt is the bill's account and the money comes from fromid, so one
        // bill moves two balances.
        QJsonObject repay = bill(22, 100, time, 0, 9, -1, QStringLiteral("b22"), 2000);
        repay.insert(QStringLiteral("assetid"), debt);
        repay.insert(QStringLiteral("fromid"), cash);
        QJsonObject broken = bill(24, 1, time);
        broken.insert(QStringLiteral("type"), 8);
        // The position in the list matters for bill 23, which is made first and changed later on.
        // The deletions take effect after the changes: bill 21 has to be stored before it can be
        // deleted.
        const QJsonObject result =
            syncFrom(ann, "dev-A",
                     {spend(21, 7, QStringLiteral("b21"), 2000), spend(11, 15, QStringLiteral("b11 改"), 2500),
                      spend(12, 99, QStringLiteral("b12 旧"), 1000), spend(14, 2, QStringLiteral("b14 回来"), 6000),
                      spend(15, 2, QStringLiteral("b15 改"), 6000), repay, spend(23, 3, QStringLiteral("b23"), 2000),
                      broken, spend(23, 4, QStringLiteral("b23 改"), 2100)},
                     {13, 21});
        // Bill 23 is in both lists, as new for its first version and as updated for its second.
        // Bill 24 is in neither and shows only in has_failed.
        QCOMPARE(ids(result.value(QStringLiteral("new_ids"))), (QList<qint64>{21, 22, 23}));
        // 12 and 15 are listed although nothing of theirs was stored. kept_list and kept_del_ids
        // say what stands instead.
        QCOMPARE(ids(result.value(QStringLiteral("update_ids"))), (QList<qint64>{11, 12, 14, 15, 23}));
        QCOMPARE(ids(result.value(QStringLiteral("del_ids"))), (QList<qint64>{13, 21}));
        QCOMPARE(ids(result.value(QStringLiteral("kept_del_ids"))), QList<qint64>{15});
        const QJsonArray kept = result.value(QStringLiteral("kept_list")).toArray();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).toObject().value(QStringLiteral("remark")).toString(), QStringLiteral("b12"));
        QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), true);

        // Shows remark, money and the deleted flag together. A deleted bill keeps its last
        // content, so all three are needed to tell which version a row holds.
        const auto state = [&](qint64 id) {
            const QJsonObject stored = row(id);
            return QStringLiteral("%1 %2 %3")
                .arg(stored.value(QStringLiteral("remark")).toString())
                .arg(stored.value(QStringLiteral("money")).toDouble())
                .arg(stored.value(QStringLiteral("deleted")).toInt());
        };
        QCOMPARE(state(11), QStringLiteral("b11 改 15 0"));
        QCOMPARE(state(12), QStringLiteral("b12 20 0"));
        QCOMPARE(state(13), QStringLiteral("b13 5 1"));
        QCOMPARE(state(14), QStringLiteral("b14 回来 2 0"));
        // Bringing a bill back has to clear the time of its deletion, or a later change would
        // still be weighed against it.
        QVERIFY(row(14).value(QStringLiteral("deltime")).isNull());
        QCOMPARE(state(15), QStringLiteral("b15 1 1"));
        QCOMPARE(state(21), QStringLiteral("b21 7 1"));
        QCOMPARE(state(22), QStringLiteral("b22 100 0"));
        QCOMPARE(state(23), QStringLiteral("b23 改 4 0"));
        QCOMPARE(row(24), QJsonObject());
        // The row remembers which device changed it last. Bill 21 was both made and deleted by
        // dev-A.
        QCOMPARE(row(21).value(QStringLiteral("changed_dev")).toString(), QStringLiteral("dev-A"));
        // 65 - 7 (21) - 5 (11) - 2 (14) - 100 (22) - 4 (23) + 5 (13) + 7 (21)
        QCOMPARE(balance(cash), -41.0);
        // The repayment of 100 moves the debt from -300 to -200 and the total repaid from 200 to
        // 300.
        const QJsonObject debtRow =
            f->db().row(QStringLiteral("SELECT money, loan FROM assets WHERE id=?"), {debt}).value();
        const QJsonObject loan =
            QJsonDocument::fromJson(debtRow.value(QStringLiteral("loan")).toString().toUtf8()).object();
        QCOMPARE(debtRow.value(QStringLiteral("money")).toDouble(), -200.0);
        QCOMPARE(loan.value(QStringLiteral("totalpay")).toDouble(), 300.0);
        // The device whose bill 14 was brought back by a later edit learns it.
        QCOMPARE(noticesOf(ann, "dev-B"), QStringList{QStringLiteral("1:b14")});
    }

    // An upload of many bills runs a few statements, not a few per bill: the stored rows are read
    // many to a statement, the bills stored many to a statement, and what they do to an account's
    // balance is added in a few. The balances come out as one bill after another makes them.
    void anUploadOfManyBillsRunsFewStatements_data()
    {
        // Two sizes, because a cost per bill could stay hidden in a small upload but not in one
        // five times as large.
        QTest::addColumn<int>("count");
        QTest::newRow("200 bills") << 200;
        QTest::newRow("1,000 bills") << 1000;
    }
    void anUploadOfManyBillsRunsFewStatements()
    {
        QFETCH(int, count);
        const qint64 cash = newAsset(ann, QStringLiteral("现金"), 100);
        const qint64 card = newAsset(ann, QStringLiteral("储蓄卡"), 0.1);
        const qint64 food = category(ann, QStringLiteral("餐饮"));
        QVERIFY(food > 0);
        const qint64 time = at(2025, 3, 1);
        QJsonArray changes;
        // The expected balances are added up here one bill at a time, in the order of the upload,
        // and compared with what the server makes of the same bills in bulk.
        double cashAfter = 100;
        double cardAfter = 0.1;
        for (int i = 0; i < count; ++i) {
            // Amounts from 0.1 to 0.7, most of which have no exact binary form, so rounding errors
            // can build up in the sums.
            const double money = 0.1 * (i % 7 + 1);
            // Odd indexes go to cash, even ones to card, and every third bill adds money while the
            // others spend it. Index 0 adds 0.1 to card, 1 takes 0.2 from cash and 3 adds 0.4 to
            // cash.
            QJsonObject one = bill(1000 + i, money, time + i, i % 2 ? food : 0, i % 3 == 0 ? 1 : 0);
            one.insert(QStringLiteral("assetid"), i % 2 ? cash : card);
            changes.append(one);
            (i % 2 ? cashAfter : cardAfter) += i % 3 == 0 ? money : -money;
        }
        // A statement for every 128 bills stored and every 64 amounts of an account, and the
        // call's own few (was about six a bill).
        const qint64 most = 20 + count / 20;
        // Takes the difference of the database's running counter, so everything the call does is
        // counted, and the test's own queries before and after it are not.
        const auto statementsOf = [&](const QJsonArray &upload) {
            const qint64 before = f->db().statements();
            const QJsonObject result = syncAll(ann, upload);
            [&] { QCOMPARE(result.value(QStringLiteral("has_failed")).toBool(), false); }();
            return f->db().statements() - before;
        };
        const qint64 first = statementsOf(changes);
        QVERIFY2(first <= most, qPrintable(QString::number(first)));
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")).toInt(), count);
        // Every odd index has the food category, which is exactly half of the bills.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE cateid=?"), {food}).toInt(), count / 2);
        // QCOMPARE accepts doubles that differ by about one part in 10^12, so a slightly different
        // order of adding is allowed but a lost or doubled amount is not.
        QCOMPARE(balance(cash), cashAfter);
        QCOMPARE(balance(card), cardAfter);

        // Each bill edited (half of them to the other account), then all deleted.
        QJsonArray edited;
        for (int i = 0; i < count; ++i) {
            QJsonObject one = changes.at(i).toObject();
            // Later than the bill's first update time, time + i, so every edit is accepted and
            // none is kept back.
            one.insert(QStringLiteral("updatetime"), time + count + i);
            one.insert(QStringLiteral("remark"), QStringLiteral("改 %1").arg(i));
            // Indexes 1, 5, 9 and so on: a quarter of all bills, every one of them on cash before.
            // Only these move money, as the other edits change the remark and the update time.
            if (i % 4 == 1) {
                const double money = one.value(QStringLiteral("money")).toDouble();
                one.insert(QStringLiteral("assetid"), card);
                // What the bill did to its account moves with it. Index 1 had taken 0.2 from cash,
                // so cash gets 0.2 back and card loses 0.2.
                const double effect = i % 3 == 0 ? money : -money;
                cashAfter -= effect;
                cardAfter += effect;
            }
            edited.append(one);
        }
        const qint64 second = statementsOf(edited);
        QVERIFY2(second <= most, qPrintable(QString::number(second)));
        // The space after the first character and the number behind it belong to the new remark,
        // so this counts the bills whose edit really reached the table.
        QCOMPARE(f->db()
                     .value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE remark LIKE ?"), {QStringLiteral("改 %")})
                     .toInt(),
                 count);
        QCOMPARE(balance(cash), cashAfter);
        QCOMPARE(balance(card), cardAfter);

        QList<qint64> all;
        for (int i = 0; i < count; ++i)
            all << 1000 + i;
        // Counted by hand, because statementsOf uploads changes and this upload has deletions
        // alone.
        const qint64 before = f->db().statements();
        const QJsonObject gone = syncAll(ann, {}, all);
        const qint64 third = f->db().statements() - before;
        QVERIFY2(third <= most, qPrintable(QString::number(third)));
        QCOMPARE(ids(gone.value(QStringLiteral("del_ids"))), all);
        QCOMPARE(liveBills(), 0);
        // After every bill is taken back the opening balances must return. At 0.1 the comparison
        // leaves room for an error of about 10^-13, so drift from hundreds of additions would
        // show.
        QCOMPARE(balance(cash), 100.0);
        QCOMPARE(balance(card), 0.1);
    }

    void billsMoveTheBalancesOfTheirAccounts()
    {
        const qint64 cash = newAsset(ann, QStringLiteral("现金"), 100);
        const qint64 card = newAsset(ann, QStringLiteral("储蓄卡"), 1000);
        // Sent twice, first with 30 and then with 50. The same object is changed in between, so
        // the id stays and the second upload is an edit.
        QJsonObject spend = bill(101, 30, at(2025, 3, 1));
        spend.insert(QStringLiteral("assetid"), cash);
        syncAll(ann, {spend});
        QCOMPARE(balance(cash), 70.0);
        spend.insert(QStringLiteral("money"), 50);
        // The edit needs a later update time. The result must then be 100 - 50 = 50: the old 30 is
        // given back before the new amount is taken, otherwise 20 would remain.
        spend.insert(QStringLiteral("updatetime"), at(2025, 3, 2));
        syncAll(ann, {spend});
        QCOMPARE(balance(cash), 50.0);

        // A transfer of type 2 names its accounts in fromid and targetid. The fee in extra is paid
        // by the source: 1000 - 200 - 2 = 798, while the target gains just the 200.
        QJsonObject transfer = bill(102, 200, at(2025, 3, 3), 0, 2);
        transfer.insert(QStringLiteral("fromid"), card);
        transfer.insert(QStringLiteral("targetid"), cash);
        transfer.insert(QStringLiteral("extra"), QJsonObject{{QStringLiteral("transfee"), 2}});
        syncAll(ann, {transfer});
        QCOMPARE(balance(card), 798.0);
        QCOMPARE(balance(cash), 250.0);

        // Cash returns to 250 + 50 - 200 = 100 and card to 798 + 202 = 1000, so the fee comes back
        // as well.
        syncAll(ann, {}, {101, 102});
        QCOMPARE(balance(cash), 100.0);
        QCOMPARE(balance(card), 1000.0);

        // A bill naming another user's account changes nothing there.
        const qint64 bobs = newAsset(bob, QStringLiteral("Bob"), 10);
        // What matters here is Bob's balance. Whether the bill itself is stored is not looked at.
        QJsonObject foreign = bill(103, 5, at(2025, 3, 1));
        foreign.insert(QStringLiteral("assetid"), bobs);
        syncAll(ann, {foreign});
        QCOMPARE(balance(bobs), 10.0);
    }

    // Repaying and borrowing more move the debt toward 0 and stop there; taking such a bill
    // back restores the debt's balance, principal and total repaid and the own account.
    void debtBillsMoveTheDebtAndTheOwnAccount()
    {
        const qint64 cash = newAsset(ann, QStringLiteral("现金"), 1000);
        const qint64 debt = newDebt(ann);
        // Four numbers in one line: the debt's balance, its principal, the total repaid and, after
        // the semicolon, the cash account. A wrong one shows up together with the others.
        const auto state = [&] {
            const QJsonObject row =
                f->db().row(QStringLiteral("SELECT money, loan FROM assets WHERE id=?"), {debt}).value();
            const QJsonObject loan =
                QJsonDocument::fromJson(row.value(QStringLiteral("loan")).toString().toUtf8()).object();
            return QStringLiteral("%1 %2 %3; %4")
                .arg(row.value(QStringLiteral("money")).toDouble())
                .arg(loan.value(QStringLiteral("money")).toDouble())
                .arg(loan.value(QStringLiteral("totalpay")).toDouble())
                .arg(balance(cash));
        };
        QCOMPARE(state(), QStringLiteral("-300 -500 200; 1000"));
        // 1000 repaid against 300 owed. The balance stops at 0, but cash pays the full 1000 and
        // the total repaid rises to 1200.
        QJsonObject repay = bill(201, 1000, at(2025, 3, 1), 0, 9);
        repay.insert(QStringLiteral("assetid"), debt);
        repay.insert(QStringLiteral("fromid"), cash);
        syncAll(ann, {repay});
        QCOMPARE(state(), QStringLiteral("0 -500 1200; 0"));
        // The way back is the hard part: taking 1000 from a balance of 0 would give -1000. The
        // expected -300 is again the principal of -500 plus the 200 repaid before.
        syncAll(ann, {}, {201});
        QCOMPARE(state(), QStringLiteral("-300 -500 200; 1000"));

        // Borrowing 100 more raises the balance owed and the principal together, to -400 and -600,
        // and leaves the total repaid alone. The money arrives in the account named by targetid.
        QJsonObject borrow = bill(202, 100, at(2025, 3, 2), 0, 6);
        borrow.insert(QStringLiteral("assetid"), debt);
        borrow.insert(QStringLiteral("targetid"), cash);
        syncAll(ann, {borrow});
        QCOMPARE(state(), QStringLiteral("-400 -600 200; 1100"));
        syncAll(ann, {}, {202});
        QCOMPARE(state(), QStringLiteral("-300 -500 200; 1000"));
    }

    void otherLists()
    {
        const qint64 food = category(ann, QStringLiteral("餐饮"));
        // Made up front and uploaded with the other three. It is the one bill with a fee, which
        // bill/listbyfee has to find.
        QJsonObject withFee = bill(104, 40, at(2025, 3, 4), 0, 2, -1, QStringLiteral("转账"));
        withFee.insert(QStringLiteral("extra"), QJsonObject{{QStringLiteral("transfee"), 1.5}});
        syncAll(ann, {bill(101, 10, at(2025, 3, 1), food, 0, -1, QStringLiteral("早饭 100% 好吃")),
                      bill(102, 20, at(2025, 3, 2), 0, 1, -1, QStringLiteral("工资")),
                      bill(103, 30, at(2025, 4, 2), food, 0, -1, QStringLiteral("晚饭")), withFee});
        // Adds the uid to the given fields and returns the ids in the order of the reply. The
        // reply's code is not checked, so a refused call shows up as a wrong list.
        const auto listOf = [&](const QString &route, const ServerFixture::Fields &fields) {
            ServerFixture::Fields all{{QStringLiteral("uid"), ann.id}};
            all += fields;
            const TestReply reply = f->call(route, all, ann);
            QList<qint64> out = ids(QJsonValue());
            for (const QJsonValue &b : reply.data.value(QStringLiteral("list")).toArray())
                out << b.toObject().value(QStringLiteral("id")).toInteger();
            return out;
        };
        // The filters are a JSON object sent as text, with the month written as "year,month".
        const QString march = QStringLiteral(R"({"month":"2025,3"})");
        // Bill 103 has the same category but lies in April, so the month filter has to drop it.
        QCOMPARE(listOf(QStringLiteral("bill/listbycate"),
                        {{QStringLiteral("cateid"), QString::number(food)}, {QStringLiteral("flts"), march}}),
                 QList<qint64>{101});
        QCOMPARE(listOf(QStringLiteral("bill/listbytype"),
                        {{QStringLiteral("flts"), QStringLiteral(R"({"month":"2025,3","books":"-1","types":"1"})")}}),
                 QList<qint64>{102});
        // March alone holds three bills. 104 is the one whose extra has a transfer fee.
        QCOMPARE(listOf(QStringLiteral("bill/listbyfee"),
                        {{QStringLiteral("flts"), march}, {QStringLiteral("coupon"), QStringLiteral("0")}}),
                 QList<qint64>{104});
        QCOMPARE(listOf(QStringLiteral("bill/listbydayv2"), {{QStringLiteral("flts"), march}}),
                 (QList<qint64>{104, 102, 101}));
        QCOMPARE(listOf(QStringLiteral("bill/listbymember"),
                        {{QStringLiteral("memberid"), ann.id}, {QStringLiteral("flts"), march}}),
                 (QList<qint64>{104, 102, 101}));
        // Search: remark (with LIKE characters taken literally), category name, amount.
        QCOMPARE(listOf(QStringLiteral("bill/listbysearchv2"), {{QStringLiteral("keyword"), QStringLiteral("100%")}}),
                 QList<qint64>{101});
        // Neither remark contains the word, so both bills are found through the name of their
        // category.
        QCOMPARE(listOf(QStringLiteral("bill/listbysearchv2"), {{QStringLiteral("keyword"), QStringLiteral("餐饮")}}),
                 (QList<qint64>{103, 101}));
        // Bill 102 is for 20 and its remark holds no digits, so it can be found only by its
        // amount.
        QCOMPARE(listOf(QStringLiteral("bill/listbysearchv2"), {{QStringLiteral("keyword"), QStringLiteral("20")}}),
                 QList<qint64>{102});
        // Both meals contain the character. The mark is the second of bill 103 and leaves that
        // bill out, so 101 remains.
        QCOMPARE(
            listOf(QStringLiteral("bill/listbysearchv2"), {{QStringLiteral("keyword"), QStringLiteral("饭")},
                                                           {QStringLiteral("mt"), QString::number(at(2025, 4, 2))}}),
            QList<qint64>{101});
        // Bob reads none of them, and no category of Ann's.
        const TestReply bobs = f->call(QStringLiteral("bill/listbycate"),
                                       {{QStringLiteral("uid"), bob.id},
                                        {QStringLiteral("cateid"), QString::number(food)},
                                        {QStringLiteral("flts"), march}},
                                       bob);
        QCOMPARE(bobs.ec, 404);
        const TestReply bobSearch =
            f->call(QStringLiteral("bill/listbysearchv2"),
                    {{QStringLiteral("uid"), bob.id}, {QStringLiteral("keyword"), QStringLiteral("饭")}}, bob);
        QCOMPARE(bobSearch.data.value(QStringLiteral("list")).toArray().size(), 0);
        // -1 is Bob's own default book, but 5 is no book of his. One such book refuses the whole
        // request instead of being skipped.
        const TestReply bobType = f->call(
            QStringLiteral("bill/listbytype"),
            {{QStringLiteral("uid"), bob.id}, {QStringLiteral("flts"), QStringLiteral(R"({"books":"-1,5"})")}}, bob);
        QCOMPARE(bobType.ec, 404);
    }

    // bill/listbysearchv2: the keyword taken literally, the filters, the date key by the
    // request's time zone, and pages that never split one second.
    void searchRules_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("flts");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QList<qint64>>("found");
        const QByteArray utc = "0";
        // Bill 206 holds "100" without the percent sign. As a LIKE wildcard the sign would match
        // that bill as well.
        QTest::newRow("percent is a plain character") << "100%"
                                                      << "" << utc << QList<qint64>{201};
        // With the underscore as a wildcard the "axb" in bill 206 would be found too.
        QTest::newRow("underscore is a plain character") << "a_b"
                                                         << "" << utc << QList<qint64>{202};
        // Bill 206 has "1x2", which must not count as "1/2".
        QTest::newRow("slash is a plain character") << "1/2"
                                                    << "" << utc << QList<qint64>{203};
        // The quotes belong to the keyword: bill 206 holds "(x)" without them and is not found.
        QTest::newRow("quote and brackets") << "'(x)'"
                                            << "" << utc << QList<qint64>{204};
        QTest::newRow("latin letters of either case") << "A_B"
                                                      << "" << utc << QList<qint64>{202};
        // Found by category, as neither remark has the word. Bill 208 has the same category but is
        // deleted.
        QTest::newRow("category name") << "餐饮"
                                       << "" << utc << (QList<qint64>{207, 201});
        // Bill 205 is found by its amount. Bob's bill 301 has the same one and must stay out of
        // Ann's result.
        QTest::newRow("amount") << "12.5"
                                << "" << utc << QList<qint64>{205};
        // "0" is no amount: only the remarks that hold a "0".
        QTest::newRow("zero is no amount") << "0"
                                           << "" << utc << (QList<qint64>{206, 201});
        QTest::newRow("type") << "餐饮"
                              << R"({"type":"1"})" << utc << QList<qint64>{207};
        // Both bills of the category are candidates: 10 lies between 5 and 15, while the 50 of
        // bill 207 does not.
        QTest::newRow("money range") << "餐饮"
                                     << R"({"moneyrange":"5.0,15.0"})" << utc << QList<qint64>{201};
        // "-1" as a date sets no limit, whereas "-1" as a book is the user's default book, where
        // all of these bills are.
        QTest::newRow("all dates") << "餐饮"
                                   << R"({"date":"-1","books":"-1"})" << utc << (QList<qint64>{207, 201});
        // Bill 207 is at 23:30 UTC on 31 March: 1 April in Shanghai.
        QTest::newRow("month in UTC") << "餐饮"
                                      << R"({"month":"2025,3"})" << utc << (QList<qint64>{207, 201});
        // 28800 seconds are eight hours. 23:30 UTC becomes 07:30 on the next day, so bill 207
        // leaves March.
        QTest::newRow("month in Shanghai") << "餐饮"
                                           << R"({"month":"2025,3"})" << QByteArray("28800") << QList<qint64>{201};
        QTest::newRow("year") << "餐饮"
                              << R"({"year":"2024"})" << utc << QList<qint64>{};
    }
    void searchRules()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, flts);
        QFETCH(QByteArray, tz);
        QFETCH(QList<qint64>, found);
        const qint64 food = category(ann, QStringLiteral("餐饮"));
        // Built in UTC, unlike the times from at(), so the two time zone rows mean the same moment
        // on whatever machine the test runs.
        const qint64 utcMarch31 = QDateTime(QDate(2025, 3, 31), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
        syncAll(ann,
                {bill(201, 10, at(2025, 3, 1), food, 0, -1, QStringLiteral("早饭 100% 好吃")),
                 bill(202, 11, at(2025, 3, 2), 0, 0, -1, QStringLiteral("a_b")),
                 bill(203, 11, at(2025, 3, 3), 0, 0, -1, QStringLiteral("1/2 份")),
                 bill(204, 11, at(2025, 3, 4), 0, 0, -1, QStringLiteral("'(x)'")),
                 bill(205, 12.5, at(2025, 3, 5), 0, 0, -1, QStringLiteral("书")),
                 // Near misses of the literal keywords above.
                 bill(206, 11, at(2025, 3, 6), 0, 0, -1, QStringLiteral("100 axb 1x2 (x)")),
                 bill(207, 50, utcMarch31, food, 1, -1, QStringLiteral("退")),
                 bill(208, 10, at(2025, 3, 7), food, 0, -1, QStringLiteral("删掉的"))},
                {});
        // Bill 208 matches the category name and the money range of the rows above. It has to be
        // stored and then deleted to show that a search passes over deleted bills.
        syncAll(ann, {}, {208});
        // Bob's bill of the same words is not Ann's.
        syncAll(bob, {bill(301, 12.5, at(2025, 3, 5), 0, 0, -1, QStringLiteral("早饭 100% a_b"))});
        ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id}, {QStringLiteral("keyword"), keyword}};
        if (!flts.isEmpty())
            fields.append({QStringLiteral("flts"), flts});
        CallOptions options;
        // Sent in every row, so the outcome does not depend on the zone of the machine running the
        // test.
        options.headers.append({"Tzoffset", tz});
        const TestReply reply = f->call(QStringLiteral("bill/listbysearchv2"), fields, &ann, options);
        QCOMPARE(reply.ec, 200);
        QList<qint64> got;
        for (const QJsonValue &b : reply.data.value(QStringLiteral("list")).toArray())
            got << b.toObject().value(QStringLiteral("id")).toInteger();
        // The order is compared too: the newest bill has to come first.
        QCOMPARE(got, found);
        QCOMPARE(reply.data.value(QStringLiteral("hasmore")).toInt(), 0);
    }

    // 70 bills, ten of them in one second across the page edge: pages of 30 grow to hold the
    // whole second; a first mark is in milliseconds, a later one the oldest bill's second.
    void searchPagesKeepSecondsWhole()
    {
        QJsonArray many;
        // The newest bill's time, from which the others count back. It is also the mark of the
        // last check in this test.
        const qint64 base = at(2025, 3, 1);
        for (int i = 0; i < 70; ++i) {
            // Bills 25 to 34 share one second; the others have one each, newest first by index.
            const qint64 time = i < 25 ? base - i : (i < 35 ? base - 25 : base - i);
            many.append(bill(1000 + i, 1, time, 0, 0, -1, QStringLiteral("咖啡 %1").arg(i)));
        }
        syncAll(ann, many);
        QSet<qint64> seen;
        // The first mark is in milliseconds and well after every bill. Later rounds put a bill's
        // time in seconds into the same variable, so both units are tried.
        qint64 mark = QDateTime::currentMSecsSinceEpoch();
        QList<int> sizes;
        // The bound of five ends the loop even if the server keeps claiming that there is more.
        // Three pages are enough for the 70 bills.
        for (int page = 0; page < 5; ++page) {
            const TestReply reply = f->call(QStringLiteral("bill/listbysearchv2"),
                                            {{QStringLiteral("uid"), ann.id},
                                             {QStringLiteral("keyword"), QStringLiteral("咖啡")},
                                             {QStringLiteral("mt"), QString::number(mark)}},
                                            ann);
            QCOMPARE(reply.ec, 200);
            const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
            sizes << int(list.size());
            for (const QJsonValue &b : list) {
                const qint64 id = b.toObject().value(QStringLiteral("id")).toInteger();
                // No bill may come twice. Together with the count of 70 at the end this also shows
                // that none was passed over.
                QVERIFY2(!seen.contains(id), qPrintable(QString::number(id)));
                seen.insert(id);
            }
            if (reply.data.value(QStringLiteral("hasmore")).toInt() != 1)
                break;
            // The second of the last bill received. Bills of that second are not sent again, so
            // the page must already have held all of them.
            mark = list.last().toObject().value(QStringLiteral("time")).toInteger();
        }
        // The 30th bill, index 29, lies in the shared second, so page one runs on to index 34 and
        // holds 35. Indexes 35 to 64 make the next 30, and 65 to 69 the last 5.
        QCOMPARE(sizes, (QList<int>{35, 30, 5}));
        QCOMPARE(seen.size(), 70);
        // A mark in seconds below the newest bill leaves it out.
        const TestReply older = f->call(QStringLiteral("bill/listbysearchv2"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("keyword"), QStringLiteral("咖啡 0")},
                                         {QStringLiteral("mt"), QString::number(base)}},
                                        ann);
        QCOMPARE(older.data.value(QStringLiteral("list")).toArray().size(), 0);
    }

    void searchRefusesBadInput_data()
    {
        // A filter the server cannot use must refuse the search. Ignoring it would show the user
        // bills that were meant to be filtered out.
        QTest::addColumn<QString>("flts");
        QTest::newRow("foreign book") << R"({"books":"999999"})";
        QTest::newRow("bad money range") << R"({"moneyrange":"a,b"})";
        QTest::newRow("bad type") << R"({"type":"x"})";
        QTest::newRow("not an object") << "[1]";
    }
    void searchRefusesBadInput()
    {
        QFETCH(QString, flts);
        const TestReply reply = f->call(QStringLiteral("bill/listbysearchv2"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("keyword"), QStringLiteral("x")},
                                         {QStringLiteral("flts"), flts}},
                                        ann);
        // Any refusal will do here, as the rows fail for different reasons. The code received is
        // printed if the call succeeds after all.
        QVERIFY2(reply.ec != 200, qPrintable(QString::number(reply.ec)));
    }

    void accountListsComeInPages()
    {
        const qint64 cash = newAsset(ann, QStringLiteral("现金"), 0);
        QJsonArray many;
        // Each bill has a second of its own, rising with its id, so the newest is 1059 and the
        // order of the pages is fixed.
        for (int i = 0; i < 60; ++i) {
            QJsonObject b = bill(1000 + i, 1, 1000 + i);
            b.insert(QStringLiteral("assetid"), cash);
            many.append(b);
        }
        syncAll(ann, many);
        // This list is asked for by page number, counted from 0, and not by the time of the last
        // bill as the search is.
        const auto pageOf = [&](int index) {
            return f
                ->call(QStringLiteral("bill/listbyasset"),
                       {{QStringLiteral("uid"), ann.id},
                        {QStringLiteral("did"), QString::number(cash)},
                        {QStringLiteral("page"), QString::number(index)}},
                       ann)
                .data;
        };
        // With 50 bills to a page, 60 make one full page with hasmore set and a second of 10
        // without it.
        const QJsonObject first = pageOf(0);
        QCOMPARE(first.value(QStringLiteral("list")).toArray().size(), 50);
        QCOMPARE(first.value(QStringLiteral("hasmore")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("list")).toArray().at(0).toObject().value(QStringLiteral("id")).toInteger(),
                 1059);
        const QJsonObject second = pageOf(1);
        QCOMPARE(second.value(QStringLiteral("list")).toArray().size(), 10);
        QCOMPARE(second.value(QStringLiteral("hasmore")).toInt(), 0);
        // Ann's account does not exist as far as Bob is concerned, so he gets 404 and not an empty
        // list.
        QCOMPARE(f->call(QStringLiteral("bill/listbyasset"),
                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(cash)}}, bob)
                     .ec,
                 404);
    }
};

// Runs without a GUI application. The .moc include after it must stay, since it brings in the
// meta-object code of the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TstServerBills)
#include "tst_server_bills.moc"
