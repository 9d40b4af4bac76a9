// The bill flag sheet: the two bits (no budget row for income), the feature switch with its
// question, the help page, and what each way of closing reports and stores.

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "platform/gui/url_opener.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <memory>
#include <optional>

namespace {
// Holds what the sheet's callback last delivered. The start values are ones that a confirmed
// switch-off cannot report (it gives false and 0), so such a test cannot pass on defaults; where
// true is expected, the call count is what proves the callback ran.
struct Reported
{
    int calls = 0;
    bool switchOn = true;
    int flag = -1;
};
} // namespace

class TstBillFlagDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    // Qt Test runs every slot on the same object, so init() resets this before each test and each
    // data row.
    Reported reported;
    // Borrowed: init() gives the recorder itself to UrlOpener, so this must not be read once
    // cleanup() has replaced the instance.
    RecordingUrlOpener *opener = nullptr;

    // A failed QVERIFY here leaves only this helper; the calling test carries on.
    void logIn()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }
    // In flag, bit 1 means not counted and bit 2 not in the budget, so 3 ticks both. The result is
    // null if the sheet is not the topmost modal after the short wait.
    BillFlagDialog *open(int flag, int type)
    {
        BillFlagDialog::show(ui->context(), flag, type, [this](bool on, int bits) {
            ++reported.calls;
            reported.switchOn = on;
            reported.flag = bits;
        });
        QTest::qWait(20);
        return top<BillFlagDialog>();
    }
    // Searches the topmost modal only: first the route's widget itself, then its descendants. A
    // sheet that lies under another modal is therefore not found.
    template <typename T> T *top() const
    {
        const Route *route = ui->navigator()->topModal();
        if (!route)
            return nullptr;
        if (auto *self = qobject_cast<T *>(route->widget()))
            return self;
        return route->widget()->findChild<T *>();
    }
    // True only while the sheet is the top modal, so it is asked after the question has gone.
    bool sheetOpen() const { return top<BillFlagDialog>() != nullptr; }
    // Finds the button by name in whichever modal is on top, then lets the event loop run so that
    // routes closed by the tap are gone before the caller checks.
    void tapTopDialogButton(const char *name)
    {
        const Route *route = ui->navigator()->topModal();
        QVERIFY(route);
        QWidget *button = child(route->widget(), name);
        QVERIFY(button);
        tap(button);
        QTest::qWait(20);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The server must already be running, as its base address is used here; this has to happen
        // before a sheet can send anything.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        server->reply(QStringLiteral("user/updateconfig"), FakeReply::envelope());
        reported = {};
        auto recorder = std::make_unique<RecordingUrlOpener>();
        // Taken before the move below, which leaves the unique_ptr empty.
        opener = recorder.get();
        UrlOpener::setInstance(std::move(recorder));
    }
    void cleanup()
    {
        UrlOpener::setInstance(nullptr);
        server.reset();
        ui.reset();
    }

    // Type 1 is income and has no budget row. Its notBudgetTicked value is never compared, since
    // there is no box to read.
    void rowsByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("budgetRow");
        QTest::addColumn<bool>("notCountTicked");
        QTest::addColumn<bool>("notBudgetTicked");
        QTest::newRow("spending, both") << 0 << 3 << true << true << true;
        QTest::newRow("spending, budget only") << 0 << 2 << true << false << true;
        QTest::newRow("income") << 1 << 1 << false << true << false;
        QTest::newRow("transfer, none") << 2 << 0 << true << false << false;
    }
    void rowsByType()
    {
        QFETCH(int, type);
        QFETCH(int, flag);
        QFETCH(bool, budgetRow);
        QFETCH(bool, notCountTicked);
        QFETCH(bool, notBudgetTicked);
        BillFlagDialog *dialog = open(flag, type);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->notCountBox()->text(), QStringLiteral("不计入收支"));
        QCOMPARE(dialog->notCountBox()->isChecked(), notCountTicked);
        // The box is a null pointer for income, which is why the checks on it below are guarded.
        QCOMPARE(dialog->notBudgetBox() != nullptr, budgetRow);
        if (budgetRow) {
            QCOMPARE(dialog->notBudgetBox()->text(), QStringLiteral("不计入预算"));
            QCOMPARE(dialog->notBudgetBox()->isChecked(), notBudgetTicked);
        }
        QCOMPARE(child<QLabel>(dialog, "billFlagTitle")->text(), QStringLiteral("账单标记"));
        QCOMPARE(dialog->guideLink()->text(), QStringLiteral("什么是账单标记？"));
        QVERIFY(dialog->featureSwitch()->value());
    }

    // Starting from 3, clearing the budget bit leaves 3 - 2 = 1.
    void untickingAndConfirming()
    {
        BillFlagDialog *dialog = open(3, 0);
        tap(dialog->notBudgetBox());
        QVERIFY(!dialog->notBudgetBox()->isChecked());
        // Ticks change only the sheet's working bits; the callback waits for the confirm button.
        QCOMPARE(reported.calls, 0);
        tap(dialog->confirmButton());
        QTest::qWait(20);
        QCOMPARE(reported.calls, 1);
        QVERIFY(reported.switchOn);
        QCOMPARE(reported.flag, 1);
        QVERIFY(!sheetOpen());
        QCOMPARE(server->requests().size(), 0);
    }

    // From 0, the two boxes add 1 and 2, giving 3.
    void tickingBothBits()
    {
        BillFlagDialog *dialog = open(0, 0);
        tap(dialog->notCountBox());
        tap(dialog->notBudgetBox());
        tap(dialog->confirmButton());
        QTest::qWait(20);
        QCOMPARE(reported.flag, 3);
    }

    void switchingOffAndConfirming_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }
    // Confirming the question closes both modals and reports at once, without a tap on the sheet's
    // own confirm button. The setting is stored locally with or without an account, but is
    // uploaded only with one.
    void switchingOffAndConfirming()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            logIn();
        BillFlagDialog *dialog = open(3, 0);
        tap(dialog->featureSwitch());
        QTest::qWait(20);
        QVERIFY(!dialog->featureSwitch()->value());
        // The question now lies over the sheet, so the top modal is no longer the sheet.
        const Route *question = ui->navigator()->topModal();
        QVERIFY(question);
        QCOMPARE(child<QLabel>(question->widget(), "pnDialogMessage")->text(),
                 QStringLiteral("确定要关闭此功能吗？记账界面将不会显示此选项，也可重新在 设置 页面开启"));
        QCOMPARE(reported.calls, 0);
        tapTopDialogButton("pnDialogConfirm");
        QCOMPARE(reported.calls, 1);
        QVERIFY(!reported.switchOn);
        // The sheet was opened with 3, but switching the feature off reports no bits.
        QCOMPARE(reported.flag, 0);
        QVERIFY(!sheetOpen());
        QVERIFY(!UserApiConfigs::isBillFlagOpen());
        if (loggedIn) {
            // The upload is asynchronous, so the count is polled.
            QTRY_COMPARE(server->count(QStringLiteral("user/updateconfig")), 1);
            const RecordedRequest request = server->requestsTo(QStringLiteral("user/updateconfig")).first();
            // The form field v carries JSON text; comparing parsed objects keeps the check
            // independent of spacing.
            QCOMPARE(QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object(),
                     (QJsonObject{{QStringLiteral("billflag"), 0}}));
            QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        } else {
            // The absence of a request cannot be polled for, so a stray one is given a fixed time
            // to arrive.
            QTest::qWait(100);
            QCOMPARE(server->requests().size(), 0);
        }
    }

    // Cancel undoes the switch and keeps the bits: opened with 1, the sheet still confirms as on
    // with 1.
    void cancellingTheQuestionTurnsTheSwitchBackOn()
    {
        BillFlagDialog *dialog = open(1, 0);
        tap(dialog->featureSwitch());
        QTest::qWait(20);
        tapTopDialogButton("pnDialogCancel");
        QVERIFY(sheetOpen());
        QVERIFY(dialog->featureSwitch()->value());
        QVERIFY(dialog->notCountBox()->isChecked());
        QVERIFY(!dialog->notBudgetBox()->isChecked());
        QCOMPARE(reported.calls, 0);
        QVERIFY(UserApiConfigs::isBillFlagOpen());
        tap(dialog->confirmButton());
        QTest::qWait(20);
        QCOMPARE(reported.calls, 1);
        QVERIFY(reported.switchOn);
        QCOMPARE(reported.flag, 1);
    }

    // Escape gives neither answer. The switch stays off in the sheet, but the stored setting stays
    // on, and the later confirm reports off with flag 0.
    void dismissingTheQuestionLeavesTheSwitchOff()
    {
        // Logged in, so that the missing request below cannot be put down to the missing account.
        logIn();
        BillFlagDialog *dialog = open(3, 0);
        tap(dialog->featureSwitch());
        QTest::qWait(20);
        // The key goes to the top modal, here the question, so the sheet below stays open.
        QTest::keyClick(ui->navigator()->topModal()->widget(), Qt::Key_Escape);
        QTest::qWait(20);
        QVERIFY(sheetOpen());
        QVERIFY(!dialog->featureSwitch()->value());
        // With the switch off the boxes do not change.
        tap(dialog->notCountBox());
        QVERIFY(dialog->notCountBox()->isChecked());
        // The working bits survive the switch; the 0 reported below is made on confirming.
        QCOMPARE(dialog->workingFlag(), 3);
        tap(dialog->confirmButton());
        QTest::qWait(50);
        QCOMPARE(reported.calls, 1);
        QVERIFY(!reported.switchOn);
        QCOMPARE(reported.flag, 0);
        // Nothing was saved: only a confirmed question does that.
        QVERIFY(UserApiConfigs::isBillFlagOpen());
        QCOMPARE(server->requests().size(), 0);
    }

    // The tick would make the flag 1 + 2 = 3, but Escape drops it without calling back.
    void closingTheSheetReportsNothing()
    {
        BillFlagDialog *dialog = open(1, 0);
        tap(dialog->notBudgetBox());
        QTest::keyClick(ui->navigator()->topModal()->widget(), Qt::Key_Escape);
        QTest::qWait(20);
        QVERIFY(!sheetOpen());
        QCOMPARE(reported.calls, 0);
    }

    void theHelpPage()
    {
        BillFlagDialog *dialog = open(0, 0);
        tap(dialog->guideLink());
        QTRY_COMPARE(opener->opened().size(), 1);
        // Only the start is compared, so the opened address may carry more after the guide's.
        QVERIFY2(opener->opened().first().toString().startsWith(BillFlagDialog::guideUrl()),
                 qPrintable(opener->opened().first().toString()));
        QVERIFY(BillFlagDialog::guideUrl().endsWith(QStringLiteral("/ji-zhang-jie-mian/not_include.html")));
        QVERIFY(BillFlagDialog::guideUrl().startsWith(QStringLiteral("http")));
        QVERIFY(sheetOpen());
    }

    void screenshots_data() { addThemedScenes({"spending", "income"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            // Destroyed first, because assigning the new fixture directly would build it while the
            // old one still existed.
            ui.reset();
            ui = std::make_unique<UiFixture>(size, dark);
            // Income opens with flag 1 and type 1, spending with both bits and type 0.
            open(scene == u"income" ? 1 : 3, scene == u"income" ? 1 : 0);
            QTest::qWait(150);
            const QImage shot = ui->window.grab().toImage();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/billflag_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

QTEST_MAIN(TstBillFlagDialog)
#include "tst_bill_flag_dialog.moc"
