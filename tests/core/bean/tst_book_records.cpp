/*
 * Checks that books, members and book types keep their fields on the way from server JSON to an
 * object, to a table row and back, and how defaults, ownership and covers are derived. The
 * fixtures are JSON with single quotes, which the record helpers turn into real JSON, and most
 * results are compared as JSON text, so key order and explicit nulls count as well. Readers return
 * an optional and report through a ReadError, which separates a record that is merely unusable
 * from one that is malformed.
 */
#include "core/bean/book.h"
#include "core/bean/book_type.h"
#include "core/bean/user.h"
#include "core/config/api_configs.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

// The form in which a book is written. The value of config is itself JSON in a string, hence the
// escaped quotes, and not a nested object as in the server's form. The keys stand in the order in
// which toJson writes them, because the texts are compared whole.
const char *const kBookRow = "{'bookid':5,'userid':'u1','name':'旅行','cover':'--','createtime':1700000000,'sort':2,"
                             "'type':1,'visible':0,'membercount':3,'typename':'日常账本','memberid':'u7',"
                             "'config':'{\\'range\\':\\'m10\\'}'}";

} // namespace

class TstBookRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Runs before every row of a table test too, so a provider or table used by one test is met by
    // the next with a new environment object.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void bookWithPeriod()
    {
        // The server sends the setting as an object; both forms write it as text.
        const QString server = jq("{'bookid':5,'userid':'u1','name':'旅行','cover':'--','createtime':1700000000,"
                                  "'sort':2,'type':1,'visible':0,'membercount':3,'typename':'日常账本',"
                                  "'memberid':'u7','config':{'range':'m10'}}");
        // Passed along so that a failed read prints its reason through QVERIFY2 rather than just a
        // missing value.
        ReadError error;
        const auto book = Book::fromJson(parseObject(server), &error);
        QVERIFY2(book, qPrintable(error.message()));
        QCOMPARE(book->config->startDay(), 10);
        QCOMPARE(book->toJson().toJsonText(), jq(kBookRow));
        // Reading the written form must give the same text again, so saving a loaded book does not
        // alter its config.
        QCOMPARE(Book::fromJson(parseObject(kBookRow))->toJson().toJsonText(), jq(kBookRow));
        // The book that comes back from the table must write the same row, so a field that is lost
        // or changed in storage shows up here.
        const auto stored = throughTable(QStringLiteral("user_book2"), *book, &error);
        QVERIFY2(stored, qPrintable(error.message()));
        QCOMPARE(stored->toJson().toJsonText(), jq(kBookRow));
        QCOMPARE(book->toString(), QStringLiteral("bookid=5; name=旅行; config=m10; cover=--"));
    }

    // An expected object lists just the keys that a row cares about; the other keys of the written
    // book are not compared.
    void readers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // written keys, "none" or "error"
        QTest::addColumn<int>("members");      // -1 for no member list
        QTest::newRow("empty") << "{}"
                               << "none" << -1;
        // A book without an id is no book, but that is no error either: callers get nothing and
        // the error stays unset.
        QTest::newRow("no bookid") << "{'name':'x'}"
                                   << "none" << -1;
        // The defaults for absent keys: visible and membercount become 1 and createtime 0, while
        // sort stays null. A missing config is written as the text "null", not as a JSON null.
        QTest::newRow("id only") << "{'bookid':5}"
                                 << "{'bookid':5,'visible':1,'membercount':1,'createtime':0,'sort':null,"
                                    "'config':'null'}"
                                 << -1;
        // An explicit null gives the same defaults as a key that is absent.
        QTest::newRow("nulls") << "{'bookid':5,'visible':null,'membercount':null,'createtime':null}"
                               << "{'visible':1,'membercount':1,'createtime':0}" << -1;
        QTest::newRow("config text null") << "{'bookid':5,'config':'null'}"
                                          << "{'config':'null'}" << -1;
        QTest::newRow("empty config") << "{'bookid':5,'config':{}}"
                                      << "{'config':'null'}" << -1;
        // A config that holds nothing beyond the calendar month is written like no config at all.
        QTest::newRow("calendar month config") << "{'bookid':5,'config':{'range':null}}"
                                               << "{'config':'null'}" << -1;
        // One bad part fails the whole book, so a wrong setting is not silently dropped.
        QTest::newRow("config of wrong kind") << "{'bookid':5,'config':{'range':5}}"
                                              << "error" << -1;
        QTest::newRow("config invalid text") << "{'bookid':5,'config':'{'}"
                                             << "error" << -1;
        // The empty member has no usable id and is skipped, leaving 1 of 2. A member that is not
        // an object, as in the row with 5 in the list, fails the book instead.
        QTest::newRow("members") << "{'bookid':5,'members':[{'bookid':5,'id':'u7','name':'Ann'},{}]}"
                                 << "{'bookid':5}" << 1;
        // Null gives an empty list, which differs from an absent key, where there is no list (-1).
        QTest::newRow("members null") << "{'bookid':5,'members':null}"
                                      << "{'bookid':5}" << 0;
        QTest::newRow("members of wrong kind") << "{'bookid':5,'members':[5]}"
                                               << "error" << -1;
        // Numbers sent as text are not converted.
        QTest::newRow("visible as text") << "{'bookid':5,'visible':'1'}"
                                         << "error" << -1;
    }
    void readers()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QFETCH(int, members);
        ReadError error;
        const auto book = Book::fromJson(parseObject(json), &error);
        // Both words mean that no book is returned; the error alone tells them apart. The return
        // keeps the checks below from using an empty optional.
        if (expected == QLatin1String("none") || expected == QLatin1String("error")) {
            QVERIFY(!book);
            QCOMPARE(error.isSet(), expected == QLatin1String("error"));
            return;
        }
        QVERIFY2(book, qPrintable(error.message()));
        QCOMPARE(pick(book->toJson(), expected), canonical(expected));
        QCOMPARE(book->members ? int(book->members->size()) : -1, members);
        // Members are read but never written back, so saving a book does not store them with it.
        QVERIFY(!book->toJson().contains(QStringLiteral("members")));
    }

    void members()
    {
        // The incoming pkey 'x' is ignored: the key is built from book id and member id, 12 and
        // "u7", giving "12u7".
        const auto member = BookMember::fromJson(parseObject("{'bookid':12,'id':'u7','name':'Ann','pkey':'x'}"));
        QCOMPARE(member->pkey(), QStringLiteral("12u7"));
        QCOMPARE(member->getId(), QVariant(QStringLiteral("12u7")));
        // The avatar is missing from the input but is written as an explicit null.
        const QString row = jq("{'pkey':'12u7','bookid':12,'id':'u7','name':'Ann','avatar':null}");
        QCOMPARE(member->toJson().toJsonText(), row);
        QCOMPARE(throughTable(QStringLiteral("book_member"), *member)->toJson().toJsonText(), row);
        QVERIFY(!BookMember::fromJson({}));

        User user;
        user.id = QStringLiteral("u7");
        user.name = QStringLiteral("Ann");
        user.avatar = QStringLiteral("a.png");
        const auto me = BookMember::fromUser(user);
        // A user belongs to no book yet, so -1 takes the place of the book id in the key.
        QCOMPARE(me->pkey(), QStringLiteral("-1u7"));
        QCOMPARE(me->avatar, user.avatar);
        QVERIFY(!BookMember::fromUser(std::nullopt));
    }

    // A type needs its number, which also serves as its id; a name alone is not enough.
    void bookTypes()
    {
        QVERIFY(!BookType::fromJson(parseObject("{'name':'x'}")));
        const QString json = jq("{'type':1,'name':'日常账本','desc':'记录日常开销'}");
        const auto type = BookType::fromJson(parseObject(json));
        QCOMPARE(type->getId(), QVariant(1));
        QCOMPARE(throughTable(QStringLiteral("book_type"), *type)->toJson().toJsonText(), json);
    }

    // The rows are seen from user "u7". An empty text means that the field is left unset.
    void owners_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("canUse");
        QTest::addColumn<bool>("isOwner");
        QTest::newRow("own book") << "u7"
                                  << "" << true << true;
        QTest::newRow("member of another's book") << "u1"
                                                  << "u7" << true << false;
        QTest::newRow("someone else's") << "u1"
                                        << "u2" << false << false;
        QTest::newRow("no owner") << ""
                                  << "" << false << false;
    }
    // Using a book takes a match with either the owner or the member id, while owning it takes a
    // match with the owner. With neither field set, both answers are no.
    void owners()
    {
        QFETCH(QString, owner);
        QFETCH(QString, member);
        QFETCH(bool, canUse);
        QFETCH(bool, isOwner);
        Book b;
        b.bookid = 5;
        if (!owner.isEmpty())
            b.userid = owner;
        if (!member.isEmpty())
            b.memberId = member;
        QCOMPARE(b.canUser(QStringLiteral("u7")), canUse);
        QCOMPARE(b.isBookOwner(QStringLiteral("u7")), isOwner);
    }

    // A null cover falls back to the default image and does not count as a pure cover; that takes
    // one of the marks "-" and "--". A full address is returned unchanged, while
    // buildCoverImageUrl wraps a bare name in host and suffix.
    void covers()
    {
        Book b;
        b.cover = QString();
        QCOMPARE(b.getCover(), UserApiConfigs::getDefaultHeaderImage());
        QVERIFY(!b.isPureCover());
        for (const char *plain : {"-", "--"}) {
            b.cover = QLatin1String(plain);
            QVERIFY(b.isPureCover());
        }
        b.cover = QStringLiteral("https://img/x.png");
        QCOMPARE(b.getCover(), QStringLiteral("https://img/x.png"));
        QVERIFY(!b.isPureCover());
        QCOMPARE(Book::buildCoverImageUrl(QStringLiteral("abc")),
                 ApiConfigs::getCoverImageHost() + QStringLiteral("abc!headimages"));
        // With 2 as the second argument the flag makes no difference; with 1 it decides between
        // 4.0 and about 2.48.
        QCOMPARE(Book::getBookRatio(false, 2), 2.0);
        QCOMPARE(Book::getBookRatio(true, 2), 2.0);
        QCOMPARE(Book::getBookRatio(true, 1), 4.0);
        QCOMPARE(Book::getBookRatio(false, 1), 2.4785714285714286);
    }

    // Without an argument the book has a fixed name and no type name. With Texts::Catalogue both
    // come from the message catalogue.
    void defaultBook()
    {
        Book fixed = Book::newDefaultBook();
        QCOMPARE(fixed.bookid, std::optional<qint64>(-1));
        // The owner is set but empty, which is not the same as unset: comparing the optionals
        // would fail for a missing value.
        QCOMPARE(fixed.userid, std::optional<QString>(QString()));
        QCOMPARE(fixed.name, std::optional<QString>(QStringLiteral("默认账本")));
        QVERIFY(!fixed.typeName);
        QCOMPARE(fixed.cover, std::optional<QString>(UserApiConfigs::getDefaultHeaderImage()));
        QCOMPARE(fixed.visible, 1);
        QCOMPARE(fixed.membercount, 1);
        QCOMPARE(fixed.sort, std::optional<int>(0));
        QVERIFY(!fixed.createtimeInSec && !fixed.type && !fixed.config);

        // Installed after the first book is made and before the second, so that just the second
        // one carries this user as its owner.
        CurrentUser::setProvider([] { return QStringLiteral("u9"); });
        const Book named = Book::newDefaultBook(Book::Texts::Catalogue);
        QCOMPARE(named.userid, std::optional<QString>(QStringLiteral("u9")));
        QCOMPARE(named.name, std::optional<QString>(S::book_default_name()));
        QCOMPARE(named.typeName, std::optional<QString>(S::book_type_richang()));
        QVERIFY(named.canUser(QStringLiteral("u9")));
    }

    // A book put into a QVariant and taken out again must still write the same JSON.
    void travelsInAVariant()
    {
        const auto book = Book::fromJson(parseObject(kBookRow));
        QCOMPARE(QVariant::fromValue(*book).value<Book>().toJson(), book->toJson());
    }
};

QTEST_GUILESS_MAIN(TstBookRecords)
#include "tst_book_records.moc"
