// The system's language chooses the program's: the demo user's category statistics page under
// LANG=en_US.UTF-8 and LANG=fr_FR.UTF-8 shows the English table's texts ("Ave daily"), under
// LANG=zh_CN.UTF-8 the Chinese ones ("平均每天"), and Qt's own texts follow the same choice.
// Each language runs the program in a process of its own (the system's language is read from
// the environment once per process), all three at once; each keeps a screenshot of the page at
// 1280 × 800 ("language-category-stat-<LANG>.png").

#include "flow_fixture.h"

#include "core/i18n/message_catalogue.h"
#include "core/utils/clock.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/widget/month_chooser.h"

#include <QProcess>

namespace {
// Set in the process that runs one language: the table the program must choose.
constexpr const char *kExpectedTable = "PENNORA_LANGUAGE_FLOW_TABLE";

struct Language
{
    QString lang;  // the system's LANG
    QString table; // the catalogue's table it gives
};
const QList<Language> kLanguages = {
    {QStringLiteral("en_US.UTF-8"), QStringLiteral("en")},
    {QStringLiteral("fr_FR.UTF-8"), QStringLiteral("en")},
    {QStringLiteral("zh_CN.UTF-8"), QStringLiteral("zh")},
};

QString shotName(const QString &lang)
{
    return QStringLiteral("language-category-stat-") + lang.section(u'.', 0, 0);
}
} // namespace

class TstFlowLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs the program once per system language, each in its own process (below).
    void theSystemLanguageChoosesThePagesTexts()
    {
        if (qEnvironmentVariableIsSet(kExpectedTable))
            QSKIP("this process runs one language");
        QList<std::shared_ptr<QProcess>> runs;
        for (const Language &language : kLanguages) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
                env.remove(QString::fromLatin1(name));
            env.insert(QStringLiteral("LANG"), language.lang);
            env.insert(QString::fromLatin1(kExpectedTable), language.table);
            auto run = std::make_shared<QProcess>();
            run->setProcessEnvironment(env);
            run->setProcessChannelMode(QProcess::MergedChannels);
            run->start(QCoreApplication::applicationFilePath(), {QStringLiteral("oneLanguage")});
            runs << run;
        }
        for (qsizetype i = 0; i < runs.size(); ++i) {
            QProcess &run = *runs[i];
            const bool finished = run.waitForFinished(CheckedBuild::waitMs(120000));
            const QString output = QString::fromUtf8(run.readAll());
            QVERIFY2(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                     qPrintable(kLanguages[i].lang + u'\n' + output));
            QVERIFY(QFile::exists(screenshotDir() + u'/' + shotName(kLanguages[i].lang) + QStringLiteral(".png")));
        }
    }

    // One language: the process's system language is the environment's LANG.
    void oneLanguage()
    {
        const QString table = qEnvironmentVariable(kExpectedTable);
        if (table.isEmpty())
            QSKIP("runs in the processes of theSystemLanguageChoosesThePagesTexts");
        const bool chinese = table == u"zh";
        const QString lang = qEnvironmentVariable("LANG");

        FlowFixture f(QSize(1280, 800));
        QVERIFY(f.startServer({QStringLiteral("--demo")}));
        QVERIFY(f.startApp());
        QCOMPARE(MessageCatalogue::currentLocaleName(), table);
        // Qt's standard buttons follow the table.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        QVERIFY(f.logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.shownRemarks().isEmpty(), Flow::kNetMs);

        // The month's largest spending category, from the statistics page.
        const QDate today = Clock::now().date();
        auto *stat = new BillStatPage(today.year(), today.month());
        gotoPage(f.home(), stat);
        QTRY_VERIFY_WITH_TIMEOUT(!stat->statistics().catebills.value_or(QList<CategoryStat>()).isEmpty(), Flow::kNetMs);
        const CategoryStat row = stat->statistics().catebills->first();
        QVERIFY(row.category);

        // Its own page, on this month (it opens on the year).
        auto *page = new CategoryStatPage(*row.category);
        gotoPage(f.home(), page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isLoaded() && page->monthSlider(), Flow::kNetMs);
        MonthSlider *slider = page->monthSlider();
        QTRY_VERIFY(slider->items().contains(qMakePair(today.year(), today.month())));
        const qsizetype at = slider->items().indexOf(qMakePair(today.year(), today.month()));
        QTRY_VERIFY(slider->chips().size() > at);
        tap(slider->chips()[at]);
        const QString month = QStringLiteral("%1.%2").arg(today.year()).arg(today.month(), 2, 10, QChar(u'0'));
        QTRY_COMPARE_WITH_TIMEOUT(page->periodLabel()->text(), month, Flow::kNetMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->figureTexts().size() == 4 && page->isLoaded(), Flow::kNetMs);

        const QStringList labels = chinese
                                       ? QStringList{"总金额", "总笔数", "平均每笔", "平均每天"}
                                       : QStringList{"Total amount", "Total count", "Ave per transaction", "Ave daily"};
        const auto shownLabels = [page] {
            QStringList out;
            for (const QString &figure : page->figureTexts())
                out << figure.section(u'=', 0, 0);
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(), labels, Flow::kNetMs);
        const QStringList texts = Flow::shownTexts(page);
        QVERIFY2(texts.contains(chinese ? QStringLiteral("平均每天") : QStringLiteral("Ave daily")),
                 qPrintable(texts.join(u'|')));
        QTest::qWait(400); // the last repaints
        QVERIFY(f.window()->grab().save(screenshotDir() + u'/' + shotName(lang) + QStringLiteral(".png")));
    }
};

// The test's own main: unlike the other flows it leaves the system's language as the process
// was given it.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstFlowLanguage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_flow_language.moc"
