// Offscreen pictures of the shared controls in the light and the dark look: a page with its
// app bar and form rows, list sheets (rows with an action, and the empty state), the date
// picker, the month chooser, a tips sheet, the upload tips and a list sheet shown as a centred
// dialog in a desktop-wide window. The pictures go to $PENNORA_SCREENSHOT_DIR, else to
// "screenshots" beside the test.
#include "ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// A form page: the app bar with a refresh button and a text action, the month slider, a group
// of rows.
QWidget *formPage()
{
    // Made without a parent; the caller passes it to gotoPage. Widgets put in its layout become
    // its children, so they are deleted with it.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // No outer margins, so the app bar and the month slider reach the window edges. The rows get
    // their side margins of 12 from the inner layout instead.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        AppTheme::buildAppBar(QStringLiteral("账本设置"),
                              {.actions = {new PNRefreshAppBarButton({}),
                                           PNAppBar::buildSimpleBarAction({}, {.title = QStringLiteral("保存")})}}));
    column->addWidget(new MonthSlider);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(0);
    body->addWidget(new OptionGroup({.title = QStringLiteral("基本信息")}));
    body->addWidget(new OptionItem(QStringLiteral("账本名称"),
                                   {.onTap = [] {}, .trailingWidget = new QLabel(QStringLiteral("家庭账本"))}));
    body->addWidget(
        new OptionEditItem(QStringLiteral("预算"), nullptr, {.isMoney = true, .hintText = QStringLiteral("0.00")}));
    body->addWidget(new PNListTile({.title = QStringLiteral("计入总资产"),
                                    .subtitle = QStringLiteral("关闭后不计入净资产"),
                                    .trailing = new ExcludeSemanticsSwitch(true, [](bool) {})}));
    auto *badges = new QWidget;
    auto *badgeRow = new QHBoxLayout(badges);
    badgeRow->addWidget(new StatusBadgeWidget(QStringLiteral("进行中"), QColor::fromRgba(0xFF25B87A)));
    badgeRow->addWidget(new OutlineBadgeWidget(QStringLiteral("不计入")));
    badgeRow->addWidget(new PNLabelWidget(QStringLiteral("不计收支")));
    // The stretch takes the spare width, so the badges keep their own size at the left.
    badgeRow->addStretch(1);
    body->addWidget(badges);
    body->addWidget(new ProcessButton(QStringLiteral("保存"), [] {}, {.roundCorner = 8}));
    // Takes the height left under the button, so the rows stay packed at the top in a tall window.
    body->addStretch(1);
    // The inner layout belongs to no widget until this call, and its rows have no parent either.
    // Adding it to the column makes them children of the page; without this they would never
    // appear on it.
    column->addLayout(body, 1);
    return page;
}

// A list sheet with ready-made rows, a subtitle and a title-row action.
class BookSheet : public AbsListSheetState<QString>
{
public:
    // The rows arrive ready-made through .data. With no rows the subtitle is dropped too, so the
    // empty sheet shows its title and the hint without a line about shared books.
    BookSheet(QList<QString> rows, QString emptyHint)
        : AbsListSheetState<QString>({.title = QStringLiteral("选择账本"),
                                      .subTitle = rows.isEmpty() ? QString() : QStringLiteral("共享账本也在这里"),
                                      .shrinkWrap = true,
                                      .emptyHint = emptyHint,
                                      .data = rows})
    {}

protected:
    QList<ActionItem> buildActions() override
    {
        return {{QStringLiteral("管理"), PNIcons::arrowRight(), [] {}}};
    }
    // Neither loader touches a database or the network: both finish at once without a list, which
    // is different from an empty list, and needRefresh answers false. The co_return is what makes
    // each body a coroutine; a plain return of the value would not give a Task.
    QCoro::Task<std::optional<QList<QString>>> loadFromDB() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override { co_return std::nullopt; }
    QCoro::Task<bool> needRefresh(QList<QString>) override { co_return false; }
    QWidget *buildItem(const QString &row, int index) override
    {
        // The circle holds the first character of the name, so 家庭账本 shows 家, in the secondary
        // colour on the same colour at 15 percent. Index 0 stands for the current book and alone
        // gets the subtitle and the check mark. The circle's colours are read when the row is
        // built, while the check icon receives a function that reads the theme each time it is
        // called.
        return new PNListTile(
            {.leading = buildCircleImage(32, withOpacity(ThemeManager::current().scheme.secondary, 0.15), QString(),
                                         ThemeManager::current().scheme.secondary, QIcon(), row.left(1)),
             .title = row,
             .subtitle = index == 0 ? QStringLiteral("当前账本") : QString(),
             .trailing = index == 0 ? new PNIconView(PNIcons::check(), 20,
                                                     [] { return ThemeManager::current().scheme.secondary; })
                                    : nullptr,
             .onTap = [] {}});
    }
};
} // namespace

// Takes one picture per data row: a new window, the form page, at most one sheet over it, then the
// saved shot. The fixture is local to the test function, so no window is carried over from one
// scene to the next.
class TstFoundationScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        // Supplies the dark and scene values that scenes() fetches. Each name must match a branch
        // there letter for letter: a name without a branch opens no sheet and pictures the bare
        // form, which is what form_page relies on.
        addThemedScenes({"form_page", "list_sheet", "list_sheet_empty", "option_sheet", "date_picker", "month_chooser",
                         "tips_sheet", "upload_tips", "desktop_sheet"});
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        // The last scene is a desktop-wide window, where sheets may become centred dialogs.
        UiFixture ui(scene == QLatin1String("desktop_sheet") ? QSize(1200, 700) : QSize(900, 640), dark);
        // Fixes the time at 09:45 on 7 March 2025 before the page or a sheet is built, so controls
        // that read the clock while being built draw the same date on every run.
        Clock::setNowMs(Clock::localDateTime(QDate(2025, 3, 7), QTime(9, 45)).toMSecsSinceEpoch());
        QWidget *page = formPage();
        gotoPage(ui.navigator(), page);

        if (scene == QLatin1String("list_sheet")) {
            showSheet(page, new BookSheet({QStringLiteral("日常账本"), QStringLiteral("家庭账本"),
                                           QStringLiteral("旅行账本"), QStringLiteral("装修账本")},
                                          QString()));
        } else if (scene == QLatin1String("list_sheet_empty")) {
            showSheet(page, new BookSheet({}, QStringLiteral("暂无账本")));
        } else if (scene == QLatin1String("option_sheet")) {
            // Three options but only two hints, so the picture also covers a hint list that is
            // shorter than the options.
            showSheet(page, new SimpleOptionListSheet(
                                {QStringLiteral("拍照"), QStringLiteral("从相册选择"), QStringLiteral("取消")},
                                QStringLiteral("添加图片"), {},
                                {.hints = {QStringLiteral("使用相机拍摄一张照片"), QStringLiteral("最多选择 6 张")}}));
        } else if (scene == QLatin1String("date_picker")) {
            // The chosen day is 5 March while the clock says 7 March, so the marks for the chosen
            // day and for today can be told apart in the picture.
            showSheet(page, new DatePickerWidget({.initialDate = Clock::localDateTime(QDate(2025, 3, 5), QTime(9, 45)),
                                                  .showTime = true,
                                                  .showQuickDays = true}));
        } else if (scene == QLatin1String("month_chooser")) {
            // Passes 2025 and 2 while the clock stands in March 2025, so the values given differ
            // from the current month.
            showSheet(page, buildChooseMonthSheet(2025, 2, 2025, true, {}, true, true));
        } else if (scene == QLatin1String("tips_sheet")) {
            showSheet(page, new IndexTipsListSheet(
                                QStringLiteral("如何共享账本"),
                                QStringList{QStringLiteral("在账本详情页点击「邀请成员」"),
                                            QStringLiteral("把邀请码发给对方"),
                                            QStringLiteral("对方在「加入账本」中输入邀请码")},
                                {.confirmText = QStringLiteral("知道了"), .cancelText = QStringLiteral("查看帮助")}));
        } else if (scene == QLatin1String("upload_tips")) {
            showSheet(page, new UploadImageTipsSheet({}));
        } else if (scene == QLatin1String("desktop_sheet")) {
            // A list sheet that asks to be a centred dialog on a desktop computer.
            showSheet(page, new BookSheet({QStringLiteral("日常账本"), QStringLiteral("家庭账本")}, QString()),
                      {.compatForPC = true});
        }
        // Keeps the event loop running while it waits, so pending layout and paint events are
        // handled before the window is captured. A plain sleep would block them.
        QTest::qWait(50);
        const QImage shot = saveWindowShot(ui.window);
        QVERIFY(!shot.isNull());
        // The image is measured in device pixels and the window in logical ones. At a ratio of 2
        // the 900 by 640 window must give 1800 by 1280; at a ratio of 1 the sizes are equal.
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
    }
};

// Creates the QApplication that widgets need before the first one is built, then runs every scene
// in both looks.
QTEST_MAIN(TstFoundationScreenshots)
#include "tst_foundation_screenshots.moc"
