// The feedback page's generated HTML read back: the data object it posts (fields, their order
// and values per system and user), texts that could end the script or the string kept inside
// it, the post address and the product id.

#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "ui/webview/tu_cao_html.h"
#include "ui/webview/tu_cao_page.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using Fields = TuCaoHTML::Fields;
// Generates the feedback page for made-up devices and users and reads the result back, instead of
// comparing it with a stored page. installDevice() and logIn() set the state first, then
// TuCaoPage::postHtml() builds the text from it, and readData() turns the script's data object
// into an ordered list of name and value pairs. The escaping is tested twice: alone through
// jsString(), and within the whole page with hostile nicknames. The metatype declaration lets such
// a list be a column of a data table.
Q_DECLARE_METATYPE(Fields)

namespace {
// Only fills the page's first argument; no test here reads it back.
const QString kSite = QStringLiteral("https://www.pennora.app/");

// The object `data` of the page as the script would see it, with its keys in their order.
Fields readData(const QString &html)
{
    // The lazy match runs over several lines and stops at the first line that starts with "};". A
    // value cannot end it early, because line breaks inside values are written as escapes.
    static const QRegularExpression declaration(QStringLiteral("var data = (\\{.*?\\n\\});"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // Without a match this is empty, the parse below gives no object and the caller gets an empty
    // list, so its comparison fails.
    const QString object = declaration.match(html).captured(1);
    const QJsonDocument doc = QJsonDocument::fromJson(object.toUtf8());
    if (!doc.isObject())
        return {};
    // The literal keeps the order; read the keys in the order they are written.
    Fields out;
    // QJsonObject sorts its keys, so the order has to come from the text. A key is recognised by
    // its line: four spaces, the quoted name, a colon and a space.
    static const QRegularExpression key(QStringLiteral("^    (\"[^\"]*\"): "), QRegularExpression::MultilineOption);
    auto it = key.globalMatch(object);
    while (it.hasNext()) {
        // The name is still in quotes. Wrapped in brackets it becomes a one-item JSON list, which
        // the parser accepts and unescapes: "openid" is read from ["openid"].
        const QString name =
            QJsonDocument::fromJson("[" + it.next().captured(1).toUtf8() + "]").array().at(0).toString();
        // A value that is not a string reads as empty here, so the expected fields must all be
        // strings.
        out.append({name, doc.object().value(name).toString()});
    }
    return out;
}

// Brand and store channel are set for every system. The expected rows can thus show that they are
// used on Android and left out elsewhere.
void installDevice(OsKind os, SystemDetails details = {})
{
    auto device = std::make_unique<FakeDeviceInfo>();
    device->osKind = os;
    device->brandText = QStringLiteral("Xiaomi");
    device->storeChannelText = QStringLiteral("xiaomi");
    device->details = std::move(details);
    DeviceInfo::setInstance(std::move(device));
}

// Logs in through the account manager, where the page looks for the user. The token is a
// recognisable text so that userFields() can check that it does not get into the posted data.
// Returns false when the login was not taken over.
bool logIn(const QString &id, const QString &name, const QString &avatar)
{
    User user;
    user.id = id;
    user.name = name;
    user.avatar = avatar;
    return QCoro::waitFor(AccountManager::instance().takeOverLogin(user, QStringLiteral("tok-9"), nullptr));
}
} // namespace

// Every data row gets a new environment, so a user logged in by one row is not there for the next.
// The fake device is replaced by each installDevice() call.
class TstTuCaoHtml : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // The device fields by system (nobody logged in: no user fields).
    void deviceFields_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<Fields>("expected");
        const QString version = QStringLiteral("1.2.3-123");
        // The tests' system prefers Chinese (LANGUAGE=zh_CN, tests/CMakeLists.txt).
        const QString locale = QStringLiteral(";code=zh_CN;lang=zh;country=CN");
        // Start of every customInfo value; the market code and the locale follow. On Android this
        // gives "package_com.example.pennora/market_xiaomi;code=zh_CN;lang=zh;country=CN".
        const QString package = QStringLiteral("package_com.example.pennora/market_");
        // The device is named by brand and model, "Xiaomi" and "2211133C", and the system by its
        // SDK level, 33.
        QTest::newRow("Android") << int(OsKind::Android)
                                 << Fields{{"clientInfo", "Xiaomi 2211133C"},
                                           {"clientVersion", version},
                                           {"os", "Android 33"},
                                           {"customInfo", package + QStringLiteral("xiaomi") + locale}};
        // Here the model is followed by the system's name, and the os field holds the version
        // alone.
        QTest::newRow("iOS") << int(OsKind::IOS)
                             << Fields{
                                    {"clientInfo", "iPhone15,2 iOS"},
                                    {"clientVersion", version},
                                    {"os", "17.1"},
                                    {"customInfo", package + QString::fromUtf8(BuildSettings::marketCodeIos) + locale}};
        // On desktops the os field is empty but still sent, so the service gets the same four
        // fields from every system.
        QTest::newRow("Linux") << int(OsKind::Linux)
                               << Fields{{"clientInfo", "Linux"},
                                         {"clientVersion", version},
                                         {"os", ""},
                                         {"customInfo",
                                          package + QString::fromUtf8(BuildSettings::marketCodeLinux) + locale}};
        QTest::newRow("Windows") << int(OsKind::Windows)
                                 << Fields{{"clientInfo", "Windows"},
                                           {"clientVersion", version},
                                           {"os", ""},
                                           {"customInfo",
                                            package + QString::fromUtf8(BuildSettings::marketCodeWindows) + locale}};
        QTest::newRow("macOS") << int(OsKind::MacOS)
                               << Fields{{"clientInfo", "MacOS"},
                                         {"clientVersion", version},
                                         {"os", ""},
                                         {"customInfo",
                                          package + QString::fromUtf8(BuildSettings::marketCodeMacos) + locale}};
        // A system that is not known gives "UNKNOWN" both as the device and as the market code.
        QTest::newRow("other") << int(OsKind::Other)
                               << Fields{{"clientInfo", "UNKNOWN"},
                                         {"clientVersion", version},
                                         {"os", ""},
                                         {"customInfo", package + QStringLiteral("UNKNOWN") + locale}};
    }
    void deviceFields()
    {
        QFETCH(int, os);
        QFETCH(Fields, expected);
        const OsKind kind = OsKind(os);
        SystemDetails details;
        // Only phones get details. The other systems keep the defaults, which their rows expect
        // not to show up.
        if (kind == OsKind::Android) {
            details.model = QStringLiteral("2211133C");
            details.sdkLevel = 33;
        } else if (kind == OsKind::IOS) {
            details.model = QStringLiteral("iPhone15,2");
            details.osName = QStringLiteral("iOS");
            details.osVersion = QStringLiteral("17.1");
        }
        // The device has to be in place before the page gathers its fields.
        installDevice(kind, details);

        TuCaoPage page(kSite);
        const QString html = QCoro::waitFor(page.postHtml());
        // Compares the whole list, so a changed order or an extra field, such as one about a user,
        // fails too.
        QCOMPARE(readData(html), expected);
    }

    // A signed-in user's fields come first; the nickname reaches the service as typed, whatever
    // it holds, and nothing in it can end the string or the script.
    void userFields_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("openid");
        // The openid is the user id with a "u" replaced by "tc": "u1001" becomes "tc1001".
        QTest::newRow("plain") << "u1001"
                               << "小明"
                               << "tc1001";
        // The second "u" stays, so the replacement must not run over the whole text.
        QTest::newRow("only the first u") << "u12u34"
                                          << "a"
                                          << "tc12u34";
        // The first "u" is replaced wherever it stands, not just at the start of the id.
        QTest::newRow("u inside") << "93u7u"
                                  << "a"
                                  << "93tc7u";
        // An id without a "u" is passed on unchanged.
        QTest::newRow("no u") << "9988"
                              << "a"
                              << "9988";
        // The final backslash matters most: written as it is, it would escape the closing quote of
        // the string.
        QTest::newRow("quotes and line breaks") << "u1"
                                                << "他说\"你好\"\n第二行\r\n'单引号'\\"
                                                << "tc1";
        // An HTML parser ends a script at this tag even inside a JavaScript string, so escaping
        // the quotes is not enough.
        QTest::newRow("end of script") << "u1"
                                       << "</script><script>alert(1)</script>"
                                       << "tc1";
        // The entity has to come back as "&amp;" and not as "&", since scripts do not decode
        // entities.
        QTest::newRow("html comment and entities") << "u1"
                                                   << "<!-- &amp; -->"
                                                   << "tc1";
        // U+2028 and U+2029 are valid inside JSON strings, but older JavaScript takes them for
        // line ends, which would break the string.
        QTest::newRow("line separators") << "u1" << QString::fromUtf16(u"a\u2028b\u2029c") << "tc1";
    }
    void userFields()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, openid);
        installDevice(OsKind::Linux);
        // The avatar address has an "&" in it, so the escaping is tested on a second field too.
        QVERIFY(logIn(id, name, QStringLiteral("https://img.example.com/a.png?x=1&y=2")));

        // The temporary page lives until the end of the full statement, so it is still there while
        // waitFor() runs its coroutine.
        const QString html = QCoro::waitFor(TuCaoPage(kSite).postHtml());
        const Fields data = readData(html);
        // Three user fields and the four device fields. The check also guards the at() calls below
        // against a list that is too short.
        QCOMPARE(data.size(), 7);
        // Read back through the JSON parser, the nickname must equal what was typed, character for
        // character.
        QCOMPARE(data.at(0), qMakePair(QStringLiteral("nickname"), name));
        QCOMPARE(data.at(1),
                 qMakePair(QStringLiteral("avatar"), QStringLiteral("https://img.example.com/a.png?x=1&y=2")));
        QCOMPARE(data.at(2), qMakePair(QStringLiteral("openid"), openid));
        QCOMPARE(data.at(3).first, QStringLiteral("clientInfo"));

        // One script, ended only by its own closing tag; no raw "<", ">", "&" or separator inside.
        QCOMPARE(html.count(QStringLiteral("</script>")), 1);
        QCOMPARE(html.count(QStringLiteral("<script>")), 1);
        const QString script = html.section(QStringLiteral("<script>"), 1).section(QStringLiteral("</script>"), 0, 0);
        // Only the data object is searched, because the code after it may well use "<" or "&" as
        // operators.
        const QString dataText = script.section(QStringLiteral("var data = "), 1).section(QStringLiteral("\n};"), 0, 0);
        // "\n" is left out of the list, since the object itself is laid out over several lines.
        for (const QString &raw : {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"),
                                   QString(QChar(0x2028)), QString(QChar(0x2029)), QStringLiteral("\r")})
            QVERIFY2(!dataText.contains(raw), qPrintable(raw));
        // The login token belongs to the account and must not be posted with the feedback.
        QVERIFY(!dataText.contains(QStringLiteral("tok-9")));
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "abc 中文"
                               << "\"abc 中文\"";
        QTest::newRow("quote and backslash") << "a\"b\\c"
                                             << "\"a\\\"b\\\\c\"";
        // Common control characters get their short escapes; the "control" row shows the
        // four-digit form for one that has none.
        QTest::newRow("line breaks and tab") << "a\nb\rc\td"
                                             << "\"a\\nb\\rc\\td\"";
        QTest::newRow("markup") << "</script>&"
                                << "\"\\u003C/script\\u003E\\u0026\"";
        QTest::newRow("separators") << QString::fromUtf16(u"\u2028\u2029") << "\"\\u2028\\u2029\"";
        QTest::newRow("control") << QString(QChar(0x01)) << "\"\\u0001\"";
        // The literal is enclosed in double quotes, so a single quote cannot end it. Escaping it
        // as \' would also make the text invalid JSON.
        QTest::newRow("single quote kept") << "it's"
                                           << "\"it's\"";
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        // The expected literal includes the enclosing quotes, which jsString() adds itself, so
        // callers must not add their own.
        QCOMPARE(TuCaoHTML::jsString(text), literal);
        // A valid JSON string too: it reads back as the text.
        QCOMPARE(QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString(), text);
    }

    // The form goes to the given post address, else to the product's page; the title, the
    // product id and the call that posts as soon as the page loads.
    void documentShape_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("action");
        // An empty post address selects the default. The address is expected unescaped, which
        // holds as long as it has no character that jsString() would change.
        QTest::newRow("default") << QString() << QString::fromUtf8(BuildSettings::feedbackHomeUrl);
        QTest::newRow("bank feedback") << QStringLiteral("https://support.example.com/post/9?a=1&b=2")
                                       << QStringLiteral("https://support.example.com/post/9?a=1\\u0026b=2");
    }
    void documentShape()
    {
        QFETCH(QString, post);
        QFETCH(QString, action);
        installDevice(OsKind::Android);
        const QString html = QCoro::waitFor(TuCaoPage(kSite, QString(), post).postHtml());
        QVERIFY(html.contains(QStringLiteral("<title>打小报告</title>")));
        QVERIFY(html.contains(QStringLiteral("<body>\n<script>")));
        // The closing quote is part of the search, so an address with something added at its end
        // does not match.
        QVERIFY(html.contains(QStringLiteral("form.action = \"") + action + u'"'));
        QVERIFY(html.contains(QStringLiteral("form.method = 'POST';")));
        QVERIFY(html.contains(QStringLiteral("Tucao.request(\"") + QString::fromUtf8(BuildSettings::feedbackProductId) +
                              QStringLiteral("\", data);")));
        // The call is the last statement of the script, so the form is sent while the page loads,
        // without a click.
        QVERIFY(html.trimmed().endsWith(QStringLiteral("handleOnclick();\n</script>\n</body>\n</html>")));
        // The data must be assigned ahead of the closing call that posts it; this pins it in front
        // of the function.
        QVERIFY(html.indexOf(QStringLiteral("var data = ")) < html.indexOf(QStringLiteral("function handleOnclick()")));
    }
};

QTEST_MAIN(TstTuCaoHtml)
#include "tst_tu_cao_html.moc"
