#include "book_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/book/book_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"

#include <QJsonArray>
#include <QTest>

namespace {
const QString kRoute = QStringLiteral("book/list");

struct RecordingView : BookListView
{
    QList<QList<Book>> lists;
    void onGetList(const QList<Book> &list, bool done) override
    {
        QVERIFY(done);
        lists << list;
    }
};

QJsonObject serverBook(qint64 id, int sort, int visible = 1, const QString &name = QString())
{
    return QJsonObject{{QStringLiteral("bookid"), id},
                       {QStringLiteral("userid"), QStringLiteral("u1")},
                       {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("book %1").arg(id) : name},
                       {QStringLiteral("sort"), sort},
                       {QStringLiteral("visible"), visible}};
}

QList<qint64> ids(const QList<Book> &books)
{
    QList<qint64> out;
    for (const Book &b : books)
        out << b.bookid.value_or(0);
    return out;
}
} // namespace

class TstBookListPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        // Stored: a shown and a hidden book of u1, and a book of somebody else.
        QVERIFY(BookDao().saveAll({testBook(1, QStringLiteral("u1")), testBook(2, QStringLiteral("u1"), QString(), 0),
                                   testBook(3, QStringLiteral("u9"))}));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void theServersListReplacesTheFiltersRows()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject{
                                  {QStringLiteral("list"), QJsonArray{serverBook(20, 2), serverBook(21, 1)}}}));
        RecordingView view;
        const auto list = QCoro::waitFor(BookListPresenterImpl(&view).loadFromAPI(1));

        QVERIFY(list);
        QCOMPARE(ids(*list), (QList<qint64>{21, 20})); // sorted
        QCOMPARE(view.lists.size(), 1);
        QCOMPARE(ids(view.lists.first()), (QList<qint64>{21, 20}));
        QCOMPARE(server->last().formValue(QStringLiteral("t")), QStringLiteral("1"));
        // The shown book went, the hidden one and the other user's stay.
        QList<qint64> stored = ids(BookDao().listAll());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (QList<qint64>{2, 3, 20, 21}));
        QVERIFY(KV::containsSysKey(QStringLiteral("u1_book_refresh_1")));
    }

    void anEmptyListRecordsNoStamp()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}}));
        QVERIFY(QCoro::waitFor(BookListPresenterImpl().loadFromAPI(0)));
        QVERIFY(!BookDao().findById(qint64(2)));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_book_refresh_0")));
    }

    void aFailureChangesNothing()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("no")));
        RecordingView view;
        QVERIFY(!QCoro::waitFor(BookListPresenterImpl(&view).loadFromAPI(1)));
        QVERIFY(view.lists.isEmpty());
        QCOMPARE(BookDao().count(), 3);
    }

    void theCurrentBookFollowsTheServer_data()
    {
        QTest::addColumn<QJsonObject>("serverCopy"); // of book 1, the current book
        QTest::addColumn<QString>("event");          // null: none
        QTest::addColumn<QString>("name");           // of the current book afterwards

        QJsonObject renamed = serverBook(1, 0, 1, QStringLiteral("Renamed"));
        QJsonObject sameName = serverBook(1, 0, 1, QStringLiteral("book 1"));
        sameName[QStringLiteral("cover")] = QStringLiteral("-");
        QJsonObject newRange = sameName;
        newRange[QStringLiteral("config")] = QJsonObject{{QStringLiteral("range"), QStringLiteral("m5")}};

        QTest::newRow("renamed") << renamed << QString::fromLatin1(Events::bookSubmit) << "Renamed";
        QTest::newRow("period changed") << newRange << QString::fromLatin1(Events::bookRangeChanged) << "book 1";
        QTest::newRow("missing on the server") << serverBook(99, 0) << QString() << "book 1";
    }
    void theCurrentBookFollowsTheServer()
    {
        QFETCH(QJsonObject, serverCopy);
        QFETCH(QString, event);
        QFETCH(QString, name);
        Book current = testBook(1, QStringLiteral("u1"));
        current.cover = QStringLiteral("-");
        current.config = BookConfig::fromJson(QJsonObject{{QStringLiteral("range"), QStringLiteral("m2")}});
        QVERIFY(BookDao().saveAll({current}));
        KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 1);
        BookManager::instance().init();
        QStringList events;
        for (const char *e : {Events::bookSubmit, Events::bookRangeChanged})
            eventBus().addListener(QString::fromLatin1(e),
                                   [&events, e](const QVariant &) { events << QString::fromLatin1(e); });
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray{serverCopy}}}));

        QVERIFY(QCoro::waitFor(BookListPresenterImpl().loadFromAPI(1)));
        QCOMPARE(events, event.isNull() ? QStringList() : QStringList{event});
        QCOMPARE(BookManager::instance().currentBook()->name, std::optional(name));
    }
};

QTEST_GUILESS_MAIN(TstBookListPresenter)
#include "tst_book_list_presenter.moc"
