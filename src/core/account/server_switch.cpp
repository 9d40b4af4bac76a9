/*
 * Changes the server in a fixed order: the checks first, then the stored choice, then what was
 * built for the old address: shared client, learnt API host, database and object store.
 * applyServerChoice() can also run by itself, since it reads the address afresh and replaces
 * nothing but the object store.
 */
#include "core/account/server_switch.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/config/server_address.h"
#include "core/db/db_provider.h"
#include "core/network/http_client.h"
#include "core/network/server_trust.h"
#include "pennora/build_settings.h"
#include "platform/object_store.h"

#include <QDebug>
#include <QUrl>

#include <memory>

bool switchServer(const QString &address)
{
    if (AccountManager::instance().isLogin()) {
        qWarning().noquote() << "=========server switch refused: someone is logged in";
        return false;
    }
    const QString trimmed = address.trimmed();
    if (!trimmed.isEmpty() && !ServerAddress::normalize(trimmed)) {
        qWarning().noquote() << "=========server switch refused: not an allowed address";
        return false;
    }
    const QString before = ServerAddress::current();
    ServerAddress::choose(trimmed);
    // Choosing the server already in use succeeds at once, without dropping the shared client or
    // reopening the database.
    if (ServerAddress::current() == before)
        return true;
    HttpClient::dropShared();
    Configs::forgetApiHost();
    DBProvider::reopen();
    applyServerChoice();
    qInfo().noquote() << "=========server switched to" << ServerAddress::current();
    return true;
}

void applyServerChoice()
{
    // A store of another class is kept: replacing it would undo what a test installed.
    if (!dynamic_cast<HttpObjectStore *>(&ObjectStore::instance()))
        return;
    const QUrl upload(Configs::builtInAddress(QString::fromUtf8(BuildSettings::objectUploadUrl)));
    ObjectStore::setInstance(std::make_unique<HttpObjectStore>(upload, HttpObjectStore::kTransferTimeoutMs,
                                                               [](QNetworkAccessManager *manager) {
                                                                   ServerTrust::watch(manager);
                                                               }));
}
