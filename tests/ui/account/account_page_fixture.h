#pragma once

// What the tests of the account page, its avatar view, the deletion pages and the login-device
// list share: a logged-in user of a login kind, the window with a fake server, the social-login
// and device doubles, and the hands that answer dialogs.

#include "account_fixture.h"

#include "core/kv/kv.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/pn_text_field.h"

#include <QDateTime>
#include <QLabel>

namespace AccountPageTest {
using namespace AccountTest;

inline const QString kUpdate = QStringLiteral("user/update");
inline const QString kUnbind = QStringLiteral("account/unbind");
inline const QString kBindWx = QStringLiteral("account/bindwx");
inline const QString kLogout = QStringLiteral("account/logout");
inline const QString kCancel = QStringLiteral("account/cancelaccount");
inline const QString kCancelThird = QStringLiteral("account/cancelthirdaccount");
inline const QString kCancelApple = QStringLiteral("account/cancelappleaccount");
inline const QString kRecords = QStringLiteral("account/loginrecords2");
inline const QString kRemove = QStringLiteral("account/removelogin");
inline const QString kToken = QStringLiteral("common/uploadtoken");

// 2023-04-05 12:00 local time.
inline qint64 registeredAt()
{
    return QDateTime(QDate(2023, 4, 5), QTime(12, 0)).toSecsSinceEpoch();
}

struct TestProfile
{
    int platform = 6;
    QString email;
    QString phone;
    QString weixinid;
    QString avatar;
};

inline QJsonObject userJson(const TestProfile &profile)
{
    QJsonObject out{{QStringLiteral("id"), QStringLiteral("u1")},
                    {QStringLiteral("name"), QStringLiteral("Ann")},
                    {QStringLiteral("time"), registeredAt()},
                    {QStringLiteral("platform"), profile.platform}};
    if (!profile.email.isEmpty())
        out.insert(QStringLiteral("email"), profile.email);
    if (!profile.phone.isEmpty())
        out.insert(QStringLiteral("phone"), profile.phone);
    if (!profile.weixinid.isEmpty())
        out.insert(QStringLiteral("weixinid"), profile.weixinid);
    if (!profile.avatar.isEmpty())
        out.insert(QStringLiteral("avatar"), profile.avatar);
    return out;
}

inline bool logInAs(const QJsonObject &json)
{
    AccountManager &session = AccountManager::instance();
    return session.onPreLogin(User::fromJson(json), QStringLiteral("t1")) && QCoro::waitFor(session.afterLogin());
}

inline User storedUser()
{
    return AccountManager::instance().user().value_or(User());
}

// The widget of the topmost modal route (a dialog's card, a sheet's frame), or null.
inline QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route && route->isOpen() ? route->widget() : nullptr;
}

template <typename T> T *topModalContent(Navigator *navigator)
{
    QWidget *modal = topModal(navigator);
    if (!modal)
        return nullptr;
    if (auto *direct = qobject_cast<T *>(modal))
        return direct;
    return modal->findChild<T *>();
}

// The plain texts of the labels in the widget.
inline QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    if (!widget)
        return texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Taps the confirm button of the topmost dialog.
inline void confirmDialog(Navigator *navigator)
{
    QWidget *modal = topModal(navigator);
    QVERIFY(modal);
    auto *confirm = modal->findChild<QWidget *>(QStringLiteral("pnDialogConfirm"));
    QVERIFY(confirm);
    tap(confirm);
}

inline void cancelDialog(Navigator *navigator)
{
    QWidget *modal = topModal(navigator);
    QVERIFY(modal);
    auto *cancel = modal->findChild<QWidget *>(QStringLiteral("pnDialogCancel"));
    QVERIFY(cancel);
    tap(cancel);
}

inline bool isOpen(const QWidget *page)
{
    return page && Route::of(page) && Route::of(page)->isOpen();
}

// Installs a device double of the system and gives it back.
inline FakeDeviceInfo *useOs(OsKind os, const QString &version = QStringLiteral("16.1"))
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    info->systemVersionText = version;
    FakeDeviceInfo *device = info.get();
    DeviceInfo::setInstance(std::move(info));
    return device;
}

inline FakeSocialLogin *useSocialDouble()
{
    auto fake = std::make_unique<FakeSocialLogin>();
    FakeSocialLogin *social = fake.get();
    SocialLogin::setInstance(std::move(fake));
    return social;
}
} // namespace AccountPageTest
