// Offscreen pictures of the window framework in the light and the dark look: a page with an
// app bar, a sheet over it and a toast; the application dialog; the text and date dialogs.
// The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/text_field_alert_dialog.h"
#include "ui/widget/toast_overlay.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Draws sample window content and saves a grab of it for every scene and look. row() builds the
// list lines that samplePage() and sampleSheet() stack under their own headings, and scenes()
// pushes the page onto a fresh fixture's navigator, then opens one overlay chosen by the scene's
// name. The builders read ThemeManager::current() as they run, so the fixture, which holds the
// theme manager, has to exist before any of them is called. The checks cover the saving, the
// picture's size and, for the toast scene, one pixel; the rest is for the eye.
QWidget *row(const QString &name, const QString &amount, qreal used)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 10, 16, 10);
    // The badge shows the first character of the name, so "三餐" gives "三", in the secondary colour
    // over a 15 % tint of it.
    layout->addWidget(buildCircleImage(36, withOpacity(ThemeManager::current().scheme.secondary, 0.15), QString(),
                                       ThemeManager::current().scheme.secondary, QIcon(), name.left(1)));
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(name));
    texts->addWidget(buildLinearPercentView(used));
    // Stretch 1 gives the name and the bar all the spare width, which keeps the amount and the
    // arrow at the right edge.
    layout->addLayout(texts, 1);
    auto *money = new QLabel(amount);
    // 0xFFEB595E is read as alpha, red, green, blue: fully opaque, then 235, 89, 94.
    applyTextStyle(money, [] { return buildMoneyBoldText(QColor::fromRgba(0xFFEB595E)); });
    layout->addWidget(money);
    layout->addWidget(buildArrowIndicator());
    return box;
}

QWidget *samplePage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(AppTheme::buildAppBar(
        QStringLiteral("预算管理"),
        {.actions = {PNAppBar::buildSimpleBarAction({}, {.title = QStringLiteral("编辑")})}, .tapScrollToTop = true}));
    column->addWidget(row(QStringLiteral("三餐"), QStringLiteral("-600.00"), 0.75));
    column->addWidget(row(QStringLiteral("交通"), QStringLiteral("-450.00"), 0.25));
    column->addWidget(row(QStringLiteral("旅行"), QStringLiteral("-1000.35"), 1.0));
    // The stretch takes the height left over, so the rows stay packed under the app bar.
    column->addStretch();
    return page;
}

// Needs the theme manager just as samplePage() does, and ends with the empty-list placeholder so
// that one picture shows it beside filled rows.
QWidget *sampleSheet()
{
    auto *sheet = new QWidget;
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    column->addWidget(buildSheetTitle(QStringLiteral("选择账本")));
    column->addWidget(row(QStringLiteral("默认账本"), QStringLiteral("-2,180.00"), 0.4));
    column->addWidget(row(QStringLiteral("家庭账本"), QStringLiteral("-320.50"), 0.1));
    column->addWidget(buildDefaultEmpty(QMargins(0, 12, 0, 12)));
    return sheet;
}
} // namespace

class TstScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        // Six names in two looks make twelve rows. The tag, such as "dialog_dark", is also the
        // picture's file name, so names must stay unique and fit for a file.
        addThemedScenes({"page_sheet_toast", "dialog", "text_dialog", "date_wheel", "option_dialog", "loading"});
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        UiFixture ui(QSize(900, 640), dark);
        // The sink has to point at this scene's window before toast() is called below.
        Toasts::setSink(ui.window.toastOverlay());
        QWidget *page = samplePage();
        gotoPage(ui.navigator(), page);

        if (scene == QLatin1String("page_sheet_toast")) {
            showSheet(page, sampleSheet());
            toast(QStringLiteral("添加成功"));
        } else if (scene == QLatin1String("dialog")) {
            showDialogReact(page, QStringLiteral("删除分类"),
                            QStringLiteral("删除后，该分类下的账单将移到「其他」分类，确定删除吗？"),
                            {.themeColor = ThemeManager::current().errorColor});
        } else if (scene == QLatin1String("text_dialog")) {
            showTextFieldAlertDialog(
                page, QStringLiteral("输入总预算额度"), QString(), QStringLiteral("0.00"), {},
                {.keyboardType = KeyboardType::Decimal, .message = QStringLiteral("每月的预算总额")});
        } else if (scene == QLatin1String("date_wheel")) {
            // A fixed moment keeps the picture the same on any day it is taken.
            showCupertinoDatePicker(page, QDateTime(QDate(2025, 3, 7), QTime(9, 5)), {});
        } else if (scene == QLatin1String("option_dialog")) {
            showSimpleDialog(page, {new PNSimpleDialogTitle(QStringLiteral("主题设置")),
                                    new PNSimpleDialogOption(QStringLiteral("跟随系统"), {}, true),
                                    new PNSimpleDialogOption(QStringLiteral("浅色"), {}, true),
                                    new PNSimpleDialogOption(QStringLiteral("深色"), {}, true),
                                    new PNSimpleDialogOptionCancel});
        } else {
            // Takes "loading" and also any name without a branch of its own, so a new scene needs
            // a branch above.
            showLoadingDialog(page);
        }
        // Runs the event loop briefly so that pending layout and paint events are handled before
        // the grab.
        QTest::qWait(20);
        const QImage shot = saveWindowShot(ui.window);
        // The image is also null when the file could not be written, so this covers the saving
        // too.
        QVERIFY(!shot.isNull());
        // The grab is in device pixels: at a ratio of 2, a 900 by 640 window gives 1800 by 1280.
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
        if (scene == QLatin1String("page_sheet_toast")) {
            // The toast sits on top of the sheet, in the middle of the window.
            const QPoint middle = ui.navigator()->rect().center();
            // Grey runs from 0 to 255, so a value under 60 means the dark toast covers this point.
            QVERIFY(qGray(shot.pixel(middle.x() - 30, middle.y())) < 60);
        }
    }
};

QTEST_MAIN(TstScreenshots)
#include "tst_screenshots.moc"
