// Theme ids, the looks they give, the theme manager following the setting and the system,
// and the colours of amounts.
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "platform/gui/system_appearance.h"
#include "test_env.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_builder.h"
#include "ui/theme/theme_helper.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Checks a chain that runs from a stored theme id to the colours on screen. The id helper turns an
// id into a pair of looks, the manager combines the id with the system's light or dark mode and
// puts the result on the QApplication, and the colour functions read the look that is current. The
// id is shared state: tests write it through the helper or straight into themeProvider(), and the
// manager reacts to either the provider or the system object. Tests that use a manager declare the
// system object first, because the manager holds a pointer to it and locals are destroyed in
// reverse order.
class TstTheme : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so each
    // row gets its own environment. The tests on the setting rely on that, as they start by
    // expecting no stored id.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void themePairs_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("firstDark");
        QTest::addColumn<bool>("secondDark");
        // The first look of a pair is for a light system, the second for a dark one. A known id
        // gives the same look twice. No id, an unknown text or a known id in the wrong case gives
        // light then dark, which is what following the system means.
        QTest::newRow("dark id") << QString::fromLatin1(ThemeHelper::kDarkId) << true << true;
        QTest::newRow("light id") << QString::fromLatin1(ThemeHelper::kLightId) << false << false;
        QTest::newRow("none") << QString() << false << true;
        QTest::newRow("unknown text") << QStringLiteral("blue") << false << true;
        QTest::newRow("ids are exact") << QStringLiteral("Dark") << false << true;
    }
    void themePairs()
    {
        QFETCH(QString, id);
        QFETCH(bool, firstDark);
        QFETCH(bool, secondDark);
        const auto pair = ThemeHelper::getTheme(id);
        QCOMPARE(pair.first.dark, firstDark);
        QCOMPARE(pair.second.dark, secondDark);
        // Compares the whole theme, so a pair whose dark flag is right but whose colours differ
        // from the built look still fails.
        QCOMPARE(pair.first, AppTheme::build(firstDark));
        QCOMPARE(pair.second, AppTheme::build(secondDark));
        // What the window shows for the id in light and in dark system mode.
        QCOMPARE(ThemeManager::resolve(id, false).dark, firstDark);
        QCOMPARE(ThemeManager::resolve(id, true).dark, secondDark);
    }

    // The setting lives under one device key; setting none removes it.
    void settingRoundTrip()
    {
        QVERIFY(ThemeHelper::getThemeId().isNull());
        ThemeHelper::setTheme(QString::fromLatin1(ThemeHelper::kDarkId));
        // Reopening between the write and the read makes the id come back from the reopened
        // settings.
        m_env->reopenSettings();
        QCOMPARE(ThemeHelper::getThemeId(), QString::fromLatin1(ThemeHelper::kDarkId));
        QCOMPARE(themeProvider().value(), QString::fromLatin1(ThemeHelper::kDarkId));
        // A null string removes the key instead of storing an empty text, so the getter answers
        // null again, the same as before the first write.
        ThemeHelper::setTheme(QString());
        QVERIFY(!KV::containsSysKey(QString::fromLatin1(ThemeHelper::kSettingKey)));
        QVERIFY(ThemeHelper::getThemeId().isNull());
    }

    // The manager applies the look of the id and follows the system while no id is set.
    void managerFollowsSettingAndSystem()
    {
        FixedSystemAppearance system(false);
        ThemeManager manager(&system);
        // The spy is attached after the manager is built, so the look applied at construction is
        // not counted and the counts below start from zero.
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        QVERIFY(!isDarkTheme());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFFF5F5F5));

        system.setDark(true);
        QVERIFY(isDarkTheme());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF000000));
        QCOMPARE(changed.count(), 1);

        // The system is dark here, so the light id really changes the look and gives the second
        // signal. The two system flips that follow resolve to light both times, so the count stays
        // at 2: a signal means a changed look, not a changed input.
        themeProvider().setValue(QString::fromLatin1(ThemeHelper::kLightId));
        QVERIFY(!isDarkTheme());
        system.setDark(false); // the light id holds in both modes
        system.setDark(true);
        QVERIFY(!isDarkTheme());
        QCOMPARE(changed.count(), 2);

        themeProvider().setValue(QString::fromLatin1(ThemeHelper::kDarkId));
        // The system goes light while the dark id is set, the mirror of the check above: the look
        // must stay dark.
        system.setDark(false);
        QVERIFY(isDarkTheme());
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QToolTip")));
    }

    void textColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("main");
        QTest::addColumn<QRgb>("subtitle");
        QTest::addColumn<QRgb>("caption");
        QTest::addColumn<QRgb>("divider");
        QTest::newRow("light") << false << QRgb(0xFF101214) << QRgb(0xFF494F57) << QRgb(0xFF879099) << QRgb(0xFFEDF2F5);
        QTest::newRow("dark") << true << QRgb(0xFFE0E0E0) << QRgb(0xFF9E9E9E) << QRgb(0xFF616161) << QRgb(0xFF222222);
    }
    void textColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, main);
        QFETCH(QRgb, subtitle);
        QFETCH(QRgb, caption);
        QFETCH(QRgb, divider);
        const ThemeData t = AppTheme::build(dark);
        QCOMPARE(t.textTheme.bodyLarge.color.rgba(), main);
        QCOMPARE(t.textTheme.titleSmall.color.rgba(), subtitle);
        QCOMPARE(t.textTheme.bodySmall.color.rgba(), caption);
        // The hint colour has no column of its own, as it must equal the caption colour in both
        // looks.
        QCOMPARE(t.hintColor.rgba(), caption);
        QCOMPARE(t.dividerColor.rgba(), divider);
        QCOMPARE(t.dialogBackgroundColor.rgba(), dark ? QRgb(0xFF212121) : QRgb(0xFFFFFFFF));
        QCOMPARE(t.scaffoldBackgroundColor.rgba(), dark ? QRgb(0xFF000000) : QRgb(0xFFF5F5F5));
        QVERIFY(!t.splashEnabled); // desktops show no ink splashes
    }

    // The family goes on every text style; Windows builds pass "MiSans", others none.
    void fontFamilyOnEveryStyle()
    {
        // Hands the family in directly, so the check gives the same result on each platform,
        // whatever family AppTheme::build would choose there.
        const ThemeData t =
            ThemeBuilder::buildThemeData(PNColorScheme::lightScheme(), 0, true, QStringLiteral("MiSans"));
        const TextTheme &tt = t.textTheme;
        for (const TextStyle &s : {tt.titleLarge, tt.titleMedium, tt.titleSmall, tt.bodyLarge, tt.bodyMedium,
                                   tt.bodySmall, t.appBarToolbarTextStyle, t.pickerTextStyle})
            QCOMPARE(s.family, QStringLiteral("MiSans"));
        QCOMPARE(t.appBarToolbarTextStyle.weight, 700);
#ifndef Q_OS_WIN
        // Left out on Windows, where the build supplies a family and the text would not be empty.
        QVERIFY(AppTheme::build(false).textTheme.bodyMedium.family.isEmpty());
#endif
    }

    void boldTextSetting()
    {
        auto system = std::make_unique<FixedSystemAppearance>(false);
        // Ownership moves into setInstance on the next line, so this plain pointer is the only way
        // left to change the setting. It must not be used after the instance is replaced at the
        // end of the test.
        FixedSystemAppearance *raw = system.get();
        SystemAppearance::setInstance(std::move(system));
        // Without bold text the span weight is absent, not 400, while the caption style still
        // carries a plain 400. Both follow the setting at the next call, with nothing to rebuild.
        QCOMPARE(FontConfigs::getFontWeightForSpan(), std::nullopt);
        QCOMPARE(FontConfigs::getTextStyleCaptionForSpan().weight, 400);
        raw->setBoldText(true);
        QCOMPARE(FontConfigs::getFontWeightForSpan(), std::optional<int>(700));
        QCOMPARE(FontConfigs::getTextStyleCaptionForSpan().weight, 700);
        SystemAppearance::setInstance(nullptr);
    }

    void billColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("darkShade");
        QTest::addColumn<QRgb>("expected");
        const QRgb red = 0xFFEB595E, redDark = 0xFF99393D, green = 0xFF25B87A, greenDark = 0xFF1A8256;
        // With the flag on, money going out is red and money coming in is green; with it off the
        // two swap. Type 7 in the light shade is red when on and green when off, and type 6 is the
        // reverse.
        for (int type : {0, 7, 10}) {
            QTest::addRow("out %d on", type) << type << true << false << red;
            QTest::addRow("out %d on dark", type) << type << true << true << redDark;
            QTest::addRow("out %d off", type) << type << false << false << green;
            QTest::addRow("out %d off dark", type) << type << false << true << greenDark;
        }
        for (int type : {1, 6, 11}) {
            QTest::addRow("in %d on", type) << type << true << false << green;
            QTest::addRow("in %d on dark", type) << type << true << true << greenDark;
            QTest::addRow("in %d off", type) << type << false << false << red;
            QTest::addRow("in %d off dark", type) << type << false << true << redDark;
        }
        QTest::newRow("reimbursement off") << 5 << false << false << QRgb(0xFF3792FA);
        QTest::newRow("reimbursement dark") << 5 << true << true << QRgb(0xFF2B71C2);
        QTest::newRow("refund") << 20 << true << false << QRgb(0xFF9E9E9E);
        QTest::newRow("refund dark") << 20 << false << true << QRgb(0xFF757575);
        // These types have no colour of their own and return the fallback that billColours()
        // passes in. 0xFF123456 equals no other expected colour, so a match can only come from the
        // fallback.
        QTest::newRow("transfer") << 2 << true << false << QRgb(0xFF123456);
        QTest::newRow("repayment dark") << 3 << false << true << QRgb(0xFF123456);
    }
    void billColours()
    {
        QFETCH(int, type);
        QFETCH(bool, flag);
        QFETCH(bool, darkShade);
        QFETCH(QRgb, expected);
        QCOMPARE(billColorFor(type, flag, darkShade, QColor::fromRgba(0xFF123456)).rgba(), expected);
    }

    // The switch comes from the user's configuration; other types take the current look's
    // large body colour.
    void billColourFromConfiguration()
    {
        // No id is set, so the dark system gives the dark look, and type 2 below gets that look's
        // body colour. Type 0 still gets the lighter red: the shade follows the second argument,
        // not the current look.
        FixedSystemAppearance system(true);
        ThemeManager manager(&system);
        QCOMPARE(getBillColor(0).rgba(), QRgb(0xFFEB595E));
        QCOMPARE(getBillColor(6).rgba(), QRgb(0xFF25B87A));
        QCOMPARE(getBillColor(2).rgba(), QRgb(0xFFE0E0E0));
        QCOMPARE(getBillColor(20, true).rgba(), QRgb(0xFF757575));
        // Storing 0 turns the switch off and swaps the colours from the next call: type 0 goes
        // from red to green, and type 1 in the dark shade becomes the dark red.
        UserApiConfigs::updateUserSwitch(QStringLiteral("moneycolor"), 0);
        QCOMPARE(getBillColor(0).rgba(), QRgb(0xFF25B87A));
        QCOMPARE(getBillColor(1, true).rgba(), QRgb(0xFF99393D));
    }
};

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
