// First start of the program: nobody logged in, the side's header opens the login page; a new
// user registers with an e-mail address and the code from the server's console, and the window
// shows them with their default book, its category tree in bill entry and an empty month.
// Then the program starts again with the stored session, and once more while the server is
// not reachable: the stored data shows with the request layer's message.

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/home_page/main_left_side.h"
#include "ui/widget/pn_grid_view.h"

class TstFlowFirstStart : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // The names the category grids of bill entry show for the type tab.
    QStringList shownCategoryNames(SubmitBillPage *page, int tab)
    {
        QStringList names;
        for (PNGridView *grid : page->categoryPage(tab)->rowGrids())
            for (QWidget *cell : grid->cells())
                for (QLabel *label : cell->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        names << label->text();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
    }
    void cleanup() { f.reset(); }

    void registerAndMeetTheEmptyMonth()
    {
        // The what-is-new sheet of this build shows at the first start of a new installation.
        QVERIFY(f->startApp(true));
        QVERIFY(f->closeWhatIsNew());
        QVERIFY(!AccountManager::instance().isLogin());
        QTRY_VERIFY(f->home()->mainView() && f->home()->side());
        QCOMPARE(child<QLabel>(f->home()->side(), "mainLeftSideName")->text(), QStringLiteral("未登录"));

        const QString account = QStringLiteral("ann@example.com");
        QVERIFY(f->registerInWindow(account, QStringLiteral("Ann"), QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QVERIFY(!uid.isEmpty());

        // The window: the user on the side, the default book on the home page, an empty month.
        QTRY_COMPARE(child<QLabel>(f->home()->side(), "mainLeftSideName")->text(), QStringLiteral("Ann"));
        QLabel *bookName = nullptr;
        QTRY_VERIFY((bookName = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"))));
        QCOMPARE(bookName->text(), QStringLiteral("默认账本"));
        QTRY_VERIFY(Flow::visibleChild(f->home(), QStringLiteral("mainBillListEmpty")));
        QCOMPARE(child<QLabel>(f->home(), "mainBillListEmptyTitle")->text(), QStringLiteral("本月还没有账单哦"));
        MainHeaderWidget *header = f->monthHeader();
        QVERIFY(header);
        QCOMPARE(header->stripText(), QStringLiteral("月收入: 0.00  月支出: 0.00"));
        f->useDesktopWidth();

        // The server stored the user; the device holds the server's default book and categories.
        Flow::ServerDb serverDb(f->server);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT email FROM users WHERE id=?"), {uid}).toString(), account);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT name FROM users WHERE id=?"), {uid}).toString(),
                 QStringLiteral("Ann"));
        QCOMPARE(BookManager::instance().currentBookId(), Book::DEFAULT_BOOK_ID);
        const int serverCategories =
            serverDb.value(QStringLiteral("SELECT COUNT(*) FROM categories WHERE userid=? AND bookid=? AND type=0"),
                           {uid, Book::DEFAULT_BOOK_ID})
                .toInt();
        QVERIFY(serverCategories > 0);

        // Bill entry shows the tree's top spending categories, in the server's order.
        QStringList topSpending;
        for (const QVariantList &row :
             serverDb.rows(QStringLiteral("SELECT name FROM categories WHERE userid=? AND bookid=? AND type=0 AND "
                                          "parentid=-1 ORDER BY sort, id"),
                           {uid, Book::DEFAULT_BOOK_ID}))
            topSpending << row.first().toString();
        QVERIFY(!topSpending.isEmpty());
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeAddButton")));
        SubmitBillPage *entry = nullptr;
        QTRY_VERIFY((entry = f->top<SubmitBillPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(!shownCategoryNames(entry, 0).isEmpty(), 10000);
        const QStringList shown = shownCategoryNames(entry, 0);
        for (const QString &name : topSpending)
            QVERIFY2(shown.contains(name), qPrintable(name + u" not in " + shown.join(u',')));
        // Bill entry brought the book's spending tree to the device.
        QTRY_COMPARE_WITH_TIMEOUT(CategoryDao().count(), serverCategories, Flow::kNetMs);
        QVERIFY(f->closeTopPage());
        QCOMPARE(f->nav()->pages().size(), 1);
        QVERIFY(f->toasts().isEmpty() || !f->toasts().contains(QStringLiteral("网络异常")));
    }

    // The stored session comes back at the next start; a start while the server is not
    // reachable shows what is stored, with the request layer's message.
    void theNextStartsKeepTheSession()
    {
        QVERIFY(f->startApp());
        QVERIFY(f->registerInWindow(QStringLiteral("bob@example.com"), QStringLiteral("Bob"), QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        // Bill entry brings the categories from the server.
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        const QStringList categoriesShown = shownCategoryNames(entry, 0);
        QVERIFY(!categoriesShown.isEmpty());
        QVERIFY(f->closeTopPage());
        QCOMPARE(f->nav()->pages().size(), 1);
        QVERIFY(f->recordBill(0, QStringLiteral("9.9"), QStringLiteral("早餐")));
        QTRY_COMPARE(f->shownRemarks(), QStringList{QStringLiteral("早餐")});
        f->stopApp();

        QVERIFY(f->startApp());
        QCOMPARE(AccountManager::instance().userId(), uid);
        QTRY_COMPARE(child<QLabel>(f->home()->side(), "mainLeftSideName")->text(), QStringLiteral("Bob"));
        QTRY_COMPARE(f->shownRemarks(), QStringList{QStringLiteral("早餐")});
        f->stopApp();

        // The server is away: the stored user, book, bills and categories show, and a refresh
        // tells why nothing came.
        const QUrl address(f->server.baseUrl());
        f->server.stop();
        QVERIFY(f->startApp());
        QCOMPARE(AccountManager::instance().userId(), uid);
        QTRY_COMPARE(child<QLabel>(f->home()->side(), "mainLeftSideName")->text(), QStringLiteral("Bob"));
        QLabel *bookName = nullptr;
        QTRY_VERIFY((bookName = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"))));
        QCOMPARE(bookName->text(), QStringLiteral("默认账本"));
        QTRY_COMPARE(f->shownRemarks(), QStringList{QStringLiteral("早餐")});
        f->tapRefresh();
        // The server on this machine is named as the one that does not answer.
        QTRY_VERIFY_WITH_TIMEOUT(f->toasts().contains(QStringLiteral("本机的服务器 %1:%2 没有应答，请确认它正在运行")
                                                          .arg(address.host())
                                                          .arg(address.port())),
                                 Flow::kNetMs);
        QCOMPARE(f->shownRemarks(), QStringList{QStringLiteral("早餐")});
        entry = f->openEntry();
        QVERIFY(entry);
        QCOMPARE(shownCategoryNames(entry, 0), categoriesShown);
    }
};

FLOW_MAIN(TstFlowFirstStart)
#include "tst_flow_first_start.moc"
