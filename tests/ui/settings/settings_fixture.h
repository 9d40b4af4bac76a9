#pragma once

// What the tests of the settings page, the cross-platform page and the upgrade dialogs share:
// the window with a fake server that takes switches, the system and clipboard doubles, logging
// in and out, and opening the pages.

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "platform/device_info.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/url_opener.h"
#include "ui/base/base.h"
#include "ui/settings/settings_page.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_switch.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>

namespace SettingsTest {
inline const QString kUpdateConfig = QStringLiteral("user/updateconfig");

// 2023-04-05 12:00 UTC, long before any test's now.
inline constexpr qint64 kRegisteredAt = 1680696000;

struct World
{
    explicit World(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        server.reply(kUpdateConfig, FakeReply::envelope());
        server.reply(QStringLiteral("account/logout"), FakeReply::envelope());
        auto memory = std::make_unique<MemoryClipboard>();
        clipboard = memory.get();
        Clipboard::setInstance(std::move(memory));
        auto recording = std::make_unique<RecordingUrlOpener>();
        opener = recording.get();
        UrlOpener::setInstance(std::move(recording));
    }
    ~World()
    {
        Clipboard::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
    }

    FakeDeviceInfo *useSystem(OsKind os)
    {
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = os;
        FakeDeviceInfo *out = info.get();
        DeviceInfo::setInstance(std::move(info));
        return out;
    }

    // Logs the user in as the login pages do (the session, then "account.change").
    void logIn(const QString &uid = QStringLiteral("u1"), qint64 registeredAt = kRegisteredAt)
    {
        User user;
        user.id = uid;
        user.name = QStringLiteral("Ann");
        user.time = registeredAt;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
        QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));
    }

    // Opens the settings page and waits for its rows.
    SettingsPage *openSettings()
    {
        auto *page = new SettingsPage;
        gotoPage(ui.context(), page);
        if (!QTest::qWaitFor([page] { return page->isLoaded(); }, 3000))
            return nullptr;
        QTest::qWait(10);
        return page;
    }

    // The "v" object of each "user/updateconfig" request, in order.
    QList<QJsonObject> sentConfigs() const
    {
        QList<QJsonObject> out;
        for (const RecordedRequest &request : server.requestsTo(kUpdateConfig))
            out << QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
        return out;
    }

    QStringList toasts() { return ui.env.toasts().texts(); }

    UiFixture ui;
    FakeServer server;
    MemoryClipboard *clipboard = nullptr;
    RecordingUrlOpener *opener = nullptr;
};

// The widget of the topmost modal route (a dialog's card, a sheet's frame), or null.
inline QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route && route->isOpen() ? route->widget() : nullptr;
}

template <typename T> T *visibleChild(const QWidget *root)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// Taps a row of the page, scrolled into view first.
inline void tapRow(SettingsPage *page, const QString &id)
{
    QWidget *row = page->row(id);
    QVERIFY2(row, qPrintable(id));
    page->list()->ensureWidgetVisible(row);
    QApplication::processEvents();
    tap(row, QPoint(40, row->height() / 2));
}

inline bool switchShows(SettingsPage *page, const QString &id)
{
    ExcludeSemanticsSwitch *sw = page->switchOf(id);
    return sw && sw->value();
}
} // namespace SettingsTest
