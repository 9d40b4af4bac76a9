#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/installment.h"
#include "core/cycle/plan_list_presenter_base.h"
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

// Loads the user's installment plans (see PlanListPresenterBase): the stamp is
// "installment_ref_time_", the order one of five codes kept in the user setting
// "installment_sort".
class InstallmentListPresenterImpl
    : public QObject,
      public PlanListPresenterBase<InstallmentListPresenterImpl, Installment, InstallmentListView>,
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

    QCoro::Task<> loadList() override { return loadPlans(); }
    // Shows the stored plans in the new order and keeps it in the setting.
    void sort(int code, bool asc) override { sortPlans(code, asc); }
    // The next load reads the device first again (a plan was saved or deleted).
    void refreshLocal() override { reloadLocal(); }

    // The column a code orders by on the device: creation time for a code it does not know.
    static QString sortColumn(int code);

private:
    friend class PlanListPresenterBase<InstallmentListPresenterImpl, Installment, InstallmentListView>;
    static inline const char *const kLogName = "installments";
    static const QString &throttleKey();
    static qint64 throttleInterval();
    static QList<Installment> readTable(const QString &userId, const ListOptions &options, DbError *error);
    static bool storeTable(const QList<Installment> &plans, DbError *error);
    static QCoro::Task<APIResult> fetchList(const QString &userId, const SortFilter &sort);
};
