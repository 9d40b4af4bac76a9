// The object store of this server: upload tokens, the multipart upload to "/upload", what it
// refuses, whose keys a token may write, and the pictures served under "/objects/".

#include "base/ids.h"
#include "base/multipart.h"
#include "base/sessions.h"
#include "controllers/objects.h"
#include "server_data_helpers.h"
#include "server_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTest>

namespace {
const QByteArray kBoundary = "----pennora-test-boundary";
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("cover picture \r\n\r\n bytes");
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray("png bytes");

QStringList &captured()
{
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured() << message;
}

struct Part
{
    QByteArray name;
    QByteArray data;
    QByteArray fileName; // empty: a plain field
};

QByteArray multipart(const QList<Part> &parts)
{
    QByteArray body;
    for (const Part &part : parts) {
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + '"';
        if (!part.fileName.isEmpty())
            body += "; filename=\"" + part.fileName + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + part.data + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

QString keyOf(const QString &userId, const QString &prefix = QString())
{
    return prefix + userId + u'_' + Ids::randomHex(16);
}
} // namespace

class TstServerObjects : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;

    QString token(const TestUser &user, int kind = Objects::kAvatarOrCover)
    {
        const TestReply reply =
            f->call(QStringLiteral("common/uploadtoken"),
                    {{QStringLiteral("uid"), user.id}, {QStringLiteral("dt"), QString::number(kind)}}, user);
        return reply.data.value(QStringLiteral("v")).toString();
    }
    LocalServer::Answer post(const QByteArray &body, const QByteArray &contentType = QByteArray())
    {
        LocalServer::Request request;
        request.method = "POST";
        request.path = QStringLiteral("/upload");
        request.headers = {{"Content-Type", contentType.isNull() ? "multipart/form-data; boundary=" + kBoundary
                                                                  : contentType}};
        request.body = body;
        return f->server().dispatch(request);
    }
    LocalServer::Answer upload(const QString &key, const QString &token, const QByteArray &file = kJpeg)
    {
        return post(multipart({{"key", key.toUtf8(), {}}, {"token", token.toUtf8(), {}}, {"file", file, "c.jpg"}}));
    }
    // GET of the path with the session of the token ("utoken", as the program sends it); none
    // without one.
    LocalServer::Answer get(const QString &path, const QString &token)
    {
        LocalServer::Request request;
        request.method = "GET";
        request.path = path;
        if (!token.isNull())
            request.headers = {{"utoken", token.toUtf8()}};
        return f->server().dispatch(request);
    }
    int objectCount() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM objects")).toInt(); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    // A token of the user's, a key of the user's: stored, answered with the key and the bytes'
    // digest, and served under the key with any picture style; the token is kept only as its
    // digest and never logged.
    void uploadAndServe()
    {
        captured().clear();
        qInstallMessageHandler(capture);
        const QString t = token(ann);
        const QString key = keyOf(ann.id);
        const LocalServer::Answer answer = upload(key, t);
        qInstallMessageHandler(nullptr);
        QCOMPARE(answer.status, 200);
        const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(body.value(QStringLiteral("key")).toString(), key);
        QCOMPARE(body.value(QStringLiteral("hash")).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(kJpeg, QCryptographicHash::Sha256).toHex()));
        const QList<QJsonObject> rows = f->db().rows(QStringLiteral("SELECT key, userid, kind, content_type FROM objects"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(rows[0].value(QStringLiteral("kind")).toInt(), 2);
        QCOMPARE(rows[0].value(QStringLiteral("content_type")).toString(), QStringLiteral("image/jpeg"));
        QVERIFY(!f->db().exists(QStringLiteral("SELECT 1 FROM upload_tokens WHERE token_hash=?"), {t}));
        QVERIFY(f->db().exists(QStringLiteral("SELECT 1 FROM upload_tokens WHERE token_hash=?"), {Ids::sha256Hex(t)}));
        for (const QString &line : std::as_const(captured()))
            QVERIFY2(!line.contains(t), qPrintable(line));

        for (const QString &path : QStringList{QStringLiteral("/objects/") + key,
                                               QStringLiteral("/objects/") + key + QStringLiteral("!headimages")}) {
            const LocalServer::Answer served = get(path, ann.token);
            QCOMPARE(served.status, 200);
            QCOMPARE(served.contentType, QByteArray("image/jpeg"));
            QCOMPARE(served.body, kJpeg);
        }
        QCOMPARE(get(QStringLiteral("/objects/") + keyOf(ann.id), ann.token).status, 404);
        QCOMPARE(get(QStringLiteral("/objects/../pennora-local.db"), ann.token).status, 404);
    }

    // A bill image: a token of kind 1 for the user, the key of the user, stored as kind 1 and
    // served under the full-size and the thumbnail style the client asks for.
    void billImages()
    {
        const QString t = token(ann, 1);
        QVERIFY(!t.isEmpty());
        const QString key = keyOf(ann.id);
        QCOMPARE(upload(key, t).status, 200);
        QCOMPARE(f->db().value(QStringLiteral("SELECT kind FROM objects WHERE key=?"), {key}).toInt(), 1);
        for (const QString &style : {QStringLiteral("!webporigin"), QStringLiteral("!webpsmall240")}) {
            const LocalServer::Answer served = get(QStringLiteral("/objects/") + key + style, ann.token);
            QCOMPARE(served.status, 200);
            QCOMPARE(served.body, kJpeg);
        }
        // Bob's token does not write Ann's key.
        QCOMPARE(upload(keyOf(ann.id), token(bob, 1)).status, 403);
    }

    // Uploaded pictures are the users': one is served to a live session of its owner or of a
    // user who shares a book with the owner (bill pictures, avatars and covers show to the
    // members), to nobody else. Without a live session: 401; to anyone else it is as unknown.
    void aPictureIsServedToItsOwnerAndTheMembersOfTheirBooks_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<int>("status");
        QTest::newRow("no session") << "none" << 401;
        QTest::newRow("an unknown token") << "unknown" << 401;
        QTest::newRow("the owner's token changed") << "changed" << 401;
        QTest::newRow("an ended session") << "ended" << 401;
        QTest::newRow("the owner") << "ann" << 200;
        QTest::newRow("a member of the owner's book") << "bob" << 200;
        QTest::newRow("the owner, as a member of the other's book") << "ann in carol's book" << 200;
        QTest::newRow("a user who shares no book") << "carol" << 404;
        QTest::newRow("a member who left the book") << "dan" << 404;
    }
    void aPictureIsServedToItsOwnerAndTheMembersOfTheirBooks()
    {
        QFETCH(QString, viewer);
        QFETCH(int, status);
        const TestUser carol = f->registerUser(QStringLiteral("carol@example.com"));
        const TestUser dan = f->registerUser(QStringLiteral("dan@example.com"));
        // Ann's book with Bob, which Dan joined and left; Carol's own book.
        const qint64 book = TestData::newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(TestData::join(*f, ann, book, bob));
        QVERIFY(TestData::join(*f, ann, book, dan));
        QCOMPARE(f->call(QStringLiteral("book/quit"),
                         {{QStringLiteral("uid"), dan.id},
                          {QStringLiteral("bookid"), QString::number(book)},
                          {QStringLiteral("v"), dan.id}},
                         dan)
                     .ec,
                 200);
        const qint64 carols = TestData::newBook(*f, carol, QStringLiteral("旅行"));

        // A bill picture and an avatar (or cover) of the owner: Ann's, or Carol's once Ann joined
        // Carol's book.
        const bool carolsPictures = viewer == u"ann in carol's book";
        if (carolsPictures)
            QVERIFY(TestData::join(*f, carol, carols, ann));
        const TestUser &owner = carolsPictures ? carol : ann;
        QStringList keys;
        for (const int kind : {Objects::kBillImage, Objects::kAvatarOrCover}) {
            keys << keyOf(owner.id);
            QCOMPARE(upload(keys.last(), token(owner, kind)).status, 200);
        }

        const QHash<QString, QString> tokens{{QStringLiteral("unknown"), Ids::randomHex(16)},
                                             {QStringLiteral("changed"), ann.token.chopped(1) + u'x'},
                                             {QStringLiteral("ended"), ann.token},
                                             {QStringLiteral("ann"), ann.token},
                                             {QStringLiteral("bob"), bob.token},
                                             {QStringLiteral("ann in carol's book"), ann.token},
                                             {QStringLiteral("carol"), carol.token},
                                             {QStringLiteral("dan"), dan.token}};
        if (viewer == u"ended")
            f->context().shiftClock((Sessions::kIdleLimitSec + 60) * 1000);
        for (const QString &key : std::as_const(keys)) {
            for (const QString &style : {QString(), QStringLiteral("!webpsmall240")}) {
                const LocalServer::Answer served = get(QStringLiteral("/objects/") + key + style, tokens.value(viewer));
                QCOMPARE(served.status, status);
                QCOMPARE(served.body == kJpeg, status == 200);
            }
        }
    }

    // What the store refuses; nothing is stored then.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << "no token" << 400;
        QTest::newRow("unknown token") << "unknown token" << 401;
        QTest::newRow("expired token") << "expired token" << 401;
        QTest::newRow("key of another user") << "bob's key" << 403;
        QTest::newRow("key of another kind") << "import key" << 403;
        QTest::newRow("key with a path") << "path key" << 403;
        QTest::newRow("not a picture") << "not a picture" << 400;
        QTest::newRow("empty file") << "empty file" << 400;
        QTest::newRow("not multipart") << "form body" << 400;
        QTest::newRow("no end") << "cut body" << 400;
        QTest::newRow("no file") << "no file" << 400;
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        const QString t = token(ann);
        const QString key = keyOf(ann.id);
        LocalServer::Answer answer;
        if (what == u"no token") {
            answer = post(multipart({{"key", key.toUtf8(), {}}, {"file", kJpeg, "c.jpg"}}));
        } else if (what == u"unknown token") {
            answer = upload(key, t + u'x');
        } else if (what == u"expired token") {
            f->context().shiftClock(Objects::kTokenLifetimeMs + 1000);
            answer = upload(key, t);
        } else if (what == u"bob's key") {
            answer = upload(keyOf(bob.id), t);
        } else if (what == u"import key") {
            answer = upload(keyOf(ann.id, QStringLiteral("importfile/")), t);
        } else if (what == u"path key") {
            answer = upload(QStringLiteral("../") + key, t);
        } else if (what == u"not a picture") {
            answer = upload(key, t, "<html><script>alert(1)</script></html>");
        } else if (what == u"empty file") {
            answer = upload(key, t, QByteArray());
        } else if (what == u"form body") {
            answer = post("key=" + key.toUtf8() + "&token=" + t.toUtf8(), "application/x-www-form-urlencoded");
        } else if (what == u"cut body") {
            answer = post(multipart({{"key", key.toUtf8(), {}}, {"token", t.toUtf8(), {}}, {"file", kJpeg, "c.jpg"}})
                              .chopped(kBoundary.size() + 6));
        } else if (what == u"no file") {
            answer = post(multipart({{"key", key.toUtf8(), {}}, {"token", t.toUtf8(), {}}}));
        }
        QCOMPARE(answer.status, status);
        QVERIFY(QJsonDocument::fromJson(answer.body).object().contains(QStringLiteral("error")));
        QCOMPARE(objectCount(), 0);
    }

    // A user keeps so many files and bytes, no more; another user's uploads do not count.
    void eachUserKeepsSoMuch_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("kept"); // of four pictures of 20 bytes
        QTest::newRow("files") << 3 << qint64(1000) << 3;
        QTest::newRow("bytes") << 100 << qint64(70) << 3;
        QTest::newRow("bytes to the last one") << 100 << qint64(80) << 4;
    }
    void eachUserKeepsSoMuch()
    {
        QFETCH(int, files);
        QFETCH(qint64, bytes);
        QFETCH(int, kept);
        f = std::make_unique<ServerFixture>([&](ServerOptions &options) {
            options.uploadFilesPerUser = files;
            options.uploadBytesPerUser = bytes;
        });
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        const QByteArray picture = kPng + QByteArray(20 - kPng.size(), 'x');
        QList<int> statuses;
        for (int i = 0; i < 5; ++i)
            statuses << upload(keyOf(ann.id), token(ann, i % 2 ? Objects::kBillImage : Objects::kAvatarOrCover), picture)
                            .status;
        QList<int> expected(5, 413);
        for (int i = 0; i < kept; ++i)
            expected[i] = 200;
        QCOMPARE(statuses, expected);
        QCOMPARE(objectCount(), kept);
        // The import file that would pass the limit is refused as well; Bob still uploads.
        QCOMPARE(upload(keyOf(ann.id, QStringLiteral("importfile/")), token(ann, Objects::kImportFile), picture).status,
                 413);
        QCOMPARE(upload(keyOf(bob.id), token(bob), picture).status, 200);
    }

    // A token carries so many bytes of uploads, then is used up (a token that leaked fills no
    // more of its user's room than that); a refused upload uses none of it, and a new token
    // uploads again.
    void aTokenCarriesSoManyBytes()
    {
        f = std::make_unique<ServerFixture>([](ServerOptions &options) { options.uploadBytesPerToken = 50; });
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        const QByteArray picture = kPng + QByteArray(20 - kPng.size(), 'x');
        const QString t = token(ann);
        const QString first = keyOf(ann.id);
        QCOMPARE(upload(first, t, picture).status, 200);
        QCOMPARE(upload(first, t, picture).status, 409); // refused: uses nothing
        QCOMPARE(upload(keyOf(ann.id), t, picture).status, 200);
        const LocalServer::Answer spent = upload(keyOf(ann.id), t, picture);
        QCOMPARE(spent.status, 401);
        QVERIFY(QJsonDocument::fromJson(spent.body)
                    .object()
                    .value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("used up")));
        QCOMPARE(objectCount(), 2);
        // A smaller file still fits what is left.
        QCOMPARE(upload(keyOf(ann.id), t, kPng.left(10)).status, 200);
        const QString fresh = token(ann);
        QCOMPARE(upload(keyOf(ann.id), fresh, picture + QByteArray(40, 'x')).status, 401); // more than a token carries
        QCOMPARE(upload(keyOf(ann.id), fresh, picture).status, 200);
        QCOMPARE(objectCount(), 4);
    }

    // A key is written once; another user's token cannot overwrite it either.
    void aTakenKeyStays()
    {
        const QString key = keyOf(ann.id);
        QCOMPARE(upload(key, token(ann)).status, 200);
        QCOMPARE(upload(key, token(ann), kPng).status, 409);
        QCOMPARE(upload(key, token(bob), kPng).status, 403);
        QCOMPARE(get(QStringLiteral("/objects/") + key, ann.token).body, kJpeg);
    }

    // Import files are kept for the server to read, never served to anyone.
    void importFilesAreNotServed()
    {
        const QString key = keyOf(ann.id, QStringLiteral("importfile/"));
        QCOMPARE(upload(key, token(ann, Objects::kImportFile), "date,amount\n2025-01-01,3\n").status, 200);
        QCOMPARE(objectCount(), 1);
        QCOMPARE(get(QStringLiteral("/objects/") + key, ann.token).status, 404);
        QCOMPARE(get(QStringLiteral("/objects/importfile/") + key.section(u'/', 1), ann.token).status, 404);
    }

    // The device configuration names this server's object host for covers.
    void theClientConfigurationNamesTheObjectHost()
    {
        const TestReply init = f->call(QStringLiteral("client/init"), {{QStringLiteral("uid"), ann.id}}, ann);
        QCOMPARE(init.ec, 200);
        QCOMPARE(init.data.value(QStringLiteral("configs")).toObject().value(QStringLiteral("pub_image_host")).toString(),
                 f->context().baseUrl() + QStringLiteral("objects/"));
    }

    // The multipart reader: fields in order, quoted names, file names and types, data with
    // line breaks; malformed bodies give nothing.
    void multipartReader()
    {
        const QByteArray body =
            multipart({{"key", "k1", {}}, {"file", "line\r\nbreak\r\n--almost", "a b.png"}, {"empty", "", {}}});
        const std::optional<QList<MultipartField>> fields = Multipart::parse(body, kBoundary);
        QVERIFY(fields);
        QCOMPARE(fields->size(), 3);
        QCOMPARE(fields->at(0).name, QStringLiteral("key"));
        QCOMPARE(fields->at(0).data, QByteArray("k1"));
        QVERIFY(!fields->at(0).fileName);
        QCOMPARE(fields->at(1).fileName, std::optional<QString>(QStringLiteral("a b.png")));
        QCOMPARE(fields->at(1).contentType, QByteArray("application/octet-stream"));
        QCOMPARE(fields->at(1).data, QByteArray("line\r\nbreak\r\n--almost"));
        QCOMPARE(fields->at(2).data, QByteArray());
        QCOMPARE(Multipart::boundary("multipart/form-data; boundary=\"" + kBoundary + "\""),
                 std::optional<QByteArray>(kBoundary));
        QVERIFY(!Multipart::boundary("text/plain; boundary=x"));
        QVERIFY(!Multipart::boundary("multipart/form-data"));
        QVERIFY(!Multipart::parse(body.left(body.size() / 2), kBoundary));
        QVERIFY(!Multipart::parse("no delimiter at all", kBoundary));
        QList<Part> many;
        for (int i = 0; i <= Multipart::kMaxFields; ++i)
            many.append({"f" + QByteArray::number(i), "x", {}});
        QVERIFY(!Multipart::parse(multipart(many), kBoundary));
    }
};

QTEST_GUILESS_MAIN(TstServerObjects)
#include "tst_server_objects.moc"
