/*
 * Calls methods of the network API classes against a fake local server and checks both directions:
 * the route, form, headers and client time-outs that go out, and what the parser makes of the
 * reply. One data table of EndpointCase rows feeds a single test body; Reader functions turn
 * differently typed results into short strings so that all rows can share one expected-text
 * column. init() builds environment, server and signed-in user before each row, and cleanup()
 * drops them, so a row cannot lean on an earlier one's server. Two further tests cover the error
 * callback of an import submission, first by itself and then through a complete call.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/config/configs.h"
#include "core/network/api/account_api.h"
#include "core/network/api/asset_api.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/book_api.h"
#include "core/network/api/budget_api.h"
#include "core/network/api/card_api.h"
#include "core/network/api/category_api.h"
#include "core/network/api/client_api.h"
#include "core/network/api/common_api.h"
#include "core/network/api/currency_api.h"
#include "core/network/api/import_api.h"
#include "core/network/api/installment_api.h"
#include "core/network/api/repeat_task_api.h"
#include "core/network/api/stat_api.h"
#include "core/network/api/user_api.h"
#include "core/network/common_request.h"
#include "core/network/http_client.h"
#include "core/network/parser/account_parsers.h"
#include "core/network/parser/asset_parsers.h"
#include "core/network/parser/bill_parsers.h"
#include "core/network/parser/book_parsers.h"
#include "core/network/parser/category_parsers.h"
#include "core/network/parser/import_parsers.h"
#include "core/network/parser/installment_parsers.h"
#include "core/network/parser/stat_parsers.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

using Form = QList<QPair<QString, QString>>;
using Reader = std::function<QString(const APIResult &)>;

// Signed in by init(), so it is expected twice in many rows: as the "uid" that the method sends
// itself and as the "fr" that is added to every form.
const QString kUid = QStringLiteral("u1");

// One endpoint method with what it must send and what its parser makes of a minimal reply.
struct EndpointCase
{
    // Kept as a function and not as a task, because the rows are built before init() has run; the
    // request may start only once the test body invokes it, with server and user in place.
    std::function<QCoro::Task<APIResult>()> call;
    QString route;    // "controller/action"
    Form form;        // in order; the request layer's "fr" follows
    QByteArray reply; // the reply's data object, JSON text
    Reader read;      // the parser's result in a few words ("wrong type" for another parser's)
    QString expected;
    QByteArray timeZone = QByteArray(); // the time-zone header; null: none sent
    int ownTimeOutSec = 0;              // a client of its own with this time-out; 0: the shared client
};

// Which client carried a call, and its time-outs.
struct ClientUsed
{
    // The values are copied out of the client while the observer runs, so the later checks do not
    // need the client to be alive still.
    bool shared = false;
    int connectMs = 0;
    int receiveMs = 0;
};

// Readers return this when dataAs gives them a null pointer. A result of an unexpected type then
// shows up as a failed text comparison instead of a null dereference.
QString wrongType()
{
    return QStringLiteral("wrong type");
}

// A list parser's result: the number of rows.
template <typename T> Reader countOf()
{
    return [](const APIResult &r) -> QString {
        // T has to be the exact element type that the parser stores, since the whole QList<T> is
        // asked for. The reply {"list":[{"id":11}]} read with countOf<Bill>() gives "1", and an
        // empty list gives "0", which differs from "wrong type".
        const auto *list = r.dataAs<QList<T>>();
        return list ? QString::number(list->size()) : wrongType();
    };
}

// An object parser's result of type T, described by fn.
template <typename T, typename Fn> Reader valueOf(Fn fn)
{
    // fn is captured by copy because the returned reader is stored in a row and runs long after
    // this call has ended.
    return [fn](const APIResult &r) -> QString {
        const auto *value = r.dataAs<T>();
        return value ? fn(*value) : wrongType();
    };
}

// A record or none.
template <typename R> Reader recordOf()
{
    // Keeps two failures apart: an empty optional of the right type reads "none", while data of
    // another type reads "wrong type". Parsers that hold a plain R instead of std::optional<R>
    // therefore do not match this reader.
    return valueOf<std::optional<R>>([](const std::optional<R> &record) -> QString {
        return record ? QStringLiteral("record") : QStringLiteral("none");
    });
}

// For replies that carry one string. An optional without a value reads "none", so a reply whose
// text is really "none" could not be told from a missing one.
Reader textOf()
{
    return valueOf<std::optional<QString>>(
        [](const std::optional<QString> &text) -> QString { return text.value_or(QStringLiteral("none")); });
}

// Gives "id/token", with "none" for whichever part is absent. A reply with user u9 and no token
// reads "u9/none", which is what the register row expects.
Reader loginData()
{
    return valueOf<LoginData>([](const LoginData &d) -> QString {
        return d.user.value_or(User()).id.value_or(QStringLiteral("none")) + u'/' +
               d.token.value_or(QStringLiteral("none"));
    });
}

// EmptyParser and calls without a parser.
Reader nothing()
{
    return [](const APIResult &r) -> QString {
        // Looks only at whether data is held, not at its type, so a call that unexpectedly starts
        // to parse its reply is noticed as "value".
        return r.data.has_value() ? QStringLiteral("value") : QStringLiteral("nothing");
    };
}

// For calls that hand over the raw reply: parsed data must be absent and the JSON present. A
// missing key turns into an empty object through toObject(), so it reads "{}" and not "wrong
// type".
Reader jsonOnly(const QString &key)
{
    return [key](const APIResult &r) -> QString {
        return r.data.has_value() || !r.json
                   ? wrongType()
                   : QString::fromUtf8(QJsonDocument(r.json->value(key).toObject()).toJson(QJsonDocument::Compact));
    };
}

// A template because the installment and the repeat task result share the bills member but name
// their plan differently, which is why the caller passes hasPlan. A missing bill list reads
// "none", unlike an empty one, which reads "0".
template <typename Bean> QString planAndBills(const Bean &bean, bool hasPlan)
{
    return (hasPlan ? QStringLiteral("plan/") : QStringLiteral("none/")) +
           (bean.bills ? QString::number(bean.bills->size()) : QStringLiteral("none"));
}

// Shared by the bill list rows, whose subject is the request; one bill is enough to show that the
// list parser ran, as countOf gives "1".
const QByteArray kOneBill = R"({"list":[{"id":11}]})";

// A filter whose value is not set.
class UnsetFilter : public BaseFilter
{
public:
    QString getKey() const override { return QStringLiteral("assets"); }
    // A null string. The export row expects such a filter to stay in the request as "assets":null
    // and not to be dropped.
    QString getValue() const override { return QString(); }
};

// A null range leaves the book without any config, while an empty but non-null one would still
// create a config holding an empty range. Rows that need a book without a period setting must
// therefore pass QString().
Book bookWithRange(qint64 id, const QString &range)
{
    Book book;
    book.bookid = id;
    if (!range.isNull()) {
        BookConfig config;
        config.setRangeValue(range);
        book.config = config;
    }
    return book;
}

// Adds the books in the order given, and that order is visible in the request: booksOf({book5,
// book6}) is expected as "books":"5,6".
BookFilter booksOf(const QList<Book> &books)
{
    BookFilter filter;
    for (const Book &book : books)
        filter.addBook(&book);
    return filter;
}

// The month counts from 1 and goes out without a leading zero: monthFilter(2025, 3) is expected as
// "month":"2025,3".
DateFilter monthFilter(int year, int month)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    return filter;
}

// A JSON text as a JSON string, quotes included.
QString quoted(const QString &text)
{
    // QJsonDocument writes an array or object but no bare string, so the text is wrapped in a
    // one-element array and the two brackets are cut off. The text a"b becomes ["a\"b"] and then
    // "a\"b", with the escaping done by Qt.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

} // namespace

// Lets a whole EndpointCase travel through QVariant, which addColumn and QFETCH rely on. The macro
// has to stand outside the namespace and after the complete type, and the type must stay
// default-constructible and copyable.
Q_DECLARE_METATYPE(EndpointCase)

class TstEndpoints : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    // Qt Test runs this before every row of every test here. A failing QVERIFY leaves the function
    // at once and the row's test body is then not run, so no call goes out with a half-made setup.
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Pins the zone so that the expected time-zone headers do not depend on the machine: 3600
        // for March 2025 and 7200 for July 2025, when summer time applies.
        Clock::setZone(QTimeZone("Europe/Berlin"));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // Makes the server check each request's signature; the table test reads the outcome from
        // signatureOk.
        server->setVerifySignatures(true);
        // Has to follow start(), since baseUrl() is the address of the running server. From here
        // on the API classes talk to it instead of the configured host.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = kUid;
        // The token given here is the one expected back in the "utoken" header, and the user's id
        // is the one expected in "fr".
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

    void cleanup()
    {
        // Reverse of the order in init(): the server goes while the environment it was started in
        // still exists.
        server.reset();
        env.reset();
    }

    // Qt Test pairs this with the test by the suffix _data, so the two names must change together.
    // It runs once, before init() is called for the first row.
    void sendsItsRequestAndParsesTheReply_data();
    // One body for all rows: it prepares the reply, makes the call, then checks the request, the
    // client that carried it and finally the parsed result. A row that differs in one respect only
    // states that in its fields; the checks stay the same for all.
    void sendsItsRequestAndParsesTheReply()
    {
        QFETCH(EndpointCase, c);
        // The reply has to be in place before the call starts. The row's JSON text becomes the
        // data object of the envelope; a row with "{}" thus stands for a successful answer without
        // content.
        server->reply(c.route, FakeReply::envelope(QJsonDocument::fromJson(c.reply).object()));
        QList<ClientUsed> clients;
        HttpClient::setPostObserver([&clients](const HttpClient &client, const QString &) {
            clients.append({client.isShared(), client.connectTimeoutMs(), client.receiveTimeoutMs()});
        });

        // waitFor runs an event loop until the task has finished, so everything below can read the
        // results synchronously.
        const APIResult result = QCoro::waitFor(c.call());

        // Exactly one request: a repeated or an additional one fails here. The check comes before
        // last(), which needs a recorded request to return.
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest sent = server->last();
        QCOMPARE(sent.path, u'/' + c.route);
        QCOMPARE(sent.controller + u'/' + sent.action, c.route);
        // Compares names, values and order, so an optional field that is sent though it should be
        // left out fails as well. For a row with an empty Form only "fr" remains.
        QCOMPARE(sent.form, c.form + Form({{QStringLiteral("fr"), kUid}}));
        QVERIFY(sent.signatureOk);
        // The route is carried a second time in two headers, and both copies have to agree with
        // the path: "account/login" means Ctrl "account" and Act "login".
        QCOMPARE(sent.header("Ctrl") + '/' + sent.header("Act"), c.route.toUtf8());
        QCOMPARE(sent.header("utoken"), QByteArray("tok"));
        QCOMPARE(sent.header(CommonRequest::kTimeZoneHeader.toLatin1()), c.timeZone);
        QCOMPARE(clients.size(), 1);
        // The row states seconds and the client reports milliseconds: 60 becomes 60000, while 0
        // stands for the common default.
        const int timeOutMs = c.ownTimeOutSec > 0 ? c.ownTimeOutSec * 1000 : HttpClient::kDefaultTimeoutMs;
        // A time-out of its own means a client of its own. If the shared client were given the
        // longer limit, it would apply to other calls too.
        QCOMPARE(clients.first().shared, c.ownTimeOutSec == 0);
        QCOMPARE(clients.first().connectMs, timeOutMs);
        QCOMPARE(clients.first().receiveMs, timeOutMs);
        QCOMPARE(result.ec, 200);
        // The code is checked first, so a reader only sees the result of a successful call and a
        // failed one is reported by its code.
        QCOMPARE(c.read(result), c.expected);
    }

    void importErrorCallbackClaimsOnlyARepeatedFile_data()
    {
        // The column names must equal the variable names in the QFETCH lines of the test below, as
        // the lookup is by name at run time.
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QTest::addColumn<bool>("claimed");
        // The only row that meets all conditions: outer code 8888 and a message that is a JSON
        // object whose "code" is the number 8001. Each row below breaks one of them. The string
        // literals are stored as QString, which matches the column's type.
        QTest::newRow("imported before") << 8888 << R"({"code":8001,"msg":"已导入"})" << true;
        QTest::newRow("another inner code") << 8888 << R"({"code":40005,"msg":"x"})" << false;
        // The inner code has the right digits but is a JSON string, and that must not count as the
        // number 8001.
        QTest::newRow("inner code as text") << 8888 << R"({"code":"8001"})" << false;
        QTest::newRow("message not JSON") << 8888 << "文件已导入" << false;
        QTest::newRow("message a list") << 8888 << "[8001]" << false;
        // A null message must be handled like one that is not JSON: the callback declines it and
        // does not fail.
        QTest::newRow("no message") << 8888 << QString() << false;
        QTest::newRow("another code") << 500 << R"({"code":8001})" << false;
    }

    void importErrorCallbackClaimsOnlyARepeatedFile()
    {
        QFETCH(int, ec);
        QFETCH(QString, em);
        QFETCH(bool, claimed);
        int notices = 0;
        const AbsRequest::ErrorCallback callback = importSubmitErrorCallback([&notices] { ++notices; });
        // The return value tells the caller whether the error has been dealt with. It has to agree
        // with the notice: run once when claimed, not at all otherwise.
        QCOMPARE(callback(ec, em), claimed);
        QCOMPARE(notices, claimed ? 1 : 0);
    }

    // Takes the same callback through a real submission and shows what its return value brings
    // about: a claimed error produces no toast, an unclaimed one is shown to the user as usual.
    void repeatedImportShowsTheNoticeInsteadOfAToast()
    {
        // Both codes are needed: 8888 is the envelope's own code, and the 8001 that the callback
        // looks for sits inside the message text.
        server->reply(QStringLiteral("import/submitfile"),
                      FakeReply::envelope({}, 8888, QStringLiteral(R"({"code":8001,"msg":"该文件已导入过"})")));
        int notices = 0;
        const APIResult result =
            QCoro::waitFor(ImportAPI::submit(kUid, -1, QStringLiteral("k"), QStringLiteral("a.csv"), 3, 0,
                                             importSubmitErrorCallback([&notices] { ++notices; })));
        // Claiming an error only affects how it is shown; the caller still gets the failure code
        // in the result.
        QCOMPARE(result.ec, 8888);
        QCOMPARE(notices, 1);
        QVERIFY(env->toasts().texts().isEmpty());

        // The same route now fails with an inner code that the callback does not claim, so the
        // second submission has to take the ordinary path.
        server->reply(QStringLiteral("import/submitfile"),
                      FakeReply::envelope({}, 8888, QStringLiteral(R"({"code":7001,"msg":"格式不对"})")));
        const APIResult other =
            QCoro::waitFor(ImportAPI::submit(kUid, -1, QStringLiteral("k"), QStringLiteral("a.csv"), 3, 0,
                                             importSubmitErrorCallback([&notices] { ++notices; })));
        QCOMPARE(other.ec, 8888);
        // Still 1 from the first submission, so the second one did not call the notice. Both
        // lambdas count in the same variable.
        QCOMPARE(notices, 1);
        // The toast holds the msg inside the JSON message and not the raw JSON. As the list is
        // compared whole, it also proves that the first submission left no toast behind.
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("格式不对")});
    }
};

// Builds all rows before any init(), so nothing here may depend on the server, the signed-in user
// or the zone set there. The row lambdas run after this function has returned, which is why they
// capture locals by value; a reference capture would dangle.
void TstEndpoints::sendsItsRequestAndParsesTheReply_data()
{
    QTest::addColumn<EndpointCase>("c");
    // The row's name is what Qt Test prints on failure and accepts on the command line to run one
    // row, so names should stay distinct.
    const auto row = [](const char *name, EndpointCase c) { QTest::newRow(name) << c; };
    const QString secretDigest = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a"); // md5 of "secret"
    const QByteArray loginReply = R"({"user":{"id":"u9"},"token":"t9"})";
    const QByteArray userReply = R"({"user":{"id":"u9"}})";

    // ---- account
    row("login: the trimmed password's digest",
        {[] { return AccountAPI::login(QStringLiteral("a@b.cn"), QStringLiteral(" secret ")); }, "account/login",
         Form{{"v", "a@b.cn"}, {"pwd", secretDigest}}, loginReply, loginData(), "u9/t9"});
    {
        // The name goes in with blanks and is expected trimmed; the password goes in plain and is
        // expected as its digest.
        RegisterProfile profile{QStringLiteral(" 小明 "), QStringLiteral("secret"), QStringLiteral("1234"),
                                QStringLiteral("13800000000"), std::nullopt};
        // The JSON is compared as text, so the order of its keys matters. "gender" is expected as
        // "1" although the profile passed in sets none, and the missing avatar is sent as null
        // instead of being left out.
        row("register", {[profile] { return AccountAPI::registerAccount(profile); }, "account/register",
                         Form{{"v", R"({"name":"小明","gender":"1","pwd":")" + secretDigest +
                                        R"(","code":"1234","account":"13800000000","avatar":null})"}},
                         R"({"user":{"id":"u9"}})", loginData(), "u9/none"});
    }
    row("verify code for binding",
        {[] { return AccountAPI::getVerifyCode(QStringLiteral("a@b.cn"), AccountAPI::CODE_BIND); },
         "account/getverifycode", Form{{"v", "a@b.cn"}, {"t", "3"}}, R"({"v":"chk"})", textOf(), "chk"});
    // The constant's numeric value goes out as text: "2" here, and "3" for CODE_BIND in the row
    // above.
    row("verify code for a password reset",
        {[] { return AccountAPI::getVerifyCode(QStringLiteral("13800000000"), AccountAPI::CODE_RESET_PASSWORD); },
         "account/getverifycode", Form{{"v", "13800000000"}, {"t", "2"}}, R"({"v":"chk"})", textOf(), "chk"});
    // Takes a digest and forwards it unchanged, unlike login, which gets the plain password and
    // hashes it. The code is the last argument but goes before "pwd" in the form.
    row("reset password",
        {[secretDigest] {
             return AccountAPI::resetPassword(QStringLiteral("a@b.cn"), secretDigest, QStringLiteral("99"));
         },
         "account/setpwd", Form{{"account", "a@b.cn"}, {"code", "99"}, {"pwd", secretDigest}}, "{}", nothing(),
         "nothing"});
    // Passing no password does not remove the field: "pwd" is still expected, with a value in it.
    row("bind account by code alone",
        {[] { return AccountAPI::bindAccount(kUid, QStringLiteral("a@b.cn"), QStringLiteral("99"), QString()); },
         "account/bindaccount",
         Form{{"uid", kUid}, {"account", "a@b.cn"}, {"code", "99"}, {"pwd", "d41d8cd98f00b204e9800998ecf8427e"}},
         userReply, recordOf<User>(), "record"});
    row("bind QQ",
        {[] { return AccountAPI::bind(AccountAPI::PT_QQ, QStringLiteral("q1"), QStringLiteral("at")); }, "account/bind",
         Form{{"pt", "5"}, {"ptuid", "q1"}, {"access_token", "at"}}, loginReply, loginData(), "u9/t9"});
    row("login WeChat", {[] { return AccountAPI::loginByWX(QStringLiteral("wx")); }, "account/loginwx",
                         Form{{"wxcode", "wx"}}, loginReply, loginData(), "u9/t9"});
    row("bind WeChat", {[] { return AccountAPI::bindWX(kUid, QStringLiteral("wx")); }, "account/bindwx",
                        Form{{"uid", kUid}, {"wxcode", "wx"}}, userReply, recordOf<User>(), "record"});
    // Shared by the Apple login and the Apple account deletion, which both send the four fields as
    // one JSON text under "v", with the keys in this order.
    const AppleIdFields apple{QStringLiteral("id1"), QStringLiteral("ac"), QStringLiteral("it"), QStringLiteral("Li")};
    const QString appleJson =
        QStringLiteral(R"({"userIdentifier":"id1","authorizationCode":"ac","identityToken":"it","givenName":"Li"})");
    row("login Apple", {[apple] { return AccountAPI::loginApple(apple); }, "account/loginapple", Form{{"v", appleJson}},
                        loginReply, loginData(), "u9/t9"});
    row("unbind WeChat", {[] { return AccountAPI::unbind(kUid, AccountAPI::PT_WECHAT); }, "account/unbind",
                          Form{{"uid", kUid}, {"pt", "7"}}, userReply, recordOf<User>(), "record"});
    row("logout",
        {[] { return AccountAPI::logout(kUid); }, "account/logout", Form{{"uid", kUid}}, "{}", nothing(), "nothing"});
    row("delete account",
        {[secretDigest] { return AccountAPI::deleteAccount(kUid, secretDigest); }, "account/cancelaccount",
         Form{{"uid", kUid}, {"pwd", secretDigest}}, "{}", nothing(), "nothing"});
    row("delete Apple account", {[apple] { return AccountAPI::deleteAppleAccount(apple); },
                                 "account/cancelappleaccount", Form{{"v", appleJson}}, "{}", nothing(), "nothing"});
    row("delete Weibo account",
        {[] {
             return AccountAPI::deleteThirdAccount(AccountAPI::PT_WEIBO, QStringLiteral("w1"), QStringLiteral("at"));
         },
         "account/cancelthirdaccount", Form{{"pt", "3"}, {"ptuid", "w1"}, {"access_token", "at"}}, "{}", nothing(),
         "nothing"});
    row("login records", {[] { return AccountAPI::getLoginRecords(kUid); }, "account/loginrecords2",
                          Form{{"uid", kUid}}, R"({"list":[{"id":5,"deviceid":"d"}]})", countOf<LoginRecord>(), "1"});
    // Two values identify the entry: the record's id goes out as "did" and the device text as "v".
    row("remove login record",
        {[] { return AccountAPI::removeLoginRecord(kUid, 5, QStringLiteral("dev")); }, "account/removelogin",
         Form{{"uid", kUid}, {"did", "5"}, {"v", "dev"}}, "{}", nothing(), "nothing"});
    row("refresh token", {[] { return AccountAPI::refreshToken(kUid); }, "account/refreshtoken", Form{{"uid", kUid}},
                          R"({"v":"t2"})", textOf(), "t2"});

    // ---- user
    row("update profile",
        {[] {
             return UserAPI::updateInfo(kUid, JsonMap{{QStringLiteral("name"), QStringLiteral("新名")}});
         },
         "user/update", Form{{"uid", kUid}, {"v", R"({"name":"新名"})"}}, "{}", nothing(), "nothing"});
    // Like the profile update, this sends only the keys that were passed in, as a JSON object
    // under "v".
    row("update config",
        {[] {
             return UserAPI::updateConfig(kUid, JsonMap{{QStringLiteral("basecur"), QStringLiteral("USD")}});
         },
         "user/updateconfig", Form{{"uid", kUid}, {"v", R"({"basecur":"USD"})"}}, "{}", nothing(), "nothing"});

    // ---- accounts and cards
    const QByteArray oneAsset = R"({"list":[{"id":3,"userid":"u1","name":"现金","icon":"c","money":1,"incount":1}]})";
    row("accounts", {[] { return AssetAPI::list(kUid, 0); }, "asset/list", Form{{"uid", kUid}, {"status", "0"}},
                     oneAsset, countOf<Asset>(), "1"});
    row("debts", {[] { return AssetAPI::listLoan(kUid, 51, 1); }, "asset/listloan",
                  Form{{"uid", kUid}, {"t", "51"}, {"status", "1"}}, oneAsset, countOf<Asset>(), "1"});
    // A method without parameters: the row's form is empty, so not even "uid" is sent and the user
    // is known from "fr" alone.
    row("account types", {[] { return AssetAPI::typeList(); }, "asset/typelist", Form{}, R"({"list":[]})",
                          countOf<AssetTypeWrapper>(), "0"});
    row("banks", {[] { return AssetAPI::bankList(); }, "asset/banklist", Form{}, R"({"list":[{"name":"招行"}]})",
                  countOf<Bank>(), "1"});
    {
        Asset asset;
        asset.assetId = 3;
        asset.name = QStringLiteral("现金");
        asset.setCurrency(QStringLiteral("CNY"));
        // The expected text comes from the asset's own toJson(), so these rows check that the
        // method forwards that JSON unchanged, not that its content is right. The card, category,
        // installment, repeat task, bill and budget rows do the same.
        const QString assetJson = asset.toJson().toJsonText();
        // Shows the asset's id and whether a bill came with it: "3/bill" or "3/no bill". A missing
        // asset or id reads as 0.
        const Reader submitted = valueOf<SubmitAssetWrapper>([](const SubmitAssetWrapper &w) -> QString {
            return QString::number(w.asset.value_or(Asset()).assetId.value_or(0)) + u'/' +
                   (w.bindBill ? QStringLiteral("bill") : QStringLiteral("no bill"));
        });
        const QByteArray submitReply =
            R"({"asset":{"id":3,"userid":"u1","name":"现金","icon":"c","money":1,"incount":1}})";
        // With the two optional arguments omitted, "extra" and "diffparams" must be absent from
        // the form, not present and empty.
        row("submit account: no extra, no adjustment",
            {[asset] { return AssetAPI::submit(kUid, asset); }, "asset/submit", Form{{"uid", kUid}, {"v", assetJson}},
             submitReply, submitted, "3/no bill"});
        AssetDiffParams diff;
        diff.cateid = 9;
        diff.billflag = 2;
        // Set but empty: the expected "diffparams" has only cateid and billflag, so an empty
        // remark is treated like none.
        diff.remark = QStringLiteral("");
        row("submit loan: extra and an adjustment without remark",
            {[asset, diff] {
                 return AssetAPI::submit(kUid, asset, JsonMap{{QStringLiteral("remark"), QStringLiteral("借条")}},
                                         diff);
             },
             "asset/submit",
             Form{{"uid", kUid},
                  {"v", assetJson},
                  {"extra", R"({"remark":"借条"})"},
                  {"diffparams", R"({"cateid":9,"billflag":2})"}},
             QByteArray(
                 R"({"asset":{"id":3,"userid":"u1","name":"现金","icon":"c","money":1,"incount":1},"bill":{"id":8}})"),
             submitted, "3/bill"});
    }
    // The id is above 2^53 (9007199254740992), so it would lose digits if it passed through a
    // double on its way. The row proves that all 18 digits arrive.
    row("delete account record", {[] { return AssetAPI::deleteById(kUid, 123456789012345678); }, "asset/delete",
                                  Form{{"uid", kUid}, {"did", "123456789012345678"}}, "{}", nothing(), "nothing"});
    row("finish debt", {[] { return AssetAPI::finish(kUid, 3); }, "asset/finish", Form{{"uid", kUid}, {"did", "3"}},
                        "{}", nothing(), "nothing"});
    row("hide account", {[] { return AssetAPI::visible(kUid, 3); }, "asset/visible", Form{{"uid", kUid}, {"did", "3"}},
                         "{}", nothing(), "nothing"});
    // The order of the ids is the message itself, so the array must leave as given, [3,1,2], and
    // not sorted.
    row("reorder accounts", {[] {
                                 return AssetAPI::reorder(kUid, {3, 1, 2});
                             },
                             "asset/reorder", Form{{"uid", kUid}, {"v", "[3,1,2]"}}, "{}", nothing(), "nothing"});
    // The id comes as the text "4" here and as a number in the replies below; the parser has to
    // keep the card in either form.
    row("cards", {[] { return CardAPI::list(kUid); }, "usercard/mycards", Form{{"uid", kUid}},
                  R"({"list":[{"id":"4"}]})", countOf<Card>(), "1"});
    {
        Card card;
        card.id = 4;
        card.cardno = QStringLiteral("6222");
        row("submit card",
            {[card] { return CardAPI::submit(kUid, card); }, "usercard/submit",
             Form{{"uid", kUid}, {"v", card.toJson().toJsonText()}}, R"({"id":4})", recordOf<Card>(), "record"});
    }
    // Unlike most deletions in this table, this one returns the card concerned, hence the record
    // reader.
    row("delete card", {[] { return CardAPI::deleteById(kUid, 4); }, "usercard/delete",
                        Form{{"uid", kUid}, {"did", "4"}}, R"({"id":4})", recordOf<Card>(), "record"});
    row("reorder cards", {[] {
                              return CardAPI::reorder(kUid, {4, 5});
                          },
                          "usercard/reorder", Form{{"uid", kUid}, {"v", "[4,5]"}}, "{}", nothing(), "nothing"});

    // ---- books
    const QByteArray bookReply = R"({"v":{"bookid":5}})";
    row("books", {[] { return BookAPI::list(kUid, -1); }, "book/list", Form{{"uid", kUid}, {"t", "-1"}},
                  R"({"list":[{"bookid":5}]})", countOf<Book>(), "1"});
    // Routes are compared case-sensitively, so the capital letter is part of what is checked.
    row("book types (capital L)", {[] { return BookAPI::typeList(); }, "book/typeList", Form{},
                                   R"({"list":[{"type":1}]})", countOf<BookType>(), "1"});
    // The method belongs to BookAPI, but its route lies under the "settings" controller. The list
    // holds plain strings, not objects.
    row("covers", {[] { return BookAPI::coverList(); }, "settings/headimages", Form{}, R"({"list":["a.png","b.png"]})",
                   countOf<QString>(), "2"});
    // The last field is the day on which the book's month begins. Day 1 is the calendar month and
    // sends no "range"; the unset type and book id are left out too, which makes this a new book.
    row("new book counting calendar months",
        {[] {
             return BookAPI::submit(kUid,
                                    BookForm{QStringLiteral("家"), QStringLiteral("-"), std::nullopt, std::nullopt, 1});
         },
         "book/submit", Form{{"uid", kUid}, {"v", R"({"name":"家","cover":"-"})"}}, bookReply, recordOf<Book>(),
         "record"});
    // The same form with all fields set: type 2, book id 5 and first day 5, the last of which is
    // expected as "range":"m5".
    row("edited book with a type and a month from day 5",
        {[] {
             return BookAPI::submit(kUid, BookForm{QStringLiteral("家"), QStringLiteral("c.png"), 2, 5, 5});
         },
         "book/submit", Form{{"uid", kUid}, {"v", R"({"name":"家","cover":"c.png","type":2,"bookid":5,"range":"m5"})"}},
         bookReply, recordOf<Book>(), "record"});
    // The book's id goes out as "v" here, whereas the calls below for hiding, deleting and
    // clearing name it "bookid".
    row("copy book", {[] { return BookAPI::copy(kUid, 5); }, "book/copy", Form{{"uid", kUid}, {"v", "5"}}, bookReply,
                      recordOf<Book>(), "record"});
    row("hide book", {[] { return BookAPI::changeVisible(kUid, 5); }, "book/visible",
                      Form{{"uid", kUid}, {"bookid", "5"}}, "{}", nothing(), "nothing"});
    row("delete book", {[] { return BookAPI::deleteById(kUid, 5); }, "book/delete",
                        Form{{"uid", kUid}, {"bookid", "5"}}, "{}", nothing(), "nothing"});
    // Both bounds are passed through as seconds, without conversion. The route lies under the
    // "data" controller, not under "book".
    row("clear book", {[] { return BookAPI::clearBook(kUid, 5, 1735686000, 1738364399); }, "data/clearbook",
                       Form{{"uid", kUid}, {"bookid", "5"}, {"start", "1735686000"}, {"end", "1738364399"}}, "{}",
                       nothing(), "nothing"});
    row("members", {[] { return BookAPI::members(kUid, 5); }, "book/members", Form{{"uid", kUid}, {"bookid", "5"}},
                    R"({"list":[{"userid":"u2"}]})", countOf<BookMember>(), "1"});
    // Removing another member uses the same "quit" action, with that member's id under "v" next to
    // the acting user's "uid".
    row("remove member", {[] { return BookAPI::removeMember(kUid, 5, QStringLiteral("u2")); }, "book/quit",
                          Form{{"uid", kUid}, {"bookid", "5"}, {"v", "u2"}}, "{}", nothing(), "nothing"});
    row("invitation code", {[] { return BookAPI::getInviteCode(kUid, 5); }, "book/invitecode",
                            Form{{"uid", kUid}, {"bookid", "5"}}, R"({"v":"AB12"})", textOf(), "AB12"});
    // A successful reply without a book has to give an empty optional, so callers must test the
    // record even when the code is 200.
    row("book by code", {[] { return BookAPI::getBookInfoByCode(kUid, QStringLiteral("AB12")); }, "book/infobycode",
                         Form{{"uid", kUid}, {"v", "AB12"}}, "{}", recordOf<Book>(), "none"});
    row("join by code", {[] { return BookAPI::joinBookByCode(kUid, QStringLiteral("AB12")); }, "book/addbycode",
                         Form{{"uid", kUid}, {"v", "AB12"}}, bookReply, recordOf<Book>(), "record"});

    // ---- categories and currencies
    row("categories of both types",
        {[] { return CategoryAPI::list(kUid, 5, -1); }, "category/listv2", Form{{"uid", kUid}, {"bookid", "5"}},
         R"({"list":[{"id":7}]})", countOf<Category>(), "1"});
    // A type of 0 is a real value and is sent as "t", while -1 in the row above leaves the field
    // out. A book id of -1 is different: it is sent as it stands.
    row("spending categories",
        {[] { return CategoryAPI::list(kUid, -1, 0); }, "category/listv2",
         Form{{"uid", kUid}, {"bookid", "-1"}, {"t", "0"}}, R"({"list":[]})", countOf<Category>(), "0"});
    row("icons", {[] { return CategoryAPI::iconList(); }, "category/iconlist", Form{}, R"({"list":[{"icon":"a"}]})",
                  countOf<CategoryIcon>(), "1"});
    // The two zeros are the parent id and the category's own id. Zero means none for both, so
    // neither "parentid" nor "did" is sent.
    row("new first-level category",
        {[] { return CategoryAPI::submit(kUid, 5, 0, 0, QStringLiteral("餐饮"), QStringLiteral("food"), 0); },
         "category/submitv2", Form{{"uid", kUid}, {"v", "餐饮"}, {"t", "0"}, {"icon", "food"}, {"bookid", "5"}},
         R"({"id":7})", recordOf<Category>(), "record"});
    // Parent 7 comes before own id 8 in the arguments, but "did" comes before "parentid" in the
    // form. Swapping the two would turn the category into the parent of its own parent.
    row("edited second-level category without book",
        {[] { return CategoryAPI::submit(kUid, std::nullopt, 7, 8, QStringLiteral("早餐"), QStringLiteral("egg"), 0); },
         "category/submitv2",
         Form{{"uid", kUid}, {"v", "早餐"}, {"t", "0"}, {"icon", "egg"}, {"did", "8"}, {"parentid", "7"}},
         R"({"id":8})", recordOf<Category>(), "record"});
    {
        CategoryIcon icon;
        icon.icon = QStringLiteral("egg");
        icon.name = QStringLiteral("早餐");
        // The icons travel as a JSON array of their own toJson() texts. Both the parent and the
        // book are given, so both fields are expected after the type.
        row("several categories",
            {[icon] { return CategoryAPI::submitMultiple(kUid, 5, 7, {icon}, 0); }, "category/submitmultiple",
             Form{{"uid", kUid},
                  {"v", "[" + icon.toJson().toJsonText() + "]"},
                  {"t", "0"},
                  {"bookid", "5"},
                  {"parentid", "7"}},
             R"({"list":[{"id":8}],"repeats":[]})", countOf<Category>(), "1"});
    }
    // An empty selection still sends "v" as "[]", while the missing book and the parent 0 drop
    // their fields.
    row("several first-level categories without book",
        {[] { return CategoryAPI::submitMultiple(kUid, std::nullopt, 0, {}, 1); }, "category/submitmultiple",
         Form{{"uid", kUid}, {"v", "[]"}, {"t", "1"}}, R"({"list":[]})", countOf<Category>(), "0"});
    row("move sub-category",
        {[] { return CategoryAPI::moveSubCategory(kUid, 8, 9); }, "category/movesubcate",
         Form{{"uid", kUid}, {"did", "8"}, {"parentid", "9"}}, R"({"id":8})", recordOf<Category>(), "record"});
    // A parent of 0 means the first level and is expressed by leaving "parentid" out; the row
    // below sends it with 7.
    row("to the first level", {[] { return CategoryAPI::changeLevel(kUid, 8, 0); }, "category/changelevel",
                               Form{{"uid", kUid}, {"did", "8"}}, R"({"id":8})", recordOf<Category>(), "record"});
    row("to the second level",
        {[] { return CategoryAPI::changeLevel(kUid, 8, 7); }, "category/changelevel",
         Form{{"uid", kUid}, {"did", "8"}, {"parentid", "7"}}, R"({"id":8})", recordOf<Category>(), "record"});
    row("reorder categories", {[] {
                                   return CategoryAPI::reorder(kUid, {8, 7});
                               },
                               "category/reorder2", Form{{"uid", kUid}, {"v", "[8,7]"}}, "{}", nothing(), "nothing"});
    // The reply has no value for the second number, which then has to read as 0: {"count":3} gives
    // "3/0".
    row("delete check", {[] { return CategoryAPI::deleteCheck(kUid, 8); }, "category/deletecheckv2",
                         Form{{"uid", kUid}, {"did", "8"}}, R"({"count":3})",
                         valueOf<std::optional<DeleteCategoryCheckResult>>(
                             [](const std::optional<DeleteCategoryCheckResult> &r) -> QString {
                                 return r ? QStringLiteral("%1/%2").arg(r->count).arg(r->other)
                                          : QStringLiteral("none");
                             }),
                         "3/0"});
    // A replacement category of 0 means none, so "newcateid" is left out; the next row passes 7
    // and expects it.
    row("delete category", {[] { return CategoryAPI::deleteById(kUid, 8, 0); }, "category/deletev2",
                            Form{{"uid", kUid}, {"did", "8"}}, "{}", nothing(), "nothing"});
    row("delete category into another",
        {[] { return CategoryAPI::deleteById(kUid, 8, 7); }, "category/deletev2",
         Form{{"uid", kUid}, {"did", "8"}, {"newcateid", "7"}}, "{}", nothing(), "nothing"});
    row("currencies", {[] { return CurrencyAPI::list(kUid); }, "currency/listv2", Form{{"uid", kUid}},
                       R"({"list":[{"name":"USD"}]})", countOf<Currency>(), "1"});

    // ---- installments and repeat tasks
    row("installments",
        {[] { return InstallmentAPI::list(kUid, SortFilter(3, true)); }, "installment/list",
         Form{{"uid", kUid}, {"flts", R"({"sort":"3,1"})"}}, R"({"list":[{"id":2}]})", countOf<Installment>(), "1"});
    {
        Installment plan;
        plan.dataId = 2;
        // The reply names the plan "install" and brings the bills it created, so the result is
        // "plan/1": a plan and one bill.
        row("submit installment",
            {[plan] { return InstallmentAPI::submit(kUid, plan); }, "installment/submit",
             Form{{"uid", kUid}, {"v", plan.toJson().toJsonText()}}, R"({"install":{"id":2},"bills":[{"id":11}]})",
             valueOf<InstallmentSubmitBean>(
                 [](const InstallmentSubmitBean &b) -> QString { return planAndBills(b, b.install.has_value()); }),
             "plan/1"});
    }
    row("delete installment", {[] { return InstallmentAPI::deleteById(kUid, 2); }, "installment/delete",
                               Form{{"uid", kUid}, {"did", "2"}}, "{}", nothing(), "nothing"});
    // The second SortFilter argument becomes 1 or 0: (1, false) gives "1,0" here, (3, true) gave
    // "3,1" for installments. A "page" of 0 is sent although the caller passes none.
    row("repeat tasks", {[] { return RepeatTaskAPI::list(kUid, SortFilter(1, false)); }, "repeat_task/list",
                         Form{{"uid", kUid}, {"page", "0"}, {"flts", R"({"sort":"1,0"})"}}, R"({"list":[{"id":6}]})",
                         countOf<RepeatTask>(), "1"});
    const Reader taskAndBills = valueOf<RepeatTaskSubmitBean>(
        [](const RepeatTaskSubmitBean &b) -> QString { return planAndBills(b, b.task.has_value()); });
    {
        RepeatTask task;
        task.taskId = 6;
        // The reply has no "bills" at all, which must stay distinguishable from an empty list:
        // "plan/none" and not "plan/0".
        row("submit repeat task", {[task] { return RepeatTaskAPI::submit(kUid, task); }, "repeat_task/submit",
                                   Form{{"uid", kUid}, {"v", task.toJson().toJsonText()}}, R"({"task":{"id":6}})",
                                   taskAndBills, "plan/none"});
    }
    // Toggling returns bills but no task. The null in the array counts as an entry, so the result
    // is "none/2" and code that walks this list has to expect an entry without a bill.
    row("toggle repeat task",
        {[] { return RepeatTaskAPI::toggle(kUid, 6); }, "repeat_task/toggle", Form{{"uid", kUid}, {"did", "6"}},
         R"({"bills":[{"id":11},null]})", taskAndBills, "none/2"});
    row("delete repeat task", {[] { return RepeatTaskAPI::deleteById(kUid, 6); }, "repeat_task/delete",
                               Form{{"uid", kUid}, {"did", "6"}}, "{}", nothing(), "nothing"});

    // ---- bills: times in Europe/Berlin, where March starts at +1 h and July at +2 h
    Bill pending;
    pending.id = 21;
    pending.userid = kUid;
    pending.type = Bill::SPEND;
    pending.money = 12.5;
    pending.status = Bill::STATUS_PENDING;
    // Midnight of 1 March 2025 in Berlin, the same second that the "bills of a day" row expects as
    // the start of its range.
    pending.time = 1740783600;
    // The blank, the plus sign and the Chinese characters are all altered by a wrong form
    // encoding, so the exact comparison of the change list covers the encoding as well.
    pending.remark = QStringLiteral("午饭 +1");
    // The deleted bills are made by copying, so they differ only in what is set afterwards.
    // deleted1 keeps no update time, deleted2 gets one; the deletion time rows depend on that.
    Bill deleted1 = pending;
    deleted1.id = 11;
    deleted1.status = Bill::STATUS_DELETED;
    Bill deleted2 = deleted1;
    deleted2.id = 12;
    deleted2.updatetime = 1750000000;
    const QString changelist = u'[' + pending.toJson().toJsonText() + u']';
    // Deleted at 1751000000, the version deleted of 1750000000.
    const QString deltime12 = QStringLiteral(R"({"12":{"deltime":1751000000,"updatetime":1750000000}})");
    // The parser hands over a shared pointer, which may be null. The text holds year, month and
    // whether a sync result came along, e.g. "2025-3 sync no"; the bills themselves are not looked
    // at.
    const Reader monthList =
        valueOf<std::shared_ptr<MonthBillList>>([](const std::shared_ptr<MonthBillList> &list) -> QString {
            if (!list)
                return QStringLiteral("none");
            return QStringLiteral("%1-%2 sync %3")
                .arg(list->year.value_or(0))
                .arg(list->month.value_or(0))
                .arg(list->syncResult ? QStringLiteral("yes") : QStringLiteral("no"));
        });
    // Empty lists, an empty period and a false budget flag each leave their field out, so only
    // four fields remain. The header is 3600, the offset in March.
    row("month list, nothing pending",
        {[] { return BillAPI::list(kUid, -1, 2025, 3, QStringLiteral(""), {}, {}, false); }, "bill/list",
         Form{{"uid", kUid}, {"bookid", "-1"}, {"year", "2025"}, {"month", "3"}}, R"({"year":2025,"month":3})",
         monthList, "2025-3 sync no", "3600"});
    // All optional fields at once, in their fixed order. The pending bill goes out in full, the
    // deleted ones only as ids. The blank in "[11, 12]" is part of the expected text, and the July
    // offset gives 7200.
    row("month list with changes, deletions, budgets and a period",
        {[pending, deleted1, deleted2] {
             return BillAPI::list(kUid, 5, 2025, 7, QStringLiteral("m5"), {pending}, {deleted1, deleted2}, true);
         },
         "bill/list",
         Form{{"uid", kUid},
              {"bookid", "5"},
              {"year", "2025"},
              {"month", "7"},
              {"changelist", changelist},
              {"dellist", "[11, 12]"},
              {"withbudget", "true"},
              {"range", "m5"}},
         R"({"year":2025,"month":7,"list":[{"id":21}],"sync_result":{"bill":{"new_ids":[21],"del_ids":[11,12]}}})",
         monthList, "2025-7 sync yes", "7200"});
    // The times of the deletions that have one go beside the list of their ids.
    row("month list with a deletion's time", {[deleted1, deleted2] {
                                                  // Only 12 ends up in "deltimes": 11 is deleted but
                                                  // has no time, and 99 has a time but is not among
                                                  // the deleted bills. The update time beside it is
                                                  // taken from deleted2.
                                                  return BillAPI::list(kUid, 5, 2025, 7, QString(), {},
                                                                       {deleted1, deleted2}, false,
                                                                       {{12, 1751000000}, {99, 1}});
                                              },
                                              "bill/list",
                                              Form{{"uid", kUid},
                                                   {"bookid", "5"},
                                                   {"year", "2025"},
                                                   {"month", "7"},
                                                   {"dellist", "[11, 12]"},
                                                   {"deltimes", deltime12}},
                                              R"({"year":2025,"month":7})", monthList, "2025-7 sync no", "7200"});
    // Reads only the deleted ids. The rows below give them in two shapes, directly in the data
    // object and nested under sync_result.bill, and both must lead to the same result.
    const Reader syncResult = valueOf<std::optional<SyncDataAll>>([](const std::optional<SyncDataAll> &r) -> QString {
        if (!r || !r->bill)
            return QStringLiteral("none");
        QStringList ids;
        for (qint64 id : r->bill->delIds.value_or(QList<qint64>()))
            ids << QString::number(id);
        return QStringLiteral("deleted ") + ids.join(u',');
    });
    // Without pending bills the "changelist" key is missing from the JSON. The ids are written
    // without a blank here, unlike in the month list's "dellist".
    row("sync of deletions", {[deleted1, deleted2] {
                                  return BillAPI::syncAll(kUid, {}, {deleted1, deleted2});
                              },
                              "bill/syncall", Form{{"uid", kUid}, {"v", R"({"bills":{"dellist":[11,12]}})"}},
                              R"({"del_ids":[11,12]})", syncResult, "deleted 11,12"});
    // The change list is a JSON text inside a JSON string, hence quoted(), while "dellist" is a
    // real array. The null user id is sent as an empty "uid"; "fr" still names the signed-in user.
    row("sync of changes and deletions",
        {[pending, deleted1] { return BillAPI::syncAll(QString(), {pending}, {deleted1}); }, "bill/syncall",
         Form{{"uid", ""}, {"v", R"({"bills":{"changelist":)" + quoted(changelist) + R"(,"dellist":[11]}})"}},
         R"({"sync_result":{"bill":{"update_ids":[21],"del_ids":[11]}}})", syncResult, "deleted 11"});
    row("sync of deletions with a time",
        {[deleted1, deleted2] {
             return BillAPI::syncAll(kUid, {}, {deleted1, deleted2}, {{12, 1751000000}});
         },
         "bill/syncall", Form{{"uid", kUid}, {"v", R"({"bills":{"dellist":[11,12]}})"}, {"deltimes", deltime12}},
         R"({"del_ids":[11,12]})", syncResult, "deleted 11,12"});

    // One book whose period starts on day 5 and one without a period setting, to tell apart when a
    // book's own "range" is added to a request.
    const Book book5 = bookWithRange(5, QStringLiteral("m5"));
    const Book book6 = bookWithRange(6, QString());
    row("coupon bills of a month and a book",
        {[book5] {
             // The filters are locals that end when the lambda returns, while the returned task is
             // still being awaited. The method must therefore be done with these pointers before
             // it first suspends.
             const DateFilter date = monthFilter(2025, 3);
             const BookFilter books = booksOf({book5});
             // The flag selects fees, and false means coupons, so "coupon" is its inverse: "1"
             // here, "0" in the next row. The single book supplies "range":"m5".
             return BillAPI::listbyFee(kUid, &date, &books, false);
         },
         "bill/listbyfee",
         Form{{"uid", kUid}, {"flts", R"({"month":"2025,3","books":"5"})"}, {"coupon", "1"}, {"range", "m5"}}, kOneBill,
         countOf<Bill>(), "1", "3600"});
    // Null pointers mean no filter. "flts" is still sent, as "{}", and without a date filter there
    // is no time-zone header.
    row("fee bills of everything", {[] { return BillAPI::listbyFee(kUid, nullptr, nullptr, true); }, "bill/listbyfee",
                                    Form{{"uid", kUid}, {"flts", "{}"}, {"coupon", "0"}}, "{}", countOf<Bill>(), "0"});
    // Two books whose periods differ give no common "range", so none is sent. The year 2025 takes
    // the winter offset, 3600, and the type joins the other filters as "types":"2".
    row("bills of a type in books with different periods",
        {[book5, book6] {
             DateFilter date;
             date.setYearFilter(2025, false);
             return BillAPI::listbyType(kUid, &date, booksOf({book5, book6}), Bill::TRANSFER);
         },
         "bill/listbytype", Form{{"uid", kUid}, {"flts", R"({"year":"2025","books":"5,6","types":"2"})"}}, kOneBill,
         countOf<Bill>(), "1", "3600"});
    // An empty setting is not the same as none here: it sends "range" with an empty value, whereas
    // the std::nullopt of the next row leaves the field out.
    row("bills of a category, empty period setting",
        {[] { return BillAPI::listByCategory(kUid, 7, monthFilter(2025, 7), QStringLiteral("")); }, "bill/listbycate",
         Form{{"uid", kUid}, {"cateid", "7"}, {"flts", R"({"month":"2025,7"})"}, {"range", ""}}, kOneBill,
         countOf<Bill>(), "1", "7200"});
    row("bills of a parent category, no period setting",
        {[] { return BillAPI::listByParentCategory(kUid, 7, monthFilter(2025, 3), std::nullopt); },
         "bill/listbyparentcate", Form{{"uid", kUid}, {"cateid", "7"}, {"flts", R"({"month":"2025,3"})"}}, kOneBill,
         countOf<Bill>(), "1", "3600"});
    // Both days are included: the range runs from midnight of 1 March to the last second of 2
    // March, 1740783600 + 2 * 86400 - 1 = 1740956399. The header is expected as 28800 for this
    // filter, not as the 3600 of the March month filters.
    row("bills of a day", {[] {
                               DateFilter date;
                               date.setTimeRangeFilter(QDate(2025, 3, 1), QDate(2025, 3, 2), false);
                               return BillAPI::listByDay(kUid, date, nullptr);
                           },
                           "bill/listbydayv2", Form{{"uid", kUid}, {"flts", R"({"date":"1740783600,1740956399"})"}},
                           kOneBill, countOf<Bill>(), "1", "28800"});
    // The books are passed before the date, but "month" precedes "books" in the JSON. book6 has no
    // period setting, so no "range" appears.
    row("bills of a member",
        {[book6] { return BillAPI::listByMember(kUid, QStringLiteral("u2"), booksOf({book6}), monthFilter(2025, 7)); },
         "bill/listbymember", Form{{"uid", kUid}, {"memberid", "u2"}, {"flts", R"({"month":"2025,7","books":"6"})"}},
         kOneBill, countOf<Bill>(), "1", "7200"});
    // The flag goes out as "1" and the last argument unchanged as "mt". No date filter is
    // involved, hence no time-zone header.
    row("reimbursed bills",
        {[] { return BillAPI::listBaoXiao(kUid, -1, true, 1740783600); }, "bill/listbaox3",
         Form{{"uid", kUid}, {"bookid", "-1"}, {"t", "1"}, {"mt", "1740783600"}}, kOneBill, countOf<Bill>(), "1"});
    row("bills of an account", {[] { return BillAPI::listByAsset(kUid, 3, 2); }, "bill/listbyasset",
                                Form{{"uid", kUid}, {"did", "3"}, {"page", "2"}}, kOneBill, countOf<Bill>(), "1"});
    row("bills of a repeat task",
        {[] { return BillAPI::listByPack(kUid, 6, 0, BillAPI::PackKind::RepeatTask); }, "bill/listbypack",
         Form{{"uid", kUid}, {"did", "6"}, {"t", "repeattask"}, {"page", "0"}}, kOneBill, countOf<Bill>(), "1"});
    // The kind is sent as a word, and both kinds share one route, so the id 2 is meaningful only
    // together with "t".
    row("bills of an installment plan",
        {[] { return BillAPI::listByPack(kUid, 2, 1, BillAPI::PackKind::Installment); }, "bill/listbypack",
         Form{{"uid", kUid}, {"did", "2"}, {"t", "installment"}, {"page", "1"}}, kOneBill, countOf<Bill>(), "1"});
    row("search with every filter",
        {[book6] {
             const DateFilter date = monthFilter(2025, 7);
             // Amounts are written with a decimal place even when whole, so 50 is expected as
             // "50.0".
             const MoneyFilter money(50, 120.5);
             // Built with true, the filter uses the key "type" and sends the one added type as
             // "1". Built without it, as in the export row, the key is "types" and holds a list.
             TypesFilter types(true);
             types.add(Bill::INCOME);
             const BookFilter books = booksOf({book6});
             return BillAPI::search(kUid, 0, QStringLiteral("午饭"), &date, &money, &types, &books);
         },
         "bill/listbysearchv2",
         Form{{"uid", kUid},
              {"keyword", "午饭"},
              {"flts", R"({"month":"2025,7","moneyrange":"50.0,120.5","type":"1","books":"6"})"},
              {"mt", "0"}},
         kOneBill, countOf<Bill>(), "1", "7200"});
    // Neither filter reaches the request here: with a maximum of -1 and with two types chosen,
    // "flts" is expected as "{}".
    row("search with an open money range and several types",
        {[] {
             const MoneyFilter money(10, -1);
             TypesFilter types;
             types.add(Bill::SPEND);
             types.add(Bill::INCOME);
             return BillAPI::search(kUid, 1740783600, QStringLiteral("x"), nullptr, &money, &types, nullptr);
         },
         "bill/listbysearchv2", Form{{"uid", kUid}, {"keyword", "x"}, {"flts", "{}"}, {"mt", "1740783600"}}, "{}",
         countOf<Bill>(), "0"});
    // A maximum below the minimum drops the money filter, and a type filter to which nothing was
    // added restricts nothing, so "flts" is empty again.
    row("search with a money range below its minimum and all types",
        {[] {
             const MoneyFilter money(100, 50);
             const TypesFilter types(true);
             return BillAPI::search(kUid, 0, QStringLiteral("x"), nullptr, &money, &types, nullptr);
         },
         "bill/listbysearchv2", Form{{"uid", kUid}, {"keyword", "x"}, {"flts", "{}"}, {"mt", "0"}}, "{}",
         countOf<Bill>(), "0"});
    // The entries are given as 22, 21 and expected in key order, and 10.0 is expected as 10. The
    // reply lists plain bill ids, so the reader counts qint64 values.
    row("reimburse into an account on a date",
        {[] {
             return BillAPI::baoxiaoV3(kUid, 3, {{QStringLiteral("22"), 10.0}, {QStringLiteral("21"), 30.5}},
                                       QDateTime::fromSecsSinceEpoch(1740783600));
         },
         "bill/baoxiaov3", Form{{"uid", kUid}, {"v", R"({"21":30.5,"22":10})"}, {"did", "3"}, {"bxtime", "1740783600"}},
         R"({"list":[21,22]})", countOf<qint64>(), "2"});
    // An account of 0 and a missing date both mean not given, and "did" and "bxtime" are left out.
    row("reimburse without account or date",
        {[] {
             return BillAPI::baoxiaoV3(kUid, 0, {{QStringLiteral("21"), 30.5}}, std::nullopt);
         },
         "bill/baoxiaov3", Form{{"uid", kUid}, {"v", R"({"21":30.5})"}}, R"({"list":[21]})", countOf<qint64>(), "1"});
    row("undo reimbursement",
        {[] {
             return BillAPI::unBaoXiao(kUid, {21, 22});
         },
         "bill/unbaoxiao", Form{{"uid", kUid}, {"v", "[21,22]"}}, R"({"list":[21,22]})", countOf<qint64>(), "2"});
    // The reply brings two bills for one refund, so the result is a list and not a single record.
    row("refund", {[] {
                       return BillAPI::refund(kUid, 21, JsonMap{{QStringLiteral("money"), 5.5}});
                   },
                   "bill/refund2", Form{{"uid", kUid}, {"did", "21"}, {"v", R"({"money":5.5})"}},
                   R"({"list":[{"id":21},{"id":23}]})", countOf<Bill>(), "2"});
    // Without filters "flts" is left out altogether, unlike in the fee list, which sends "{}". The
    // page comes before the book id in this form.
    row("export page without filters",
        {[] { return BillAPI::fetchList(kUid, -1, {}, 0); }, "export/fetchlist",
         Form{{"uid", kUid}, {"page", "0"}, {"bookid", "-1"}}, kOneBill, countOf<Bill>(), "1"});
    // A null pointer in the filter list is skipped, while a filter with a null value stays in as
    // null. The remaining keys keep the order of the list.
    row("export page with filters, one unset",
        {[] {
             const DateFilter date = monthFilter(2025, 3);
             TypesFilter types;
             types.add(Bill::SPEND);
             types.add(Bill::INCOME);
             const UnsetFilter assets;
             return BillAPI::fetchList(kUid, 5, {&date, nullptr, &types, &assets}, 3);
         },
         "export/fetchlist",
         Form{{"uid", kUid},
              {"page", "3"},
              {"bookid", "5"},
              {"flts", R"({"month":"2025,3","types":"0,1","assets":null})"}},
         kOneBill, countOf<Bill>(), "1", "3600"});

    // ---- statistics and budgets
    const Reader statistics =
        valueOf<std::optional<TimeRangeStatistics>>([](const std::optional<TimeRangeStatistics> &s) -> QString {
            return s ? QStringLiteral("record") : QStringLiteral("none");
        });
    // Two filters share the key "month": the later value, July, wins but keeps the place of the
    // first, ahead of "books". The header follows the winner too, with 7200 and not 3600.
    row("statistics of a month in the base currency",
        {[book5] {
             const BookFilter books = booksOf({book5});
             const DateFilter first = monthFilter(2025, 3);
             const DateFilter last = monthFilter(2025, 7);
             return StatAPI::full(kUid, {&first, &books, &last}, QStringLiteral("m5"), QStringLiteral("USD"));
         },
         "stat/full2",
         Form{{"uid", kUid}, {"flts", R"({"month":"2025,7","books":"5"})"}, {"range", "m5"}, {"basecurr", "USD"}},
         R"({"income":1})", statistics, "record", "7200"});
    // A null base currency and a missing period drop their fields, and without a date filter no
    // time-zone header goes out.
    row("statistics without a date filter",
        {[book6] {
             const BookFilter books = booksOf({book6});
             return StatAPI::full(kUid, {&books}, std::nullopt, QString());
         },
         "stat/full2", Form{{"uid", kUid}, {"flts", R"({"books":"6"})"}}, R"({"income":1})", statistics, "record"});
    const Reader budgetStat = valueOf<BudgetStat>([](const BudgetStat &s) -> QString {
        return QStringLiteral("%1 budgets, %2 bills").arg(s.list.size()).arg(s.bills.size());
    });
    // The empty setting is sent as an empty "range", as for bills of a category. In spite of the
    // month filter no time-zone header is expected from the budget calls.
    row("budgets, empty period setting",
        {[] { return BudgetAPI::list(kUid, 5, monthFilter(2025, 3), QStringLiteral("")); }, "budget/list",
         Form{{"uid", kUid}, {"bookid", "5"}, {"flts", R"({"month":"2025,3"})"}, {"range", ""}},
         R"({"list":[{"budgetid":1,"money":100}],"bills":[{"id":21}]})", budgetStat, "1 budgets, 1 bills"});
    row("budgets, no period setting",
        {[] { return BudgetAPI::list(kUid, 5, monthFilter(2025, 7), std::nullopt); }, "budget/list",
         Form{{"uid", kUid}, {"bookid", "5"}, {"flts", R"({"month":"2025,7"})"}}, "{}", budgetStat,
         "0 budgets, 0 bills"});
    {
        const UserBudget budget(5, UserBudget::FLAG_FULL, 800, UserBudget::TYPE_MONTH, QStringLiteral("2025,3"), kUid);
        // Submitting treats the empty setting differently from listing: "range" is left out here.
        // The budgets go out as a JSON array of their own toJson() texts.
        row("submit budgets, empty period setting",
            {[budget] { return BudgetAPI::submit(kUid, 5, monthFilter(2025, 3), QStringLiteral(""), {budget}); },
             "budget/submitv2",
             Form{{"uid", kUid},
                  {"bookid", "5"},
                  {"flts", R"({"month":"2025,3"})"},
                  {"changelist", u'[' + budget.toJson().toJsonText() + u']'}},
             "{}", budgetStat, "0 budgets, 0 bills"});
        // With no budgets the change list is still sent, as "[]", and a period that is not empty
        // is added at the end.
        row("submit budgets of a book from day 5",
            {[budget] { return BudgetAPI::submit(kUid, 5, monthFilter(2025, 3), QStringLiteral("m5"), {}); },
             "budget/submitv2",
             Form{{"uid", kUid},
                  {"bookid", "5"},
                  {"flts", R"({"month":"2025,3"})"},
                  {"changelist", "[]"},
                  {"range", "m5"}},
             "{}", budgetStat, "0 budgets, 0 bills"});
    }

    // ---- import, client configuration, upload token
    row("import sources", {[] { return ImportAPI::platforms(kUid); }, "import/platforms", Form{{"uid", kUid}},
                           R"({"list":[{"name":"a","icon":"i","id":3}]})", countOf<ImportPlatform>(), "1"});
    row("past imports", {[] { return ImportAPI::packs(kUid); }, "import/packs", Form{{"uid", kUid}}, R"({"list":[]})",
                         countOf<ImportPack>(), "0"});
    // A book id of -1 is sent as it is, but an account of 0 is left out. The submission runs on a
    // client of its own that waits 60 seconds, so a null time-zone value has to be given first to
    // reach that field.
    row("import a file without book or account",
        {[] {
             return ImportAPI::submit(kUid, -1, QStringLiteral("importfile/u1_ab"), QStringLiteral("账单 1.csv"), 3, 0);
         },
         "import/submitfile",
         Form{{"uid", kUid}, {"bookid", "-1"}, {"v", "importfile/u1_ab"}, {"pt", "3"}, {"filename", "账单 1.csv"}},
         R"({"pack":{"id":12}})", recordOf<ImportPack>(), "record", QByteArray(), 60});
    row("import a file into an account",
        {[] { return ImportAPI::submit(kUid, 5, QStringLiteral("k"), QStringLiteral("a.xls"), 4, 3); },
         "import/submitfile",
         Form{{"uid", kUid}, {"bookid", "5"}, {"v", "k"}, {"pt", "4"}, {"filename", "a.xls"}, {"assetid", "3"}}, "{}",
         recordOf<ImportPack>(), "none", QByteArray(), 60});
    // The day order is the last argument, so a null error callback must be passed before it; it
    // goes out as "dateorder". The reader writes each order with its number of bills, and the
    // reply with one and none gives "md1,dm0".
    row("import a file read day first",
        {[] { return ImportAPI::submit(kUid, -1, QStringLiteral("k"), QStringLiteral("a.qif"), 3, 7, nullptr, QStringLiteral("dm")); },
         "import/submitfile",
         Form{{"uid", kUid}, {"bookid", "-1"}, {"v", "k"}, {"pt", "3"}, {"filename", "a.qif"}, {"assetid", "7"},
              {"dateorder", "dm"}},
         R"({"pack":{"date_orders":[{"order":"md","billlist":[{"id":1}]},{"order":"dm","billlist":[]}]}})",
         valueOf<std::optional<ImportPack>>([](const std::optional<ImportPack> &p) -> QString {
             QStringList out;
             for (const ImportDateOrder &order : p ? p->dateOrders : QList<ImportDateOrder>())
                 out << order.order + QString::number(order.bills.size());
             return out.join(u',');
         }),
         "md1,dm0", QByteArray(), 60});
    const Reader createdCategories =
        valueOf<ImportResult>([](const ImportResult &r) -> QString { return QString::number(r.cates.size()); });
    // The numbers of the bills to keep go out joined by commas; the next row passes none and
    // expects no "keep" at all.
    row("keep import with bills marked as stored",
        {[] { return ImportAPI::confirmResult(kUid, 12, true, {2, 9}); }, "import/confirmresult",
         Form{{"uid", kUid}, {"v", "1"}, {"did", "12"}, {"keep", "2,9"}}, R"({"cates":[]})", createdCategories, "0",
         QByteArray(), 60});
    row("keep import", {[] { return ImportAPI::confirmResult(kUid, 12, true); }, "import/confirmresult",
                        Form{{"uid", kUid}, {"v", "1"}, {"did", "12"}}, R"({"cates":[{"id":7}]})", createdCategories,
                        "1", QByteArray(), 60});
    // The decision is sent as "0" or "1" under "v". A reply without "cates" must parse as an empty
    // list, which reads "0".
    row("discard import",
        {[] { return ImportAPI::confirmResult(kUid, 12, false); }, "import/confirmresult",
         Form{{"uid", kUid}, {"v", "0"}, {"did", "12"}}, "{}", createdCategories, "0", QByteArray(), 60});
    // Unlike submitting and confirming, deleting runs on the shared client with the default
    // time-out, so the row sets neither of the last two fields.
    row("delete import", {[] { return ImportAPI::deletePack(kUid, 12); }, "import/deletepack",
                          Form{{"uid", kUid}, {"did", "12"}}, "{}", nothing(), "nothing"});
    // "newinstall" is sent only for a first start and is left out, not set to 0, in the row below.
    // The method has no parser, so the configuration is read from the raw JSON.
    row("client configuration, first start", {[] { return ClientAPI::init(kUid, -1, true); }, "client/init",
                                              Form{{"uid", kUid}, {"v", "-1"}, {"newinstall", "1"}},
                                              R"({"configs":{"version":4}})", jsonOnly("configs"), R"({"version":4})"});
    // A reply without "configs" reads "{}", because jsonOnly turns the missing key into an empty
    // object.
    row("client configuration, started before", {[] { return ClientAPI::init(kUid, 4, false); }, "client/init",
                                                 Form{{"uid", kUid}, {"v", "4"}}, "{}", jsonOnly("configs"), "{}"});
    row("upload token", {[] { return CommonAPI::getUploadToken(kUid, UploadFileKind::ImportFile); },
                         "common/uploadtoken", Form{{"uid", kUid}, {"dt", "3"}}, R"({"v":"up"})", textOf(), "up"});
}

// Runs the tests under a QCoreApplication, which gives the event loop that the network calls need
// without requiring a display. The moc output is included afterwards because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstEndpoints)
#include "tst_endpoints.moc"
