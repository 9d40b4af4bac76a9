/*
 * Keeps the session in memory and in step with its stored copies, the user in the settings store
 * and the token in the credential store. A start restores it through init; takeOverLogin chains
 * onPreLogin, the first data load and afterLogin; onLogout hands its slow part to _finishLogout.
 * The token's key is built from the user's id, so the user must still be set when a token is read,
 * written or removed through the helpers. A coroutine that touches members after a wait first
 * checks a QPointer, because the instance may be gone by then.
 */
#include "core/account/account_manager.h"

#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/network/upload_token_cache.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"
#include "platform/credential_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <memory>

namespace {
// Holds the only instance. A null pointer means that none has been made since the start or the
// last reset.
std::unique_ptr<AccountManager> &instanceSlot()
{
    static std::unique_ptr<AccountManager> manager;
    return manager;
}

// Kept outside the instance, so the switch can be installed before an AccountManager exists.
std::function<void()> &lockSwitchOff()
{
    static std::function<void()> fn;
    return fn;
}

// Who is logged in, for the settings store, the records and the request layer. Looks at the
// instance without making one, so nothing outlives a reset.
QString currentUserId()
{
    const auto &manager = instanceSlot();
    return manager ? manager->userId() : QString();
}

std::optional<qint64> currentRegistrationTime()
{
    const auto &manager = instanceSlot();
    if (!manager || !manager->user())
        return std::nullopt;
    return manager->user()->time;
}

QString currentToken()
{
    const auto &manager = instanceSlot();
    return manager ? manager->token() : QString();
}

void logoutCurrent()
{
    if (const auto &manager = instanceSlot())
        manager->onLogout();
}
} // namespace

AccountManager::AccountManager()
{
    // These are free functions, not bound to this object, so they stay callable after a reset
    // destroys it and then answer with empty values.
    CurrentUser::setProvider(&currentUserId);
    CurrentUser::setRegistrationTimeProvider(&currentRegistrationTime);
    CurrentUser::setTokenProvider(&currentToken);
    CurrentUser::setLogoutHandler(&logoutCurrent);
}

AccountManager &AccountManager::instance()
{
    auto &manager = instanceSlot();
    // Made with new because the constructor is private and std::make_unique could not reach it.
    if (!manager)
        manager.reset(new AccountManager());
    return *manager;
}

void AccountManager::resetForTests()
{
    instanceSlot().reset();
    lockSwitchOff() = nullptr;
}

void AccountManager::setLocalLockSwitchOff(std::function<void()> switchOff)
{
    lockSwitchOff() = std::move(switchOff);
}

QString AccountManager::userId() const
{
    return m_user && m_user->id ? *m_user->id : QString();
}

QString AccountManager::_tokenKey() const
{
    // For user id "42" the key is "u_actok_42"; without a user it is the bare prefix, which
    // belongs to nobody.
    return kTokenKeyPrefix + userId();
}

QCoro::Task<std::optional<User>> AccountManager::init()
{
    QPointer guard(this);
    const QString stored = KV::getSysString(kUserKey);
    if (stored.isEmpty())
        co_return std::nullopt;

    // A stored user that cannot be read, or has no id, counts as nobody logged in. The stored text
    // is left as it is.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning().noquote() << "=========Account init error:" << parseError.errorString();
        co_return std::nullopt;
    }
    if (!doc.isObject()) {
        qWarning().noquote() << "=========Account init error: the stored user is not a JSON object";
        co_return std::nullopt;
    }
    ReadError error;
    std::optional<User> user = User::fromJson(doc.object(), &error);
    if (error) {
        qWarning().noquote() << "=========Account init error:" << error.message();
        co_return std::nullopt;
    }
    if (!user || !user->id || user->id->isEmpty())
        co_return std::nullopt;

    // Set before the token is read, because _readToken takes its key from m_user.
    m_user = std::move(user);
    const QString token = co_await _readToken();
    if (!guard)
        co_return std::nullopt;
    // The token may be empty here; the user is still restored, since isLogin looks at the user
    // alone.
    m_token = token;
    // A copy: co_return of a non-const lvalue moves from it.
    co_return std::optional<User>(m_user);
}

bool AccountManager::onPreLogin(std::optional<User> user, const QString &token)
{
    if (!user || !user->id || user->id->isEmpty() || token.isEmpty()) {
        qWarning() << "=========login refused: the reply holds no user or no token";
        // A refusal also drops the user and token held in memory before this call; the stored
        // copies are not touched.
        m_user.reset();
        m_token.clear();
        return false;
    }
    m_user = std::move(user);
    m_token = token;
    return true;
}

QCoro::Task<bool> AccountManager::afterLogin()
{
    if (!m_user)
        co_return false;
    _saveUserInfo(m_user);
    _saveToken(m_token); // not awaited: the session goes on while the keyring writes
    // Handlers of "account.change" see the new user's current book.
    BookManager::instance().init();
    notifyLogin();
    co_return true;
}

QCoro::Task<bool> AccountManager::takeOverLogin(std::optional<User> user, QString token,
                                                std::function<QCoro::Task<bool>()> loadFirstData)
{
    QPointer guard(this);
    if (!onPreLogin(std::move(user), token))
        co_return false;
    // Remembered because a logout or another login can change the user while the first data loads.
    const QString uid = userId();
    // Without a loader there is nothing to wait for, and the step counts as done.
    const bool loaded = loadFirstData ? co_await loadFirstData() : true;
    if (!guard)
        co_return false;
    if (!loaded || userId() != uid) {
        qWarning() << "=========login abandoned: the first data could not be loaded";
        // Only this login's own session is ended. If A was loading and B has logged in meanwhile,
        // userId() is B and uid is A: A's login returns false and B's session stays.
        if (userId() == uid)
            _endHalfSession();
        co_return false;
    }
    co_return co_await afterLogin();
}

void AccountManager::_endHalfSession()
{
    // Taken before the user is cleared, since the key would otherwise lack the id and the token
    // would stay in the store.
    const QString tokenKey = _tokenKey();
    m_user.reset();
    m_token.clear();
    UserApiConfigs::resetUserCaches();
    // The first data may have stored the profile already; nothing of the half session may
    // bring the user back at the next start.
    _saveUserInfo(std::nullopt);
    CredentialStore::instance().remove(tokenKey);
}

QCoro::Task<bool> AccountManager::updateInfo(std::optional<User> user, bool notify)
{
    // Keeps a late profile of one user from replacing another who has logged in since.
    if (!user || !m_user || user->id != m_user->id)
        co_return false;
    m_user = std::move(user);
    _saveUserInfo(m_user);
    if (notify)
        _notifyRefresh();
    co_return true;
}

QCoro::Task<bool> AccountManager::refreshToken(QString token)
{
    if (!m_user)
        co_return false;
    // Held in memory before the write, so the session uses the new token at once, even when
    // storing it fails and the result is false.
    m_token = token;
    co_return co_await _saveToken(token);
}

bool AccountManager::checkLogin(const QString &toastMsg)
{
    if (isLogin())
        return true;
    toast(toastMsg.isEmpty() ? QStringLiteral("请先登录") : toastMsg);
    return false;
}

bool AccountManager::onLogout()
{
    // The flag stays set while _finishLogout waits, so repeated calls in that time do not start a
    // second logout.
    if (!m_user || m_loggingOut)
        return true;
    m_loggingOut = true;
    if (lockSwitchOff())
        lockSwitchOff()();
    UserApiConfigs::resetUserCaches();
    UploadTokenCache::clear(); // the next user fetches a token of their own
    // From here until _finishLogout clears the user, isLogin() is still true although the token is
    // empty.
    m_token.clear();
    _finishLogout();
    return true;
}

QCoro::Task<void> AccountManager::_finishLogout()
{
    QPointer guard(this);
    // An empty token means removal. The user is cleared only afterwards, because _saveToken does
    // nothing without one. The result is ignored: the logout goes on even if the removal fails.
    co_await _saveToken(QString());
    if (!guard)
        co_return;
    m_user.reset();
    BookManager::instance().init(); // the bare book -1
    // The home-screen gadget exists on phones only: nothing to refresh on a desktop.
    _saveUserInfo(std::nullopt);
    // Lowered before the event is sent, so its handlers find the logout complete and a new login
    // can be logged out again.
    m_loggingOut = false;
    eventBus().sendEvent(QString::fromLatin1(Events::accountChange), false);
    Q_EMIT logoutFinished();
}

void AccountManager::notifyLogin()
{
    eventBus().sendEvent(QString::fromLatin1(Events::accountChange), isLogin());
}

void AccountManager::_notifyRefresh()
{
    eventBus().sendEvent(QString::fromLatin1(Events::accountRefresh), isLogin());
}

void AccountManager::_saveUserInfo(const std::optional<User> &user)
{
    if (!user) {
        KV::removeSys(kUserKey);
        return;
    }
    KV::saveSysString(kUserKey, user->toJson().toJsonText());
}

// Takes the token by value because afterLogin does not wait for the write, and a reference could
// outlive its text.
QCoro::Task<bool> AccountManager::_saveToken(QString token)
{
    if (!m_user)
        co_return false;
    if (token.isEmpty())
        co_return co_await CredentialStore::instance().remove(_tokenKey());
    co_return co_await CredentialStore::instance().write(_tokenKey(), token);
}

QCoro::Task<QString> AccountManager::_readToken()
{
    if (!m_user)
        co_return QString();
    // Fixed before the first wait, so the whole move works on one user's key even if the session
    // changes meanwhile.
    const QString key = _tokenKey();
    CredentialStore &store = CredentialStore::instance();
    std::optional<QString> token = co_await store.read(key);

    // Older versions kept the token in the settings store: move it out, once.
    if (KV::containsSysKey(key)) {
        const QString legacy = KV::getSysString(key);
        // A token in the credential store wins over the old copy, which is then just removed from
        // the settings.
        if (!token && !legacy.isEmpty()) {
            co_await store.write(key, legacy);
            token = legacy;
        }
        KV::removeSys(key);
    }
    co_return token.value_or(QString());
}

PN_REGISTER_TEST_RESET(AccountManager, [] { AccountManager::resetForTests(); })
