// The decoration builders: corners, card fills, hint styles, empty states, circle images
// and field borders.
#include "../ui_fixture.h"

#include "ui/base/decorations.h"
#include "ui/theme/app_theme.h"
#include "ui/widget/decoration_widgets.h"

#include <QLabel>
#include <QLinearGradient>

// Test data columns keep their values in QVariant, which needs these types registered. The macro
// has to stand outside any namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(CornerRadii)
Q_DECLARE_METATYPE(RoundCornerOptions)
Q_DECLARE_METATYPE(CircleImage::Content)

class TstDecorations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected radii run clockwise from the top left: a rounded left side gives {4, 0, 0, 4}.
    // When several sides are asked for, one wins and they are not combined: top goes before
    // bottom, and bottom before left. Without a size the radius is 8.
    void roundCorners_data()
    {
        QTest::addColumn<RoundCornerOptions>("options");
        QTest::addColumn<CornerRadii>("expected");
        QTest::newRow("all") << RoundCornerOptions{} << CornerRadii{8, 8, 8, 8};
        QTest::newRow("top and bottom: top wins")
            << RoundCornerOptions{.onlyTop = true, .onlyBottom = true} << CornerRadii{8, 8, 0, 0};
        QTest::newRow("bottom") << RoundCornerOptions{.onlyBottom = true, .onlyLeft = true} << CornerRadii{0, 0, 8, 8};
        QTest::newRow("left") << RoundCornerOptions{.onlyLeft = true, .size = 4} << CornerRadii{4, 0, 0, 4};
        QTest::newRow("right") << RoundCornerOptions{.onlyRight = true} << CornerRadii{0, 8, 8, 0};
    }
    void roundCorners()
    {
        QFETCH(RoundCornerOptions, options);
        QFETCH(CornerRadii, expected);
        QCOMPARE(buildRoundCorner(options), expected);
    }

    // Covers which setting wins: a gradient replaces the plain colour, the theme's card colour
    // fills in when neither is given, and supportRound = false squares the corners even with
    // onlyTop set.
    void cardBackgrounds()
    {
        TestEnv env;
        QLinearGradient gradient(0, 0, 1, 1);
        gradient.setColorAt(0, Qt::red);
        const BoxDecoration withGradient = buildCardBg({.bgColor = Qt::blue, .gradient = gradient});
        QCOMPARE(withGradient.fill.style(), Qt::LinearGradientPattern);
        QCOMPARE(buildCardBg({.bgColor = Qt::blue}).fill.color(), QColor(Qt::blue));
        QCOMPARE(buildCardBg().fill.color(), ThemeManager::current().cardColor);
        QVERIFY(buildCardBg({.onlyTop = true, .supportRound = false}).radii.isSquare());
        QCOMPARE(buildCardBgRoundBottom().radii, (CornerRadii{0, 0, 8, 8}));
        QCOMPARE(buildOptionBgTop(BorderSide{Qt::red, 1}).side->color, QColor(Qt::red));
        QCOMPARE(buildDivider().width, 0.5);
    }

    // Colour and size override the theme's small body style independently. An invalid QColor keeps
    // the theme's colour, so a caller can change the size alone, and the other way round.
    void textStyles()
    {
        TestEnv env;
        const TextStyle small = ThemeManager::current().textTheme.bodySmall;
        QCOMPARE(buildHintTextStyle(), small);
        const TextStyle sized = buildHintTextStyle(QColor(), 14);
        QCOMPARE(sized.size, 14.0);
        QCOMPARE(sized.color, small.color);
        QCOMPARE(buildHintTextStyle(Qt::red).size, small.size);
        QCOMPARE(buildMoneyBoldText().size, 16.0);
        QCOMPARE(buildMoneyBoldText(Qt::red, 20).weight, 700);
    }

    // A null and an empty string both fall back to the default hint. The last row has tags in it
    // and must come out unchanged, as plain text and not as italics.
    void emptyHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QString() << QStringLiteral("暂无数据");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("暂无数据");
        QTest::newRow("given") << QStringLiteral("<i>无账单</i>") << QStringLiteral("<i>无账单</i>");
    }
    void emptyHint()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TestEnv env;
        // Loaded before the widget is built, since the expected default hint is the Chinese text.
        loadChineseTexts();
        std::unique_ptr<QWidget> box(buildDefaultEmpty(QMargins(0, 40, 0, 0), text));
        auto *label = child<QLabel>(box.get(), "pnEmptyHint");
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->palette().color(QPalette::WindowText), ThemeManager::current().hintColor);
    }

    // Fixes the order of choice: an icon beats a picture address, an address beats the
    // placeholder, and the placeholder is used when both are missing.
    void circleImageContent_data()
    {
        QTest::addColumn<bool>("icon");
        QTest::addColumn<QString>("url");
        QTest::addColumn<CircleImage::Content>("content");
        QTest::newRow("icon wins over a picture")
            << true << QStringLiteral("https://x/a.png") << CircleImage::Content::Icon;
        QTest::newRow("picture") << false << QStringLiteral("https://x/a.png") << CircleImage::Content::Picture;
        QTest::newRow("placeholder") << false << QString() << CircleImage::Content::Placeholder;
    }
    void circleImageContent()
    {
        QFETCH(bool, icon);
        QFETCH(QString, url);
        QFETCH(CircleImage::Content, content);
        // The icon needs a real pixmap, because a default QIcon is null and stands for "no icon"
        // in the other rows.
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::black);
        std::unique_ptr<CircleImage> image(
            buildCircleImage(40, Qt::gray, url, Qt::white, icon ? QIcon(pixmap) : QIcon(), QStringLiteral("餐")));
        QCOMPARE(image->content(), content);
        QCOMPARE(image->size(), QSize(40, 40));
        image->grab(); // paints without a picture loaded
    }

    void listTitle()
    {
        TestEnv env;
        // Declared before the tile, whose tap handler holds a reference to it, so the counter
        // outlives the tile.
        int taps = 0;
        std::unique_ptr<PNListTitle> tile(
            AppTheme::buildListTitle(QStringLiteral("货币"), QStringLiteral("CNY"), {.onTap = [&] { ++taps; }}));
        auto *trailing = qobject_cast<QLabel *>(tile->trailing());
        QCOMPARE(trailing->text(), QStringLiteral("CNY"));
        QCOMPARE(trailing->font().pixelSize(), 14);
        QCOMPARE(tile->titleLabel()->font().pixelSize(), 15);
        tile->resize(300, 56);
        tap(tile.get());
        QCOMPARE(taps, 1);

        // With both a text and a widget given for the trailing place, the widget is used as it is
        // and no label is made from "CNY".
        auto *own = new QWidget;
        std::unique_ptr<PNListTitle> custom(
            AppTheme::buildListTitle(QStringLiteral("货币"), QStringLiteral("CNY"), {.trailingWidget = own}));
        QCOMPARE(custom->trailing(), own);
        tap(custom.get()); // no action: nothing happens
    }

    // Error wins over focus, and the theme matters for the idle border. The colours are written as
    // alpha, red, green, blue: 0x99 in the focus colour is 153 of 255, so that border is 60%
    // opaque.
    void inputBorders_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("error and focus") << false << true << true << QRgb(0xFFFF5252);
        QTest::newRow("focus") << false << false << true << QRgb(0x993792FA);
        QTest::newRow("idle light") << false << false << false << QRgb(0xFFEDF2F5);
        QTest::newRow("idle dark") << true << false << false << QRgb(0xFF616161);
    }
    void inputBorders()
    {
        QFETCH(bool, dark);
        QFETCH(bool, error);
        QFETCH(bool, focus);
        QFETCH(QRgb, colour);
        // The theme has to be set up before the borders are built, as the idle colour is taken
        // from it: 0xFFEDF2F5 in light and 0xFF616161 in dark.
        UiFixture ui(QSize(800, 600), dark);
        const InputBorder outline = buildAccountInputBorder(error, focus);
        QCOMPARE(outline.color.rgba(), colour);
        QCOMPARE(outline.radius, 8.0);
        QVERIFY(!outline.underline);
        // The plain border shares its colours with the account border in all four rows and differs
        // in shape: an underline instead of an outline with radius 8.
        const InputBorder plain = buildPlainInputBorder(error, focus);
        QCOMPARE(plain.color.rgba(), colour);
        QVERIFY(plain.underline);
        const InputDecoration decoration =
            buildAccountInputDecoration(QStringLiteral("手机号"), QStringLiteral("请输入"));
        QCOMPARE(decoration.focusedErrorBorder, buildAccountInputBorder(true, true));
        // The style sheet has to contain a selector on the pnError property, which lets a field
        // take the error look through a property instead of a new style sheet.
        QVERIFY(decoration.styleSheet().contains(QStringLiteral("[pnError=\"true\"]")));
    }
};

// As this class is also defined in a .cpp file with Q_OBJECT, the generated moc code is included
// right after main.
QTEST_MAIN(TstDecorations)
#include "tst_decorations.moc"
