// The book type and cover sheets: stored catalogue first, the server when nothing is stored
// or the stamp has expired, the order of the cover tiles, the plain cover, the custom tile's
// tips, and failed loads.
#include "book_ui_fixture.h"

#include "core/db/book_type_dao.h"
#include "core/db/kv_dao.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/book/choose_book_type_sheet.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_grid_view.h"

#include <QJsonDocument>

namespace {
const QString kTypes = QStringLiteral("book/typeList");
const QString kCovers = QStringLiteral("settings/headimages");

QJsonObject type(int t, const QString &name, const QString &desc)
{
    QJsonObject o{{QStringLiteral("type"), t}};
    if (!name.isNull())
        o[QStringLiteral("name")] = name;
    if (!desc.isNull())
        o[QStringLiteral("desc")] = desc;
    return o;
}

// What each tile of the cover grid stands for: "custom", "plain" or the cover's address.
QStringList tiles(const ChooseBookCoverSheet *sheet)
{
    QStringList out;
    for (QWidget *cell : sheet->grid()->cells()) {
        if (cell->objectName() == QLatin1String("bookCustomCoverTile"))
            out << QStringLiteral("custom");
        else if (cell->objectName() == QLatin1String("bookPlainCoverTile"))
            out << QStringLiteral("plain");
        else
            out << cell->findChild<NetworkCoverImage *>()->address();
    }
    return out;
}

QString storedCovers()
{
    const auto row = KVDao().findById(ChooseBookCoverSheet::kCoversKey);
    return row ? row->value.value_or(QString()) : QString();
}
} // namespace

class TstBookCoverTypeSheets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first opening asks the server although the stamp is fresh; the types are stored and
    // shown as option rows (an absent name or description shows empty); a tap gives the type.
    void typesFirstOpening()
    {
        BookUiWorld world;
        recordExpire(ThrottleKeys::bookType);
        world.server.reply(kTypes, FakeReply::envelope(QJsonObject{
                                       {QStringLiteral("list"),
                                        QJsonArray{type(1, QStringLiteral("日常账本"), QStringLiteral("日常开销")),
                                                   type(2, QString(), QString())}}}));
        QList<int> chosen;
        auto *sheet = new ChooseBookTypeSheet([&](const BookType &t) { chosen << t.type.value_or(0); },
                                              S::title_book_select_type());
        showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(sheet->rowWidgets().size(), 2);
        QCOMPARE(world.server.count(kTypes), 1);
        QCOMPARE(world.server.requestsTo(kTypes).last().formKeys().contains(QStringLiteral("uid")), false);
        QCOMPARE(labelTexts(sheet->rowWidgets()[0]),
                 (QStringList{QStringLiteral("日常账本"), QStringLiteral("日常开销")}));
        QCOMPARE(labelTexts(sheet->rowWidgets()[1]), QStringList());
        QCOMPARE(BookTypeDao().count(), 2);
        tap(sheet->rowWidgets()[1]);
        QCOMPARE(chosen, QList<int>{2});

        // Stored and fresh: no request.
        auto *again = new ChooseBookTypeSheet({}, S::title_book_select_type());
        showSheet(world.ui.context(), again);
        QTRY_VERIFY(!again->isLoading());
        QCOMPARE(again->rowWidgets().size(), 2);
        QCOMPARE(world.server.count(kTypes), 1);
    }

    // A failed load keeps the stored types and records no stamp.
    void typesFailedLoad()
    {
        BookUiWorld world;
        BookType stored;
        stored.type = 7;
        stored.name = QStringLiteral("装修");
        QVERIFY(BookTypeDao().saveAll({stored}));
        world.server.reply(kTypes, FakeReply::envelope({}, 500, QStringLiteral("出错了")));
        auto *sheet = new ChooseBookTypeSheet({}, S::title_book_select_type());
        showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(world.server.count(kTypes), 1);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(labelTexts(sheet->rowWidgets()[0]), QStringList{QStringLiteral("装修")});
        QVERIFY(!KV::getUserInt(ThrottleKeys::bookType));
    }

    // The tile order with and without the custom tile; the first opening asks the server
    // despite a fresh stamp and stores the list; the plain tile gives "-", a listed one its
    // address.
    void coverTiles_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("https://img.example/a.jpg");
        const QString b = QStringLiteral("https://img.example/b.jpg");
        QTest::newRow("without custom callback") << false << QStringList{"plain", a, b};
        QTest::newRow("with custom callback") << true << QStringList{"custom", "plain", a, b};
    }
    void coverTiles()
    {
        QFETCH(bool, custom);
        QFETCH(QStringList, expected);
        BookUiWorld world;
        recordExpire(ThrottleKeys::bookCover);
        world.server.reply(kCovers,
                           FakeReply::envelope(QJsonObject{
                               {QStringLiteral("list"), QJsonArray{QStringLiteral("https://img.example/a.jpg"),
                                                                   QStringLiteral("https://img.example/b.jpg")}}}));
        QStringList chosen;
        RouteHandle handle;
        auto *sheet = new ChooseBookCoverSheet(
            [&](const QString &cover) {
                chosen << cover;
                handle.close();
            },
            custom ? std::function<void()>([] {}) : std::function<void()>());
        handle = showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(tiles(sheet), expected);
        QCOMPARE(world.server.count(kCovers), 1);
        QCOMPARE(storedCovers(), QStringLiteral("[\"https://img.example/a.jpg\",\"https://img.example/b.jpg\"]"));
        // Two columns of the header card's shape, 8 apart.
        const GridShape shape = sheet->grid()->shape();
        QCOMPARE(shape.columns, 2);
        QCOMPARE(shape.aspectRatio, 2.4785714285714286);
        QCOMPARE(shape.crossAxisSpacing, 8);
        QCOMPARE(shape.mainAxisSpacing, 8);
        QCOMPARE(shape.padding, QMargins(8, 0, 8, 0));

        tap(sheet->grid()->cells()[expected.indexOf(QStringLiteral("plain"))]);
        QCOMPARE(chosen, QStringList{QStringLiteral("-")});
        QTRY_VERIFY(!handle.isOpen());

        handle = showSheet(world.ui.context(),
                           sheet = new ChooseBookCoverSheet([&](const QString &cover) { chosen << cover; }));
        QTRY_COMPARE(tiles(sheet).size(), 3);
        QCOMPARE(world.server.count(kCovers), 1); // stored and fresh now
        tap(sheet->grid()->cells()[2]);
        QCOMPARE(chosen.last(), QStringLiteral("https://img.example/b.jpg"));
    }

    // A failed load keeps the stored list and records no stamp; with nothing stored the grid
    // stays empty, without even the plain tile.
    void coversFailedLoad()
    {
        BookUiWorld world;
        world.server.reply(kCovers, FakeReply::envelope({}, 500, QStringLiteral("出错了")));
        auto *empty = new ChooseBookCoverSheet([](const QString &) {}, [] {});
        showSheet(world.ui.context(), empty);
        QTRY_COMPARE(world.server.count(kCovers), 1);
        QTRY_VERIFY(!empty->isLoading());
        QCOMPARE(tiles(empty), QStringList());

        QVERIFY(KVDao().insertOrReplace(
            KeyValue(ChooseBookCoverSheet::kCoversKey, QStringLiteral("[\"https://img.example/s.jpg\"]"))));
        auto *sheet = new ChooseBookCoverSheet([](const QString &) {});
        showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(world.server.count(kCovers), 2); // no stamp: stale
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(tiles(sheet), (QStringList{"plain", "https://img.example/s.jpg"}));
        QCOMPARE(storedCovers(), QStringLiteral("[\"https://img.example/s.jpg\"]"));
        QVERIFY(!KV::getUserInt(ThrottleKeys::bookCover));
    }

    // The custom tile shows the upload tips over the sheet: cancel leaves the chooser open;
    // the acknowledge closes both and then runs the custom callback.
    void customTileRunsTheTips()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(KVDao().insertOrReplace(
            KeyValue(ChooseBookCoverSheet::kCoversKey, QStringLiteral("[\"https://img.example/s.jpg\"]"))));
        recordExpire(ThrottleKeys::bookCover);
        int custom = 0;
        bool chooserOpenAtCallback = true;
        RouteHandle handle;
        auto *sheet = new ChooseBookCoverSheet({}, [&] {
            ++custom;
            chooserOpenAtCallback = handle.isOpen();
        });
        handle = showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(tiles(sheet).size(), 3);
        const QString sample = sheet->grid()->cells()[0]->findChild<NetworkCoverImage *>()->address();
        QVERIFY(sample.endsWith(QStringLiteral("custom_book_cover.jpg!headerimages2")));

        tap(sheet->grid()->cells()[0]);
        auto *tips = world.ui.navigator()->topModal()->widget()->findChild<UploadImageTipsSheet *>();
        QVERIFY(tips);
        tap(tips->cancelButton());
        QTRY_COMPARE(world.ui.navigator()->topModal(), handle.route());
        QCOMPARE(custom, 0);

        tap(sheet->grid()->cells()[0]);
        tips = world.ui.navigator()->topModal()->widget()->findChild<UploadImageTipsSheet *>();
        QVERIFY(tips);
        tap(tips->confirmButton());
        QCOMPARE(custom, 1);
        QVERIFY(!chooserOpenAtCallback);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
    }
};

QTEST_MAIN(TstBookCoverTypeSheets)
#include "tst_book_cover_type_sheets.moc"
