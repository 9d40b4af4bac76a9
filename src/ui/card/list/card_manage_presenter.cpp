/*
 * Keeps the user's cards in memory, in the device's table and on the server in step. Two lists
 * carry the state: m_all holds the full set, m_shown the part on the page in its dragged order,
 * and m_typeCounts is derived from m_all. Choosing a type or dragging leaves m_all alone; a loaded
 * list, a saved order or a deletion changes it. Server calls are coroutines that check after
 * co_await whether the presenter still exists. The device's table is written only after the server
 * reported success.
 */
#include "ui/card/list/card_manage_presenter.h"

#include "core/account/account_manager.h"
#include "core/db/card_dao.h"
#include "core/kv/throttle.h"
#include "core/network/api/card_api.h"

#include <QPointer>

#include <algorithm>

namespace {
QString numberWithoutBlanks(const Card &card)
{
    return card.cardno.value_or(QString()).remove(u' ');
}
} // namespace

CardManagePresenterImpl::CardManagePresenterImpl(CardManageView *view, QObject *parent)
    : QObject(parent), IPresenter<CardManageView>(view)
{}

QCoro::Task<> CardManagePresenterImpl::refreshAuto()
{
    return _doRefresh(false);
}

QCoro::Task<> CardManagePresenterImpl::refreshByUser()
{
    return _doRefresh(true);
}

QCoro::Task<> CardManagePresenterImpl::_doRefresh(bool force)
{
    const quint64 serial = ++m_refreshSerial;
    const QString userId = AccountManager::instance().userId();
    if (!force)
        _onGetList(CardDao().listByUser(userId), false);

    // Evaluated after the stored cards went through _onGetList, so m_shown already reflects them.
    // A chosen type without cards also counts as empty and asks the server.
    const bool ask = force || m_shown.isEmpty() || isExpired(ThrottleKeys::cardList, ThrottleIntervals::cardList);
    if (!AccountManager::instance().isLogin() || !ask) {
        // A forced refresh gets here only when nobody is logged in, because force alone makes ask
        // true.
        if (force && view())
            view()->onRefreshSkipped();
        co_return;
    }

    // The guard has to be tested first after the wait: reading m_refreshSerial through a deleted
    // presenter would be undefined.
    QPointer guard(this);
    const APIResult result = co_await CardAPI::list(userId);
    // Gone with the page, overtaken by a newer refresh, or asked for a user who left.
    if (!guard || serial != m_refreshSerial || AccountManager::instance().userId() != userId)
        co_return;
    const QList<Card> *cards = result.dataAs<QList<Card>>();
    if (!result.isSuccess() || !cards) {
        if (view())
            view()->onGetListFailed();
        co_return;
    }
    // The page gets the cards before they are stored. The throttle restarts only when the write
    // succeeded, so after a failed write the next automatic refresh asks again.
    _onGetList(*cards, true);
    if (CardDao().replaceUserCards(userId, *cards))
        recordExpire(ThrottleKeys::cardList);
}

void CardManagePresenterImpl::_onGetList(const std::optional<QList<Card>> &cards, bool fromServer)
{
    if (cards)
        m_all = *cards;
    // Both derived lists must be rebuilt before the view reads them. The chosen type stays in
    // force, and an unsaved dragged order gives way to the order of m_all.
    recount();
    rebuildShown();
    if (view())
        view()->onGetList(fromServer);
}

void CardManagePresenterImpl::recount()
{
    m_typeCounts.clear();
    if (m_all.isEmpty())
        return;
    // Cards of types 0, 2, 0 give (-1, 3), (0, 2), (2, 1).
    m_typeCounts.append({-1, int(m_all.size())});
    for (const Card &card : m_all) {
        const int type = card.type.value_or(0);
        // The search starts behind the total, which must not be taken for a type. A missing type
        // counts as 0 here and in rebuildShown, so a count matches what its filter shows.
        auto it = std::find_if(m_typeCounts.begin() + 1, m_typeCounts.end(),
                               [type](const TypeCount &entry) { return entry.first == type; });
        if (it == m_typeCounts.end())
            m_typeCounts.append({type, 1});
        else
            ++it->second;
    }
}

void CardManagePresenterImpl::rebuildShown()
{
    if (m_type == -1) {
        m_shown = m_all;
        return;
    }
    m_shown.clear();
    for (const Card &card : m_all) {
        if (card.type.value_or(0) == m_type)
            m_shown.append(card);
    }
}

void CardManagePresenterImpl::changeType(int type)
{
    m_type = type;
    rebuildShown();
}

bool CardManagePresenterImpl::moveCard(int oldIndex, int newIndex)
{
    // With three cards, dragging the first to the end reports 0 and 3; 3 becomes 2, the last valid
    // index.
    newIndex = qMax(0, newIndex);
    if (newIndex > oldIndex)
        --newIndex; // the list reports the place before the card is taken out
    if (oldIndex < 0 || oldIndex >= m_shown.size() || newIndex >= m_shown.size())
        return false;
    // Only the shown list changes: all cards keep the stored order until the order is saved,
    // so choosing a type drops an unsaved order.
    m_shown.move(oldIndex, newIndex);
    return true;
}

QCoro::Task<bool> CardManagePresenterImpl::saveOrders()
{
    QList<qint64> ids;
    for (const Card &card : m_shown)
        ids.append(card.id.value_or(0));
    QPointer guard(this);
    const APIResult result = co_await CardAPI::reorder(AccountManager::instance().userId(), ids);
    if (!guard || !result.isSuccess())
        co_return false;
    // The order sent is the one stored, also if the list changed while the reply was on its way.
    QList<Card> ordered;
    // Cards are looked up again by id because m_shown may have changed during the wait; an id no
    // longer in it is left out.
    for (qint64 id : ids) {
        auto it = std::find_if(m_shown.begin(), m_shown.end(), [id](const Card &c) { return c.id == id; });
        if (it != m_shown.end())
            ordered.append(*it);
    }
    for (qsizetype i = 0; i < ordered.size(); ++i)
        ordered[i].sort = int(i);
    CardDao().reOrder(ordered);
    // All cards take the saved order: the ordered ones first, any others after them.
    QList<Card> all = ordered;
    // With 1, 2, 3 in m_all and the saved order 3, 1 of a filtered list, the result is 3, 1, 2.
    for (const Card &card : std::as_const(m_all)) {
        if (std::none_of(ordered.cbegin(), ordered.cend(), [&](const Card &c) { return c.id == card.id; }))
            all.append(card);
    }
    m_all = all;
    rebuildShown();
    co_return true;
}

QCoro::Task<bool> CardManagePresenterImpl::deleteCard(Card card)
{
    if (!card.id)
        co_return false;
    const qint64 id = *card.id;
    QPointer guard(this);
    const APIResult result = co_await CardAPI::deleteById(AccountManager::instance().userId(), id);
    if (!guard || !result.isSuccess())
        co_return false;
    CardDao().deleteById(id);
    const auto sameId = [id](const Card &c) { return c.id == id; };
    m_all.removeIf(sameId);
    m_shown.removeIf(sameId);
    // The last card of the chosen type is gone, so the page falls back to all types instead of an
    // empty filter.
    if (m_shown.isEmpty()) {
        m_type = -1;
        m_shown = m_all;
    }
    recount();
    if (view())
        view()->onDelete();
    co_return true;
}

QString CardManagePresenterImpl::copyNumberText(const Card &card)
{
    return numberWithoutBlanks(card);
}

QString CardManagePresenterImpl::copyAllText(const Card &card)
{
    // The number line is present even when the number is empty; the lines below appear only with a
    // value.
    QString text = QStringLiteral("卡号: ") + numberWithoutBlanks(card);
    const auto line = [&text](const QString &label, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            text += QStringLiteral("\r\n") + label + *value;
    };
    line(QStringLiteral("银行: "), card.bank);
    line(QStringLiteral("户主: "), card.owner);
    line(QStringLiteral("备注: "), card.remark);
    return text;
}
