// Offscreen pictures of the settings page (logged in and out), its theme and money-colour
// dialogs, the cross-platform page, the update offer and the what-is-new sheet, at 1200×700 and
// 375×812, light and dark. The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots"
// beside the test.

#include "settings_fixture.h"

#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/settings/crossplatform/cross_platform_page.h"
#include "ui/upgradekit/upgrade_dialogs.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace SettingsTest;

// Each row of the data table builds a fresh World, brings one scene up in it and saves the window
// as a picture. The only checks are that the settings page opened and that the picture is not
// null, so a changed look never fails here.
class TstSettingsScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two sizes, two themes and eight scenes give 2 × 2 × 8 = 32 rows. A row name holds all three
    // values, such as "theme_dialog_375x812_dark", which keeps the names unique.
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene : {"settings_logged_in", "settings_logged_in_end", "settings_logged_out",
                                          "theme_dialog", "money_color_dialog", "cross_platform", "upgrade_offer",
                                          "whats_new"})
                    QTest::addRow("%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        World w(size, dark);
        w.useSystem(OsKind::Windows);
        // Login comes before any page is opened, so the page is built in the state the scene
        // needs.
        if (scene != u"settings_logged_out")
            w.logIn();
        if (scene == u"cross_platform") {
            gotoPage(w.ui.context(), new CrossPlatformPage);
        } else if (scene == u"upgrade_offer") {
            UpgradeVersionInfo info;
            info.versionName = QStringLiteral("3.1.0");
            info.versionCode = 720;
            info.changeLogs = {QStringLiteral("预算支持二级分类"), QStringLiteral("首页加载更快"),
                               QStringLiteral("修复了账单图片偶尔无法显示的问题")};
            info.downloadUrl = QStringLiteral("https://www.example.com/download");
            auto *content = new UpgradeVersionDialog(info);
            showDialogCard(w.ui.context(), new PNDialogReact({.child = content, .contentPadding = QMargins()}), false,
                           content);
        } else if (scene == u"whats_new") {
            // Like the two branches above, the sheet is shown straight on the window's context,
            // without opening the settings page first.
            showSheet(w.ui.context(), new UpgradeInfoDialog);
        } else {
            // The five remaining scenes all start from the settings page; two of them then tap a
            // row to open its dialog, as a user would.
            SettingsPage *page = w.openSettings();
            QVERIFY(page);
            QTest::qWait(300); // the version text
            // The maximum is read only after the wait, when the list has its contents.
            if (scene == u"settings_logged_in_end")
                page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum());
            if (scene == u"theme_dialog")
                tapRow(page, QStringLiteral("theme"));
            if (scene == u"money_color_dialog")
                tapRow(page, QStringLiteral("moneycolor"));
        }
        QTest::qWait(350);
        const QImage shot = saveWindowShot(w.ui.window);
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TstSettingsScreenshots)
#include "tst_settings_screenshots.moc"
