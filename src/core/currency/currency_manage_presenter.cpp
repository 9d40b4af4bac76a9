/*
 * Feeds a currency page from the local table and the server, and runs its searches and tick
 * changes. A refresh shows the stored rows first, then decides whether to ask the server; the
 * server's answer is merged with the stored ticks, saved and sorted before it is shown. A
 * generation counter shared by the refreshes drops the results of an overtaken one.
 */
#include "core/currency/currency_manage_presenter.h"

#include "core/db/currency_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/currency_api.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

CurrencyManagePresenterImpl::CurrencyManagePresenterImpl(CurrencyManageView *view, QObject *parent)
    : QObject(parent), IPresenter<CurrencyManageView>(view)
{}

QCoro::Task<QList<Currency>> CurrencyManagePresenterImpl::loadFromDB()
{
    QList<Currency> list = CurrencyDao().listAll({QStringLiteral("type")}, {1});
    sortList(list);
    co_return list;
}

QCoro::Task<QList<Currency>> CurrencyManagePresenterImpl::listSelected()
{
    QList<Currency> list = CurrencyDao().listSelected();
    sortList(list);
    co_return list;
}

QCoro::Task<std::optional<QList<Currency>>> CurrencyManagePresenterImpl::loadFromAPI()
{
    // The presenter can be destroyed while the call is suspended, so the guard is tested before
    // anything else is done with the answer.
    QPointer<CurrencyManagePresenterImpl> guard(this);
    const APIResult result = co_await CurrencyAPI::list(CurrentUser::id());
    if (!guard)
        co_return std::nullopt;
    if (!result.isSuccess())
        co_return std::nullopt;
    const auto *received = result.dataAs<QList<Currency>>();
    const QList<Currency> serverList = received ? *received : QList<Currency>();
    recordExpire(ThrottleKeys::currencyList);
    const CurrencyDao dao;
    // The list shows the user's ticks, which the table keeps over the server's values.
    DbError read;
    QList<Currency> list = dao.withStoredChoices(serverList, &read);
    if (read.isSet())
        list = serverList;
    DbError error;
    if (!dao.saveAll(list, &error))
        qWarning().noquote() << "=========currency list not stored:" << error.message();
    sortList(list);
    co_return list;
}

bool CurrencyManagePresenterImpl::needRefreshData()
{
    return isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList);
}

QCoro::Task<bool> CurrencyManagePresenterImpl::needRefresh()
{
    co_return needRefreshData();
}

QCoro::Task<> CurrencyManagePresenterImpl::startRefresh(bool force)
{
    QPointer<CurrencyManagePresenterImpl> guard(this);
    // Each refresh takes a new number. One that resumes with an older number than m_loadGeneration
    // has been overtaken and must not reach the view.
    const int generation = ++m_loadGeneration;
    std::optional<QList<Currency>> local;
    if (!force) {
        local = co_await loadFromDB();
        if (!guard)
            co_return;
    }
    // A forced refresh leaves local unset, so it skips the interim list and goes to the server.
    // Unforced, with 5 stored rows and a fresh stamp, ask is false: the view gets the 5 rows
    // marked final and no call is made.
    const bool ask = force || !local || local->isEmpty() || needRefreshData();
    if (local && generation == m_loadGeneration) {
        if (CurrencyManageView *v = view())
            v->onGetCurrencyList(local, !ask);
    }
    if (!ask)
        co_return;
    const std::optional<QList<Currency>> remote = co_await loadFromAPI();
    if (!guard || generation != m_loadGeneration)
        co_return;
    if (CurrencyManageView *v = view())
        v->onGetCurrencyList(remote, true);
}

QCoro::Task<> CurrencyManagePresenterImpl::search(QString text)
{
    // The optional separates "nothing searched yet" from a search for empty text, so a first
    // search for empty text still runs.
    if (m_lastSearchText && *m_lastSearchText == text)
        co_return;
    m_lastSearchText = text;
    const QList<Currency> found = CurrencyDao().search(text);
    // The table is read on this thread, so no later search can have begun meanwhile; the
    // check keeps a result from showing under another text should the read ever wait.
    if (m_lastSearchText != text)
        co_return;
    if (CurrencyManageView *v = view())
        v->onSearch(found);
}

bool CurrencyManagePresenterImpl::setSelect(const Currency &currency)
{
    return CurrencyDao().update(currency);
}

void CurrencyManagePresenterImpl::sortList(QList<Currency> &list)
{
    // Any iscommon value other than 1 counts as unticked, and a missing symbol sorts as empty
    // text, at the front of its group. Ticked USD, unticked EUR and ticked CNY come out as CNY,
    // USD, EUR.
    std::stable_sort(list.begin(), list.end(), [](const Currency &a, const Currency &b) {
        const bool aChosen = a.iscommon == 1;
        const bool bChosen = b.iscommon == 1;
        if (aChosen != bChosen)
            return aChosen;
        return a.symbol.value_or(QString()) < b.symbol.value_or(QString());
    });
}
