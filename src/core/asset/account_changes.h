#pragma once

#include "core/bean/asset.h"
#include "core/db/base_dao.h"

#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

// The accounts one operation on bills changes. Each is read by id on first use (inside the
// operation's transaction), changed in memory as often as the operation needs, and written
// once at the end (balance, loan data and last payment), in the order first changed.
class AccountChanges
{
public:
    // logTag: how the operation names itself in the log when an account fails.
    explicit AccountChanges(DbError *error, QString logTag = QStringLiteral("资产余额"));

    // The account with the id; null for an id of 0 or less and when no row has it. A read
    // error is kept and ends the operation.
    Asset *get(qint64 id);

    // Adds the amount to the account's balance (2 decimals; a zero stored as 0) and marks it.
    void add(Asset *asset, double amount);

    // Marks the account to be written; announce: with its own "asset.detail_change_single".
    void touch(const Asset *asset, bool announce = true);

    bool failed() const { return m_failed; }
    void fail(const QString &message);

    // Writes every touched account; false on the first failure.
    bool write();

    // Once the change is stored: each announced account, then, when asked, the local refresh.
    void announceAfterCommit(bool refreshLocal) const;

private:
    DbError *m_error;
    QString m_logTag;
    bool m_failed = false;
    std::map<qint64, std::optional<Asset>> m_accounts; // nodes stay where they are: pointers are kept
    QList<qint64> m_order;
    QSet<qint64> m_announced;
};
