#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/db/base_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/mvp/mvp.h"
#include "core/network/api_result.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

// The loading the list presenters of the plans share (the installment plans, the repeat tasks):
// the first load of a cycle reads the device and asks the server only when the device has none
// or the list's 2-hour stamp has expired; every later load asks the server, whose list replaces
// the table (every user's rows) in one transaction. The order is a code and a direction kept in
// a user setting; a new order is read from the device only. A server answer that arrives after
// a newer load began (a sort, a refresh, the change event) or after the presenter ended stores
// and shows nothing; the view hears once at the end of every load.
//
// Presenter (a QObject) names its table, server and setting:
//   static inline const QString kSortKey;           the setting of the order
//   static const QString &throttleKey();            the stamp of the server's list
//   static qint64 throttleInterval();
//   static const char *const kLogName;              what the log calls the rows
//   static QString sortColumn(int code);            the column of an order code
//   static QList<Item> readTable(const QString &userId, const ListOptions &, DbError *);
//   static bool storeTable(const QList<Item> &, DbError *);
//   static QCoro::Task<APIResult> fetchList(const QString &userId, const SortFilter &);
// and View has onGetList(std::optional<QList<Item>>).
template <typename Presenter, typename Item, typename View> class PlanListPresenterBase : public IPresenter<View>
{
public:
    // The order codes share creation time as their first.
    static constexpr int kSortCreateTime = 0;

    explicit PlanListPresenterBase(View *view) : IPresenter<View>(view), m_sortFilter(readSortSetting()) {}

    const SortFilter &sortFilter() const { return m_sortFilter; }
    bool localLoaded() const { return m_localLoaded; }

    // The stored order, or creation time descending when the setting is absent or unreadable.
    static SortFilter readSortSetting()
    {
        const QString text = KV::getUserString(Presenter::kSortKey);
        if (text.isEmpty())
            return SortFilter(kSortCreateTime, false);
        return SortFilter::parse(text).value_or(SortFilter(kSortCreateTime, false));
    }

protected:
    // A load: the device first on the first one of a cycle, else the server.
    QCoro::Task<> loadPlans()
    {
        const quint64 generation = ++m_generation;
        if (!m_localLoaded) {
            const std::optional<QList<Item>> local = readLocal();
            const bool hasRows = local && !local->isEmpty();
            emitRead(local);
            m_localLoaded = true;
            if (hasRows && !isExpired(Presenter::throttleKey(), Presenter::throttleInterval()))
                co_return;
        }
        co_await loadFromAPI(generation);
    }

    // Shows the stored rows in the new order and keeps it in the setting.
    void sortPlans(int code, bool asc)
    {
        ++m_generation;
        m_sortFilter = SortFilter(code, asc);
        emitRead(readLocal());
        KV::saveUserString(Presenter::kSortKey, m_sortFilter.getValue());
    }

    // The next load reads the device first again.
    void reloadLocal()
    {
        ++m_generation;
        m_localLoaded = false;
    }

private:
    // The logged-in user's id, or the empty text (the rows of nobody), never a null text.
    static QString userIdOrEmpty()
    {
        const QString id = CurrentUser::id();
        return id.isNull() ? QString(QLatin1String("")) : id;
    }

    // The stored rows of the user in the current order; none when the table cannot be read.
    std::optional<QList<Item>> readLocal() const
    {
        ListOptions options;
        options.orderCols = {OrderByCol{Presenter::sortColumn(m_sortFilter.sortBy), m_sortFilter.asc}};
        DbError error;
        QList<Item> rows = Presenter::readTable(userIdOrEmpty(), options, &error);
        if (error.isSet()) {
            qWarning().noquote() << "=======" << Presenter::kLogName << "read failed:" << error.message();
            return std::nullopt;
        }
        return rows;
    }

    QCoro::Task<> loadFromAPI(quint64 generation)
    {
        QPointer<Presenter> guard(static_cast<Presenter *>(this));
        const SortFilter sort = m_sortFilter;
        const APIResult result = co_await Presenter::fetchList(userIdOrEmpty(), sort);
        if (!guard)
            co_return;
        if (generation != m_generation) {
            // Overtaken by a newer load: only the spinner stops.
            emitNoList();
            co_return;
        }
        const auto *rows = result.isSuccess() ? result.dataAs<QList<Item>>() : nullptr;
        if (!rows) {
            emitNoList();
            co_return;
        }
        DbError error;
        if (Presenter::storeTable(*rows, &error))
            recordExpire(Presenter::throttleKey());
        else
            qWarning().noquote() << "=======" << Presenter::kLogName << "store failed:" << error.message();
        emitList(*rows);
    }

    void emitList(QList<Item> list)
    {
        if (View *v = this->view())
            v->onGetList(std::move(list));
    }
    // What the device gave: its rows, or none when the table could not be read.
    void emitRead(const std::optional<QList<Item>> &read)
    {
        if (read)
            emitList(*read);
        else
            emitNoList();
    }
    // No list: the spinner stops and the rows stay.
    void emitNoList()
    {
        if (View *v = this->view())
            v->onGetList(std::nullopt);
    }

    SortFilter m_sortFilter;
    bool m_localLoaded = false;
    quint64 m_generation = 0;
};
