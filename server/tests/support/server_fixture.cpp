/*
 * Runs a real server inside the test process and talks to it as the client would. The constructor
 * starts it on a temporary folder. From then on request() builds and signs a request, call() hands
 * it to the dispatcher, and reply() unpacks the JSON envelope. Console lines gathered by the sink
 * feed lastCode(), which registerUser() needs to finish a registration. The last signed time of
 * each route is kept between requests, so request() changes the fixture and takes no lock.
 */
#include "server_fixture.h"

#include "pennora/build_settings.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {
const QByteArray kPackage = "com.dalvimo.pennora.fltlinux";
const QByteArray kVersion = "1";

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}
} // namespace

// An error with ec 8888 carries a JSON object as its message text. A plain text message does not
// parse and gives 0.
int TestReply::code() const
{
    return QJsonDocument::fromJson(em.toUtf8()).object().value(QStringLiteral("code")).toInt();
}

ServerFixture::ServerFixture(const std::function<void(ServerOptions &)> &adjust)
{
    ServerOptions options;
    options.dataDir = m_dir.filePath(QStringLiteral("data"));
    // The account tests look for this count in the stored hash, as "pbkdf2-sha256$1000$".
    options.passwordIterations = 1000;
    options.keyFile = m_dir.filePath(QStringLiteral("local-server.key"));
    if (m_database.target().isPostgres())
        options.store = m_database.target();
    // Runs after the defaults are set, so a test can override each of them, the store included.
    if (adjust)
        adjust(options);
    m_server = std::make_unique<LocalServer>(options);
    // Set before start(), so lines printed during the start are collected too. The lambda holds
    // this fixture's address.
    m_server->context().setConsoleSink([this](const QString &line) { m_console << line; });
    QString error;
    if (!m_server->start(&error))
        qFatal("the test server did not start: %s", qPrintable(error));
}

ServerFixture::~ServerFixture() = default;

QString ServerFixture::json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString ServerFixture::json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString ServerFixture::digest(const QString &password)
{
    return QString::fromLatin1(md5Hex(password.trimmed().toUtf8()));
}

// Keys and values are both escaped, so a separator inside a value cannot split it: v = "a&b" and t
// = "1" become "v=a%26b&t=1".
QByteArray ServerFixture::encodeForm(const Fields &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QList<QPair<QByteArray, QByteArray>> ServerFixture::signingHeaders(const QString &ctrl, const QString &act, qint64 atMs)
{
    // The stamp is sent in no header of its own; it only enters the hash below.
    const qint64 stamp = atMs + kVersion.toLongLong() + QByteArray(BuildSettings::requestIdOffset).toLongLong();
    const QByteArray c = ctrl.toUtf8();
    const QByteArray a = act.toUtf8();
    const QByteArray id = md5Hex(kPackage + QByteArray::number(stamp) + c + a + BuildSettings::requestIdSalt);
    // The token nests two hashes over the id's hex text, so the id must be complete first. Fields
    // and body are not covered, which lets request() add "fr" after signing.
    const QByteArray tok =
        md5Hex(id + BuildSettings::requestTokenSalt + c + md5Hex(id + BuildSettings::requestTokenInnerSalt) + a);
    return {{"Pkg", kPackage}, {"VS", kVersion}, {"Ctrl", c}, {"Act", a}, {"Reqidv2", id}, {"Tok", tok}};
}

LocalServer::Request ServerFixture::request(const QString &route, Fields fields, const TestUser *as,
                                            const CallOptions &options)
{
    const QString ctrl = route.section(u'/', 0, 0);
    const QString act = route.section(u'/', 1);
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"},
                                                 {"devid", options.deviceId},
                                                 {"Devname", "Test%20Device"},
                                                 {"Content-Type", "application/x-www-form-urlencoded;charset=utf-8"}};
    if (options.sign) {
        // A route not signed before starts at 0. With last = 5000 and the clock still at 5000 the
        // stamp becomes 5001, and the next one 5002. A stamp a second or more behind the last, as
        // a negative signShiftMs gives, is kept as asked.
        qint64 &last = m_lastSignedMs[route];
        qint64 stamp = context().nowMs() + options.signShiftMs;
        if (stamp <= last && last - stamp < 1000)
            stamp = last + 1;
        last = stamp;
        headers += signingHeaders(ctrl, act, stamp);
    }
    if (as) {
        fields.append({QStringLiteral("fr"), as->id});
        headers.append({"utoken", as->token.toUtf8()});
    }
    for (const auto &extra : options.headers) {
        // Names are compared without case, and an extra also replaces an earlier extra, so the
        // last one wins.
        headers.removeIf([&](const auto &h) { return h.first.compare(extra.first, Qt::CaseInsensitive) == 0; });
        headers.append(extra);
    }
    // Tests for null, not empty: a body set to "" is sent as an empty body. A body that is set
    // drops the fields, "fr" among them.
    return {"POST", u'/' + route, headers, options.body.isNull() ? encodeForm(fields) : options.body, options.peer};
}

TestReply ServerFixture::call(const QString &route, Fields fields, const TestUser *as, const CallOptions &options)
{
    return reply(m_server->dispatch(request(route, std::move(fields), as, options)));
}

TestReply ServerFixture::reply(const LocalServer::Answer &answer)
{
    TestReply reply;
    reply.status = answer.status;
    const QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
    // A body that is not a JSON object leaves ec at -1 and the other envelope values empty.
    reply.ec = envelope.value(QStringLiteral("ec")).toInt(-1);
    reply.em = envelope.value(QStringLiteral("em")).toString();
    reply.data = envelope.value(QStringLiteral("data")).toObject();
    return reply;
}

QString ServerFixture::lastCode(const QString &account) const
{
    // The account is compared whole, so it must be given as the server prints it, such as
    // "13800138000" for a number typed with spaces.
    const QRegularExpression line(QStringLiteral("^验证码 (\\S+) \\[[^\\]]+\\]: (\\d{6})"));
    for (qsizetype i = m_console.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch match = line.match(m_console.at(i));
        if (match.hasMatch() && match.captured(1) == account)
            return match.captured(2);
    }
    return QString();
}

TestUser ServerFixture::registerUser(const QString &account, const QString &password)
{
    // This uses up the account's code request for the minute; a test that needs another code first
    // shifts the clock.
    const TestReply code = call(QStringLiteral("account/getverifycode"),
                                {{QStringLiteral("v"), account}, {QStringLiteral("t"), QStringLiteral("1")}});
    if (code.ec != 200)
        qFatal("getverifycode for %s: %d %s", qPrintable(account), code.ec, qPrintable(code.em));
    const QJsonObject profile{{QStringLiteral("name"), account.section(u'@', 0, 0)},
                              {QStringLiteral("gender"), QStringLiteral("1")},
                              {QStringLiteral("pwd"), digest(password)},
                              {QStringLiteral("code"), lastCode(account)},
                              {QStringLiteral("account"), account},
                              {QStringLiteral("avatar"), QString()}};
    const TestReply reply =
        call(QStringLiteral("account/register"),
             {{QStringLiteral("v"), QString::fromUtf8(QJsonDocument(profile).toJson(QJsonDocument::Compact))}});
    if (reply.ec != 200)
        qFatal("register %s: %d %s", qPrintable(account), reply.ec, qPrintable(reply.em));
    return {reply.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
            reply.data.value(QStringLiteral("token")).toString(), account};
}
