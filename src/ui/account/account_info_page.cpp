/*
 * Shows the logged-in user's account and lets them rename themselves, bind or unbind contacts, log
 * out or start deleting the account. The page starts with a placeholder; after a short delay
 * becomeReady() lets redraw() build the full page once, and each later redraw() replaces just the
 * rows with new ones made from AccountManager's user. Account events lead back to redraw(), or
 * close the page when nobody is logged in. Server calls are coroutines that can outlast the page,
 * so after a wait they check a guard before touching it, or work on AccountManager alone. A new
 * avatar is kept in the page and saved when the page's state ends.
 */
#include "ui/account/account_info_page.h"

#include "core/account/account_manager.h"
#include "core/bean/json_map.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/network/api/user_api.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/delete/delete_accoutn_step1.h"
#include "ui/account/login_rules.h"
#include "ui/account/loginrecord/login_record_manage_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kPtPhone = AccountAPI::PT_PHONE;
constexpr int kPtEmail = AccountAPI::PT_EMAIL;
constexpr int kPtWeChat = AccountAPI::PT_WECHAT;

std::optional<User> currentUser()
{
    return AccountManager::instance().user();
}

// A user without a platform counts as kind 0.
int loginKind(const User &user)
{
    return user.platform.value_or(0);
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QColor errorColor()
{
    return ThemeManager::current().scheme.error;
}

TextStyle smallBody()
{
    return ThemeManager::current().textTheme.bodySmall;
}

TextStyle hintStyle()
{
    return ThemeManager::current().textTheme.bodyMedium.withColor(ThemeManager::current().hintColor);
}

// The loading box of a call, closed when the call has ended unless a tap closed it already.
struct LoadingBox
{
    RouteHandle handle;
    // Held through a shared pointer because the dialog's callback can run after this box is gone;
    // a plain member would then be written to in freed memory.
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    LoadingBox(const QWidget *context, bool cancelable)
    {
        // Captured as a local copy so that the lambda holds the flag and not this box.
        std::shared_ptr<bool> flag = shown;
        handle = showLoadingDialog(context, cancelable, [flag] { *flag = false; });
    }
    ~LoadingBox()
    {
        if (*shown)
            handle.close();
    }
};

// Logs out on the server, then on the device whatever the server said.
QCoro::Task<> logoutEverywhere(QString uid)
{
    // Nothing here refers to the page, so the logout goes on to its end even if the page closes
    // during the wait. The uid is a by-value parameter for the same reason: it lives in the
    // coroutine.
    const APIResult result = co_await AccountAPI::logout(uid);
    if (!result.isSuccess())
        qWarning().noquote() << "========= logout on the server failed, code" << result.ec;
    AccountManager::instance().onLogout();
}
} // namespace

AccountInfoPage::AccountInfoPage(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("accountInfoPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_emptyPage = new LazyLoadEmptyPage({.title = S::account_info_title()});
    m_layout->addWidget(m_emptyPage);
}

AccountInfoPage::~AccountInfoPage() = default;

// Finds a row of the latest redraw() by its object name; null before the full page has been built.
QWidget *AccountInfoPage::row(const char *name) const
{
    return m_rows ? m_rows->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
}

BaseState::EventMap AccountInfoPage::initEventBus()
{
    // One handler serves both events. It returns after closing, as there is no user left to draw.
    const auto follow = [this](const QVariant &) {
        if (!AccountManager::instance().isLogin()) {
            closeRoute(this);
            return;
        }
        redraw();
    };
    return {{QString::fromLatin1(Events::accountChange), follow}, {QString::fromLatin1(Events::accountRefresh), follow}};
}

void AccountInfoPage::onStateStarted()
{
    // The state can end within the delay while the widget still exists, so the started state is
    // checked again when the timer fires; the context object covers a page already destroyed.
    QTimer::singleShot(kReadyDelayMs, this, [this] {
        if (isStateStarted())
            becomeReady();
    });
}

void AccountInfoPage::onStateEnded()
{
    // Stops WeChat answers from starting a bind for a page that has ended.
    if (m_weChatSubscription)
        disconnect(m_weChatSubscription);
    m_weChatSubscription = {};
    const std::optional<User> user = currentUser();
    // m_avatar is unset until the avatar widget reports a change, and picking the stored address
    // again sends nothing. The save uses none of the page's members after this call, so the page
    // may be destroyed while it runs.
    if (user && m_avatar && *m_avatar != text(user->avatar))
        saveAvatar(*m_avatar);
}

void AccountInfoPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void AccountInfoPage::becomeReady()
{
    SocialLogin &social = SocialLogin::instance();
    social.registerWeChat(Configs::getWeChatAppID(), QString::fromUtf8(BuildSettings::weChatUniversalLink));
    // Must be set before redraw(), which keeps showing the placeholder until then.
    m_ready = true;
    redraw();
    const std::optional<User> user = currentUser();
    // An account that logs in by WeChat has no WeChat row to bind or unbind, so it needs neither
    // the answers nor the question whether WeChat is installed.
    if (!user || loginKind(*user) == LoginRules::kKindWeChat)
        return;
    // Listening starts here, ahead of any tap on the WeChat row, since requestWeChatAuth() returns
    // nothing and the code comes by this signal.
    m_weChatSubscription = connect(&social, &SocialLogin::weChatAuthResponse, this,
                                   [this](const WeChatAuthResponse &response) { _onWeChatAuth(response); });
    if (DeviceInfo::instance().os() == OsKind::IOS)
        askWeChatInstalled();
}

QCoro::Task<> AccountInfoPage::askWeChatInstalled()
{
    // The page can be deleted during the wait, so its members are touched only after the guard has
    // been checked.
    QPointer guard(this);
    const bool installed = co_await SocialLogin::instance().isWeChatInstalled();
    if (!guard)
        co_return;
    m_weChatInstalled = installed;
    redraw();
}

void AccountInfoPage::redraw()
{
    const std::optional<User> user = currentUser();
    // Covers both the time before becomeReady() and a user who has logged out; a full page built
    // earlier is hidden, not destroyed.
    if (!m_ready || !user) {
        if (m_fullPage)
            m_fullPage->hide();
        m_emptyPage->show();
        return;
    }
    // The stored name is taken once. Later redraws show m_nickname, so a new name that is still
    // being sent is not replaced by the old one when an event redraws the page.
    if (!m_nicknameTaken) {
        m_nickname = text(user->name);
        m_nicknameTaken = true;
    }
    if (!m_fullPage)
        buildFullPage();
    m_emptyPage->hide();
    m_fullPage->show();

    // The rows, drawn again from the user.
    QLayout *rows = m_rows->layout();
    // takeAt() hands over the layout item, so it must be deleted here; the spacing is an item
    // without a widget. A widget stays a child of m_rows until deleteLater() takes effect, so its
    // name is cleared first, or row() could find the old row instead of the new one. Deleting late
    // also keeps a row alive if one of its own handlers is still running.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto *column = static_cast<QVBoxLayout *>(rows);
    const int kind = loginKind(*user);
    const QString phone = text(user->phone);
    const QString email = text(user->email);

    struct Row
    {
        const char *name;
        QWidget *widget;
    };
    QList<Row> first;
    first << Row{"accountNicknameRow", new ListTileWithLongTrailing({.title = S::nickname(),
                                                                     .trailingText = m_nickname,
                                                                     .onTap = [this] { _showNicknameDialog(); },
                                                                     .trailingStyle = smallBody()})};
    auto *date = new StyledLabel(user->time ? time2Date(*user->time) : QString(), [] { return smallBody(); });
    date->setObjectName(QStringLiteral("accountDateText"));
    first << Row{"accountDateRow", new ListTileWithLongTrailing({.title = S::register_date(), .trailingWidgets = {date}})};
    auto *account = new StyledLabel(user->getAccount(), [] { return smallBody(); });
    account->setObjectName(QStringLiteral("accountAccountText"));
    first << Row{"accountAccountRow",
                 new ListTileWithLongTrailing({.title = S::register_new_account(), .trailingWidgets = {account}})};
    // The phone row appears when a number is bound and is not the login itself. The email row
    // below differs: it also appears with no address, because a tap on it then opens the binding
    // page.
    if (kind != LoginRules::kKindPhone && !phone.isEmpty())
        first << Row{"accountPhoneRow", new ListTileWithLongTrailing({.title = S::bind_phone(),
                                                                      .trailingText = phone,
                                                                      .onTap = [this] { _onPhoneTap(); },
                                                                      .trailingStyle = smallBody()})};
    if (kind != LoginRules::kKindEmail)
        first << Row{"accountEmailRow",
                     new ListTileWithLongTrailing({.title = S::bind_email(),
                                                   .trailingText = email.isEmpty() ? S::bind_not() : email,
                                                   .onTap = [this] { _onEmailTap(); },
                                                   .trailingStyle = smallBody()})};
    if (m_weChatInstalled && kind != LoginRules::kKindWeChat)
        first << Row{"accountWeChatRow", new ListTileWithLongTrailing(
                                             {.title = S::bind_weixin(),
                                              .trailingText = text(user->weixinid).isEmpty() ? S::bind_not() : S::bind_has(),
                                              .onTap = [this] { _onWeChatTap(); },
                                              .trailingStyle = hintStyle()})};
    // The first row gets the top shape and the last the bottom one; all but the last get dividers.
    // A phone account with no WeChat row has nickname, date, account and email: index 0 is top, 3
    // is bottom, and 1 and 2 keep an empty shape. Three rows are added in every case, so first and
    // last are never the same row.
    for (int i = 0; i < first.size(); ++i) {
        // The cast is valid because each entry of the list was made as a ListTileWithLongTrailing
        // above; a row of another type would break it.
        auto *tile = static_cast<ListTileWithLongTrailing *>(first[i].widget);
        tile->setObjectName(QString::fromLatin1(first[i].name));
        ShapeBorder shape;
        if (i == 0)
            shape = buildOptionBgTop();
        else if (i == first.size() - 1)
            shape = buildOptionBgBottom();
        tile->setSurfaceShape(shape);
        if (i < first.size() - 1)
            tile->setDividers(0, 0.5);
        column->addWidget(tile);
    }

    column->addSpacing(12);
    // This row and the logout row form a second group, so they take the top and bottom shapes
    // directly.
    auto *records = new ListTileWithLongTrailing({.title = S::login_record_manage(),
                                                  .trailingText = QStringLiteral(""),
                                                  .onTap = [this] { gotoPage(this, new LoginRecordManagePage); },
                                                  .shape = buildOptionBgTop(),
                                                  .withDivider = true});
    records->setObjectName(QStringLiteral("accountLoginRecordRow"));
    column->addWidget(records);
    auto *logoutTitle = new StyledLabel(S::logout(), [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(errorColor());
    });
    auto *logout =
        new PNListTile({.titleWidget = logoutTitle, .shape = buildOptionBgBottom(), .onTap = [this] { _logout(); }});
    logout->setObjectName(QStringLiteral("accountLogoutRow"));
    column->addWidget(logout);
}

// Runs once, from the first redraw() that has a user. It leaves m_rows empty, and redraw() fills
// it right afterwards.
void AccountInfoPage::buildFullPage()
{
    m_fullPage = new QWidget;
    m_fullPage->setObjectName(QStringLiteral("accountFullPage"));
    auto *page = new QVBoxLayout(m_fullPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_deleteAction = PNAppBar::buildSimpleBarAction([this] { _startDelete(); },
                                                    {.title = S::cancel_account_title_simply()});
    m_deleteAction->setObjectName(QStringLiteral("accountDeleteAction"));
    page->addWidget(AppTheme::buildAppBar(S::account_info_title(),
                                          {.actions = {m_deleteAction},
                                           .backgroundColor = ThemeManager::current().scaffoldBackgroundColor,
                                           .withDivider = false}));

    // The avatar is read at this moment only; redraw() does not touch the avatar widget again.
    const std::optional<User> user = currentUser();
    const QString avatar = user ? text(user->avatar) : QString();
    QPointer<AccountInfoPage> self(this);
    m_avatarView = new AvatarChangeWidget({.avatar = avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar),
                                           .startFolded = true,
                                           .withDevicePicture = true,
                                           .onChange = [self](const QString &address) {
                                               // Just remembers the address. Picking several
                                               // pictures in a row therefore leads to one save, of
                                               // the last, in onStateEnded().
                                               if (self)
                                                   self->m_avatar = address;
                                           }});

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("accountBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 24, 12, 24);
    column->setSpacing(0);
    column->addWidget(m_avatarView, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_rows = new QWidget;
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(m_rows);
    column->addStretch(1);

    // The frame is given a function that returns the one body built above, in which m_avatarView
    // and m_rows live.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    page->addWidget(scroll, 1);
    m_layout->addWidget(m_fullPage);
}

void AccountInfoPage::_showNicknameDialog()
{
    // The dialog's callback holds a guarded pointer, so a name confirmed after the page has gone
    // is dropped.
    QPointer<AccountInfoPage> self(this);
    RouteHandle dialog = showTextFieldAlertDialog(this, S::nickname(), m_nickname, S::nickname_input_hint(),
                                                  [self](const QString &typed) {
                                                      if (self)
                                                          self->_changeNickname(typed);
                                                  },
                                                  {.keyboardType = KeyboardType::Text});
    Q_UNUSED(dialog);
}

QCoro::Task<> AccountInfoPage::_changeNickname(QString typed)
{
    const std::optional<User> user = currentUser();
    if (!user)
        co_return;
    // Compared after trimming and against the stored name: with "Anna" stored, typing " Anna "
    // sends nothing.
    const QString name = typed.trimmed();
    if (name == text(user->name))
        co_return; // unchanged: nothing to send
    // A null string means the name is acceptable; any other result is shown as a toast and the row
    // stays as it was.
    const QString error = LoginRules::nicknameError(name);
    if (!error.isNull()) {
        toast(error);
        co_return;
    }
    // The new name is shown before the server has answered and taken back below if the call fails.
    m_nickname = name;
    redraw();

    QPointer guard(this);
    // Built in place inside the optional: a temporary copied into it would close the dialog from
    // its own destructor. The optional allows reset() to close the dialog as soon as the answer is
    // there, before the user is stored.
    std::optional<LoadingBox> loading(std::in_place, this, false);
    JsonMap changes;
    changes.insert(QStringLiteral("name"), name);
    const APIResult result = co_await UserAPI::updateInfo(text(user->id), changes);
    loading.reset();
    if (result.isSuccess()) {
        // Read again after the wait, so that changes made to the user meanwhile are kept, and
        // compared by id in case somebody else has logged in. This branch touches no page member
        // and so needs no guard.
        std::optional<User> stored = currentUser();
        if (stored && stored->id == user->id) {
            stored->name = name;
            co_await AccountManager::instance().updateInfo(stored);
        }
        co_return;
    }
    qWarning().noquote() << "========= the nickname was not changed, code" << result.ec;
    if (!guard)
        co_return;
    // The server kept the stored name: the row shows it again.
    const std::optional<User> now = currentUser();
    m_nickname = now ? text(now->name) : QString();
    redraw();
}

void AccountInfoPage::_onPhoneTap()
{
    const std::optional<User> user = currentUser();
    // Checked again although the row is drawn only when this holds, since the user may have
    // changed after the last redraw.
    if (!user || text(user->phone).isEmpty() || loginKind(*user) == LoginRules::kKindPhone)
        return;
    _confirmUnbind(S::unbind_phone(), S::unbind_phone_msg(), kPtPhone);
}

void AccountInfoPage::_onEmailTap()
{
    const std::optional<User> user = currentUser();
    if (!user)
        return;
    // With no address the tap leads to binding, otherwise to unbinding, except for an account that
    // logs in by that address.
    if (text(user->email).isEmpty()) {
        gotoPage(this, new RegisterVerifyPage(LoginRules::VerifyMode::BindEmail));
        return;
    }
    if (loginKind(*user) == LoginRules::kKindEmail)
        return;
    _confirmUnbind(S::unbind_email(), S::unbind_email_msg(), kPtEmail);
}

void AccountInfoPage::_onWeChatTap()
{
    const std::optional<User> user = currentUser();
    if (!user)
        return;
    if (text(user->weixinid).isEmpty()) {
        // Returns without a result; the answer reaches _onWeChatAuth() through the subscription
        // made in becomeReady().
        SocialLogin::instance().requestWeChatAuth(QStringLiteral("snsapi_userinfo"), QStringLiteral("auth"));
        return;
    }
    _confirmUnbind(S::common_tips(), S::unbind_weixin_msg(), kPtWeChat);
}

// Shared by phone, email and WeChat; the platform number passes unchanged through the dialog to
// _unbind(), which runs when the user confirms.
void AccountInfoPage::_confirmUnbind(const QString &title, const QString &message, int platform)
{
    QPointer<AccountInfoPage> self(this);
    showDialogReact(this, title, message,
                    {.confirmCallback =
                         [self, platform] {
                             if (self)
                                 self->_unbind(platform);
                         },
                     .themeColor = errorColor()});
}

QCoro::Task<> AccountInfoPage::_unbind(int platform)
{
    // Remembered before the wait, to be compared with the user logged in afterwards.
    const QString uid = AccountManager::instance().userId();
    std::optional<LoadingBox> loading(std::in_place, this, true);
    const APIResult result = co_await AccountAPI::unbind(uid, platform);
    loading.reset();
    // Three things can be absent: success, data of this type, and a user inside it. Each is tested
    // before the user is taken, and a failed call leaves the stored user alone.
    const auto *user = result.dataAs<std::optional<User>>();
    if (!result.isSuccess() || !user || !*user)
        co_return;
    // Stored for the user who asked, also when the page has closed meanwhile.
    if (AccountManager::instance().userId() == uid)
        co_await AccountManager::instance().updateInfo(*user);
}

QCoro::Task<> AccountInfoPage::_onWeChatAuth(WeChatAuthResponse response)
{
    // A refused or cancelled request ends here without a message; a success without a code is
    // treated the same way, as there is nothing to bind with.
    if (response.errCode != 0 || response.code.isEmpty())
        co_return;
    const QString uid = AccountManager::instance().userId();
    std::optional<LoadingBox> loading(std::in_place, this, true);
    const APIResult result = co_await AccountAPI::bindWX(uid, response.code);
    loading.reset();
    const auto *user = result.dataAs<std::optional<User>>();
    if (!result.isSuccess() || !user || !*user)
        co_return;
    // Same rule as in _unbind(): the returned user is stored only if the one who asked is still
    // logged in.
    if (AccountManager::instance().userId() == uid)
        co_await AccountManager::instance().updateInfo(*user);
}

QString AccountInfoPage::logoutQuestion()
{
    // Bills waiting for upload stay on the device and go up with the sync of the next login:
    // the question says so, so that nobody fears to lose them.
    const int unsent = BillDao().countUnSync(AccountManager::instance().userId());
    // With 3 unsent bills the question is the usual text, a blank line, the prefix, "3" and the
    // suffix; with none it is the usual text alone.
    if (unsent <= 0)
        return S::logout_confirm_msg();
    return S::logout_confirm_msg() + QStringLiteral("\n\n") + S::logout_unsent_prefix() + QLatin1Char(' ') +
           QString::number(unsent) + QLatin1Char(' ') + S::logout_unsent_suffix();
}

void AccountInfoPage::_logout()
{
    // The unsent bills are counted when the dialog opens, but the user id is read on confirmation.
    // The callback captures nothing of the page, so it needs no guard.
    showDialogReact(
        this, S::logout(), logoutQuestion(),
        {.confirmCallback = [] { logoutEverywhere(AccountManager::instance().userId()); }, .themeColor = errorColor()});
}

void AccountInfoPage::_startDelete()
{
    QPointer<AccountInfoPage> self(this);
    showDialogReact(this, S::cancel_account_title(), S::cancel_account_hint(),
                    {.confirmCallback =
                         [self] {
                             if (self)
                                 gotoPage(self, new DeleteAccoutnStep1);
                         },
                     .confirmText = S::cancel_account_view_risk(),
                     .themeColor = errorColor()});
}

// Stores the new avatar on the device first, then sends it, and undoes the local change if the
// server call fails. Started as the page ends, it works on AccountManager and its own copies and
// not on page members.
QCoro::Task<> AccountInfoPage::saveAvatar(QString avatar)
{
    AccountManager &session = AccountManager::instance();
    std::optional<User> user = session.user();
    if (!user)
        co_return;
    const QString uid = text(user->id);
    // Kept as an optional so that a user who had no avatar gets none back, not an empty address.
    const std::optional<QString> previous = user->avatar;
    user->avatar = avatar;
    co_await session.updateInfo(user);
    JsonMap changes;
    changes.insert(QStringLiteral("avatar"), avatar);
    const APIResult result = co_await UserAPI::updateInfo(uid, changes);
    if (result.isSuccess()) {
        qDebug().noquote() << "========= the new avatar was saved";
        co_return;
    }
    qWarning().noquote() << "========= the new avatar was not saved, code" << result.ec;
    // The device goes back to what the server keeps, unless the user or the avatar changed since.
    std::optional<User> now = session.user();
    // If avatar A fails after the user has already stored avatar B, the stored value no longer
    // equals A and B stays. Without this test the undo would overwrite B with the avatar from
    // before A.
    if (!now || text(now->id) != uid || text(now->avatar) != avatar)
        co_return;
    // Applied to the freshly read user, so other fields changed during the wait are kept.
    now->avatar = previous;
    co_await session.updateInfo(now);
}
