/*
 * Brings the program up as one coroutine whose steps run strictly one after another, each
 * announced through the optional onStep callback before its work begins. Settings come first
 * because later steps build on them, and the session is restored before the book is set up. The
 * window is built near the end and handed over to the MainApp that the caller receives. The host's
 * answers are awaited, so control may return to the event loop between steps.
 */
#include "app/app_startup.h"

#include "app/app_language.h"
#include "app/app_window.h"
#include "app/crash_catcher.h"
#include "app/home_window_listener.h"
#include "app/main_app.h"
#include "app/page_entries.h"
#include "core/account/account_manager.h"
#include "core/account/server_switch.h"
#include "core/auth/local_auth.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/db_provider.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "core/network/abs_request.h"
#include "core/utils/device_utils.h"
#include "platform/host_channel.h"
#include "ui/auth/local_auth_page.h"
#include "ui/base/base.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
// The host's separators: a list of exactly two texts, group first.
bool takeHostSeparators(const QVariant &answer)
{
    const QVariantList list = answer.toList();
    // toList() gives an empty list for unsuitable types; checking the type as well accepts only a
    // real list of variants or strings.
    if (answer.typeId() != QMetaType::QVariantList && answer.typeId() != QMetaType::QStringList)
        return false;
    // Both entries are checked before either is used, so a half-valid answer changes nothing and
    // the caller falls back to the system's separators.
    if (list.size() != 2 || list[0].typeId() != QMetaType::QString || list[1].typeId() != QMetaType::QString)
        return false;
    PNMoneyFormatter::setSeparators(list[0].toString(), list[1].toString());
    return true;
}
} // namespace

QCoro::Task<void> initMoneySeparators()
{
    if (!DeviceUtils::isPCDevice()) {
        const HostCallResult answer =
            co_await HostChannel::instance().invokeMethod(QStringLiteral("getNumberFormatter"));
        if (!answer.ok)
            qDebug().noquote() << "=========getNumberFormatter failed:" << answer.error;
        else if (takeHostSeparators(answer.value))
            co_return;
    }
    // Reached on desktops, after a failed host call and after an answer of the wrong shape.
    PNMoneyFormatter::initFromNative();
}

std::unique_ptr<AppWindow> initWindow()
{
    auto window = std::make_unique<AppWindow>();
    if (!DeviceUtils::isPCDevice())
        return window;
    // The minimum is set before the resize, which Qt bounds by it: a stored width of 300 becomes
    // 400.
    window->setMinimumSize(HomeWindowListener::kMinimumSize);
    window->resize(HomeWindowListener::storedSize());
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), window->size());
        // Centres within the area left free by panels and task bars: a 1200 × 700 window in a 1920
        // × 1040 area at the origin gets its top left at (360, 170).
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    new HomeWindowListener(window.get());
    return window;
}

// options is taken by value so that it lives in the coroutine's frame; the step lambda refers to
// it across every co_await.
QCoro::Task<std::unique_ptr<MainApp>> startApp(StartupOptions options)
{
    const auto step = [&options](const char *name) {
        if (options.onStep)
            options.onStep(QString::fromLatin1(name));
    };

    step("start_time");
    Configs::init();

    step("settings");
    if (options.openSettings)
        options.openSettings();
    else
        KV::init();
    // Uploads go to the server this installation talks to.
    applyServerChoice();

    step("catalogue");
    AppLanguage::loadSystemLanguage();

    step("separators");
    co_await initMoneySeparators();

    step("tablet_flag");
    DeviceUtils::setIsIpad(co_await isIpad());

    step("database_driver");
    // A missing driver is only logged, and the start goes on.
    if (!SqliteAdapter::initDB())
        qWarning() << "=========the SQLite driver is missing: nothing can be stored";

    step("session");
    installLocalLockSwitchOff();
    co_await AccountManager::instance().init();
    // The lock's record comes from the credential store before the shell first asks for it.
    co_await loadLocalLock();

    step("book");
    BookManager::instance().init();

    step("window");
    std::unique_ptr<AppWindow> window = initWindow();
    // Requests tell the server the window's size in physical pixels ("Reso").
    AbsRequest::setWindowSizeProvider([w = QPointer<AppWindow>(window.get())]() -> QSize {
        // The provider can outlive the window; it then answers with an invalid, empty size.
        if (!w)
            return {};
        // Qt's sizes are in logical pixels: 1200 × 700 at a ratio of 1.5 is reported as 1800 ×
        // 1050.
        const qreal ratio = w->devicePixelRatioF();
        return QSize(int(w->width() * ratio), int(w->height() * ratio));
    });

    step("root");
    if (!options.lockPage)
        options.lockPage = &LocalAuthPage::create;
    registerPageEntries();
    auto app = std::make_unique<MainApp>(std::move(window), std::move(options.lockPage));
    // The local window pointer was moved from above, so the window is reached through app.
    initCatcher(app->window());
    co_return app;
}
