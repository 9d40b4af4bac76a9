#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/installment.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The installment list as its presenter sees it.
class InstallmentListView : public IView
{
public:
    // A list to show (from the device or the server), or none: the shown list stays. Called
    // once at the end of every load, also a failed or an overtaken one, so the page can stop
    // its refresh spinner.
    virtual void onGetList(std::optional<QList<Installment>> list) = 0;
};

class InstallmentListPresenter
{
public:
    virtual ~InstallmentListPresenter() = default;
    virtual QCoro::Task<> loadList() = 0;
    virtual void sort(int code, bool asc) = 0;
    virtual void refreshLocal() = 0;
};

// Loads the user's installment plans: the first load of a cycle reads the device and asks the
// server only when the device has none or the 2-hour stamp "installment_ref_time_" has
// expired; every later load asks the server, whose list replaces the table (every user's rows)
// in one transaction. The order is one of five codes kept in the user setting
// "installment_sort"; a new order is read from the device only.
//
// A server answer that arrives after a newer load began (a sort, a refresh, the change event)
// or after the presenter (its page) ended stores and shows nothing.
class InstallmentListPresenterImpl : public QObject,
                                     public IPresenter<InstallmentListView>,
                                     public InstallmentListPresenter
{
    Q_OBJECT
public:
    // The order codes, in the order of the sort menu: creation, start, status, principal, principal
    // still to pay.
    enum SortCode { SortCreateTime = 0, SortStatus = 1, SortTotalMoney = 2, SortMoney = 3, SortStart = 4 };
    static inline const QList<int> kMenuCodes = {SortCreateTime, SortStart, SortStatus, SortTotalMoney, SortMoney};
    static inline const QString kSortKey = QStringLiteral("installment_sort");

    explicit InstallmentListPresenterImpl(InstallmentListView *view, QObject *parent = nullptr);

    QCoro::Task<> loadList() override;
    // Shows the stored plans in the new order and keeps it in the setting.
    void sort(int code, bool asc) override;
    // The next load reads the device first again (a plan was saved or deleted).
    void refreshLocal() override;

    const SortFilter &sortFilter() const { return m_sortFilter; }
    bool localLoaded() const { return m_localLoaded; }

    // The stored order, or creation time descending when the setting is absent or unreadable.
    static SortFilter readSortSetting();
    // The column a code orders by on the device: creation time for a code it does not know.
    static QString sortColumn(int code);

private:
    // The stored plans of the user in the current order; none when the table cannot be read.
    std::optional<QList<Installment>> loadFromDB() const;
    QCoro::Task<> loadFromAPI(quint64 generation);
    void emitList(std::optional<QList<Installment>> list);

    SortFilter m_sortFilter;
    bool m_localLoaded = false;
    quint64 m_generation = 0;
};
