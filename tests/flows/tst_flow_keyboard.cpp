// The program as a desktop user drives it: the window's shortcuts, Esc and Enter on pages and
// dialogs, the PIN pads by keys, and the bill rows' Delete key and right-click menus, each
// checked in what the window shows and what the device and the server stored.

#include "flow_fixture.h"

#include "app/app_shortcuts.h"
#include "core/auth/local_auth.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/utils/clock.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/local_auth_page.h"
#include "ui/auth/pin_dots.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/base/leave_guard.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/home_page/main_left_side.h"
#include "ui/home_page/main_right_content.h"
#include "ui/search/search_page.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/shortcuts_sheet.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/widget/filter_panel.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_text_field.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalSpy>

namespace {
// A right click at the point of the widget, through the window as the system delivers it (the
// window turns it into the context menu event).
void rightClick(QWidget *widget, QPoint at)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget->mapTo(window, at));
}

// The open popup menu, once it shows.
QMenu *openMenu()
{
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000);
    return menu;
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions())
        out << action->text();
    return out;
}

// Clicks the menu's entry of the text; whether it had one.
bool choose(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}
} // namespace

// Where the screenshots of the tests are kept (build/tests/screenshots).
QString screenshotPath(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + u'/' + name + QStringLiteral(".png");
}

class TstFlowKeyboard : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;
    QString uid;

    // A key with its modifiers pressed where the keyboard is now, as a person types it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : f->window(), key, modifiers);
    }

    // The month list's index of the bill with the remark.
    QModelIndex monthRow(const QString &remark) const
    {
        BillListView *view = f->monthList();
        if (!view)
            return {};
        for (int row = 0; row < view->billModel()->rowCount(); ++row) {
            const Bill *bill = view->billModel()->billAt(row);
            if (bill && bill->remark.value_or(QString()) == remark)
                return view->billModel()->index(row);
        }
        return {};
    }
    qint64 monthBillId(const QString &remark) const
    {
        const QModelIndex index = monthRow(remark);
        const Bill *bill = index.isValid() ? f->monthList()->billModel()->billAt(index.row()) : nullptr;
        return bill ? bill->id.value_or(0) : 0;
    }
    // Whether the bill is deleted on the device and, once uploaded, on the server.
    bool deletedEverywhere(qint64 billId) const
    {
        // The device keeps a deleted bill (status 0) until the server has it, then lets it go.
        const std::optional<Bill> stored = BillDao().findById(QVariant(billId));
        if (stored && stored->status.value_or(-1) != 0)
            return false;
        Flow::ServerDb server(f->server);
        return server.value(QStringLiteral("SELECT deleted FROM bills WHERE userid=? AND id=?"), {uid, billId})
                   .toInt() == 1;
    }
    bool storedAlive(qint64 billId) const
    {
        const std::optional<Bill> stored = BillDao().findById(QVariant(billId));
        return stored && stored->status.value_or(-1) != 0;
    }

    // Registers and records the two bills every case starts from.
    void startWithTwoBills()
    {
        QVERIFY(
            f->registerInWindow(QStringLiteral("kim@example.com"), QStringLiteral("Kim"), QStringLiteral("secret1")));
        uid = AccountManager::instance().userId();
        QVERIFY(f->recordBill(0, QStringLiteral("35.5"), QStringLiteral("午饭")));
        QVERIFY(f->recordBill(0, QStringLiteral("12"), QStringLiteral("地铁")));
        QTRY_COMPARE(f->shownRemarks().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);
        activate();
    }
    void activate()
    {
        f->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->window()));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>(QSize(1280, 800));
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    // Each shortcut of the window, pressed on the home page; Esc then closes what it opened.
    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("what");
        QTest::newRow("Ctrl+N: bill entry") << int(Qt::Key_N) << "entry";
        QTest::newRow("Ctrl+F: search, its field focused") << int(Qt::Key_F) << "search";
        QTest::newRow("Ctrl+,: settings") << int(Qt::Key_Comma) << "settings";
        QTest::newRow("Ctrl+2: the side's second page") << int(Qt::Key_2) << "second";
        QTest::newRow("Ctrl+R: the month again") << int(Qt::Key_R) << "refresh";
        QTest::newRow("Ctrl+L without a lock: nothing") << int(Qt::Key_L) << "nolock";
        QTest::newRow("Ctrl+L with a PIN: the lock, passed by keys") << int(Qt::Key_L) << "lock";
        QTest::newRow("Ctrl+Q: the window closes") << int(Qt::Key_Q) << "quit";
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(QString, what);
        startWithTwoBills();
        if (what == u"lock") {
            QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
            QCOMPARE(getSecurityProtectType(), 2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f->refreshButton() && !f->refreshButton()->isRefreshing(), Flow::kNetMs);
        QTest::qWait(1100); // the refresh button takes no second click within a second
        QPointer<PNRefreshFloatingActionButton> refresh = f->refreshButton();
        QVERIFY(refresh);
        QSignalSpy refreshing(refresh.data(), &PNRefreshButtonStateBase::refreshingChanged);

        press(Qt::Key(key), Qt::ControlModifier);

        if (what == u"entry") {
            QTRY_VERIFY(f->top<SubmitBillPage>());
            press(Qt::Key_Escape);
            QTRY_VERIFY(!f->top<SubmitBillPage>());
            QCOMPARE(f->topPage(), f->app->root());
        } else if (what == u"search") {
            SearchPage *search = nullptr;
            QTRY_VERIFY((search = f->top<SearchPage>()));
            QTRY_COMPARE(QApplication::focusWidget(), search->searchField());
            typeText(search->searchField(), QStringLiteral("午"));
            QCOMPARE(search->searchField()->text(), QStringLiteral("午"));
            press(Qt::Key_Escape);
            QTRY_COMPARE(f->topPage(), f->app->root());
        } else if (what == u"settings") {
            QTRY_COMPARE(f->home()->side()->selectedKey(), NavKeys::settings);
            QTRY_VERIFY(Flow::visibleChild<SettingsPage>(f->home(), QString()));
        } else if (what == u"second") {
            const QString second = f->home()->side()->itemKeys().value(1);
            QVERIFY(!second.isEmpty());
            QTRY_COMPARE(f->home()->side()->selectedKey(), second);
        } else if (what == u"refresh") {
            QTRY_VERIFY(refreshing.count() > 0 && refreshing.first().first().toBool());
        } else if (what == u"nolock") {
            QTest::qWait(200);
            QVERIFY(!f->app->root()->lockPage());
        } else if (what == u"lock") {
            QPointer<LocalAuthPage> lock;
            QTRY_VERIFY((lock = qobject_cast<LocalAuthPage *>(f->app->root()->lockPage())));
            QTRY_VERIFY(lock->isVisible());
            // The lock takes the digits from the keyboard; shortcuts stay held back meanwhile.
            press(Qt::Key_N, Qt::ControlModifier);
            for (const Qt::Key digit : {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1})
                press(digit);
            QTRY_VERIFY(!f->app->root()->lockPage());
            QCOMPARE(f->topPage(), f->app->root());
        } else if (what == u"quit") {
            QTRY_VERIFY(!f->window()->isVisible());
        }
    }

    // The keys stop while a dialog lies over the pages: only the dialog takes them.
    void shortcutsWaitForADialog()
    {
        startWithTwoBills();
        QVERIFY(f->openBill(QStringLiteral("午饭")));
        press(Qt::Key_N, Qt::ControlModifier);
        press(Qt::Key_Q, Qt::ControlModifier);
        QTest::qWait(200);
        QVERIFY(!f->top<SubmitBillPage>());
        QVERIFY(f->window()->isVisible());
        press(Qt::Key_Escape); // the detail sheet goes
        QTRY_VERIFY(!Flow::visibleChild<BillPreviewSheet>(f->window(), QString()));
        press(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(f->top<SubmitBillPage>());
    }

    // Esc on a new bill with an amount typed asks before the amount is lost: Esc again stays,
    // 不保存 leaves without a bill, Enter saves it. With nothing typed Esc leaves at once.
    void escOnANewBill_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("answer");
        QTest::newRow("nothing typed: leaves at once") << ""
                                                       << "";
        QTest::newRow("amount typed, Esc: stays with it") << "42"
                                                          << "esc";
        QTest::newRow("amount typed, 不保存: leaves, nothing stored") << "42"
                                                                      << "discard";
        QTest::newRow("amount typed, Enter: the bill is saved") << "42"
                                                                << "enter";
    }
    void escOnANewBill()
    {
        QFETCH(QString, amount);
        QFETCH(QString, answer);
        startWithTwoBills();
        press(Qt::Key_N, Qt::ControlModifier);
        QPointer<SubmitBillPage> page = f->waitEntry();
        QVERIFY(page);
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);
        for (const QChar digit : amount)
            press(Qt::Key(Qt::Key_0 + digit.digitValue()));
        if (!amount.isEmpty())
            QCOMPARE(page->form().moneyProvider.value(), amount);

        press(Qt::Key_Escape);
        if (amount.isEmpty()) {
            QTRY_VERIFY(!page);
            QVERIFY(!Flow::visibleChild<PNDialogReact>(f->window(), QString()));
            return;
        }
        PNDialogReact *dialog = f->dialog();
        QVERIFY(dialog);
        QVERIFY(Flow::visibleText(dialog, QStringLiteral("保存账单？")));
        if (answer == u"esc") {
            press(Qt::Key_Escape);
            QTRY_VERIFY(!Flow::visibleChild<PNDialogReact>(f->window(), QString()));
            QTest::qWait(200);
            QVERIFY(page);
            QCOMPARE(page->form().moneyProvider.value(), amount);
        } else if (answer == u"discard") {
            tap(Flow::visibleChild(dialog, QStringLiteral("submitBillLeaveDiscard")));
            QTRY_VERIFY(!page);
            QTest::qWait(300);
            QCOMPARE(f->shownRemarks().size(), 2);
        } else {
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!page, Flow::kUiMs);
            QTRY_COMPARE(f->shownRemarks().size(), 3);
            bool saved = false;
            for (int row = 0; row < f->monthList()->billModel()->rowCount(); ++row)
                if (const Bill *bill = f->monthList()->billModel()->billAt(row))
                    saved = saved || qFuzzyCompare(bill->money.value_or(0.0), 42.0);
            QVERIFY(saved);
        }
    }

    // Delete on the row the keyboard stands on asks first; Esc keeps the bill, Enter deletes it.
    void deleteKeyOnASelectedRow()
    {
        startWithTwoBills();
        const qint64 lunch = monthBillId(QStringLiteral("午饭"));
        QVERIFY(lunch != 0);
        // A click opens the bill; Esc closes its sheet and the keyboard is back on the row.
        QVERIFY(f->openBill(QStringLiteral("午饭")));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!Flow::visibleChild<BillPreviewSheet>(f->window(), QString()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->monthList()));
        QCOMPARE(f->monthList()->currentIndex(), monthRow(QStringLiteral("午饭")));

        press(Qt::Key_Delete);
        PNDialogReact *dialog = f->dialog();
        QVERIFY(dialog);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!Flow::visibleChild<PNDialogReact>(f->window(), QString()));
        QTest::qWait(200);
        QVERIFY(storedAlive(lunch));

        press(Qt::Key_Delete);
        QVERIFY((dialog = f->dialog()));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(deletedEverywhere(lunch), Flow::kNetMs);
        QTRY_COMPARE(f->shownRemarks(), QStringList{QStringLiteral("地铁")});
    }

    // The right-click menu of a bill row on the lists that show bills: its entries, and what
    // each does, checked on the device and the server.
    void contextMenusOfBillRows_data()
    {
        QTest::addColumn<QString>("list"); // month, search
        QTest::addColumn<QString>("action");
        QTest::newRow("month list: 查看") << "month"
                                          << "查看";
        QTest::newRow("month list: 编辑") << "month"
                                          << "编辑";
        QTest::newRow("month list: 复制金额") << "month"
                                              << "复制金额";
        QTest::newRow("month list: 删除, Enter") << "month"
                                                 << "删除";
        QTest::newRow("search: 删除, Enter") << "search"
                                             << "删除";
        QTest::newRow("search: 复制金额") << "search"
                                          << "复制金额";
    }
    void contextMenusOfBillRows()
    {
        QFETCH(QString, list);
        QFETCH(QString, action);
        startWithTwoBills();
        const qint64 lunch = monthBillId(QStringLiteral("午饭"));
        QVERIFY(lunch != 0);
        QGuiApplication::clipboard()->clear();

        if (list == u"month") {
            BillListView *view = f->monthList();
            const QRect rect = view->visualRect(monthRow(QStringLiteral("午饭")));
            rightClick(view->viewport(), rect.center());
        } else {
            press(Qt::Key_F, Qt::ControlModifier);
            SearchPage *search = nullptr;
            QTRY_VERIFY((search = f->top<SearchPage>()));
            typeText(search->searchField(), QStringLiteral("午饭"));
            press(Qt::Key_Return);
            // The found bill's row in the result list (its first row, the group's, is hidden).
            BillListView *view = search->resultsView();
            QTRY_VERIFY_WITH_TIMEOUT(view->isVisible() && view->billModel()->rowCount() == 2 &&
                                         view->billModel()->billAt(1) && view->billModel()->billAt(1)->id == lunch,
                                     Flow::kUiMs);
            rightClick(view->viewport(), view->visualRect(view->billModel()->index(1)).center());
        }
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{QStringLiteral("查看"), QStringLiteral("编辑"),
                                               QStringLiteral("复制金额"), QStringLiteral("删除")}));
        QVERIFY(choose(menu, action));
        QTRY_VERIFY(!QApplication::activePopupWidget());

        if (action == u"查看") {
            BillPreviewSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = Flow::visibleChild<BillPreviewSheet>(f->window(), QString())));
            QCOMPARE(sheet->bill().id, std::optional<qint64>(lunch));
        } else if (action == u"编辑") {
            SubmitBillPage *page = nullptr;
            QTRY_VERIFY((page = f->top<SubmitBillPage>()));
            QTRY_COMPARE(page->remarkField()->text(), QStringLiteral("午饭"));
        } else if (action == u"复制金额") {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("35.50"));
            QVERIFY(f->toasts().contains(QStringLiteral("金额已复制")));
            QVERIFY(storedAlive(lunch));
        } else if (action == u"删除") {
            PNDialogReact *dialog = f->dialog();
            QVERIFY(dialog);
            press(Qt::Key_Return); // the dialog's default button: the deletion
            QTRY_VERIFY_WITH_TIMEOUT(deletedEverywhere(lunch), Flow::kNetMs);
            QVERIFY(storedAlive(monthBillId(QStringLiteral("地铁"))) || list != u"month");
        }
    }

    // Tab walks a form's fields and buttons in the order they stand on the screen: top to
    // bottom, and left to right within a line.
    void tabFollowsTheForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("login") << "login";
        QTest::newRow("new cash account") << "account";
    }
    void tabFollowsTheForms()
    {
        QFETCH(QString, form);
        QPointer<QWidget> page;
        if (form == u"login") {
            activate();
            f->tapSideHeader();
            QTRY_VERIFY((page = f->top<LoginPage>()));
        } else {
            startWithTwoBills();
            f->tapSideItem(NavKeys::assets);
            QVERIFY((page = f->openNewCashAccount()));
        }
        QTest::qWait(200);
        // The chain from the page's first stop, once round.
        page->setFocus(Qt::OtherFocusReason);
        QList<QWidget *> chain;
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || !page->isAncestorOf(now) || chain.contains(now))
                break;
            chain << now;
        }
        QVERIFY2(chain.size() >= 3, qPrintable(QString::number(chain.size())));
        QStringList seen;
        for (QWidget *w : chain) {
            const QPoint at = w->mapTo(page, QPoint());
            seen << QStringLiteral("%1(%2,%3)")
                        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName())
                        .arg(at.x())
                        .arg(at.y());
        }
        for (int i = 1; i < chain.size(); ++i) {
            const QRect before(chain[i - 1]->mapTo(page, QPoint()), chain[i - 1]->size());
            const QRect after(chain[i]->mapTo(page, QPoint()), chain[i]->size());
            const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
            const bool inOrder = sameLine ? after.left() >= before.left() : after.top() >= before.bottom() - 1;
            QVERIFY2(inOrder, qPrintable(seen.join(QStringLiteral(" → "))));
        }
    }

    // The statistics page by keys: Tab reaches its periods and its category's row; Enter on the
    // row lists the category's bills and Esc closes that list; Enter on "上月" shows the month
    // before; Esc leaves the page, also once the button that had the keyboard is gone.
    void theStatisticsByKeys()
    {
        startWithTwoBills();
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeStatAction")));
        BillStatPage *stat = nullptr;
        QTRY_VERIFY((stat = f->top<BillStatPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(Flow::visibleChild(stat, QStringLiteral("categoryStatRow")), Flow::kNetMs);
        QTest::qWait(300);

        stat->setFocus(Qt::OtherFocusReason);
        QPointer<QWidget> lastMonth;
        QPointer<QWidget> categoryRow;
        for (int i = 0; i < 60 && !categoryRow; ++i) {
            press(Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now && stat->isAncestorOf(now));
            if (auto *period = qobject_cast<FilterDatePeriodButton *>(now); period && period->title() == u"上月")
                lastMonth = period;
            if (now->objectName() == u"categoryStatRow")
                categoryRow = now;
        }
        QVERIFY2(lastMonth, "Tab reaches 上月");
        QVERIFY2(categoryRow, "Tab reaches the category's row");

        const auto windowTexts = [this] { return Flow::shownTexts(f->window()).join(u'|'); };
        press(Qt::Key_Return);
        QTRY_VERIFY2(windowTexts().contains(QStringLiteral("账单列表")), qPrintable(windowTexts()));
        // The category's bills in the sheet's list: 午饭 and 地铁.
        const auto sheetRemarks = [this] {
            QStringList remarks;
            BillListView *view = Flow::visibleChild<BillListView>(f->window(), QStringLiteral("billSheetList"));
            for (int row = 0, n = view ? view->billModel()->rowCount() : 0; row < n; ++row) {
                if (const Bill *bill = view->billModel()->billAt(row); bill && !view->isRowHidden(row))
                    remarks << bill->remark.value_or(QString());
            }
            remarks.sort();
            return remarks;
        };
        QTRY_COMPARE(sheetRemarks(), (QStringList{QStringLiteral("午饭"), QStringLiteral("地铁")}));
        f->shot(QStringLiteral("statistics-keys-category-bills"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!windowTexts().contains(QStringLiteral("账单列表")));
        QCOMPARE(f->topPage(), stat);

        lastMonth->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        DateFilter before;
        const QDate month = Clock::now().date().addMonths(-1);
        before.setMonthFilter(month.year(), month.month(), false);
        QTRY_VERIFY2(windowTexts().contains(DateFilter::getTitleForStat(before)), qPrintable(windowTexts()));
        // The period buttons and the figures are made anew for the month (which has no bills):
        // the widgets that had the keyboard go, and Esc still leaves the page.
        QTRY_VERIFY_WITH_TIMEOUT(!lastMonth && !Flow::visibleChild(stat, QStringLiteral("categoryStatRow")),
                                 Flow::kNetMs);
        f->shot(QStringLiteral("statistics-keys-last-month"));
        press(Qt::Key_Escape);
        QTRY_COMPARE(f->topPage(), f->app->root());
    }

    // Every page of the side navigation, shown on the right of the home page, is a first page:
    // no back arrow shows on it, and neither its arrow, Esc nor a pop of the navigator leaves
    // an empty window. The budget page's arrow emptied it.
    void everySidePageKeepsTheWindow()
    {
        startWithTwoBills();
        QWidget *root = f->app->root();
        const QStringList keys = f->home()->side()->itemKeys();
        QVERIFY(keys.contains(NavKeys::budgets));
        for (const QString &key : keys) {
            if (key == NavKeys::feedback)
                continue; // opens a page of its own
            f->tapSideItem(key);
            QTRY_VERIFY(f->home()->rightContent() && f->home()->rightContent()->key() == key);
            QWidget *page = f->home()->rightContent()->page();
            QTest::qWait(200);
            if (key == NavKeys::budgets)
                QVERIFY(f->window()->grab().save(screenshotPath(QStringLiteral("budget-page-1280x800"))));
            for (QWidget *back : page->findChildren<QWidget *>(QStringLiteral("pnAppBarBack"))) {
                QVERIFY2(!back->isVisible(), qPrintable(key));
                if (back->isVisible())
                    tap(back);
            }
            for (auto *bar : page->findChildren<PNAppBar *>()) {
                if (bar->isVisible() && bar->leadingWidget() && bar->leadingWidget()->isVisible())
                    tap(bar->leadingWidget());
            }
            activate();
            press(Qt::Key_Escape);
            QVERIFY(!f->nav()->pop());
            closeRoute(page);
            QTest::qWait(100);
            QCOMPARE(f->nav()->pages(), QList<QWidget *>{root});
            QVERIFY2(root->isVisible() && f->home()->side()->isVisible(), qPrintable(key));
            QVERIFY2(f->home()->rightContent() && f->home()->rightContent()->isVisible(), qPrintable(key));
        }
        // The window still answers: the side takes the user home.
        f->tapSideItem(NavKeys::bills);
        QTRY_COMPARE(f->home()->rightContent()->key(), NavKeys::bills);
    }

    // A budget change not saved is not dropped on the way out: the side's items, their
    // shortcuts, Ctrl+Q and closing the window ask "保存修改？" as the back arrow does; staying
    // keeps the page and the change, leaving without them goes on. The same for a new bill.
    void everyWayOutAsksForUnsavedChanges_data()
    {
        QTest::addColumn<QString>("what"); // "budget" or "bill"
        QTest::addColumn<QString>("way");
        QTest::newRow("budget: the side's 主页") << "budget"
                                                 << "side";
        QTest::newRow("budget: Ctrl+1") << "budget"
                                        << "ctrl1";
        QTest::newRow("budget: Ctrl+,") << "budget"
                                        << "settings";
        QTest::newRow("budget: closing the window") << "budget"
                                                    << "close";
        QTest::newRow("budget: Ctrl+Q") << "budget"
                                        << "quit";
        QTest::newRow("new bill: closing the window") << "bill"
                                                      << "close";
        QTest::newRow("new bill: Ctrl+Q") << "bill"
                                          << "quit";
        QTest::newRow("new bill: Esc") << "bill"
                                       << "esc";
    }
    void everyWayOutAsksForUnsavedChanges()
    {
        QFETCH(QString, what);
        QFETCH(QString, way);
        startWithTwoBills();
        QPointer<QWidget> page;
        if (what == u"budget") {
            f->tapSideItem(NavKeys::budgets);
            QTRY_VERIFY(f->home()->rightContent() && f->home()->rightContent()->key() == NavKeys::budgets);
            auto *budgets = qobject_cast<BudgetManagePage *>(f->home()->rightContent()->page());
            QVERIFY(budgets);
            page = budgets;
            QWidget *ink = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((ink = Flow::visibleChild<QWidget>(budgets, QStringLiteral("fullBudgetInk"))),
                                     Flow::kNetMs);
            tap(ink);
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = f->nav()->topModal() ? f->nav()->topModal()->widget() : nullptr));
            auto *field = dialog->findChild<PNTextField *>();
            QVERIFY(field);
            QTest::keyClicks(field, QStringLiteral("900"));
            tap(dialog->findChild<QWidget *>(QStringLiteral("pnDialogConfirm")));
            QTRY_VERIFY(!f->nav()->topModal());
            QVERIFY(budgets->hasUnsavedChanges());
        } else {
            press(Qt::Key_N, Qt::ControlModifier);
            SubmitBillPage *entry = nullptr;
            QVERIFY((entry = f->waitEntry()));
            page = entry;
            QVERIFY(FlowFixture::tapKeys(entry, QStringLiteral("18")));
            QVERIFY(entry->hasUnsavedChanges());
        }
        activate();
        const auto leave = [&] {
            if (way == u"side")
                f->tapSideItem(NavKeys::bills);
            else if (way == u"ctrl1")
                press(Qt::Key_1, Qt::ControlModifier);
            else if (way == u"settings")
                press(Qt::Key_Comma, Qt::ControlModifier);
            else if (way == u"close")
                f->window()->close();
            else if (way == u"quit")
                press(Qt::Key_Q, Qt::ControlModifier);
            else
                press(Qt::Key_Escape);
        };
        const QString prefix = what == u"budget" ? QStringLiteral("budgetLeave") : QStringLiteral("submitBillLeave");

        // The question comes; staying keeps everything as it was.
        leave();
        QWidget *question = nullptr;
        QTRY_VERIFY2((question = f->nav()->topModal() ? f->nav()->topModal()->widget() : nullptr), qPrintable(way));
        const QString title = what == u"budget" ? QStringLiteral("保存修改？") : QStringLiteral("保存账单？");
        QVERIFY2(Flow::visibleText(question, title), qPrintable(way));
        tap(question->findChild<QWidget *>(prefix + QStringLiteral("Stay")));
        QTRY_VERIFY(!f->nav()->topModal());
        QTest::qWait(100);
        QVERIFY(page && page->isVisible());
        QVERIFY(f->window()->isVisible());
        QVERIFY(dynamic_cast<LeaveGuard *>(page.data())->hasUnsavedChanges());
        if (what == u"budget")
            QCOMPARE(f->home()->rightContent()->key(), NavKeys::budgets);

        // Asked again, leaving without the changes goes on where the user was going.
        activate();
        leave();
        QTRY_VERIFY((question = f->nav()->topModal() ? f->nav()->topModal()->widget() : nullptr));
        tap(question->findChild<QWidget *>(prefix + QStringLiteral("Discard")));
        if (way == u"close" || way == u"quit") {
            QTRY_VERIFY(!f->window()->isVisible());
        } else if (what == u"budget") {
            const QString to = way == u"settings" ? NavKeys::settings : NavKeys::bills;
            QTRY_COMPARE(f->home()->rightContent()->key(), to);
            QCOMPARE(f->home()->side()->selectedKey(), to);
        } else {
            QTRY_VERIFY(!page);
            QCOMPARE(f->topPage(), f->app->root());
        }
    }

    // The PIN setter takes the digits from the keyboard as the unlock pad does.
    void thePinSetterTakesTheKeyboard()
    {
        startWithTwoBills();
        press(Qt::Key_Comma, Qt::ControlModifier);
        LocalAuthCodeSetWidget *setter = nullptr;
        QVERIFY((setter = f->openPinSetter()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(setter));
        QPointer<LocalAuthCodeSetWidget> guard(setter);
        for (const Qt::Key digit : {Qt::Key_4, Qt::Key_8, Qt::Key_2})
            press(digit);
        QCOMPARE(setter->dots()->filled(), 3);
        press(Qt::Key_1);
        QCOMPARE(setter->entry().step(), 2); // the repeat
        for (const Qt::Key digit : {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1})
            if (guard)
                press(digit);
        QTRY_COMPARE(getSecurityProtectType(), 2);
        QTRY_VERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("4821")));
    }

    // The settings page lists the keys on its "快捷键" sheet, as the window knows them.
    void theShortcutsSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("keyboard-shortcuts-1280x800") << QSize(1280, 800);
        QTest::newRow("keyboard-shortcuts-760x560") << QSize(760, 560);
    }
    void theShortcutsSheet()
    {
        QFETCH(QSize, size);
        startWithTwoBills();
        f->window()->resize(size);
        press(Qt::Key_Comma, Qt::ControlModifier);
        SettingsPage *settings = nullptr;
        QTRY_VERIFY((settings = Flow::visibleChild<SettingsPage>(f->home(), QString())));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = settings->row(QStringLiteral("shortcuts"))));
        settings->findChild<QScrollArea *>()->ensureWidgetVisible(row);
        tap(row);
        ShortcutsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = Flow::visibleChild<ShortcutsSheet>(f->window(), QString())));
        QStringList keys;
        for (QWidget *line : sheet->rows())
            keys << line->findChild<QLabel *>(QStringLiteral("shortcutKeys"))->text();
        QCOMPARE(keys.mid(0, 7),
                 (QStringList{QStringLiteral("Ctrl+N"), QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+L"),
                              QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q"),
                              QStringLiteral("Ctrl+1…6")}));
        // Every key of the window's shortcuts is on the sheet.
        for (QShortcut *shortcut : f->app->shortcuts()->shortcuts()) {
            const QString text = shortcut->key().toString();
            const bool listed =
                keys.contains(text) || (text.startsWith(QStringLiteral("Ctrl+")) && text.back().isDigit());
            QVERIFY2(listed, qPrintable(text));
        }
        // The whole sheet shows in the window.
        QVERIFY(f->window()->rect().contains(sheet->rect().translated(sheet->mapTo(f->window(), QPoint()))));
        QTest::qWait(300);
        QVERIFY(saveWindowShot(*f->window()).isNull() == false);

        // Esc closes the sheet and leaves the settings page.
        press(Qt::Key_Escape);
        QTRY_VERIFY(!Flow::visibleChild<ShortcutsSheet>(f->window(), QString()));
        QVERIFY(settings->isVisible());
    }

    // A bill row's menu at both window sizes, saved as a picture with the window under it.
    void theBillMenuLooks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("bill-menu-1280x800") << QSize(1280, 800);
        QTest::newRow("bill-menu-760x560") << QSize(760, 560);
    }
    void theBillMenuLooks()
    {
        QFETCH(QSize, size);
        startWithTwoBills();
        f->window()->resize(size);
        BillListView *view = nullptr;
        QTRY_VERIFY((view = f->monthList()) && monthRow(QStringLiteral("午饭")).isValid());
        QTest::qWait(300);
        // The list laid out anew for the size, with the row in its view (at the small size a slow
        // machine may lay the list out after the row was placed, so it is brought into view again).
        QTRY_VERIFY_WITH_TIMEOUT(
            (view->scrollTo(monthRow(QStringLiteral("午饭"))),
             view->viewport()->rect().contains(view->visualRect(monthRow(QStringLiteral("午饭"))).center())),
            15000);
        const QRect rect = view->visualRect(monthRow(QStringLiteral("午饭")));
        rightClick(view->viewport(), rect.center());
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QTest::qWait(200);
        // The window with the menu drawn where it opened.
        QImage shot = f->window()->grab().toImage();
        {
            QPainter p(&shot);
            p.drawPixmap(f->window()->mapFromGlobal(menu->pos()), menu->grab());
        }
        QVERIFY(
            shot.save(screenshotDir() + u'/' + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        menu->close();
    }
};

FLOW_MAIN(TstFlowKeyboard)
#include "tst_flow_keyboard.moc"
