// The login-device list against a fake server: the rows with their times and the current
// device, removals accepted and refused, the spinner of a list that has not come, an empty
// list, the tips sheet, and replies that come after the page closed.

#include "account_page_fixture.h"

#include "ui/account/loginrecord/login_record_manage_page.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/tips_sheets.h"

#include <QJsonDocument>

using namespace AccountPageTest;

namespace {
// 2024-01-02 03:04 and 2023-12-31 23:59 local time.
qint64 at(int y, int mo, int d, int h, int mi)
{
    // The fixed 30 seconds lie inside the minute, so a list that shows minutes drops them:
    // at(2024, 1, 2, 3, 4) is 03:04:30 and its row must read 03:04. QDateTime takes the parts as
    // local time, which keeps the expected texts the same in whatever time zone the test runs.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, 30)).toSecsSinceEpoch();
}

// One entry of the server's list. The time is in seconds since the epoch, as at() gives it; tests
// that do not look at the time pass small numbers such as 100. Without the last argument the
// server does not call the record the current device.
QJsonObject record(qint64 id, const QString &device, const QString &name, qint64 time, int current = 0)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("deviceid"), device},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("time"), time},
                       {QStringLiteral("iscurrent"), current}};
}

// Puts the records under "list" in the envelope's data. An empty array still gives a valid reply
// with a list in it, which is a different case from a reply that failed.
FakeReply list(const QJsonArray &records)
{
    return FakeReply::envelope(QJsonObject{{QStringLiteral("list"), records}});
}
} // namespace

// The page asks for its list by itself once it is opened, so each test sets the server's reply
// first and calls open() afterwards. Later loads are started by hand through load().
class TstLoginRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    LoginRecordManagePage *open()
    {
        // The page is made without a parent and handed to the navigator; when its route closes,
        // the page is deleted, which lateRepliesChangeNothing() relies on.
        auto *page = new LoginRecordManagePage;
        ui->navigator()->push(page);
        // A QVERIFY would expand to a plain return, which does not compile in a method that
        // returns a pointer. qFail only records the failure, so the page is still returned and the
        // caller goes on with it.
        if (!QTest::qWaitFor([page] { return page->isVisible(); }))
            QTest::qFail("the page did not show", __FILE__, __LINE__);
        return page;
    }
    // Each row as "name | time | 当前设备" or "name | time | 删除".
    static QStringList rowTexts(LoginRecordManagePage *page)
    {
        // The label texts alone do not prove that a row can be removed. The word 删除 is kept only
        // when the row really has the delete button, found by its object name; a row with the
        // label but no button loses the word and fails the comparison.
        QStringList out;
        for (QWidget *row : page->rows()) {
            QStringList parts = labelTexts(row);
            if (!row->findChild<QWidget *>(QStringLiteral("loginRecordDelete")))
                parts.removeAll(QStringLiteral("删除"));
            out << parts.join(QStringLiteral(" | "));
        }
        return out;
    }

private Q_SLOTS:
    // The order matters: the server must run before its base URL can become the API host, and the
    // login and the device id must be in place before a test opens the page, which sends the one
    // and compares its rows with the other.
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        QVERIFY(logInAs(userJson({.platform = 6, .email = QStringLiteral("ann@example.com")})));
        KV::saveSysString(QStringLiteral("local_device_id"), QStringLiteral("this-device"));
        // Makes sure the stored id is the one the app reports, since the current-device row of
        // rowsMarkTheCurrentDevice() depends on it.
        QCOMPARE(Configs::getDeviceID(), QStringLiteral("this-device"));
    }
    void cleanup()
    {
        // The window and its pages go first, while the server they talk to still stands.
        ui.reset();
        server.reset();
    }

    void rowsMarkTheCurrentDevice()
    {
        // Four entries, three rows. The first matches neither test and can be deleted. The second
        // has iscurrent 0 but carries this device's id, the third has a foreign id but iscurrent
        // 1, and either is enough for the current-device mark. The null entry is skipped without
        // spoiling the rest.
        server->reply(kRecords, list(QJsonArray{record(7, QStringLiteral("other"), QStringLiteral("iPhone"),
                                                       at(2024, 1, 2, 3, 4)),
                                                record(8, QStringLiteral("this-device"), QStringLiteral("Linux PC"),
                                                       at(2023, 12, 31, 23, 59), 0),
                                                record(9, QStringLiteral("tablet"), QStringLiteral("iPad"),
                                                       at(2023, 6, 1, 8, 0), 1),
                                                QJsonValue(QJsonValue::Null)}));
        LoginRecordManagePage *page = open();
        QTRY_COMPARE(page->rows().size(), 3);
        // value(0) gives an empty request when none was recorded, so a missing request fails the
        // comparison instead of reading past the end.
        QCOMPARE(server->requestsTo(kRecords).value(0).formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(rowTexts(page), (QStringList{QStringLiteral("iPhone | 2024-01-02 03:04 | 删除"),
                                              QStringLiteral("Linux PC | 2023-12-31 23:59 | 当前设备"),
                                              QStringLiteral("iPad | 2023-06-01 08:00 | 当前设备")}));
        QVERIFY(!page->isSpinnerShown());
        QVERIFY(labelTexts(page).contains(QStringLiteral("登录设备管理")));
    }

    // ec is the code inside the envelope of the removal reply. Of two rows, 200 leaves one and 400
    // leaves both.
    void removal_data()
    {
        QTest::addColumn<int>("ec");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("accepted") << 200 << 1;
        QTest::newRow("refused") << 400 << 2;
    }
    void removal()
    {
        QFETCH(int, ec);
        QFETCH(int, rowsAfter);
        server->reply(kRecords, list(QJsonArray{record(7, QStringLiteral("other"), QStringLiteral("iPhone"), 100),
                                                record(8, QStringLiteral("x"), QStringLiteral("PC"), 200, 1)}));
        server->reply(kRemove, FakeReply::envelope(QJsonObject(), ec, ec == 200 ? QString() : QStringLiteral("删除失败")));
        LoginRecordManagePage *page = open();
        QTRY_COMPARE(page->rows().size(), 2);
        // Row 0 is the record with id 7. The other one has iscurrent 1 and so has no delete button
        // to tap.
        tap(page->rows()[0]->findChild<QWidget *>(QStringLiteral("loginRecordDelete")));
        QTRY_VERIFY(topModal(ui->navigator()));
        const QStringList dialog = labelTexts(topModal(ui->navigator()));
        QVERIFY(dialog.contains(QStringLiteral("删除")));
        QVERIFY(dialog.contains(QStringLiteral(
            "删除此登录记录后，该设备上将无法在当前账户使用Pennora，除非重新登录，确定删除吗？")));
        // Cancelled: nothing is sent.
        cancelDialog(ui->navigator());
        QTRY_VERIFY(!ui->navigator()->topModal());
        QCOMPARE(server->count(kRemove), 0);

        // The row is looked up again rather than kept from the first tap, so the test does not
        // depend on the row widgets staying the same.
        tap(page->rows()[0]->findChild<QWidget *>(QStringLiteral("loginRecordDelete")));
        QTRY_VERIFY(topModal(ui->navigator()));
        confirmDialog(ui->navigator());
        QTRY_COMPARE(server->count(kRemove), 1);
        const RecordedRequest r = server->requestsTo(kRemove).value(0);
        QCOMPARE(r.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The request names the record twice: did is the record's id and v its device id.
        QCOMPARE(r.formValue(QStringLiteral("did")), QStringLiteral("7"));
        QCOMPARE(r.formValue(QStringLiteral("v")), QStringLiteral("other"));
        // In the refused case the count is 2 from the start, so this passes at once and proves
        // little. The short wait and the second look below catch a row that disappears late.
        QTRY_COMPARE(page->rows().size(), rowsAfter);
        QTest::qWait(30);
        QCOMPARE(page->rows().size(), rowsAfter);
        // The data behind the list must change together with the rows.
        QCOMPARE(page->records()->size(), rowsAfter);
    }

    void aFailedFirstLoadKeepsTheSpinner()
    {
        server->reply(kRecords, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器忙")));
        LoginRecordManagePage *page = open();
        QTRY_COMPARE(server->count(kRecords), 1);
        QTRY_VERIFY(ui->env.toasts().texts().contains(QStringLiteral("服务器忙")));
        QVERIFY(page->isSpinnerShown());
        // No records at all means that no list has come yet. An empty list that did come is a
        // different state, checked in anEmptyListShowsNeitherRowsNorSpinner().
        QVERIFY(!page->records());
        QVERIFY(page->rows().isEmpty());

        // A later load that works shows the list; a later one that fails keeps it.
        server->reply(kRecords, list(QJsonArray{record(7, QStringLiteral("other"), QStringLiteral("iPhone"), 100)}));
        // waitFor runs the event loop until the load has finished, so the rows can be compared
        // right after it without polling.
        QCoro::waitFor(page->load());
        QCOMPARE(page->rows().size(), 1);
        QVERIFY(!page->isSpinnerShown());
        server->reply(kRecords, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器忙")));
        QCoro::waitFor(page->load());
        QCOMPARE(page->rows().size(), 1);
    }

    void anEmptyListShowsNeitherRowsNorSpinner()
    {
        server->reply(kRecords, list(QJsonArray()));
        LoginRecordManagePage *page = open();
        // This wait must come first: before the reply there are no rows either, so the check for
        // empty rows would pass without a list.
        QTRY_VERIFY(page->records());
        QVERIFY(page->records()->isEmpty());
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->isSpinnerShown());
    }

    void tipsSheet()
    {
        server->reply(kRecords, list(QJsonArray()));
        LoginRecordManagePage *page = open();
        tap(page->tipsAction());
        QWidget *modal = topModal(ui->navigator());
        QVERIFY(modal);
        // The sheet is found by object name as a plain widget and the cast is not checked at run
        // time, so this name has to stay on a TileTipsListSheet.
        auto *sheet = static_cast<TileTipsListSheet *>(modal->findChild<QWidget *>(QStringLiteral("loginRecordTips")));
        QVERIFY(sheet);
        QCOMPARE(sheet->items().size(), 3);
        const QStringList texts = labelTexts(sheet);
        // The literals are UTF-8 bytes, hence fromUtf8. Passing the text as the message shows
        // which one is missing when the check fails.
        for (const char *expected :
             {"说明", "删除记录", "删除后，该设备上将无法使用Pennora，除非重新登录", "重置密码",
              "修改密码后，所有设备的登录状态将失效，需要重新登录才能使用", "重复记录",
              "如果是同一设备，卸载重装后再登录，那么会出现重复的登录记录"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    }

    // A list that comes after a newer load, or after the page closed, changes nothing.
    void lateRepliesChangeNothing()
    {
        // The body is written out by hand because drip() takes raw bytes. It holds two records
        // where the quick reply holds one, so a late list that got through would show as two rows.
        const QByteArray slow = QJsonDocument(QJsonObject{
                                                  {QStringLiteral("ec"), 200},
                                                  {QStringLiteral("em"), QString()},
                                                  {QStringLiteral("data"),
                                                   QJsonObject{{QStringLiteral("list"),
                                                                QJsonArray{record(1, QStringLiteral("a"), "old 1", 1),
                                                                           record(2, QStringLiteral("b"), "old 2", 1)}}}}})
                                    .toJson(QJsonDocument::Compact);
        int calls = 0;
        // calls is captured by reference because the test sets it back to 0 for its second half,
        // which makes the next request the slow one again. The body is copied into the handler.
        server->handle(kRecords, [&calls, slow](const RecordedRequest &) {
            ++calls;
            if (calls == 1)
                return FakeReply::drip(slow, 3, 1); // ends well after the second load
            return list(QJsonArray{record(7, QStringLiteral("other"), QStringLiteral("iPhone"), 100)});
        });
        LoginRecordManagePage *page = open();
        // The first request must have reached the server before the second load starts; otherwise
        // the second load could be the one to get the slow reply.
        QTRY_COMPARE(calls, 1);
        QCoro::waitFor(page->load());
        QCOMPARE(page->rows().size(), 1);
        // The body is about 160 bytes, so this waits some 480 ms for the dripped bytes and 300 ms
        // more for the page to handle them.
        QTest::qWait(int(slow.size()) * 3 + 300);
        QCOMPARE(page->records()->size(), 1);
        QCOMPARE(page->rows().size(), 1);

        // Closed while its list is on the way.
        calls = 0;
        LoginRecordManagePage *second = open();
        QTRY_COMPARE(calls, 1);
        // The raw pointer dangles once the page is deleted. The guard turns null at that moment
        // and shows that the page is gone before its reply has ended.
        QPointer<LoginRecordManagePage> guard(second);
        closeRoute(second);
        QTRY_VERIFY(!guard);
        QTest::qWait(int(slow.size()) * 3 + 300);
        // The first page is on top again and still has its single row, so the reply meant for the
        // closed page did not land here.
        QCOMPARE(topPage<LoginRecordManagePage>(ui->navigator()), page);
        QCOMPARE(page->rows().size(), 1);
    }
};

QTEST_MAIN(TstLoginRecords)
#include "tst_login_records.moc"
