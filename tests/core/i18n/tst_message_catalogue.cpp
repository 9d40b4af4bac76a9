/*
 * Checks how S turns a language choice into texts: chooseLocale picks Chinese or English from the
 * system's list, load makes a locale current, and the accessors then read from the matching table.
 * A locale without a table gives the English texts, which also apply before the first load. The
 * current locale is state shared by the whole process, so the order of the load calls matters
 * within a test. Other tests walk the tables directly, to count their texts and to compare them
 * with the JSON data file.
 */
#include "core/i18n/s.h"
#include "pennora/build_settings.h"
#include "test_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using Accessor = QString (*)();
// Lets a plain function pointer be the type of a test data column; textsAreExact passes the
// accessors through its rows this way.
Q_DECLARE_METATYPE(Accessor)

using namespace Qt::StringLiterals;

namespace {
// Reads a table by key, as the generated accessors do.
struct CatalogueProbe : MessageCatalogue
{
    using MessageCatalogue::text;
};

const QString zh = QStringLiteral("zh");
const QString en = QStringLiteral("en");
} // namespace

// TestEnv is rebuilt around each test. Several tests count on starting without a loaded locale:
// they expect an empty current name or the default texts before their first load.
class TstMessageCatalogue : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // The first of the system's languages that is Chinese or English decides, whatever its
    // region and script; without one, English. Shown by one text of each group of the English
    // table: English, empty, other Chinese, English-only keys, and the Chinese table's own.
    void chooseLocale_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh_CN") << QStringList{"zh_CN"} << zh;
        QTest::newRow("zh_TW") << QStringList{"zh_TW"} << zh;
        QTest::newRow("zh_Hant_HK") << QStringList{"zh_Hant_HK"} << zh;
        QTest::newRow("zh-Hant-HK") << QStringList{"zh-Hant-HK"} << zh;
        // Upper and lower case make no difference when the language is recognised.
        QTest::newRow("upper-case tag") << QStringList{"ZH-tw"} << zh;
        QTest::newRow("en_US") << QStringList{"en_US"} << en;
        QTest::newRow("fr_FR") << QStringList{"fr_FR"} << en;
        QTest::newRow("ja_JP") << QStringList{"ja_JP"} << en;
        QTest::newRow("C") << QStringList{"C"} << en;
        // An empty list is treated like a list without a known language and gives English.
        QTest::newRow("empty list") << QStringList{} << en;
        QTest::newRow("fr then zh") << QStringList{"fr-FR", "zh-CN"} << zh;
        // French is passed over because it has no table, and English then wins because it stands
        // before Chinese. In the row above, the same skip leads to Chinese.
        QTest::newRow("fr, en, zh") << QStringList{"fr-FR", "en-GB", "zh-CN"} << en;
    }
    void chooseLocale()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        const QString chosen = S::chooseLocale(preferred);
        QCOMPARE(chosen, expected);

        // Loading the result shows that the chosen name really selects a table. The last two texts
        // are the same for both languages and so check that those keys have a text in either case.
        S::load(chosen);
        const bool chinese = expected == zh;
        QCOMPARE(S::average_per_day(), chinese ? u"平均每天"_s : u"Ave daily"_s);
        QCOMPARE(S::currency_price(), chinese ? u"汇率"_s : u"Rate"_s);
        QCOMPARE(S::common_year(), chinese ? u"年"_s : QString());
        QCOMPARE(S::installment_status_count_2(), chinese ? u"期，剩余"_s : u" 期，剩余 "_s);
        QCOMPARE(S::title_book_detail(), u"账本设置"_s);
        QCOMPARE(S::currency_list_switch_hint(), u"选中的币种将会在记账时启用"_s);
    }

    // The English table: English for 162 texts (two of them the store links, which are build
    // settings), five empty texts, Chinese for every other text.
    void theEnglishTableIsChineseButForItsEnglishTexts()
    {
        // Covers the Han ideographs. A text without a single one counts as English, which includes
        // texts such as the blank of common_money_space; full-width punctuation lies outside these
        // ranges.
        static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}]"));
        int empty = 0;
        int settings = 0;
        QStringList englishKeys;
        for (const MessageEntry &entry : MessageData::english()) {
            // These entries get their text from the build settings, so they are counted apart and
            // their content is not judged by language.
            if (entry.settingText) {
                ++settings;
                continue;
            }
            if (entry.text.isEmpty())
                ++empty;
            else if (!han.match(entry.text.toString()).hasMatch())
                englishKeys << entry.key.toString();
        }
        const int english = int(englishKeys.size());
        // 160 here and the two store links make the 162 English texts. On a mismatch the message
        // lists the keys found, which shows the text that was added or translated.
        QVERIFY2(english == 160, qPrintable(QString::number(english) + u' ' + englishKeys.join(u',')));
        QCOMPARE(settings, 3); // the two store links and the messenger's support message
        QCOMPARE(empty, 5);
        QVERIFY(englishKeys.contains(u"average_per_day"_s));
        QVERIFY(englishKeys.contains(u"category_move_to_level1_msg"_s));
    }

    // Texts are fixed: a text around a value is split into keys the page joins.
    void noTextHoldsAPlaceholder()
    {
        // Matches the numbered markers that QString::arg() fills in, such as %1. The accessors
        // take no arguments, so such a marker would reach the page as it stands.
        static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
        for (const auto &table : {MessageData::english(), MessageData::chinese()})
            for (const MessageEntry &entry : table)
                QVERIFY2(!placeholder.match(entry.text.toString()).hasMatch(), qPrintable(entry.key.toString()));
    }

    void loadMakesTheCanonicalNameCurrent_data()
    {
        QTest::addColumn<QString>("previous"); // loaded first, when not empty
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        // A QVariant can tell a missing region from an empty one, and the two differ: zh with Hant
        // and no region is named zh_Hant, while an empty region also drops the script and leaves
        // zh.
        QTest::addColumn<QVariant>("region"); // invalid: no region at all
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QLocale::Language>("defaultLanguage");

        // The confirm text follows from the default language: Chinese for a Chinese locale,
        // English for the rest, French included.
        const auto row = [](const char *name, const QString &previous, const QString &language, const QString &script,
                            const QVariant &region, const QString &currentName, QLocale::Language defaultLanguage) {
            const bool chinese = defaultLanguage == QLocale::Chinese;
            QTest::newRow(name) << previous << language << script << region << currentName
                                << (chinese ? QStringLiteral("确定") : QStringLiteral("Confirm")) << defaultLanguage;
        };
        const QVariant none;
        row("zh", {}, zh, {}, none, zh, QLocale::Chinese);
        row("zh_CN registers under zh", {}, zh, {}, u"CN"_s, u"zh_CN"_s, QLocale::Chinese);
        row("zh_Hans_CN", {}, zh, u"Hans"_s, u"CN"_s, u"zh_Hans_CN"_s, QLocale::Chinese);
        row("script without region", {}, zh, u"Hant"_s, none, u"zh_Hant"_s, QLocale::Chinese);
        row("empty region: language alone", {}, zh, u"Hant"_s, QString(), zh, QLocale::Chinese);
        row("en", {}, en, {}, none, en, QLocale::English);
        row("en_GB", {}, en, {}, u"GB"_s, u"en_GB"_s, QLocale::English);
        // The special locale "C" gets the name en_ISO and English as its default language.
        row("C", {}, u"C"_s, {}, none, u"en_ISO"_s, QLocale::English);
        // The current name and the default QLocale become French although the texts are English,
        // so a missing table does not stop the locale from being set.
        row("fr_FR: English defaults", {}, u"fr"_s, {}, u"FR"_s, u"fr_FR"_s, QLocale::French);
        // With Chinese loaded first, this row shows that the earlier table does not stay in use
        // when the new locale has none.
        row("fr_FR after zh: English defaults", zh, u"fr"_s, {}, u"FR"_s, u"fr_FR"_s, QLocale::French);
        row("zh_TW after en", en, zh, {}, u"TW"_s, u"zh_TW"_s, QLocale::Chinese);
    }
    void loadMakesTheCanonicalNameCurrent()
    {
        QFETCH(QString, previous);
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QVariant, region);
        QFETCH(QString, currentName);
        QFETCH(QString, confirm);
        QFETCH(QLocale::Language, defaultLanguage);

        if (!previous.isEmpty())
            S::load(previous);
        // A QVariant that holds an empty string is still valid and becomes an optional with an
        // empty region; the invalid one becomes nullopt.
        S::load(language, script, region.isValid() ? std::optional<QString>(region.toString()) : std::nullopt);
        QCOMPARE(S::currentLocaleName(), currentName);
        QCOMPARE(S::common_confirm(), confirm);
        // load also sets the application's default QLocale, which a QLocale built without
        // arguments returns.
        QCOMPARE(QLocale().language(), defaultLanguage);
    }

    void initializeMessagesTellsWhetherATableExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("zh") << "zh" << true;
        QTest::newRow("zh_CN") << "zh_CN" << true;
        QTest::newRow("zh-cn") << "zh-cn" << true;
        // A region without a table of its own is found through its language, so en_GB counts as
        // found and fr_FR does not.
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("fr_FR") << "fr_FR" << false;
        QTest::newRow("z") << "z" << false;
        QTest::newRow("empty") << "" << false;
    }
    void initializeMessagesTellsWhetherATableExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(S::initializeMessages(name), found);
        // These hold for found names too: after "zh" the current name is still empty and the
        // cancel text is still the default English one.
        QCOMPARE(S::currentLocaleName(), QString()); // only a load changes the current locale
        QCOMPARE(S::common_cancel(), QStringLiteral("Cancel"));
    }

    void canonicalizedLocale_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        const auto row = [](const char *name, const char *canonical) { QTest::newRow(name) << name << canonical; };
        row("C", "en_ISO");
        row("zh", "zh");
        row("zh-c", "zh-c"); // shorter than 5
        // Five characters with a separator in third place are the case that is rewritten: the
        // separator becomes an underscore and the region upper case.
        row("zh-cn", "zh_CN");
        row("en_gb", "en_GB");
        row("zh_Hans_CN", "zh_Hans_CN"); // more than 3 characters after the separator
        // Long enough, but the third character is no separator, so the name comes back unchanged.
        row("zhcn_x", "zhcn_x");
    }
    void canonicalizedLocale()
    {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QCOMPARE(S::canonicalizedLocale(name), canonical);
    }

    void textsAreExact_data()
    {
        // The rows keep the accessor and not its text, because the text depends on the locale
        // loaded at the moment of the call.
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");

        const auto row = [](const char *name, Accessor accessor, const QString &chinese, const QString &english) {
            QTest::newRow(name) << accessor << chinese << english;
        };
        row("plain", &S::common_confirm, u"确定"_s, u"Confirm"_s);
        row("same in both", &S::book_default_name, u"默认账本"_s, u"默认账本"_s);
        row("Chinese kept in English", &S::currency_list_switch_hint, u"选中的币种将会在记账时启用"_s,
            u"选中的币种将会在记账时启用"_s);
        // These longer texts are expected to be the same in both tables, so one variable serves as
        // both values and the two cannot drift apart.
        const QString cameraPermission = u"请在 \"设置\"-\"Pennora\"-\"权限\" 中开启相机权限"_s;
        row("quoted pieces", &S::permission_camera_desc_android, cameraPermission, cameraPermission);
        const QString currencyGuide = u"如果想记录外币的资产，需要先在 \"设置\" 页面开启 \"多币种\" 功能"_s;
        row("quoted pieces, blanks at the quotes", &S::asset_currency_guide_3, currencyGuide, currencyGuide);
        const QString baseCurrencyTips = u"更换本位币，将产生以下影响，请谨慎操作：\n"
                                         u"1. 若旧账单有币种转换，变更后，仍然保留旧的转换货币；\n"
                                         u"2.若旧账单没有币种转换，则会以新的币种显示；\n"
                                         u"3.所有统计数据将以新的本位币进行汇总；\n"
                                         u"4.含有多币种的资产，将转换为本位币汇总；"_s;
        row("several lines", &S::currency_base_change_tips, baseCurrencyTips, baseCurrencyTips);
        row("trailing blank", &S::clear_book_confirm_msg, u"请在下方输入此确认码: "_s, u"请在下方输入此确认码: "_s);
        row("blanks at both ends in English", &S::installment_status_count_2, u"期，剩余"_s, u" 期，剩余 "_s);
        row("English-only: book detail", &S::title_book_detail, u"账本设置"_s, u"账本设置"_s);
        row("English-only: repeat error", &S::repeattask_repeat_error, u"请选择重复周期"_s, u"请选择重复周期"_s);
        // Empty in both tables, so an empty result is a correct text here and not a sign of a
        // missing key.
        row("English-only, empty", &S::login_failed_without_wechat, QString(), QString());
        // The reverse of common_year: nothing in Chinese and a single blank in English, so an
        // empty and a blank text must be kept apart.
        row("money space", &S::common_money_space, QString(), u" "_s);
        row("empty in English", &S::common_year, u"年"_s, QString());
        row("empty in English, long", &S::currency_convert_to_base, u"折合成本位币"_s, QString());
        row("comma", &S::common_comma, u"，"_s, u", "_s);
        row("other Chinese in English", &S::currency_base_guide_message1,
            u"本位币一般指当前国家使用的货币，比如 人民币 CNY；"_s,
            u"本位币一般指当前国家使用的货币，比如 美元USD；"_s);
        // Read from the build settings, so a different link does not break the test.
        const QString storeLink = QString::fromUtf8(BuildSettings::storeLinkPhone);
        row("build setting", &S::cross_platform_link_ios, storeLink, storeLink);
    }
    void textsAreExact()
    {
        QFETCH(Accessor, accessor);
        QFETCH(QString, chinese);
        QFETCH(QString, english);

        // The order of the loads is the test. French comes after Chinese, to show that a missing
        // table leads back to the default text and not to the table used last, and zh with HK at
        // the end shows that an unlisted region uses the Chinese table.
        QCOMPARE(accessor(), english); // before the first load: the default text
        S::load(zh);
        QCOMPARE(accessor(), chinese);
        S::load(QStringLiteral("fr"), QString(), QStringLiteral("FR")); // no table: the default text
        QCOMPARE(accessor(), english);
        S::load(en);
        QCOMPARE(accessor(), english);
        S::load(zh, QString(), QStringLiteral("HK"));
        QCOMPARE(accessor(), chinese);
    }

    // Every text of the data file reaches its table unchanged.
    void everyTextOfTheDataFileIsInItsTable()
    {
        // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
        const QString path = QStringLiteral(PENNORA_CATALOGUE_DATA);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
        // A file that does not parse gives an empty object, and the loops below would then pass
        // without checking anything. The lower bound prevents that.
        QVERIFY(data.size() > 900);

        S::load(zh);
        for (auto it = data.begin(); it != data.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            if (entry.contains(u"setting"))
                continue;
            // An entry without a "zh" text is expected to give its English text in the Chinese
            // table as well.
            const QString expected = entry.value(entry.contains(u"zh") ? u"zh" : u"en").toString();
            QVERIFY2(CatalogueProbe::text(it.key()) == expected, qPrintable(it.key()));
        }
        // In English there is no such fallback: the text must equal "en", and an entry without
        // that key must read as empty, since toString() of a missing value is empty.
        S::load(en);
        for (auto it = data.begin(); it != data.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            if (!entry.contains(u"setting"))
                QVERIFY2(CatalogueProbe::text(it.key()) == entry.value(u"en").toString(), qPrintable(it.key()));
        }
    }
};

QTEST_GUILESS_MAIN(TstMessageCatalogue)
#include "tst_message_catalogue.moc"
