#pragma once

#include "../ui_fixture.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "platform/device_info.h"
#include "platform/gui/url_opener.h"
#include "platform/gui/web_view.h"
#include "ui/base/base.h"

#include <QCoroTask>

// One test's world for the web pages: the window at a size and look, a system of the test's
// choice, the scripted web view and a browser that records what it is handed.
struct WebViewWorld
{
    explicit WebViewWorld(OsKind os, QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = os;
        device = info.get();
        DeviceInfo::setInstance(std::move(info));
        auto provider = std::make_unique<FakeWebViewProvider>();
        views = provider.get();
        WebViewProvider::setInstance(std::move(provider));
        auto recorder = std::make_unique<RecordingUrlOpener>();
        opener = recorder.get();
        UrlOpener::setInstance(std::move(recorder));
    }
    ~WebViewWorld()
    {
        setWebViewPage(nullptr);
        UrlOpener::setInstance(nullptr);
        WebViewProvider::setInstance(nullptr);
    }

    // Pushes the page and waits until it is the one shown.
    template <typename Page> Page *open(Page *page)
    {
        gotoPage(ui.context(), page);
        QTest::qWait(0);
        return page;
    }
    QWidget *topPage() const { return ui.navigator()->pages().last(); }
    qsizetype pageCount() const { return ui.navigator()->pages().size(); }

    static bool logIn(const QString &id, const QString &name, const QString &avatar = QString())
    {
        User user;
        user.id = id;
        user.name = name;
        user.avatar = avatar;
        return QCoro::waitFor(AccountManager::instance().takeOverLogin(user, QStringLiteral("tok-1"), nullptr));
    }

    UiFixture ui;
    FakeDeviceInfo *device = nullptr;
    FakeWebViewProvider *views = nullptr;
    RecordingUrlOpener *opener = nullptr;
};
