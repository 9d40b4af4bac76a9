#pragma once

#include "core/bean/bill.h"
#include "core/bean/installment.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

// The bills of one installment plan as its presenter sees them.
class InstallmentDetailView : public IView
{
public:
    // The plan's bills to show, newest first, or none: the shown bills stay. Called once at the
    // end of every load, also a failed or an overtaken one.
    virtual void onGetBillList(std::optional<QList<Bill>> bills) = 0;
};

class InstallmentDetailPresenter
{
public:
    virtual ~InstallmentDetailPresenter() = default;
    virtual QCoro::Task<> refreshBillList(Installment installment, bool onlyLocal = false) = 0;
};

// Loads the bills the server booked for a plan (the bills that carry its pack id): the
// device's at once, then the server's first page when the device has none or the 12-hour stamp
// of the pack (shared with the repeat-task detail) has expired; every later refresh asks the
// server. The server's bills are stored through BillDao::saveAll, and what is shown then is the
// stored rows of the bills the server named, read back: a bill deleted on the device and
// waiting for upload stays hidden.
//
// A server answer that arrives after a newer load began or after the presenter (its page)
// ended stores and shows nothing.
class InstallmentDetailPresenterImpl : public QObject,
                                       public IPresenter<InstallmentDetailView>,
                                       public InstallmentDetailPresenter
{
    Q_OBJECT
public:
    explicit InstallmentDetailPresenterImpl(InstallmentDetailView *view, QObject *parent = nullptr);

    QCoro::Task<> refreshBillList(Installment installment, bool onlyLocal = false) override;

    // A bill was edited or deleted ("bill.edit", "bill.delete"): the plan's bills are read from
    // the device again when the bill is among those last shown; true when they were.
    bool onBillChanged(const Installment &installment, const Bill &bill);

    bool localLoaded() const { return m_localLoaded; }

    // The throttle key of a pack's bills: "installment_bills_ref_time_" and the pack id.
    static QString _refreshKey(qint64 packId);

private:
    std::optional<QList<Bill>> showLocal(qint64 packId);
    QCoro::Task<> _loadFromAPI(qint64 packId, quint64 generation);
    void emitBills(std::optional<QList<Bill>> bills);

    bool m_localLoaded = false;
    quint64 m_generation = 0;
    QSet<qint64> m_shownIds;
};
