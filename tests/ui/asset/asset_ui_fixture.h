#pragma once

// What the account sheet tests share: a logged-in user, the fake server as the API host, and
// accounts, types and banks as the server sends them.

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/asset.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/config/configs.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/widget/abs_list_sheet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

namespace AssetUi {

inline const QString kUid = QStringLiteral("u1");

inline void logIn(const QString &uid = kUid)
{
    User user;
    user.id = uid;
    QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
}

inline void useServer(FakeServer &server)
{
    QVERIFY(server.start());
    QVERIFY(Configs::updateAPIHost(server.baseUrl()));
}

inline Asset account(qint64 id, const QString &name, int type, double money, int status = 0, int sort = 0)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = name;
    a.icon = QString();
    a.money = money;
    a.type = type;
    a.stype = type == 5 ? 51 : 11;
    a.status = status;
    a.sort = sort;
    a.createtime = 1700000000 + id;
    return a;
}

template <typename T> QJsonArray jsonList(const QList<T> &records)
{
    QJsonArray out;
    for (const T &record : records)
        out.append(record.toJson().toJsonObject());
    return out;
}

// The reply of a list call: {"list": [...]}.
template <typename T> FakeReply listReply(const QList<T> &records)
{
    return FakeReply::envelope(QJsonObject{{QStringLiteral("list"), jsonList(records)}});
}

inline AssetTypeWrapper heading(const QString &name)
{
    AssetTypeWrapper w;
    w.name = name;
    return w;
}

inline AssetTypeWrapper assetType(const QString &name, int type, int stype, const QString &icon = QString())
{
    AssetType t;
    t.name = name;
    t.type = type;
    t.stype = stype;
    t.icon = icon;
    AssetTypeWrapper w;
    w.name = name;
    w.type = t;
    return w;
}

inline Bank bank(const QString &name, const QString &name2 = QString(), const QString &name3 = QString(),
                 const QString &icon = QString())
{
    Bank b;
    b.name = name;
    if (!name2.isEmpty())
        b.name2 = name2;
    if (!name3.isEmpty())
        b.name3 = name3;
    if (!icon.isEmpty())
        b.icon = icon;
    return b;
}

// The first visible widget of the type whose accessible name is the name, waiting up to two
// seconds for it (rows added to a shown list are shown by a posted event).
template <typename T = QWidget> T *findByName(const QWidget *root, const QString &name)
{
    for (int waited = 0; waited <= 2000; waited += 10) {
        for (T *w : root->findChildren<T *>()) {
            if (w->isVisible() && w->accessibleName() == name)
                return w;
        }
        QTest::qWait(10);
    }
    qWarning() << "no visible widget named" << name;
    return nullptr;
}

// Lets the rows of a list that was just filled be shown and laid out.
inline void settle()
{
    QTest::qWait(20);
}

} // namespace AssetUi
