// Offscreen pictures of the lock's pages at 1200×700 and 375×812, light and dark: the PIN
// panel (plain, after a wrong PIN, waiting after too many, and where no keyring answers), the
// PIN panel with biometrics, the biometric panel, the error sheet, the option sheet and the PIN
// setter popup. The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.

#include "auth_fixture.h"

#include "platform/credential_store.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace AuthTest;

namespace {
// Something to lie under the lock: a header and rows of amounts, as a page of the program.
QWidget *pageBeneath()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *header = new QLabel(QStringLiteral("三月 支出 ¥ 3,482.50   收入 ¥ 12,000.00"));
    QFont font = header->font();
    font.setPixelSize(22);
    font.setBold(true);
    header->setFont(font);
    column->addWidget(header);
    const QStringList rows = {QStringLiteral("三餐  -32.00"), QStringLiteral("交通  -6.00"),
                              QStringLiteral("工资  +12,000.00"), QStringLiteral("购物  -499.00"),
                              QStringLiteral("房租  -2,800.00")};
    for (const QString &row : rows) {
        auto *label = new QLabel(row);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().cardColor);
        label->setPalette(palette);
        label->setMinimumHeight(48);
        column->addWidget(label);
    }
    column->addStretch(1);
    return page;
}
} // namespace

class TstAuthScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene : {"pin_panel", "pin_panel_wrong", "pin_panel_waiting", "pin_panel_weaker",
                                          "pin_bio_panel", "bio_panel", "error_sheet", "option_sheet", "pin_setter"})
                    QTest::addRow("lock_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        UiFixture ui(size, dark);
        ui.navigator()->push(pageBeneath());
        std::unique_ptr<LockOnWindow> lock;
        RouteHandle sheet;
        FakeBiometrics *biometrics = nullptr;

        if (scene.startsWith(u"pin_panel") || scene == u"error_sheet") {
            if (scene == u"pin_panel_weaker")
                ui.env.credentials().setProtected(false);
            storeLock(2, QStringLiteral("1234"));
            if (scene == u"pin_panel_waiting") {
                for (int i = 0; i < 5; ++i)
                    QCoro::waitFor(recordPinCheck(false));
            }
            lock = std::make_unique<LockOnWindow>(ui, 2);
            if (scene == u"pin_panel_wrong") {
                tapDigits(lock->codePanel()->keypad(), QStringLiteral("5678"));
                QTRY_VERIFY(lock->codePanel()->entry().hasError());
                tapDigits(lock->codePanel()->keypad(), QStringLiteral("12"));
            } else if (scene == u"pin_panel" || scene == u"pin_panel_weaker") {
                tapDigits(lock->codePanel()->keypad(), QStringLiteral("1"));
            } else if (scene == u"pin_panel_waiting") {
                QVERIFY(lock->codePanel()->isWaiting());
            } else {
                tap(lock->codePanel()->keypad()->extraKey());
            }
        } else if (scene == u"pin_bio_panel" || scene == u"bio_panel") {
            useSystem(OsKind::IOS);
            logIn();
            biometrics = useBiometrics(BiometricResult::failed());
            biometrics->answerDelayMs = 60000; // the system's dialog would be up: no answer yet
            storeLock(scene == u"bio_panel" ? 1 : 3);
            lock = std::make_unique<LockOnWindow>(ui, scene == u"bio_panel" ? 1 : 3);
        } else {
            useSystem(OsKind::IOS);
            logIn();
            if (scene == u"option_sheet")
                storeLock(2);
            sheet = SecurityProtectOptionSheet::open(ui.context());
            if (scene == u"pin_setter") {
                auto *options = ui.navigator()->findChild<SecurityProtectOptionSheet *>();
                tap(options->codeRow());
                auto *setter = ui.navigator()->findChild<LocalAuthCodeSetWidget *>();
                QVERIFY(setter);
                tap(setter->pad()->key(4));
                tap(setter->pad()->key(8));
            }
        }
        QTest::qWait(80);
        const QImage shot = saveWindowShot(ui.window);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
        sheet.close();
        // The lock goes away with the system's check still up; then the check ends, as it does
        // when the person turns from it, and nothing waits on after the scene.
        lock.reset();
        if (biometrics) {
            biometrics->answerWaitingChecks();
            QTRY_COMPARE(biometrics->waitingChecks(), 0);
        }
    }
};

QTEST_MAIN(TstAuthScreenshots)
#include "tst_auth_screenshots.moc"
