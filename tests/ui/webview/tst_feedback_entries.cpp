// The feedback page as the program's start registers it: the bank sheet's feedback row on a
// phone opens it with the bank feedback's title, site and post address, and its generated page
// posts there.
#include "../asset/asset_ui_fixture.h"
#include "webview_fixture.h"

#include "app/page_entries.h"
#include "pennora/build_settings.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/webview/tu_cao_page.h"

using namespace AssetUi;

// Follows one tap from the bank sheet to the feedback page and on to the HTML handed to the web
// view. registerPageEntries() must run before the tap, because it connects the sheet with the
// page. Sheet, page and view each get ready in their own time, so the test waits for each before
// reading it.
class TstFeedbackEntries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The page is set on the class and not on one sheet, so it would outlast the test.
    void cleanup() { ChooseBankSheetWidget::setFeedbackPage({}); }

    void bankSheetOpensTheFeedbackPage()
    {
        WebViewWorld world{OsKind::Android};
        FakeServer server;
        logIn();
        useServer(server);
        // The bank list fails on purpose: the feedback row must be there without any banks.
        server.reply(QStringLiteral("asset/banklist"), FakeReply::envelope({}, 500, QStringLiteral("失败")));
        registerPageEntries();

        auto *sheet = new ChooseBankSheetWidget({});
        showSheet(world.ui.context(), sheet, {.isFullHeight = true});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QVERIFY(!sheet->rowWidgets().isEmpty());
        QWidget *row = sheet->rowWidgets().last();
        QCOMPARE(row->objectName(), QStringLiteral("pnBankFeedbackRow"));
        tap(row);

        TuCaoPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<TuCaoPage *>(world.topPage())));
        QCOMPARE(page->shownTitle(), QStringLiteral("缺失银行反馈"));
        QCOMPARE(page->siteUrl(), QString::fromUtf8(BuildSettings::bankFeedbackSiteUrl));
        QTRY_VERIFY(world.views->last() && !world.views->last()->loadedHtml().isEmpty());
        const QString html = world.views->last()->loadedHtml().first();
        // The address is compared in its escaped form, as the script contains it.
        QVERIFY(html.contains(QStringLiteral("form.action = ") +
                              TuCaoHTML::jsString(QString::fromUtf8(BuildSettings::bankFeedbackPostUrl))));
        QVERIFY(html.contains(QStringLiteral("\"openid\": \"tc1\"")));
    }
};

QTEST_MAIN(TstFeedbackEntries)
#include "tst_feedback_entries.moc"
