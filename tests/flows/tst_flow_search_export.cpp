// Finding and taking out bills in the window: the search page finds a bill by a word of its
// remark and by its amount; the export page writes the month's bills to a CSV file that holds
// each of them once with its remark and amount, as the server stores them.

#include "flow_fixture.h"

#include "core/i18n/s.h"
#include "ui/export/export_page.h"
#include "ui/home_page/main_left_side.h"
#include "ui/search/search_page.h"
#include "ui/widget/pn_buttons.h"

#include <QFile>
#include <QRegularExpression>

namespace {
QStringList remarksOf(const QList<Bill> &bills)
{
    QStringList out;
    for (const Bill &bill : bills)
        out << bill.remark.value_or(QString());
    out.sort();
    return out;
}
} // namespace

class TstFlowSearchExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // Types the keyword into the search field; the remarks found, once the list shows them.
    QStringList search(SearchPage *page, const QString &keyword, int expected)
    {
        QLineEdit *field = page->searchField();
        tap(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, keyword);
        (void)QTest::qWaitFor([&] { return page->results().bills().size() == expected; }, Flow::kNetMs);
        return remarksOf(page->results().bills());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    void searchAndExport()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QVERIFY(f->recordBill(0, QStringLiteral("45.8"), QStringLiteral("电影票")));
        QVERIFY(f->recordBill(0, QStringLiteral("23"), QStringLiteral("打车回家")));
        QVERIFY(f->recordBill(1, QStringLiteral("300"), QStringLiteral("稿费")));
        QTRY_COMPARE(f->shownRemarks().size(), 3);

        // Search: a word of a remark, then an amount.
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeSearchBox")));
        SearchPage *page = nullptr;
        QTRY_VERIFY((page = f->top<SearchPage>()));
        QCOMPARE(search(page, QStringLiteral("电影"), 1), QStringList{QStringLiteral("电影票")});
        QCOMPARE(search(page, QStringLiteral("23"), 1), QStringList{QStringLiteral("打车回家")});
        QVERIFY(f->closeTopPage());

        // Export from the settings page.
        Flow::ServerDb serverDb(f->server);
        QTRY_COMPARE_WITH_TIMEOUT(
            serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0"), {uid}).toInt(), 3,
            Flow::kNetMs);
        f->tapSideItem(NavKeys::settings);
        QWidget *row = nullptr;
        QTRY_VERIFY((row = Flow::visibleText(f->home(), S::export_title())));
        tap(row);
        ExportPage *exportPage = nullptr;
        QTRY_VERIFY((exportPage = f->top<ExportPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(exportPage->isReady(), Flow::kNetMs);
        tap(exportPage->startButton());
        QTRY_VERIFY_WITH_TIMEOUT(!exportPage->resultFilePath().isEmpty(), 20000);
        QCOMPARE(exportPage->resultCount(), 3);
        QFile file(exportPage->resultFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        // One line per bill, with its amount.
        const QStringList lines = csv.split(u'\n');
        const QList<QPair<QString, QRegularExpression>> expected{
            {QStringLiteral("电影票"), QRegularExpression(QStringLiteral("(^|,)\"?45\\.80?\"?(,|$)"))},
            {QStringLiteral("打车回家"), QRegularExpression(QStringLiteral("(^|,)\"?23(\\.00?)?\"?(,|$)"))},
            {QStringLiteral("稿费"), QRegularExpression(QStringLiteral("(^|,)\"?300(\\.00?)?\"?(,|$)"))}};
        for (const auto &[remark, amount] : expected) {
            const QStringList found = lines.filter(remark);
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(amount), qPrintable(found.first()));
        }
    }
};

FLOW_MAIN(TstFlowSearchExport)
#include "tst_flow_search_export.moc"
