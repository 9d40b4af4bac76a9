// The pictures the server serves: account and category icons, covers, flags, built-in avatars and
// the pictures a local build asks for by name; the addresses replies hand out for them; and the
// upgrade of stored category icons to signs of their own.

#include "server_data_helpers.h"

#include "base/database.h"
#include "base/schema.h"
#include "controllers/catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace TestData;

// Qt Test runs init() and cleanup() around each test, and around each row of a data-driven one, so
// no test sees another's users or stored rows. Pictures are fetched with get(), replies are asked
// for with f->call(), and an address found in a reply goes through pathOf() and back into get() to
// prove that the server really serves what it names.
class TstServerPictures : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    // Hands the request straight to the server's dispatcher and returns its answer, so status,
    // content type and body can be compared directly. The path needs its leading slash, unlike the
    // stored form "static/...".
    LocalServer::Answer get(const QString &path) { return f->server().dispatch({"GET", path, {}, QByteArray()}); }
    // Leaves only the path of a full address, leading slash included, which is the form get()
    // takes.
    static QString pathOf(const QString &address) { return QUrl(address).path(); }

private Q_SLOTS:
    void init() { f = std::make_unique<ServerFixture>(); }
    // Destroys the server before the next init(). Without this, the assignment there would build
    // the new fixture while the old one still existed.
    void cleanup() { f.reset(); }

    void servesItsPicturesAsSvg_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("account icon") << "/static/icons/cash.svg" << 200;
        QTest::newRow("category icon") << "/static/category/food.svg" << 200;
        QTest::newRow("category icon of its own") << "/static/category/parking.svg" << 200;
        QTest::newRow("cover") << "/static/covers/cover_sea.svg" << 200;
        QTest::newRow("default cover") << "/static/covers/cover_default.svg" << 200;
        QTest::newRow("flag") << "/static/flags/cny.svg" << 200;
        QTest::newRow("first avatar") << "/static/avatar/randv1_1.png" << 200;
        QTest::newRow("last avatar") << "/static/avatar/randv1_748.png" << 200;
        // The rows around here pin both ends of the avatar range: 1 and 748 are served, 0 and 749
        // are not.
        QTest::newRow("avatar beyond the last") << "/static/avatar/randv1_749.png" << 404;
        QTest::newRow("avatar 0") << "/static/avatar/randv1_0.png" << 404;
        // Number 7 lies inside the range, so the refusal is about the spelling: a number written
        // with a leading zero does not name an avatar.
        QTest::newRow("avatar with a leading zero") << "/static/avatar/randv1_07.png" << 404;
        QTest::newRow("picture by name") << "/static/res/ic_book_new.svg" << 200;
        // Neither the extension asked for nor the style after the exclamation mark has to match a
        // file: the answer is still an SVG with status 200.
        QTest::newRow("picture asked as jpg with a style") << "/static/res/custom_book_cover.jpg!headerimages2" << 200;
        QTest::newRow("picture asked as png") << "/static/res/crossplatform_banner_dark.png" << 200;
        QTest::newRow("unknown picture") << "/static/res/nothing.svg" << 404;
        QTest::newRow("unknown category icon") << "/static/category/nothing.svg" << 404;
        // Names are matched by case. The currency list therefore has to lower-case its symbols
        // when it builds flag addresses.
        QTest::newRow("upper-case flag") << "/static/flags/CNY.svg" << 404;
        // The file this path would climb to is served in the first row, so the 404 comes from the
        // ".." and not from a missing picture.
        QTest::newRow("climbing") << "/static/res/../icons/cash.svg" << 404;
        QTest::newRow("data file") << "/static/categories.json" << 404;
        QTest::newRow("other folder") << "/static/avatars/avatar_01.svg" << 404;
    }
    void servesItsPicturesAsSvg()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const LocalServer::Answer answer = get(path);
        QCOMPARE(answer.status, status);
        if (status != 200)
            return;
        // The type describes the bytes sent, not the name asked for, so the rows ending in .png
        // and .jpg must answer as SVG too.
        QCOMPARE(answer.contentType, QByteArray("image/svg+xml"));
        QVERIFY(answer.body.startsWith("<svg "));
    }

    void aDozenFacesTakeTurnsOverTheBuiltInAvatars()
    {
        const QByteArray first = get(QStringLiteral("/static/avatar/randv1_1.png")).body;
        // Numbers twelve apart share a face, so 13 comes round to the picture of 1.
        QCOMPARE(get(QStringLiteral("/static/avatar/randv1_13.png")).body, first);
        // A set drops equal bodies, so a size of 12 after the loop proves that no two of the first
        // twelve avatars look the same.
        QSet<QByteArray> faces;
        for (int n = 1; n <= 12; ++n)
            faces.insert(get(QStringLiteral("/static/avatar/randv1_%1.png").arg(n)).body);
        QCOMPARE(faces.size(), 12);
    }

    void theCurrencyListNamesTheFlagsItServes()
    {
        const QJsonArray list =
            f->call(QStringLiteral("currency/listv2"), {}).data.value(QStringLiteral("list")).toArray();
        QVERIFY(list.size() >= 30);
        int flags = 0;
        for (const QJsonValue &value : list) {
            const QJsonObject currency = value.toObject();
            const QString symbol = currency.value(QStringLiteral("symbol")).toString();
            const QJsonValue logo = currency.value(QStringLiteral("logo"));
            // Only an explicit null means "no flag". A reply that left the key out would give an
            // undefined value, which is not null, and would fail the comparison below.
            if (logo.isNull())
                continue;
            ++flags;
            // The base address has to end in a slash, because the paths joined to it start with
            // "static" and no slash.
            QCOMPARE(logo.toString(), f->server().baseUrl() + QStringLiteral("static/flags/") + symbol.toLower() +
                                          QStringLiteral(".svg"));
            QVERIFY2(get(pathOf(logo.toString())).status == 200, qPrintable(symbol));
        }
        // With 30 currencies in the list, for example, 29 must carry a flag. This also stops the
        // loop from passing by skipping null logos throughout.
        QCOMPARE(flags, list.size() - 1); // every currency but one has its flag
        QVERIFY(named(list, QStringLiteral("人民币")).value(QStringLiteral("logo")).isString());
    }

    void categoriesTakeSignsAndAccountsKeepTheirDiscs()
    {
        const QString base = f->server().baseUrl();
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const QJsonArray tree = categories(*f, ann, -1, 0);
        QCOMPARE(named(tree, QStringLiteral("餐饮")).value(QStringLiteral("icon")).toString(),
                 base + QStringLiteral("static/category/food.svg"));
        // The table keeps the bare path while the reply above carries the full address, so the
        // server's address is added on the way out and stored rows stay valid when that address
        // changes.
        QCOMPARE(f->db()
                     .value(QStringLiteral("SELECT icon FROM categories WHERE userid=? AND name='停车'"), {ann.id})
                     .toString(),
                 QStringLiteral("static/category/parking.svg"));
        for (const QJsonValue &entry :
             f->call(QStringLiteral("category/iconlist"), {}).data.value(QStringLiteral("list")).toArray()) {
            const QString icon = entry.toObject().value(QStringLiteral("icon")).toString();
            if (icon.isEmpty())
                continue; // a group heading
            QVERIFY2(icon.startsWith(base + QStringLiteral("static/category/")), qPrintable(icon));
            // Fetching each address catches an icon that is listed under the right folder but has
            // no picture behind it.
            QVERIFY2(get(pathOf(icon)).status == 200, qPrintable(icon));
        }
        // The account types and banks keep the coloured discs.
        const QJsonArray types =
            f->call(QStringLiteral("asset/typelist"), {}).data.value(QStringLiteral("list")).toArray();
        int accountIcons = 0;
        for (const QJsonValue &entry : types) {
            // The type field is JSON written as text inside the JSON reply, so it is parsed a
            // second time. An entry whose text holds no object gives an empty one and is skipped.
            const QJsonObject type =
                QJsonDocument::fromJson(entry.toObject().value(QStringLiteral("type")).toString().toUtf8()).object();
            if (type.isEmpty())
                continue;
            ++accountIcons;
            QVERIFY(type.value(QStringLiteral("icon")).toString().startsWith(base + QStringLiteral("static/icons/")));
        }
        // Guards the loop above, which would otherwise pass without checking anything if the list
        // were empty or no entry could be parsed.
        QVERIFY(accountIcons >= 10);
        // The meal card's disc and the meal category's sign are different pictures.
        QVERIFY(get(QStringLiteral("/static/icons/food.svg")).body !=
                get(QStringLiteral("/static/category/food.svg")).body);
    }

    void everyCategoryOfADefaultTreeHasASignOfItsOwn_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<int>("type");
        // Makes one row for each book type and each of the category types 0 and 1, so a failure
        // names the template and type it belongs to.
        for (const Catalogue::BookType &bookType : Catalogue::bookTypes()) {
            for (int type : {0, 1})
                QTest::addRow("%s %d", qPrintable(bookType.templateName), type) << bookType.templateName << type;
        }
    }
    void everyCategoryOfADefaultTreeHasASignOfItsOwn()
    {
        QFETCH(QString, templateName);
        QFETCH(int, type);
        QHash<QString, QString> owner; // icon → the category that has it
        // A failed check returns from the lambda only. The test is marked as failed, yet the loops
        // below go on and can report further categories.
        const auto check = [&](const Catalogue::TemplateCategory &c) {
            QVERIFY2(!owner.contains(c.icon),
                     qPrintable(QStringLiteral("%1 and %2 share %3").arg(owner.value(c.icon), c.name, c.icon)));
            owner.insert(c.icon, c.name);
            QVERIFY2(get(QStringLiteral("/static/category/") + c.icon + QStringLiteral(".svg")).status == 200,
                     qPrintable(c.icon));
        };
        // Parents and children go into the same map, so a child may not reuse its parent's sign
        // either. The map starts empty for each row, so different templates or types may share
        // signs.
        for (const Catalogue::TemplateCategory &parent : Catalogue::tree(templateName, type)) {
            check(parent);
            for (const Catalogue::TemplateCategory &child : parent.children)
                check(child);
        }
        // An empty tree would pass the loops unchecked, for instance if the template name were not
        // found.
        QVERIFY(!owner.isEmpty());
    }

    // Qt Test calls this before init(), when there is no server to ask for its address yet. The
    // rows therefore carry a placeholder, which the test replaces once the fixture exists.
    void anAvatarOfThisServerIsStoredByItsPath_data()
    {
        QTest::addColumn<QString>("sent"); // "<base>" stands for the server's address
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("answered"); // "<base>" stands for the server's address
        QTest::newRow("built-in avatar") << "<base>static/avatar/randv1_5.png"
                                         << "static/avatar/randv1_5.png"
                                         << "<base>static/avatar/randv1_5.png";
        // An address elsewhere is kept whole in both directions; only the server's own address is
        // cut off for storing and put back in replies.
        QTest::newRow("uploaded picture") << "https://pictures.example.com/u/1.png"
                                          << "https://pictures.example.com/u/1.png"
                                          << "https://pictures.example.com/u/1.png";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void anAvatarOfThisServerIsStoredByItsPath()
    {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        QFETCH(QString, answered);
        const QString base = f->server().baseUrl();
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        // replace() changes the string it is called on, so it works on a copy of the fetched
        // value.
        const QJsonObject change{{QStringLiteral("avatar"), QString(sent).replace(QStringLiteral("<base>"), base)}};
        QCOMPARE(f->call(QStringLiteral("user/update"), {{QStringLiteral("v"), ServerFixture::json(change)}}, ann).ec,
                 200);
        QCOMPARE(f->db().value(QStringLiteral("SELECT avatar FROM users WHERE id=?"), {ann.id}).toString(), stored);
        const QJsonObject user =
            f->call(QStringLiteral("client/init"), {{QStringLiteral("v"), QStringLiteral("1")}}, ann)
                .data.value(QStringLiteral("userinfo"))
                .toObject();
        QCOMPARE(user.value(QStringLiteral("avatar")).toString(),
                 QString(answered).replace(QStringLiteral("<base>"), base));
    }

    // Builds an old database file by hand, lets Database::open() upgrade it, and compares the
    // icons row by row.
    void theUpgradeGivesStoredCategoriesTheirSigns()
    {
        // A database of the schema before category signs, with categories as they were stored.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("old.db"));
        {
            // A named connection of its own keeps this raw access apart from the one Database
            // opens later on the same file.
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-schema"));
            old.setDatabaseName(file);
            QVERIFY(old.open());
            QSqlQuery query(old);
            const QStringList steps = Schema::steps();
            // Runs the first eight schema steps only. The number must agree with the user_version
            // written below, from which the upgrade knows where to go on.
            for (int step = 0; step < 8; ++step) {
                // The SQLite driver executes one statement per call, so a step is cut at its
                // semicolons and blank remainders are skipped.
                for (const QString &statement : steps.at(step).split(u';', Qt::SkipEmptyParts)) {
                    if (!statement.trimmed().isEmpty())
                        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
                }
            }
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=8")));
            // Each row is one case. Origins 1002, 1016 and 4007 lead to breakfast, parking and
            // furniture in place of the shared old icon. Row 4 has an origin too, but its pet icon
            // is kept as a choice and only moves folder. Without an origin, drink moves folder,
            // while bank and the outside address stay as they are.
            const QList<std::tuple<int, QString, QString, QVariant>> rows{
                {1, QStringLiteral("餐饮"), QStringLiteral("static/icons/food.svg"), 1001},
                {2, QStringLiteral("早餐"), QStringLiteral("static/icons/food.svg"), 1002},
                {3, QStringLiteral("停车"), QStringLiteral("static/icons/taxi.svg"), 1016},
                {4, QStringLiteral("午餐"), QStringLiteral("static/icons/pet.svg"), 1003}, // changed by the user
                {5, QStringLiteral("咖啡"), QStringLiteral("static/icons/drink.svg"), QVariant()},
                {6, QStringLiteral("银行"), QStringLiteral("static/icons/bank.svg"), QVariant()},
                {7, QStringLiteral("照片"), QStringLiteral("https://pictures.example.com/c.png"), QVariant()},
                {8, QStringLiteral("家具"), QStringLiteral("static/icons/housing.svg"), 4007},
            };
            for (const auto &[id, name, icon, origin] : rows) {
                query.prepare(QStringLiteral("INSERT INTO categories (id, bookid, userid, name, type, icon, origin) "
                                             "VALUES (?, -1, 'u1', ?, 0, ?, ?)"));
                query.addBindValue(id);
                query.addBindValue(name);
                query.addBindValue(icon);
                query.addBindValue(origin);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            old.close();
        }
        // Must come after the block above, because Qt requires that no database or query object
        // still uses a connection when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("old-schema"));

        Database db;
        QString error;
        QVERIFY2(db.open(file, &error), qPrintable(error));
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")).toInt(), int(Schema::steps().size()));
        QStringList icons;
        // Ordering by id keeps the result in step with the rows inserted above, since the expected
        // list is compared by position.
        for (const QJsonObject &row : db.rows(QStringLiteral("SELECT icon FROM categories ORDER BY id")))
            icons << row.value(QStringLiteral("icon")).toString();
        QCOMPARE(icons, (QStringList{
                            QStringLiteral("static/category/food.svg"), QStringLiteral("static/category/breakfast.svg"),
                            QStringLiteral("static/category/parking.svg"), QStringLiteral("static/category/pet.svg"),
                            QStringLiteral("static/category/drink.svg"), QStringLiteral("static/icons/bank.svg"),
                            QStringLiteral("https://pictures.example.com/c.png"),
                            QStringLiteral("static/category/furniture.svg")}));
    }
};

QTEST_GUILESS_MAIN(TstServerPictures)
#include "tst_server_pictures.moc"
