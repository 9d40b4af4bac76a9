#pragma once

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "core/utils/package_utils.h"
#include "ui/home_page/home_page.h"

// The home page's world: the window at a size, a fake server as the API host that answers the
// client configuration, the user "u1" logged in unless asked otherwise, and the what-is-new
// sheet of this build already seen (the tests of the start duties clear it).
struct HomeWorld
{
    explicit HomeWorld(QSize size = QSize(1200, 700), bool login = true, bool dark = false) : ui(size, dark)
    {
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        server.reply(QStringLiteral("client/init"), FakeReply::envelope());
        if (login) {
            User user;
            user.id = QStringLiteral("u1");
            user.name = QStringLiteral("  Ann  ");
            user.time = Clock::nowSeconds() - 3 * 86400;
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        BookManager::instance().init();
        KV::saveUserInt(ThrottleKeys::refreshApiHost, Clock::nowMs());
        KV::saveSysBool(upgradeLogKey(), true);
    }

    static QString upgradeLogKey()
    {
        return HomePage::kUpgradeLogKeyPrefix + PackageUtils::getPackageInfoCompat().buildNumber;
    }

    HomePage *open()
    {
        home = new HomePage;
        ui.navigator()->push(home);
        QCoreApplication::processEvents();
        return home;
    }

    // Resizes the window and lets the layouts follow.
    void resize(QSize size)
    {
        ui.window.resize(size);
        QTRY_COMPARE(ui.window.size(), size);
        QCoreApplication::processEvents();
    }

    // The page on top of the navigator.
    QWidget *topPage() const { return ui.navigator()->pages().last(); }

    UiFixture ui;
    FakeServer server;
    QPointer<HomePage> home;
};

// The first visible descendant of the type under the widget, or null.
template <typename T> T *visibleChild(const QWidget *parent)
{
    for (T *w : parent->findChildren<T *>())
        if (w->isVisible())
            return w;
    return nullptr;
}
