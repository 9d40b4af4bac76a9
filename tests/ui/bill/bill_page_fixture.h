#pragma once

// What the tests of the bill entry page share: an offscreen window, a local stand-in of the
// server, a logged-in user with accounts A (1000) and B (500) and stored categories of the
// default book, and helpers that drive the page as a person does.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "ui/base/base.h"
#include "ui/bill/calculate_panel.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/widget/pn_grid_view.h"

#include <QLabel>
#include <QLineEdit>

namespace BillPage {

inline const QString kUid = QStringLiteral("u1");
constexpr qint64 A = 1;
constexpr qint64 B = 2;

inline Asset account(qint64 id, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

inline Category cat(qint64 id, const QString &name, int type, QList<Category> subs = {})
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = -1;
    c.userid = kUid;
    c.level = 1;
    c.parentid = Category::NON_PARENT_ID;
    c.sort = int(id);
    c.editable = 1;
    for (Category &s : subs) {
        s.type = type;
        s.bookId = -1;
        s.userid = kUid;
        s.level = 2;
        s.parentid = id;
    }
    if (!subs.isEmpty())
        c.subList = subs;
    return c;
}

inline double balance(qint64 id)
{
    const auto a = AssetDao().findById(id);
    return a ? a->money.value_or(-9999) : -9999;
}

struct Fixture
{
    explicit Fixture(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        eventBus().addListener(QLatin1String(Events::billAdd), [this](const QVariant &) { ++billAdds; });
    }

    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        bookManager().init();
        for (const Asset &a : {account(A, 1000), account(B, 500)})
            QVERIFY(AssetDao().insert(a));
    }

    // The spending tree (the first with two sub-categories) and two income categories, stored
    // as loaded from the server a moment ago.
    void storeCategories(int spendingCount = 3)
    {
        QList<Category> spend;
        for (int i = 1; i <= spendingCount; ++i)
            spend << cat(i, QStringLiteral("支出%1").arg(i), 0);
        QList<Category> income{cat(101, QStringLiteral("工资"), 1), cat(102, QStringLiteral("奖金"), 1)};
        ManagePresenter::storeServerLists(-1, -1, {spend, income});
    }

    SubmitBillPage *open(SubmitBillOptions options = {})
    {
        auto *page = new SubmitBillPage(std::move(options));
        gotoPage(ui.context(), page);
        // The keys reach the page only once the window is active.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&ui.window)); }();
        QTest::qWait(50);
        return page;
    }

    static void key(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autorep = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(), autorep);
        QApplication::sendEvent(target, &press);
    }

    // Types the keys on the hardware keyboard to the widget that holds the focus.
    static void typeKeys(const QString &keys)
    {
        for (const QChar c : keys) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, c.toLatin1());
        }
    }

    static void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, key, mods);
    }

    QList<Bill> bills() const { return BillDao().listAll(); }

    // The widget of the type in the topmost sheet or dialog; null when none is open.
    template <typename T> T *top() const
    {
        const Route *route = ui.navigator()->topModal();
        if (!route || !route->widget())
            return nullptr;
        if (auto *self = qobject_cast<T *>(route->widget()))
            return self;
        return route->widget()->findChild<T *>();
    }

    UiFixture ui;
    std::unique_ptr<FakeServer> server;
    int billAdds = 0;
};

} // namespace BillPage
