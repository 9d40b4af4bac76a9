// The shared controls: app bars and their actions, the buttons, the refresh buttons' click
// gate and the refresh indicator, rows, labels and switches, tips sheets, and the image
// notices and upload tips.
#include "../ui_fixture.h"

#include "core/utils/clock.h"
#include "fake_server.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/common/local_file_cache_manager.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_slidable_row.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QCoroTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

namespace {
void setOs(OsKind os)
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    DeviceInfo::setInstance(std::move(info));
}

// A page with an app bar over a long list.
QWidget *pageWithList(PNAppBar *bar, QListWidget **listOut)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    auto *list = new QListWidget;
    for (int i = 0; i < 200; ++i)
        list->addItem(QString::number(i));
    column->addWidget(list);
    *listOut = list;
    return page;
}
} // namespace

class TstSharedControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appBarBottomLine_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("withDivider");
        QTest::addColumn<bool>("line");
        QTest::newRow("light, Windows") << false << int(OsKind::Windows) << true << true;
        QTest::newRow("light, Linux") << false << int(OsKind::Linux) << true << true;
        QTest::newRow("dark") << true << int(OsKind::Windows) << true << false;
        QTest::newRow("Android") << false << int(OsKind::Android) << true << false;
        QTest::newRow("no divider") << false << int(OsKind::Windows) << false << false;
    }
    void appBarBottomLine()
    {
        QFETCH(bool, dark);
        QFETCH(int, os);
        QFETCH(bool, withDivider);
        QFETCH(bool, line);
        UiFixture ui(QSize(1200, 700), dark);
        setOs(OsKind(os));
        PNAppBar bar({.title = QStringLiteral("设置"), .withDivider = withDivider});
        QCOMPARE(bar.hasBottomLine(), line);
        const std::unique_ptr<QWidget> bottomLine(buildAppBarBottomLine()); // the caller owns it
        QCOMPARE(bottomLine == nullptr, OsKind(os) == OsKind::Android);
    }

    // The closing icon wins over a leading view and closes the page; a pushed page gets a
    // back button of its own; the first page none.
    void appBarLeading()
    {
        UiFixture ui;
        const qsizetype basePages = ui.navigator()->pages().size();
        PNAppBar outside({.title = QStringLiteral("无页面")});
        outside.show();
        QVERIFY(!outside.leadingWidget()); // nothing to close

        auto *leading = new QLabel(QStringLiteral("L"));
        QPointer<QLabel> leadingGuard(leading);
        auto *bar =
            new PNAppBar({.leading = leading, .leadingIcon = PNIcons::close(), .title = QStringLiteral("详情")});
        gotoPage(ui.navigator(), bar);
        QVERIFY(!leadingGuard);
        QVERIFY(bar->leadingWidget());
        tap(bar->leadingWidget());
        QTRY_COMPARE(ui.navigator()->pages().size(), basePages);

        auto *implied = AppTheme::buildAppBar(QStringLiteral("二级"));
        gotoPage(ui.navigator(), implied);
        QCOMPARE(implied->leadingWidget()->objectName(), QStringLiteral("pnAppBarBack"));
        tap(implied->leadingWidget());
        QTRY_COMPARE(ui.navigator()->pages().size(), basePages);
    }

    // With tapScrollToTop a tap on the bar scrolls the page's list to the top (onTap is
    // ignored); otherwise onTap runs; without either a tap does nothing.
    void appBarTap()
    {
        UiFixture ui;
        int taps = 0;
        QListWidget *list = nullptr;
        auto *bar = new PNAppBar({.title = QStringLiteral("列表"), .tapScrollToTop = true, .onTap = [&] { ++taps; }});
        gotoPage(ui.navigator(), pageWithList(bar, &list));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(list->verticalScrollBar()->value() > 0);
        tap(bar, QPoint(bar->width() / 2, 20));
        QTRY_COMPARE(list->verticalScrollBar()->value(), 0);
        QCOMPARE(taps, 0);

        PNAppBar plain({.title = QStringLiteral("T"), .onTap = [&] { ++taps; }});
        plain.show();
        tap(&plain, QPoint(plain.width() / 2, 20));
        QCOMPARE(taps, 1);
        PNAppBar inert({.title = QStringLiteral("T")});
        QVERIFY(!inert.hasTapHandler());
    }

    // A text action has no tooltip; an icon wins over an image asset; a tap on a desktop
    // runs the callback (no haptic pulse to give).
    void simpleBarActions()
    {
        UiFixture ui;
        int pressed = 0;
        QWidget *text = PNAppBar::buildSimpleBarAction([&] { ++pressed; }, {.title = QStringLiteral("保存")});
        QVERIFY(text->toolTip().isEmpty());
        QCOMPARE(text->findChild<QLabel *>()->text(), QStringLiteral("保存"));
        text->show();
        tap(text);
        QCOMPARE(pressed, 1);
        QWidget *icon = PNAppBar::buildSimpleBarAction({}, {.icon = PNIcons::refresh(),
                                                            .iconAsset = QStringLiteral("assets/icons/close.svg"),
                                                            .tooltips = QStringLiteral("刷新")});
        QCOMPARE(icon->toolTip(), QStringLiteral("刷新"));
        QCOMPARE(icon->findChild<PNIconView *>()->icon().pixmap(24).toImage(), PNIcons::refresh().pixmap(24).toImage());
        QVERIFY(!icon->findChild<QLabel *>());
        delete text;
        delete icon;
    }

    // While loading: only the spinner, and taps do nothing; without an action a tap does
    // nothing; a flat full-width button is only as wide as its label.
    void processButton()
    {
        UiFixture ui;
        int pressed = 0;
        ProcessButton button(QStringLiteral("开始登录"), [&] { ++pressed; }, {.loading = true});
        button.resize(300, 40);
        button.show();
        QVERIFY(!button.label()->isVisible());
        QVERIFY(button.spinner()->isVisible());
        tap(&button);
        QCOMPARE(pressed, 0);
        button.setLoading(false);
        QVERIFY(button.label()->isVisible());
        tap(&button);
        QCOMPARE(pressed, 1);

        ProcessButton inert(QStringLiteral("下一步"), {});
        inert.show();
        tap(&inert); // nothing to run, nothing breaks

        ProcessButton flat(QStringLiteral("跳过"), {}, {.fullWidth = true, .withElevation = false});
        QCOMPARE(flat.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(flat.sizeHint().width() < 120);
        ProcessButton square(QStringLiteral("X"), {}, {.roundCorner = -3});
        QCOMPARE(square.cornerRadius(), 4.0);

        PNSecondaryButton *small = PNSecondaryButton::createSmall({}, new PNIconView(PNIcons::refresh(), 16));
        QVERIFY(small->sizeHint().width() >= 56 && small->sizeHint().height() >= 28);
        delete small;
    }

    // The click gate: the first click always passes; later ones need 2500 ms since the last
    // accepted click; a refused click does not move the stamp.
    void refreshClickGate_data()
    {
        QTest::addColumn<QList<qint64>>("clicks");
        QTest::addColumn<QList<bool>>("accepted");
        const qint64 t = 1'700'000'000'000;
        QTest::newRow("2499 refused, 2500 accepted")
            << QList<qint64>{t, t + 2499, t + 2500} << QList<bool>{true, false, true};
        QTest::newRow("refused click keeps the stamp")
            << QList<qint64>{t, t + 1000, t + 2600, t + 4000} << QList<bool>{true, false, true, false};
        QTest::newRow("first click at time 1") << QList<qint64>{1} << QList<bool>{true};
        QTest::newRow("clock set back") << QList<qint64>{t, t - 5000, t + 2500} << QList<bool>{true, false, true};
    }
    void refreshClickGate()
    {
        QFETCH(QList<qint64>, clicks);
        QFETCH(QList<bool>, accepted);
        RefreshClickGate gate;
        QList<bool> out;
        for (qint64 now : clicks)
            out << gate.accept(now);
        QCOMPARE(out, accepted);
    }

    // The button on the pinned clock: a second press at 2499 ms only toasts "请勿频繁操作",
    // one at 2500 ms runs the action; the spinner follows the page's calls only.
    void refreshButton()
    {
        UiFixture ui;
        Clock::setNowMs(1'700'000'000'000);
        int refreshes = 0;
        PNRefreshAppBarButton button([&] { ++refreshes; });
        button.show();
        QCOMPARE(button.toolTip(), QStringLiteral("刷新"));
        tap(&button);
        Clock::advanceMs(2499);
        tap(&button);
        QCOMPARE(refreshes, 1);
        QCOMPARE(ui.env.toasts().texts(), QStringList{QStringLiteral("请勿频繁操作")});
        Clock::advanceMs(1);
        tap(&button);
        QCOMPARE(refreshes, 2);

        QSignalSpy changes(&button, &PNRefreshButtonStateBase::refreshingChanged);
        button.startRefresh();
        button.startRefresh();
        QCOMPARE(changes.size(), 1);
        QVERIFY(button.isRefreshing());
        Clock::advanceMs(2500);
        tap(&button); // accepted while spinning
        QCOMPARE(refreshes, 3);
        button.stopRefresh();
        button.stopRefresh();
        QCOMPARE(changes.size(), 2);
    }

    // Started from code the indicator runs the refresh once, also when started again
    // meanwhile, and its spinner ends when the refresh completes.
    void refreshIndicator()
    {
        UiFixture ui;
        int runs = 0;
        bool finished = false;
        PNRefreshIndicator indicator(new QListWidget, [&]() -> QCoro::Task<> {
            ++runs;
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            finished = true;
        });
        indicator.show();
        indicator.showRefresh();
        indicator.showRefresh();
        QVERIFY(indicator.isRefreshing());
        QTRY_VERIFY(finished);
        QTRY_VERIFY(!indicator.isRefreshing());
        QCOMPARE(runs, 1);
        QCOMPARE(PNRefreshIndicator::spinnerColor(), ThemeManager::current().scheme.secondary);
    }

    void listTileInsets_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("switchAtEnd");
        QTest::addColumn<int>("inset");
        QTest::newRow("plain") << QString() << false << 16;
        QTest::newRow("switch") << QString() << true << 8;
        QTest::newRow("subtitle") << QStringLiteral("说明") << false << 12;
        QTest::newRow("subtitle and switch") << QStringLiteral("说明") << true << 12;
    }
    void listTileInsets()
    {
        QFETCH(QString, subtitle);
        QFETCH(bool, switchAtEnd);
        QFETCH(int, inset);
        UiFixture ui;
        QWidget *trailing = switchAtEnd ? static_cast<QWidget *>(new ExcludeSemanticsSwitch(true, {}))
                                        : static_cast<QWidget *>(new QLabel(QStringLiteral("x")));
        PNListTile tile({.title = QStringLiteral("标题"), .subtitle = subtitle, .trailing = trailing});
        QCOMPARE(tile.verticalInset(), inset);
    }

    // Rows: an empty subtitle gives no second line; a row without a callback does not react;
    // the long-trailing row shows a single view as it is, or the text with an arrow.
    void rows()
    {
        UiFixture ui;
        OptionItem item(QStringLiteral("标题"), {.subTitle = QString()});
        QVERIFY(!item.subTitleLabel());
        QVERIFY(!item.isTappable());
        QCOMPARE(item.trailing()->property("text").toString(), QString());

        auto *single = new QLabel(QStringLiteral("v"));
        ListTileWithLongTrailing one({.title = QStringLiteral("a"), .trailingWidgets = {single}});
        QCOMPARE(one.trailingPart(), single);
        QVERIFY(!one.arrow());
        ListTileWithLongTrailing text({.title = QStringLiteral("a"), .trailingText = QStringLiteral("很长的说明")});
        QVERIFY(qobject_cast<ElidedLabel *>(text.trailingPart()));
        QVERIFY(text.arrow());
        ListTileWithLongTrailing bare({.title = QStringLiteral("a")});
        QVERIFY(!bare.trailingPart() && !bare.arrow());

        // A tap on the title of an edit row focuses its focus node, and nothing without one.
        auto *field = new PNTextField;
        OptionEditItem edit(QStringLiteral("名称"), field, {.focusNode = field});
        edit.resize(400, 50);
        edit.show();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        tap(&edit, QPoint(10, 25));
        QTRY_VERIFY(field->hasFocus());
        // The field keeps the theme's content padding of 12 round its text, counted once.
        QCOMPARE(field->viewport()->geometry().top(), 12);
        QCOMPARE(field->height() - field->viewport()->height(), 24);
    }

    void switchesAndLabels()
    {
        UiFixture ui;
        QList<int> taps;
        SwitchButton segments({QStringLiteral("支出"), QStringLiteral("收入")}, std::nullopt,
                              [&](int i) { taps << i; });
        QCOMPARE(segments.selectedIndex(), 0);
        segments.show();
        tap(segments.item(1));
        QCOMPARE(taps, QList<int>{1});
        QCOMPARE(segments.selectedIndex(), 0);
        SwitchButton empty({}, 1, {});
        QCOMPARE(empty.count(), 0);

        QList<bool> changes;
        PNSwitchWidget toggle(false, [&](bool v) { changes << v; });
        toggle.show();
        tap(&toggle);
        QCOMPARE(changes, QList<bool>{true});
        QCOMPARE(toggle.value(), false); // the page sets the new value

        QCOMPARE(StatusBadgeWidget(QStringLiteral("OK"), Qt::red).shownText(), QStringLiteral(" OK "));
    }

    // The strike-through: one line through the middle for a text that fits, else two lines
    // at a quarter and three quarters, as long as the part that fits and the rest.
    void lineThrough()
    {
        const auto measure = [](const QString &s) { return 10.0 * s.size(); };
        const LineWidthPair pair = lineWidthPair(QStringLiteral("abcdefg"), 45, measure);
        QCOMPARE(pair.first, 40.0);
        QCOMPARE(pair.second, 30.0);

        UiFixture ui;
        auto *label = new QLabel(QStringLiteral("一二三"));
        LineThrough fits(Qt::red, label);
        fits.resize(300, 20);
        fits.show();
        const QList<QLineF> one = fits.strikeLines();
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].y1(), label->height() / 2.0);
    }

    // Swipe actions on desktops: a drag to the left past half of the pane opens it, a shorter
    // one snaps back, and no drag taps the row; a tap on an open row only closes the pane; a
    // right click offers the same actions, and an action closes the pane before it runs.
    void slidableRow()
    {
        UiFixture ui;
        int rowTaps = 0;
        QStringList ran;
        auto *content = new PNInkWell;
        content->setOnTap([&] { ++rowTaps; });
        PNSlidableRow row(content,
                          {{QStringLiteral("编辑"), Qt::blue, [&] { ran << QStringLiteral("edit"); }},
                           {QStringLiteral("删除"), Qt::red,
                            [&] { ran << (row.isOpen() ? QStringLiteral("delete-open") : QStringLiteral("delete")); }}},
                          0.5);
        row.resize(400, 56);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(row.paneWidth(), 200);
        const auto drag = [&](int dx) {
            const QPoint from(300, 28);
            QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(content, from + QPoint(dx, 0));
            QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
        };
        drag(-80);
        QVERIFY(!row.isOpen());
        drag(-150);
        QVERIFY(row.isOpen());
        QCOMPARE(row.offset(), -200);
        QCOMPARE(rowTaps, 0);
        tap(content, QPoint(100, 28));
        QVERIFY(!row.isOpen());
        QCOMPARE(rowTaps, 0);
        tap(content);
        QCOMPARE(rowTaps, 1);

        QMenu *menu = row.buildMenu();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("编辑"));
        row.open();
        menu->actions()[1]->trigger();
        QCOMPARE(ran, QStringList{QStringLiteral("delete")});
        delete menu;
    }

    // Tips sheets: the buttons each one gets, the numbers of an index sheet, the close button.
    void tipsSheets_data()
    {
        QTest::addColumn<std::optional<QString>>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("hasConfirm");
        QTest::addColumn<bool>("hasCancel");
        QTest::newRow("confirm only") << std::optional<QString>(QStringLiteral("好的")) << QString() << true << false;
        QTest::newRow("empty cancel") << std::optional<QString>(QStringLiteral("好的")) << QStringLiteral("") << true
                                      << false;
        QTest::newRow("cancel only") << std::optional<QString>() << QStringLiteral("取消") << false << true;
        QTest::newRow("empty confirm") << std::optional<QString>(QString()) << QString() << true << false;
    }
    void tipsSheets()
    {
        QFETCH(std::optional<QString>, confirm);
        QFETCH(QString, cancel);
        QFETCH(bool, hasConfirm);
        QFETCH(bool, hasCancel);
        UiFixture ui;
        QWidget *confirmedWith = nullptr;
        auto *sheet = new IndexTipsListSheet(
            QStringLiteral("优惠券"), QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")},
            {.confirmText = confirm, .cancelText = cancel, .onConfirm = [&](QWidget *s) { confirmedWith = s; }});
        RouteHandle handle = showSheet(ui.context(), sheet);
        QCOMPARE(sheet->confirmButton() != nullptr, hasConfirm);
        QCOMPARE(sheet->cancelButton() != nullptr, hasCancel);
        QCOMPARE(sheet->itemViews().size(), 3);
        // Enter that nothing in the sheet takes is its confirm button's; without one it does nothing.
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(confirmedWith, hasConfirm ? static_cast<QWidget *>(sheet) : nullptr);
        QVERIFY(handle.isOpen());
        confirmedWith = nullptr;
        if (hasConfirm) {
            tap(static_cast<SimpleSheetConfirmButtonWidget *>(sheet->confirmButton())->button());
            QCOMPARE(confirmedWith, sheet);
            QVERIFY(handle.isOpen()); // the callback closes it, not the button
        }
        tap(sheet->findChild<SimpleSheetHeaderWidget *>()->closeButton());
        QVERIFY(!handle.isOpen());
    }

    // The hint-coloured button of a tips sheet follows a change of the look while it is shown.
    void tipsButtonFollowsTheLook()
    {
        UiFixture ui;
        auto *sheet = new IndexTipsListSheet(QStringLiteral("提示"), QStringList{QStringLiteral("一")},
                                             {.cancelText = QStringLiteral("取消")});
        showSheet(ui.context(), sheet);
        PNButtonBase *button = static_cast<SimpleSheetConfirmButtonWidget *>(sheet->cancelButton())->button();
        const auto fill = [button] { return button->grab().toImage().pixelColor(10, button->height() / 2); };
        QCOMPARE(fill(), ThemeManager::current().hintColor);
        ui.appearance.setDark(true);
        QVERIFY(isDarkTheme());
        QCOMPARE(fill(), ThemeManager::current().hintColor);
    }

    void tileWithoutIcon()
    {
        UiFixture ui;
        TileTipsListSheet sheet(QStringLiteral("导入"), {{QStringLiteral("标题"), QStringLiteral("说明"), QString()}},
                                {});
        QVERIFY(!sheet.itemViews()[0]->findChild<NetworkImage *>());
    }

    void imageNotices_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Windows gallery") << int(OsKind::Windows) << false << QStringLiteral("图片选择失败")
                                         << QString();
        QTest::newRow("Windows camera") << int(OsKind::Windows) << true << QStringLiteral("获取权限失败") << QString();
        QTest::newRow("Linux gallery") << int(OsKind::Linux) << false << QStringLiteral("图片选择失败") << QString();
        QTest::newRow("Android gallery") << int(OsKind::Android) << false << QString()
                                         << QStringLiteral("请在 \"设置\"-\"Pennora\"-\"权限\" 中开启存储权限");
        QTest::newRow("iOS gallery") << int(OsKind::IOS) << false << QString()
                                     << QStringLiteral("请在 \"设置\"-\"隐私\"-\"照片\" 中允许Pennora访问");
        QTest::newRow("iOS camera") << int(OsKind::IOS) << true << QString()
                                    << QStringLiteral("请在 \"设置\"-\"隐私\"-\"相机\" 中允许Pennora访问");
        QTest::newRow("other gallery") << int(OsKind::Other) << false << QStringLiteral("获取权限失败") << QString();
    }
    void imageNotices()
    {
        QFETCH(int, os);
        QFETCH(bool, camera);
        QFETCH(QString, toast);
        QFETCH(QString, dialog);
        UiFixture ui;
        setOs(OsKind(os));
        if (camera)
            onNoCameraPermission(ui.context());
        else
            onNoImagePermission(ui.context());
        QCOMPARE(ui.env.toasts().texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        Route *top = ui.navigator()->topModal();
        QCOMPARE(top != nullptr, !dialog.isEmpty());
        if (top) {
            QCOMPARE(child<QLabel>(top->widget(), "pnDialogMessage")->text(), dialog);
            QCOMPARE(child<QAbstractButton>(top->widget(), "pnDialogConfirm")->text(), QStringLiteral("好的，知道了"));
            QVERIFY(!child(top->widget(), "pnDialogCancel"));
        }
    }

    // "取消" closes without calling back; "好的，知道了" closes and calls back once.
    void uploadTips()
    {
        UiFixture ui;
        int confirmed = 0;
        auto *sheet = new UploadImageTipsSheet([&] { ++confirmed; });
        RouteHandle handle = showSheet(ui.context(), sheet);
        tap(sheet->cancelButton());
        QVERIFY(!handle.isOpen());
        QCOMPARE(confirmed, 0);
        auto *again = new UploadImageTipsSheet([&] { ++confirmed; });
        RouteHandle second = showSheet(ui.context(), again);
        tap(again->confirmButton());
        QVERIFY(!second.isOpen());
        QCOMPARE(confirmed, 1);
    }

    // A picture stored after its upload shows under its remote address with no request.
    void uploadedPictureShowsWithoutDownload()
    {
        UiFixture ui;
        FakeServer server;
        QVERIFY(server.start());
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString file = ui.env.path(QStringLiteral("picked.png"));
        QVERIFY(picture.save(file));
        const QString address = server.baseUrl() + QStringLiteral("bill/abc.png");
        QVERIFY(QCoro::waitFor(LocalFileCacheManager().cacheImage(file, address)));
        QVERIFY(!QCoro::waitFor(LocalFileCacheManager().cacheImage(ui.env.path(QStringLiteral("none.png")), address)));

        NetworkImage view(address, QSize(20, 10));
        QTRY_VERIFY(view.isLoaded()); // from the cache, without waiting for the network
        QCOMPARE(view.image().width() / view.image().height(), 2);
        QCOMPARE(view.image().pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(server.requests().size(), 0);
    }
};

QTEST_MAIN(TstSharedControls)
#include "tst_shared_controls.moc"
