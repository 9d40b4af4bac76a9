// What every call goes through: envelope, signature, form, session, body limit, transport.

#include "server_fixture.h"

#include "base/form.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {
// Checks what happens to a call around its actual work: the signature and its time window, the
// form, the session, the body limit and the error envelope. Most tests go through
// ServerFixture::call() and use its options to swap the body or a header, drop the signature or
// shift its time. Two tests open real connections, because cutting off an upload and serving plain
// HTTP only show there. A refused call normally has HTTP status 200 with the error in ec; an
// oversized body gives 413 in both places.
QList<QPair<QByteArray, QByteArray>> replaced(const QByteArray &name, const QByteArray &value)
{
    return {{name, value}};
}
} // namespace

class TstServerErrors : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

private Q_SLOTS:
    // No users are registered here, so the verify_codes table and the console start out empty,
    // which some tests rely on.
    void init() { f = std::make_unique<ServerFixture>(); }
    void cleanup() { f.reset(); }

    // Each row breaks one thing in an otherwise acceptable request. An empty header name leaves
    // the headers as they are; otherwise that one header gets the given value.
    void refusedRequestsGetAPlainErrorEnvelope_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        // A well-formed login body, so the rows that use it can only fail on the route or the
        // signature.
        const QByteArray login = "v=ann%40example.com&pwd=0123456789abcdef0123456789abcdef";
        QTest::newRow("unknown action") << "bill/nothing" << QByteArray() << QByteArray() << login << 404
                                        << "未知的接口 bill/nothing";
        // This row and the next two each spoil a different header and get the same message, so the
        // reply does not tell which part of the signature failed.
        QTest::newRow("token of another request")
            << "account/login" << QByteArray("Tok") << QByteArray("0123456789abcdef0123456789abcdef") << login << 401
            << "请求签名无效";
        QTest::newRow("request id of another package")
            << "account/login" << QByteArray("Pkg") << QByteArray("com.other.app") << login << 401 << "请求签名无效";
        QTest::newRow("Act names another action")
            << "account/login" << QByteArray("Act") << QByteArray("register") << login << 401 << "请求签名无效";
        QTest::newRow("broken escape") << "account/login" << QByteArray() << QByteArray() << QByteArray("v=%zz") << 400
                                       << "表单格式错误";
        // The escapes themselves are valid, but the bytes FF and FE never occur in UTF-8 text.
        QTest::newRow("not UTF-8") << "account/login" << QByteArray() << QByteArray() << QByteArray("v=%ff%fe") << 400
                                   << "表单格式错误";
        // Fields cost a little each, so many of them (empty ones too) are refused before any is
        // decoded past the limit.
        QByteArray fields;
        // The loop includes the limit itself, so with a limit of 1000 it writes f0 to f1000, which
        // is one field too many.
        for (int i = 0; i <= kMaxFormFields; ++i)
            fields += "f" + QByteArray::number(i) + "=1&";
        // Cutting at the last f removes the final field and leaves exactly the permitted number.
        // The request then passes the count and fails at the next step, the missing v, which
        // proves that the limit itself is still accepted. The & left at the end does not count as
        // a field.
        QTest::newRow("as many fields as may come") << "account/login" << QByteArray() << QByteArray()
                                                    << fields.left(fields.lastIndexOf("f")) << 400 << "缺少参数 v";
        QTest::newRow("one field too many")
            << "account/login" << QByteArray() << QByteArray() << fields << 400 << "表单字段过多（最多 1000 个）";
        // Half of 9 * 1024 * 1024 is 4718592 repeats of two bytes, or 9437184 bytes in all. That
        // stays below the ten-megabyte body limit, so it has to be the field count that refuses
        // it.
        QTest::newRow("9 MB of empty fields")
            << "account/login" << QByteArray() << QByteArray() << QByteArray("=&").repeated(9 * 1024 * 1024 / 2) << 400
            << "表单字段过多（最多 1000 个）";
        QTest::newRow("JSON body") << "account/login" << QByteArray("Content-Type") << QByteArray("application/json")
                                   << QByteArray("{}") << 400 << "请求内容须为表单";
        QTest::newRow("missing parameter") << "account/login" << QByteArray() << QByteArray()
                                           << QByteArray("v=ann%40example.com") << 400 << "缺少参数 pwd";
        // The value decodes to {name, which begins like an object but does not parse.
        QTest::newRow("parameter not JSON") << "account/register" << QByteArray() << QByteArray()
                                            << QByteArray("v=%7Bname") << 400 << "参数 v 不是有效的 JSON 对象";
        QTest::newRow("number not a number") << "account/getverifycode" << QByteArray() << QByteArray()
                                             << QByteArray("v=ann%40example.com&t=one") << 400 << "参数 t 无效";
    }
    void refusedRequestsGetAPlainErrorEnvelope()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, body);
        QFETCH(int, ec);
        QFETCH(QString, em);
        ServerFixture::Options options;
        options.body = body;
        if (!header.isEmpty())
            options.headers = replaced(header, value);
        const TestReply reply = f->call(route, {}, nullptr, options);
        // The transport succeeded, so the HTTP status stays 200 and only ec tells of the refusal.
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(reply.em, em);
        QVERIFY(reply.data.isEmpty());
        // One of the rows calls the route that issues codes, so an empty table shows that it was
        // stopped before writing.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM verify_codes")).toInt(), 0);
    }

    // The same fields get a 200 when signed, so the missing signature is the only reason for the
    // refusal. A code issued anyway would have been printed, which is why the console must stay
    // empty.
    void unsignedRequestsAreRefused()
    {
        ServerFixture::Options options;
        options.sign = false;
        const TestReply reply = f->call(
            QStringLiteral("account/getverifycode"),
            {{QStringLiteral("v"), QStringLiteral("ann@example.com")}, {QStringLiteral("t"), QStringLiteral("1")}},
            nullptr, options);
        QCOMPARE(reply.ec, 401);
        QVERIFY(f->console().isEmpty());
    }

    void aRequestIdOlderThanTwoMinutesIsRefused()
    {
        // Signs the request as if the client's clock were off by the given milliseconds; a
        // negative shift makes the request older.
        const auto callMadeAt = [&](qint64 shiftMs) {
            ServerFixture::Options options;
            options.signShiftMs = shiftMs;
            return f
                ->call(QStringLiteral("client/init"), {{QStringLiteral("v"), QStringLiteral("-1")}}, nullptr, options)
                .ec;
        };
        QCOMPARE(callMadeAt(-121 * 1000), 401);
        QCOMPARE(callMadeAt(-100 * 1000), 200);
        // A clock slightly ahead of the server's is tolerated, but far less than one that is
        // behind: 5 seconds pass and 11 do not, while 100 seconds of age are still accepted.
        QCOMPARE(callMadeAt(5 * 1000), 200);
        QCOMPARE(callMadeAt(11 * 1000), 401);
    }

    // Token and uid are given as words, since the users they stand for are registered only when
    // sessionRules() runs. A code of 0 means that the row does not check it.
    void sessionRules_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("token"); // "own", "none", "bogus"
        QTest::addColumn<QString>("uid");   // "own", "other", ""
        QTest::addColumn<int>("ec");
        QTest::addColumn<int>("code");
        QTest::newRow("user call, own session") << "account/loginrecords2"
                                                << "own"
                                                << "own" << 200 << 0;
        // A missing or unknown session gives 8888 with code 40005, whereas a valid session used
        // with someone else's uid gives a plain 403.
        QTest::newRow("user call, no token") << "account/loginrecords2"
                                             << "none"
                                             << "" << 8888 << 40005;
        QTest::newRow("user call, unknown token") << "account/loginrecords2"
                                                  << "bogus"
                                                  << "own" << 8888 << 40005;
        QTest::newRow("user call, another user's id") << "account/loginrecords2"
                                                      << "own"
                                                      << "other" << 403 << 0;
        QTest::newRow("open call, anonymous") << "client/init"
                                              << "none"
                                              << "" << 200 << 0;
        // An open call needs no token, but one that is sent must be valid; it is not quietly
        // treated as anonymous.
        QTest::newRow("open call, unknown token") << "client/init"
                                                  << "bogus"
                                                  << "" << 8888 << 40005;
        QTest::newRow("open call, another user's id") << "client/init"
                                                      << "own"
                                                      << "other" << 403 << 0;
    }
    void sessionRules()
    {
        QFETCH(QString, route);
        QFETCH(QString, token);
        QFETCH(QString, uid);
        QFETCH(int, ec);
        QFETCH(int, code);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        ServerFixture::Options options;
        // For "none" no header is added at all. The bogus token is 64 times the letter a, which no
        // login handed out.
        if (token == u"own")
            options.headers.append({"utoken", ann.token.toUtf8()});
        else if (token == u"bogus")
            options.headers.append({"utoken", QByteArray(64, 'a')});
        // Rows without a uid still send the field, only empty, and this counts as naming no user.
        const QString id = uid == u"own" ? ann.id : uid == u"other" ? bob.id : QString();
        const TestReply reply = f->call(route, {{QStringLiteral("uid"), id}}, nullptr, options);
        QCOMPARE(reply.ec, ec);
        if (code)
            QCOMPARE(reply.code(), code);
    }

    void aFailedCallLeavesNothingBehind()
    {
        // The code is issued (and printed) inside the call that then fails on its own check:
        // a repeat within the minute is refused before anything is written.
        QCOMPARE(
            f->call(QStringLiteral("account/getverifycode"), {{QStringLiteral("v"), QStringLiteral("ann@example.com")},
                                                              {QStringLiteral("t"), QStringLiteral("1")}})
                .ec,
            200);
        // Counted after the first call, so the number includes the code it issued and only the
        // repeat is being measured.
        const int rows = f->db().value(QStringLiteral("SELECT COUNT(*) FROM verify_codes")).toInt();
        QCOMPARE(
            f->call(QStringLiteral("account/getverifycode"), {{QStringLiteral("v"), QStringLiteral("ann@example.com")},
                                                              {QStringLiteral("t"), QStringLiteral("1")}})
                .ec,
            429);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM verify_codes")).toInt(), rows);
    }

    void bodiesOverTenMegabytesAreRefused()
    {
        ServerFixture::Options options;
        // Two bytes for v= on top of 10 * 1024 * 1024 make 10485762, just over the limit.
        options.body = "v=" + QByteArray(10 * 1024 * 1024, 'a');
        const TestReply reply = f->call(QStringLiteral("account/login"), {}, nullptr, options);
        QCOMPARE(reply.status, 413);
        QCOMPARE(reply.ec, 413);
    }

    // Over the socket: a body far over the limit is cut off before it is read whole.
    void aHugeUploadIsCutOffOnTheConnection()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), f->server().port());
        QVERIFY(socket.waitForConnected(5000));
        // The announced length is 40 * 1024 * 1024 bytes, exactly the 160 chunks of 256 KiB that
        // the loop below could send at most.
        socket.write("POST /account/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                     "application/x-www-form-urlencoded\r\nContent-Length: 41943040\r\n\r\n");
        const QByteArray chunk(256 * 1024, 'a');
        QByteArray answer;
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
        // Stops as soon as the answer arrives or the connection drops, so the whole body is sent
        // only if the server fails to cut it off.
        for (int i = 0; i < 160 && !answer.contains("413") && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(chunk);
            // Runs the event loop, without which neither the written chunks would go out nor
            // readyRead be delivered.
            QTest::qWait(5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.contains("413"), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 413"));
        // The server closes the connection after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    }

    void overHttpTheServerAnswersOnLoopbackAndServesIcons()
    {
        QNetworkAccessManager manager;
        // Waits in an event loop for up to five seconds and returns the HTTP status. A request
        // that gets no answer has no status attribute and gives 0, which fails the comparison.
        const auto get = [&](const QString &path) {
            QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(f->server().baseUrl() + path)));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(5000);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QVERIFY(f->server().baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(get(QString()), 200);
        // The encoded slashes keep this a single name within the URL. Once decoded it would lead
        // out of the icons folder, and it gets the same 404 as an icon that does not exist.
        QCOMPARE(get(QStringLiteral("static/icons/..%2F..%2Fetc%2Fpasswd")), 404);
        QCOMPARE(get(QStringLiteral("static/icons/nothing.svg")), 404);
        // A local build reads its API host from this server.
        const LocalServer::Answer host =
            f->server().dispatch({"GET", QStringLiteral("/apihost.txt"), {}, QByteArray()});
        QCOMPARE(host.status, 200);
        QCOMPARE(QString::fromUtf8(host.body), f->server().baseUrl());
    }
};

QTEST_GUILESS_MAIN(TstServerErrors)
#include "tst_server_errors.moc"
