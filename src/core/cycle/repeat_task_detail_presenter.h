#pragma once

#include "core/bean/bill.h"
#include "core/bean/repeat_task.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

// The bill list of one repeat task as its presenter sees it.
class RepeatTaskDetailView : public IView
{
public:
    // The task's bills to show, newest first, or none: the shown bills stay. Called once at the
    // end of every load, also a failed or an overtaken one. fromServer is not used by the page.
    virtual void onGetBillList(std::optional<QList<Bill>> bills, bool fromServer) = 0;
};

class RepeatTaskDetailPresenter
{
public:
    virtual ~RepeatTaskDetailPresenter() = default;
    virtual QCoro::Task<> refreshBillList(RepeatTask task, bool onlyLocal = false) = 0;
};

// Loads the bills the server made for a repeat task (the bills that carry its pack id): the
// device's at once, then the server's page 0 when the device has none or the 12-hour stamp of
// the pack (shared with the installment detail) has expired; every later refresh asks the
// server. The server's bills are stored through BillDao::saveAll, and what is shown then is the
// stored rows of the bills the server named, read back: a bill deleted on the device and
// waiting for upload stays hidden, a pending edit shows as edited.
//
// A server answer that arrives after a newer load began (a refresh, a bill event) or after the
// presenter (its page) ended stores and shows nothing.
class RepeatTaskDetailPresenterImpl : public QObject,
                                      public IPresenter<RepeatTaskDetailView>,
                                      public RepeatTaskDetailPresenter
{
    Q_OBJECT
public:
    explicit RepeatTaskDetailPresenterImpl(RepeatTaskDetailView *view, QObject *parent = nullptr);

    QCoro::Task<> refreshBillList(RepeatTask task, bool onlyLocal = false) override;

    // A bill was edited or deleted ("bill.edit", "bill.delete"): the task's bills are read from
    // the device again when the bill is among those last shown; true when they were.
    bool onBillChanged(const RepeatTask &task, const Bill &bill);

    int page() const { return m_page; }
    bool localLoaded() const { return m_localLoaded; }

    // The throttle key of a pack's bills.
    static QString refreshKey(qint64 packId);

private:
    // Reads the stored bills of the pack and hands them to the view; the bills read (none when
    // the table cannot be read).
    std::optional<QList<Bill>> showLocal(qint64 packId);
    QCoro::Task<> loadFromAPI(qint64 packId, quint64 generation);
    void emitBills(std::optional<QList<Bill>> bills, bool fromServer);

    int m_page = 0;
    bool m_localLoaded = false;
    quint64 m_generation = 0;
    QSet<qint64> m_shownIds;
};
