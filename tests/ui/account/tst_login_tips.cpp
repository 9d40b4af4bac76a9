// The login tips card and the one-line login prompt: what they show, and where their taps lead.

#include "account_fixture.h"

#include "ui/account/account_widgets.h"
#include "ui/account/login_page.h"
#include "ui/account/login_tips_widget.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/widget/option_rows.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace AccountTest;

// Both widgets stand on a bare page pushed on a real navigator, so a tap can be judged by the page
// that is on top afterwards.
class TstLoginTips : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;

    // A page holding the prompt over the card, as the home page shows them.
    QWidget *openHome()
    {
        // The card is added with stretch 1 and takes the height the prompt leaves. The short wait
        // lets the event loop run once, so that the pushed page can be shown and laid out before a
        // test looks at it or taps it.
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(buildLoginTips(page));
        column->addWidget(new LoginTipsWidget, 1);
        ui->navigator()->push(page);
        QTest::qWait(1);
        return page;
    }

private Q_SLOTS:
    void init() { ui = std::make_unique<UiFixture>(QSize(1200, 700)); }
    void cleanup() { ui.reset(); }

    void theCardShowsFourTips()
    {
        QWidget *home = openHome();
        auto *card = home->findChild<LoginTipsWidget *>();
        QStringList texts;
        for (QWidget *row : card->tipRows())
            for (const QLabel *label : row->findChildren<QLabel *>())
                texts << label->text();
        // The texts are collected row by row, so the order counts: each of the four tips gives its
        // title and then its explanation, eight texts in all.
        QCOMPARE(texts, (QStringList{"云同步", "注册后，免费为你提供可靠的数据存储", "离线使用",
                                     "没有网络也可以记录账单", "资产管理", "现金、信用卡、债务统一帮你管理", "统计报表",
                                     "饼图、折线图、按月、按年、全方位数据分析功能"}));
        QCOMPARE(card->findChild<WelcomeGreeting *>()->lines(),
                 (QStringList{QStringLiteral("嗨！"), QStringLiteral("欢迎使用Pennora")}));
        // The closing hint is drawn, not spoken: no label carries it.
        for (const QLabel *label : card->findChildren<QLabel *>())
            QVERIFY(label->text() != QStringLiteral("提示：不注册账号，也可以记账，但是不支持云同步"));
        // Proves that the hint is there at all; the loop above would also pass if the widget were
        // missing.
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("loginTipsHint")));
    }

    void greetingByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        // The limit lies between these two widths: up to 375 the greeting is one line, from 376 on
        // it is split in two, as it is at the 1200 of the other tests.
        QTest::newRow("375") << 375 << 1;
        QTest::newRow("376") << 376 << 2;
    }
    void greetingByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, lines);
        // The window gets its width before the page is built, so the card is laid out at that
        // width from the beginning.
        ui->window.resize(width, 812);
        QWidget *home = openHome();
        QTRY_COMPARE(home->findChild<LoginTipsWidget *>()->findChild<WelcomeGreeting *>()->lines().size(), lines);
    }

    void tipRowsOpenNothing()
    {
        QWidget *home = openHome();
        for (QWidget *row : home->findChild<LoginTipsWidget *>()->tipRows())
            tap(row);
        QCOMPARE(ui->navigator()->pages().last(), home);
        QVERIFY(!ui->navigator()->topModal());
    }

    void buttonsAndPromptOpenTheirPages_data()
    {
        // target is the object name of the widget to tap and opens the class name of the page that
        // must come up.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opens");
        QTest::newRow("login now") << "loginTipsLogin"
                                   << "LoginPage";
        QTest::newRow("try it") << "loginTipsTry"
                                << "SubmitBillPage";
        QTest::newRow("prompt") << "loginPrompt"
                                << "LoginPage";
    }
    void buttonsAndPromptOpenTheirPages()
    {
        QFETCH(QString, target);
        QFETCH(QString, opens);
        QWidget *home = openHome();
        tap(home->findChild<QWidget *>(target));
        QWidget *top = ui->navigator()->pages().last();
        // The class name from the meta object lets one table column cover different page types.
        // The cast below is null for the login page, so the bill options are checked only in the
        // row that opens a bill.
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), opens);
        if (auto *entry = qobject_cast<SubmitBillPage *>(top)) { // a new bill, nothing preset
            QVERIFY(!entry->options().editBill);
            QCOMPARE(entry->options().initType, 0);
            QVERIFY(!entry->options().initAssetId);
        }
        // Trying the app without an account must not create a session, and opening the login page
        // must not either.
        QVERIFY(!AccountManager::instance().isLogin());
    }
};

QTEST_MAIN(TstLoginTips)
#include "tst_login_tips.moc"
