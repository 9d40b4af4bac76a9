/*
 * Drives FakeServer over real HTTP and checks both sides of each exchange: the status and JSON the
 * client gets, and the request as the server recorded it. Each test starts a server of its own and
 * registers a route before posting to it. QCoro::waitFor spins an event loop until the reply is
 * in, so the tests read as straight-line code.
 */
#include "fake_server.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QTest>

class TstFakeServer : public QObject
{
    Q_OBJECT
    QNetworkAccessManager nam;

    // The parameters are taken by value because a coroutine keeps its own copies across a
    // suspension; references to the callers' temporaries could dangle.
    QCoro::Task<QPair<int, QByteArray>> post(QUrl url, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers)
    {
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        for (const auto &[k, v] : headers)
            req.setRawHeader(k, v);
        QNetworkReply *reply = nam.post(req, body);
        // Resumes once the reply has finished, an HTTP error such as 404 included, so callers
        // compare the status themselves. Without any HTTP response the attribute is unset and
        // toInt() gives 0.
        co_await reply;
        // Deletion waits for the event loop, so the reply can still be read in the next statement.
        reply->deleteLater();
        co_return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    }

private Q_SLOTS:
    void recordsAFormPostAndAnswersItsRoute()
    {
        FakeServer server;
        QVERIFY(server.start());
        QVERIFY(server.port() != 0);
        server.reply(QStringLiteral("bill/list"), FakeReply::envelope(QJsonObject{{"hasmore", 1}}));

        // In form encoding "+" is a space and %2B a plus, so the remark decodes to "午饭 +1". The
        // second uid checks that repeated keys are kept in order.
        const QByteArray body = "uid=u1&remark=%E5%8D%88%E9%A5%AD+%2B1&empty=&dellist=%5B1%2C%202%5D&uid=second";
        const auto [status, reply] = QCoro::waitFor(post(QUrl(server.baseUrl() + "bill/list"), body,
                                                         {{"VS", "315"}, {"utoken", "secret"}}));
        QCOMPARE(status, 200);
        const QJsonObject obj = QJsonDocument::fromJson(reply).object();
        QCOMPARE(obj.value("ec").toInt(), 200);
        QCOMPARE(obj.value("data").toObject().value("hasmore").toInt(), 1);

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest r = server.last();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/bill/list"));
        QCOMPARE(r.controller, QStringLiteral("bill"));
        QCOMPARE(r.action, QStringLiteral("list"));
        QCOMPARE(r.formKeys(), (QStringList{"uid", "remark", "empty", "dellist", "uid"}));
        QCOMPARE(r.formValue("uid"), QStringLiteral("u1")); // first value
        QCOMPARE(r.formValue("remark"), QStringLiteral("午饭 +1"));
        QCOMPARE(r.formValue("empty"), QStringLiteral(""));
        QCOMPARE(r.formValue("dellist"), QStringLiteral("[1, 2]"));
        QVERIFY(r.formValue("missing").isNull());
        // Sent as "VS" and "utoken" but looked up in the other case: header names must match
        // regardless of case.
        QCOMPARE(r.header("vs"), QByteArray("315"));
        QCOMPARE(r.header("UTOKEN"), QByteArray("secret"));
        QCOMPARE(r.body, body);
        QCOMPARE(server.count("bill/list"), 1);
    }

    void unknownRoutesGet404AndHandlersSeeTheRequest()
    {
        FakeServer server;
        QVERIFY(server.start());
        // The answer is built from the posted form, so "u7" coming back shows that the handler
        // received the parsed request.
        server.handle(QStringLiteral("user/info"), [](const RecordedRequest &r) {
            return FakeReply::envelope(QJsonObject{{"echo", r.formValue("fr")}});
        });
        auto [s1, b1] = QCoro::waitFor(post(QUrl(server.baseUrl() + "user/info"), "fr=u7", {}));
        QCOMPARE(s1, 200);
        QCOMPARE(QJsonDocument::fromJson(b1).object().value("data").toObject().value("echo").toString(),
                 QStringLiteral("u7"));
        auto [s2, b2] = QCoro::waitFor(post(QUrl(server.baseUrl() + "nothing/here"), "", {}));
        QCOMPARE(s2, 404);
        QCOMPARE(server.requests().size(), 2); // unknown routes are recorded too
    }
};

QTEST_GUILESS_MAIN(TstFakeServer)
#include "tst_fake_server.moc"
