#pragma once

// The whole program in use: its own main window, started as the program starts it, with a
// temporary data folder, against the real local server process. Flows drive it only with
// mouse and key events on the window's own controls and read what the window shows, what the
// device database holds and what the server stored.

#include "../ui/ui_fixture.h"
#include "checked_build.h"
#include "local_server_process.h"
#include "test_env.h"

#include "app/app_startup.h"
#include "app/app_window.h"
#include "app/main_app.h"
#include "app/main_app_widget.h"
#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/i18n/message_catalogue.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/image_cache.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/package_utils.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"
#include "platform/gui/app_lifecycle.h"
#include "platform/credential_store.h"
#include "platform/gui/system_appearance.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/account/login_page.h"
#include "ui/account/register_info_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/base/navigator.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/bill/calculate_panel.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"
#include "ui/settings/settings_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/home_page/home_page.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/toast_overlay.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <memory>

namespace Flow {
constexpr int kAvatar = 42;
constexpr int kNetMs = CheckedBuild::waitMs(15000); // a call to the local server on a loaded machine
constexpr int kUiMs = CheckedBuild::waitMs(5000);   // what the window does of itself (a local read)

// Records every toast and still shows it in the window.
class TeeToastSink : public ToastSink
{
public:
    void showToast(const QString &text, ToastKind kind, int durationMs, ToastPosition position) override
    {
        texts << text;
        if (next)
            next->showToast(text, kind, durationMs, position);
    }
    QStringList texts;
    ToastSink *next = nullptr;
};

// One device's protected store: the store of the device the program runs on now. Each device
// keeps its own across the program's starts, as each machine has its own keyring.
class DeviceCredentialStore : public CredentialStore
{
public:
    explicit DeviceCredentialStore(std::shared_ptr<MemoryCredentialStore> store) : m_store(std::move(store)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_store->read(std::move(key)); }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        return m_store->write(std::move(key), std::move(secret));
    }
    QCoro::Task<bool> remove(QString key) override { return m_store->remove(std::move(key)); }
    bool isProtected() const override { return m_store->isProtected(); }

private:
    std::shared_ptr<MemoryCredentialStore> m_store;
};

// The visible widgets of the type under the root whose object name is the name (any name when empty).
template <typename T = QWidget> QList<T *> visibleChildren(const QWidget *root, const QString &name = QString())
{
    QList<T *> out;
    if (!root)
        return out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            out << w;
    return out;
}

template <typename T = QWidget> T *visibleChild(const QWidget *root, const QString &name)
{
    const QList<T *> all = visibleChildren<T>(root, name);
    return all.isEmpty() ? nullptr : all.first();
}

// The visible label or button under the root that shows exactly the text.
inline QWidget *visibleText(const QWidget *root, const QString &text)
{
    for (QLabel *label : visibleChildren<QLabel>(root))
        if (label->text() == text)
            return label;
    for (QAbstractButton *button : visibleChildren<QAbstractButton>(root))
        if (button->text() == text)
            return button;
    return nullptr;
}

// The texts of the visible labels under the root.
inline QStringList shownTexts(const QWidget *root)
{
    QStringList out;
    for (QLabel *label : visibleChildren<QLabel>(root))
        out << label->text();
    return out;
}

// Replaces a field's text by typing, as a person does.
inline void retype(PNTextField *field, const QString &text)
{
    tap(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

inline void retype(QLineEdit *line, const QString &text)
{
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    typeText(line, text);
}

inline void retype(AccountInputField *field, const QString &text)
{
    retype(field->lineEdit(), text);
}

// A read-only look into the server's database.
class ServerDb
{
public:
    explicit ServerDb(const LocalServerProcess &server)
        : m_name(QStringLiteral("flow-server-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(server.dataDir() + QStringLiteral("/pennora-local.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~ServerDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // The rows of a query, each a list of its columns.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        QList<QVariantList> out;
        if (!q.exec())
            return out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        const QList<QVariantList> all = rows(sql, values);
        return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
    }

private:
    QString m_name;
};
} // namespace Flow

// One flow's world: the test environment (settings, database folder, credentials), a fixed
// system look and application state, the local server, and the program started in it.
class FlowFixture
{
public:
    explicit FlowFixture(QSize windowSize = QSize(1200, 700)) : m_size(windowSize)
    {
        MessageCatalogue::load(QStringLiteral("zh"));
        QCursor::setPos(-1000, -1000);
        SystemAppearance::setInstance(std::make_unique<FixedSystemAppearance>());
        auto state = std::make_unique<ManualAppLifecycle>();
        lifecycle = state.get();
        AppLifecycle::setInstance(std::move(state));
        // The avatar a registration draws, already in the image cache: nothing is downloaded.
        RandomAvatarGenerator::setNumberSourceForTests([] { return Flow::kAvatar; });
        useCredentialsOf(QString());
    }
    ~FlowFixture()
    {
        stopApp();
        RandomAvatarGenerator::setNumberSourceForTests({});
        CredentialStore::setInstance(std::make_unique<MemoryCredentialStore>());
        AppLifecycle::setInstance(nullptr);
        SystemAppearance::setInstance(nullptr);
    }

    bool startServer(const QStringList &arguments = {})
    {
        if (!server.start(QStringList{QStringLiteral("--code-resend-seconds"), QStringLiteral("0")} + arguments))
            return false;
        return Configs::updateAPIHost(server.baseUrl());
    }

    // Starts the program as main() does, with this world's settings file; the window shown.
    // Unless asked for, the what-is-new sheet of this build counts as seen already.
    bool startApp(bool showWhatIsNew = false)
    {
        const QString settings = m_settingsPath.isEmpty() ? env.settingsPath() : m_settingsPath;
        KV::close();
        if (!showWhatIsNew) {
            KV::initWithFile(settings);
            KV::saveSysBool(HomePage::kUpgradeLogKeyPrefix + PackageUtils::getPackageInfoCompat().buildNumber, true);
            KV::close();
        }
        StartupOptions options;
        options.openSettings = [settings] { KV::initWithFile(settings); };
        app = QCoro::waitFor(::startApp(std::move(options)));
        if (!app)
            return false;
        // The start read the stored API host; the server's address holds for this world, unless
        // the flow chooses it in the window.
        if (server.port() != 0 && !serverChosenInWindow)
            Configs::updateAPIHost(server.baseUrl());
        storeAvatarPicture();
        m_toasts.texts.clear();
        m_toasts.next = Toasts::sink();
        Toasts::setSink(&m_toasts);
        window()->resize(m_size);
        window()->show();
        return QTest::qWaitForWindowExposed(window());
    }

    // Ends the program: the window and its pages go, the settings file is closed.
    void stopApp()
    {
        if (!app)
            return;
        Toasts::setSink(m_toasts.next);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KV::close();
    }

    // The same program on a second device: its own database folder and settings file, every
    // shared instance as at a first start.
    bool startSecondDevice() { return startDevice(QStringLiteral("second")); }
    // The program again on the device of the name ("second"…), or on the first device when
    // the name is empty: its database folder and settings file as that device left them.
    bool startDevice(const QString &name)
    {
        stopApp();
        // What the closed program left under way (a page's read or call) ends before the
        // shared instances it would go on with are reset.
        TestEnv::endPendingWork();
        TestReset::resetAll();
        useCredentialsOf(name);
        if (name.isEmpty()) {
            AppPaths::setDataDir(env.dataDir());
            m_settingsPath.clear();
        } else {
            QDir(env.path(QString())).mkpath(name);
            AppPaths::setDataDir(env.path(name));
            m_settingsPath = env.path(name + QStringLiteral(".ini"));
        }
        return startApp();
    }

    AppWindow *window() const { return app ? app->window() : nullptr; }
    // Taps the back (or close) button of the top page's app bar; whether the page went.
    bool closeTopPage()
    {
        QPointer<QWidget> page = topPage();
        QWidget *back = page ? Flow::visibleChild(page, QStringLiteral("pnAppBarBack")) : nullptr;
        if (!back && page)
            back = Flow::visibleChild(page, QStringLiteral("pnAppBarClose"));
        if (!back)
            return false;
        tap(back);
        return QTest::qWaitFor([&] { return !page || topPage() != page; }, 5000);
    }
    // Closes the what-is-new sheet with a tap beside it, once it shows; whether it showed and went.
    bool closeWhatIsNew()
    {
        if (!QTest::qWaitFor([this] { return Flow::visibleChild<UpgradeInfoDialog>(window(), QString()); }, 5000))
            return false;
        tapAt(nav(), QPoint(nav()->width() / 2, 10));
        return QTest::qWaitFor([this] { return !Flow::visibleChild<UpgradeInfoDialog>(window(), QString()); }, 5000);
    }
    // The window as it looks now, saved as <name>.png in $PENNORA_FLOW_SHOTS (for looking into
    // a failing flow); nothing when that is not set.
    void shot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("PENNORA_FLOW_SHOTS");
        if (dir.isEmpty() || !window())
            return;
        QDir().mkpath(dir);
        window()->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
    Navigator *nav() const { return window()->navigator(); }
    HomePage *home() const { return app->root()->homePage(); }
    QWidget *topPage() const
    {
        const QList<QWidget *> pages = nav()->pages();
        return pages.isEmpty() ? nullptr : pages.last();
    }
    template <typename T> T *top() const { return qobject_cast<T *>(topPage()); }
    // The toasts shown since the program started, in order.
    const QStringList &toasts() const { return m_toasts.texts; }
    void clearToasts() { m_toasts.texts.clear(); }

    // Taps the side's header: the login page for nobody, the account page otherwise.
    void tapSideHeader() { tap(home()->side()->header()); }
    void tapSideItem(const QString &key) { tap(home()->side()->item(key)); }

    // Registers through the side header, the login, verification and profile pages; whether
    // the user is in and the pages closed.
    // From the login page when it is open already.
    bool registerInWindow(const QString &account, const QString &name, const QString &password)
    {
        if (!top<LoginPage>())
            tapSideHeader();
        if (!QTest::qWaitFor([this] { return top<LoginPage>() != nullptr; }, 5000))
            return false;
        tap(top<LoginPage>()->findChild<QWidget *>(QStringLiteral("loginRegister")));
        if (!QTest::qWaitFor([this] { return top<RegisterVerifyPage>() != nullptr; }, 5000))
            return false;
        auto *verify = top<RegisterVerifyPage>();
        Flow::retype(verify->accountField(), account);
        tap(verify->getCodeButton());
        if (!QTest::qWaitFor([&] { return !verify->isRequesting() && verify->hasCheckValue(); }, Flow::kNetMs))
            return false;
        const QString code = server.codeFor(account);
        if (code.size() != 6)
            return false;
        Flow::retype(verify->codeField(), code);
        tap(verify->nextButton());
        if (!QTest::qWaitFor([this] { return top<RegisterInfoPage>() != nullptr; }, 5000))
            return false;
        QPointer<RegisterInfoPage> profile = top<RegisterInfoPage>();
        Flow::retype(profile->nicknameField(), name);
        Flow::retype(profile->passwordField(), password);
        tap(profile->doneButton());
        return QTest::qWaitFor(
            [this] { return AccountManager::instance().isLogin() && nav()->pages().size() == 1; }, 30000);
    }

    // Logs in through the side header and the login page; whether the user is in and the page closed.
    bool logInInWindow(const QString &account, const QString &password)
    {
        tapSideHeader();
        if (!QTest::qWaitFor([this] { return top<LoginPage>() != nullptr; }, 5000))
            return false;
        auto *login = top<LoginPage>();
        Flow::retype(login->accountField(), account);
        Flow::retype(login->passwordField(), password);
        tap(login->loginButton());
        return QTest::qWaitFor(
            [this] { return AccountManager::instance().isLogin() && nav()->pages().size() == 1; }, 30000);
    }

    // The month's header card: shown by the tablet and phone arrangements, so the window is
    // made narrower (the desktop arrangement's width comes back with useDesktopWidth()).
    MainHeaderWidget *monthHeader()
    {
        window()->resize(600, 800);
        MainHeaderWidget *header = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                return (header = Flow::visibleChild<MainHeaderWidget>(home(), QStringLiteral("mainHeaderWidget")));
            },
            5000);
        if (!shown)
            shot(QStringLiteral("no-month-header"));
        return header;
    }
    void useDesktopWidth()
    {
        window()->resize(m_size);
        (void)QTest::qWaitFor([this] { return monthList() || Flow::visibleChild(home(), QStringLiteral("mainBillListEmpty")); },
                              5000);
    }

    // The home page's month list (desktop arrangement).
    BillListView *monthList() const
    {
        return Flow::visibleChild<BillListView>(home(), QStringLiteral("mainBillListForPCList"));
    }
    // The remarks of the bills the month list shows, top to bottom.
    QStringList shownRemarks() const
    {
        QStringList out;
        BillListView *view = monthList();
        if (!view)
            return out;
        for (int row = 0; row < view->billModel()->rowCount(); ++row)
            if (const Bill *bill = view->billModel()->billAt(row))
                out << bill->remark.value_or(QString());
        return out;
    }

    // The account page's add button and the type "现金": the new account's form once it shows.
    SubmitAssetCommonWidget *openNewCashAccount()
    {
        QWidget *add = nullptr;
        if (!QTest::qWaitFor([&] { return (add = Flow::visibleChild(home(), QStringLiteral("assetAdd"))) != nullptr; },
                             5000))
            return nullptr;
        tap(add);
        QWidget *type = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    for (QWidget *row : Flow::visibleChildren(window(), QStringLiteral("pnAssetTypeRow")))
                        if (Flow::visibleText(row, QStringLiteral("现金")))
                            type = row;
                    return type != nullptr;
                },
                Flow::kNetMs))
            return nullptr;
        tap(type);
        SubmitAssetCommonWidget *form = nullptr;
        const bool shown = QTest::qWaitFor([&] { return (form = top<SubmitAssetCommonWidget>()) != nullptr; }, 5000);
        return shown ? form : nullptr;
    }
    // A cash account of the name and balance through that form; whether it saved and went.
    bool addCashAccount(const QString &name, const QString &balance)
    {
        QPointer<SubmitAssetCommonWidget> form = openNewCashAccount();
        if (!form)
            return false;
        Flow::retype(form->nameField(), name);
        Flow::retype(form->balanceField(), balance);
        tap(form->saveButton());
        return QTest::qWaitFor([&] { return !form; }, Flow::kNetMs);
    }

    // From the settings page in front: "密码保护" and the PIN row; the PIN setter once it shows.
    LocalAuthCodeSetWidget *openPinSetter()
    {
        SettingsPage *settings = nullptr;
        QWidget *row = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    settings = Flow::visibleChild<SettingsPage>(home(), QString());
                    return settings && (row = Flow::visibleText(settings, QStringLiteral("密码保护")));
                },
                5000))
            return nullptr;
        tap(row);
        SecurityProtectOptionSheet *sheet = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (sheet = Flow::visibleChild<SecurityProtectOptionSheet>(window(), QString())) != nullptr;
                },
                5000))
            return nullptr;
        tap(sheet->codeRow());
        LocalAuthCodeSetWidget *setter = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (setter = Flow::visibleChild<LocalAuthCodeSetWidget>(window(), QString())) != nullptr; },
            5000);
        return shown ? setter : nullptr;
    }

    // Opens bill entry with the home page's add button; the page once its categories show.
    SubmitBillPage *openEntry()
    {
        tap(Flow::visibleChild(home(), QStringLiteral("homeAddButton")));
        return waitEntry();
    }
    SubmitBillPage *waitEntry()
    {
        SubmitBillPage *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = top<SubmitBillPage>()) != nullptr; }, 5000))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    ChooseCategoryPage *grid = page->categoryPage(page->currentIndex());
                    return !grid || !grid->rowGrids().isEmpty();
                },
                10000))
            return nullptr;
        return page;
    }
    // Taps the keypad's keys for the text ("12.5", "保存", "再记"…: digits one by one).
    static bool tapKeys(SubmitBillPage *page, const QString &keys)
    {
        QStringList labels;
        if (keys == u"保存" || keys == u"再记")
            labels << keys;
        else
            for (const QChar c : keys)
                labels << QString(c);
        for (const QString &label : labels) {
            CalculateKey *found = nullptr;
            for (CalculateKey *key : page->keypad()->findChildren<CalculateKey *>())
                if (key->text() == label)
                    found = key;
            if (!found)
                return false;
            tap(found);
        }
        return true;
    }
    // Types the remark into the entry's remark field.
    static void typeRemark(SubmitBillPage *page, const QString &remark)
    {
        QLineEdit *field = page->remarkField();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, remark);
    }
    // Records a bill of the tab (0 spending, 1 income) with the keypad; whether the page closed.
    bool recordBill(int tab, const QString &amount, const QString &remark)
    {
        QPointer<SubmitBillPage> page = openEntry();
        if (!page) {
            shot(QStringLiteral("no-entry"));
            return false;
        }
        if (tab != page->currentIndex())
            tap(page->tabs()->tab(tab));
        if (!QTest::qWaitFor([&] { return page->categoryPage(tab) && !page->categoryPage(tab)->rowGrids().isEmpty(); },
                             10000)) {
            shot(QStringLiteral("no-categories"));
            return false;
        }
        if (!remark.isEmpty())
            typeRemark(page, remark);
        if (!tapKeys(page, amount) || !tapKeys(page, QStringLiteral("保存"))) {
            shot(QStringLiteral("no-keys"));
            return false;
        }
        const bool closed = QTest::qWaitFor([&] { return !page; }, 5000);
        if (!closed)
            shot(QStringLiteral("entry-stays"));
        return closed;
    }

    // Taps the month list's row of the bill with the remark; its detail sheet.
    BillPreviewSheet *openBill(const QString &remark)
    {
        BillListView *view = monthList();
        if (!view)
            return nullptr;
        for (int row = 0; row < view->billModel()->rowCount(); ++row) {
            const Bill *bill = view->billModel()->billAt(row);
            if (!bill || bill->remark.value_or(QString()) != remark)
                continue;
            view->scrollTo(view->billModel()->index(row));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->billModel()->index(row)).center());
            BillPreviewSheet *sheet = nullptr;
            (void)QTest::qWaitFor([&] { return (sheet = Flow::visibleChild<BillPreviewSheet>(window(), QString())); },
                                  5000);
            return sheet;
        }
        return nullptr;
    }
    // Opens the bill with this remark on its edit page as a person does (its preview sheet's
    // 修改), Backspaces its amount away, taps the keypad's keys for the new one, then 保存.
    // Whether each was there to tap and the edit page closed.
    bool changeAmount(const QString &remark, const QString &keys)
    {
        BillPreviewSheet *sheet = openBill(remark);
        QWidget *edit = nullptr;
        if (!sheet ||
            !QTest::qWaitFor([&] { return (edit = Flow::visibleChild(sheet, QStringLiteral("previewEdit"))); },
                             Flow::kUiMs))
            return false;
        tap(edit);
        QPointer<SubmitBillPage> page = waitEntry();
        if (!page)
            return false;
        for (int i = 0; i < 8 && page->amountLabel()->text() != u"0" && page->amountLabel()->text() != u"0.00"; ++i)
            QTest::keyClick(page, Qt::Key_Backspace);
        return tapKeys(page, keys) && tapKeys(page, QStringLiteral("保存")) &&
               QTest::qWaitFor([&] { return !page; }, Flow::kUiMs);
    }
    // Deletes the bill with this remark as a person does: its preview sheet's 删除, then the
    // confirmation. Whether each was there to tap.
    bool deleteBill(const QString &remark)
    {
        BillPreviewSheet *sheet = openBill(remark);
        if (!sheet)
            return false;
        QWidget *remove = nullptr;
        if (!QTest::qWaitFor([&] { return (remove = Flow::visibleChild(sheet, QStringLiteral("previewDelete"))); },
                             Flow::kUiMs))
            return false;
        tap(remove);
        QWidget *confirm = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (confirm = Flow::visibleChild(window(), QStringLiteral("pnDialogConfirm"))); }, Flow::kUiMs))
            return false;
        tap(confirm);
        return true;
    }
    // The dialog on top, once shown.
    PNDialogReact *dialog() const
    {
        PNDialogReact *d = nullptr;
        (void)QTest::qWaitFor([&] { return (d = Flow::visibleChild<PNDialogReact>(window(), QString())); }, 5000);
        return d;
    }
    // The book list, opened with the desktop home's book chip, once its cards show.
    BookListPage *openBookList()
    {
        QWidget *chip = nullptr;
        // A chip made anew is laid out before it can be tapped.
        if (!QTest::qWaitFor(
                [&] {
                    return (chip = Flow::visibleChild(home(), QStringLiteral("bookEntryChip"))) &&
                           !chip->size().isEmpty();
                },
                5000)) {
            shot(QStringLiteral("no-book-chip"));
            return nullptr;
        }
        tap(chip);
        BookListPage *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = top<BookListPage>()) && page->isLoaded(); }, Flow::kNetMs)) {
            shot(QStringLiteral("no-book-list"));
            return nullptr;
        }
        return page;
    }
    // The card of the book with the name in the list, once it shows.
    static BookItemWidget *bookCard(BookListPage *page, const QString &name)
    {
        BookItemWidget *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *cell : page->grid()->cells())
                    if (auto *item = qobject_cast<BookItemWidget *>(cell);
                        item && item->isVisible() && item->book().name == name)
                        found = item;
                return found != nullptr;
            },
            Flow::kNetMs);
        return found;
    }
    // Opens the book list's "new" sheet and taps its option at the index (0 a new book, 2 joining
    // by invitation code); whether both showed.
    bool chooseNewBookOption(BookListPage *list, int index)
    {
        QWidget *add = nullptr;
        if (!QTest::qWaitFor([&] { return (add = Flow::visibleChild(list, QStringLiteral("bookAddAction"))); },
                             Flow::kNetMs))
            return false;
        tap(add);
        SimpleOptionListSheet *sheet = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    sheet = Flow::visibleChild<SimpleOptionListSheet>(window(), QStringLiteral("bookNewOptionSheet"));
                    return sheet && sheet->rowWidgets().size() == 3;
                },
                Flow::kNetMs))
            return false;
        tap(sheet->rowWidgets().at(index));
        return true;
    }
    // Taps the book's card; whether it became the current book and the list closed.
    static bool switchToBook(BookListPage *list, const QString &name)
    {
        QPointer<BookListPage> page = list;
        BookItemWidget *item = bookCard(list, name);
        if (!item)
            return false;
        tap(item);
        return QTest::qWaitFor(
            [&] {
                const std::optional<Book> &current = BookManager::instance().currentBook();
                return !page && current && current->name == name;
            },
            5000);
    }
    // Records a spending in the current book; whether the server had it in time.
    bool recordSpendingSynced(const QString &amount, const QString &remark)
    {
        if (!recordBill(0, amount, remark))
            return false;
        const QString uid = AccountManager::instance().userId();
        return QTest::qWaitFor([&] { return BillDao().listUnSync(uid).isEmpty(); }, Flow::kNetMs);
    }

    // The home page's refresh button.
    PNRefreshFloatingActionButton *refreshButton() const
    {
        return Flow::visibleChild<PNRefreshFloatingActionButton>(home(), QString());
    }
    void tapRefresh() { tap(refreshButton()); }
    // Taps the refresh button until it takes the tap (it refuses taps close together), then
    // waits for that refresh to end; whether it ran. A refresh under way (the month read on
    // opening, say) ends first, and the button is looked up again at every try: the page
    // makes its floating buttons anew when the month arrives.
    bool refreshAgain()
    {
        QPointer<PNRefreshFloatingActionButton> button;
        if (!QTest::qWaitFor([&] { return (button = refreshButton()) && !button->isRefreshing(); }, Flow::kNetMs))
            return false;
        bool started = false;
        QMetaObject::Connection connection;
        const bool ran = QTest::qWaitFor(
            [&] {
                if (started)
                    return true;
                PNRefreshFloatingActionButton *now = refreshButton();
                if (!now)
                    return false;
                if (now != button || !connection) {
                    QObject::disconnect(connection);
                    button = now;
                    connection = QObject::connect(button, &PNRefreshButtonStateBase::refreshingChanged,
                                                  [&started](bool on) { started = started || on; });
                }
                tap(button);
                return started;
            },
            10000);
        QObject::disconnect(connection);
        return ran && QTest::qWaitFor([&] { return !button || !button->isRefreshing(); }, Flow::kNetMs);
    }

    TestEnv env;
    LocalServerProcess server;
    ManualAppLifecycle *lifecycle = nullptr;
    std::unique_ptr<MainApp> app;
    // The program learns the server's address only as the user chooses it on the login page
    // (a household's server): the start leaves the build's address as it is.
    bool serverChosenInWindow = false;

private:
    void useCredentialsOf(const QString &device)
    {
        std::shared_ptr<MemoryCredentialStore> &store = m_credentials[device];
        if (!store)
            store = std::make_shared<MemoryCredentialStore>();
        CredentialStore::setInstance(std::make_unique<Flow::DeviceCredentialStore>(store));
    }

    void storeAvatarPicture()
    {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        ImageCache::instance().store(RandomAvatarGenerator::builtInAddress(Flow::kAvatar), bytes);
    }

    QSize m_size;
    QString m_settingsPath;
    QHash<QString, std::shared_ptr<MemoryCredentialStore>> m_credentials; // per device ("" the first)
    Flow::TeeToastSink m_toasts;
};

// The test's main: the program runs for a user whose system prefers Chinese, the language of
// the texts the flows compare.
#define FLOW_MAIN(TestObject)                                                                                          \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        qputenv("LANGUAGE", "zh_CN");                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
