#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// What one load of a reimbursement tab gave.
struct BxLoad
{
    enum Status {
        Loaded,  // bills holds the list
        Failed,  // the server refused or could not be reached; nothing changed
        Overtaken // a newer load began, or the presenter went, before it ended; nothing changed
    };
    Status status = Failed;
    QList<Bill> bills;

    bool isLoaded() const { return status == Loaded; }
};

// How an apply or undo of a reimbursement ended.
enum class BxOutcome {
    Refused,  // the server did not accept it: nothing changed anywhere
    Done,     // accepted and stored; the events have been sent
    NotStored // accepted by the server, but the device could not store it (logged): the bills
              // must not be posted again, and a server load brings the device back in step
};

// The reimbursement bills (type 5) of the current book in one state, not yet reimbursed or
// reimbursed (done), for one tab of the reimbursement page: the device's synced rows, then the
// server's pages, newest first; and applying or undoing a reimbursement.
//
// Server pages are asked for with "mt": a first page with the moment in milliseconds, each later
// page with the time (seconds) of the oldest bill so far. A first page replaces the synced rows of
// its state for the user and book it was asked for; a later page only adds and updates; rows
// waiting for upload stay as they are. Each load counts: one that ends after a newer one began
// changes nothing and reports Overtaken.
//
// An apply or undo goes to the server first; only once it has been accepted, the bills' marks and
// the balances of their accounts are stored, all in one transaction on the account rows read
// afresh, and then "asset.refresh_local", "bill.main_refresh_local" and "bill.baoxiao_change"
// are sent.
class BxPresenterImpl : public QObject
{
    Q_OBJECT
public:
    explicit BxPresenterImpl(QObject *parent = nullptr);

    // The "mt" of the next server page.
    qint64 pageTime = 0;
    // Whether the server has reported further pages.
    bool hasMore = true;

    // The stored synced bills of the state, newest first (empty when none or unreadable); moves
    // pageTime to the oldest.
    BxLoad loadLocalList(bool done);
    QCoro::Task<BxLoad> refreshFromAPI(bool done);
    QCoro::Task<BxLoad> loadMoreFromAPI(bool done);

    // Reimburses the bills into the account (none: no account) with the amount spread over
    // them, at the date (none: now).
    static QCoro::Task<BxOutcome> doBaoxiao(std::optional<Asset> asset, QList<Bill> bills, double amount,
                                            std::optional<QDateTime> date);
    // Takes the reimbursement of the bills back.
    static QCoro::Task<BxOutcome> unDoBaoxiao(QList<Bill> bills);

    // The share of each bill (by id text) of the amount, the bills newest first: each bill up to
    // its own money while some is left, the oldest whatever remains (more than its money, or 0).
    // At 2 decimals, so the shares add up to the amount.
    static QHash<QString, double> spreadAmount(QList<Bill> bills, double amount);

private:
    QCoro::Task<BxLoad> _doLoadFromAPI(bool done, bool refresh);

    quint64 m_generation = 0;
};
