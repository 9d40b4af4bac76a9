#pragma once

#include "core/bean/card.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <optional>

// The card list page as its presenter sees it.
class CardManageView : public IView
{
public:
    // A list arrived: from the device, or from the server.
    virtual void onGetList(bool fromServer) = 0;
    // The server's list could not be loaded: the cards stay as shown.
    virtual void onGetListFailed() = 0;
    // A forced refresh that asked the server nothing (nobody is logged in) has ended.
    virtual void onRefreshSkipped() = 0;
    // A card was deleted.
    virtual void onDelete() = 0;
};

// Loads the user's cards local-first, counts them by type, filters them by the chosen type,
// keeps the order the user drags, and saves the order and deletions through the server.
//
// A list that arrives after a newer refresh started is dropped, as is one that arrives after
// the presenter (the page) is gone.
class CardManagePresenterImpl : public QObject, public IPresenter<CardManageView>
{
    Q_OBJECT
public:
    using TypeCount = QPair<int, int>; // (type, number of cards); type -1 counts every card

    explicit CardManagePresenterImpl(CardManageView *view, QObject *parent = nullptr);

    // The stored cards first, then the server's when the shown list is empty or the throttle
    // has expired (and a user is logged in).
    QCoro::Task<> refreshAuto();
    // The server's list whenever a user is logged in.
    QCoro::Task<> refreshByUser();

    // Shows the cards of the type (-1: all).
    void changeType(int type);
    // Moves a shown card by a drag of the list: newIndex is the place before the card is taken
    // out (so a move down reports one more than the final place); below 0 counts as 0. False
    // when either index is outside the list.
    bool moveCard(int oldIndex, int newIndex);
    // Sends the shown order to the server; on success stores each card's place as its sort.
    QCoro::Task<bool> saveOrders();
    // Deletes the card on the server, then on the device and from the lists.
    QCoro::Task<bool> deleteCard(Card card);

    const QList<Card> &allCards() const { return m_all; }
    const QList<Card> &shownCards() const { return m_shown; }
    int chosenType() const { return m_type; }
    // In order: (-1, all cards) when there is a card, then each type in the order in which
    // its first card comes in the list.
    const QList<TypeCount> &typeCounts() const { return m_typeCounts; }
    // Cards of at least two types: the type chips are shown.
    bool showTypeChips() const { return m_typeCounts.size() > 2; }

    // What the two copy options put on the clipboard.
    static QString copyNumberText(const Card &card);
    static QString copyAllText(const Card &card);

private:
    QCoro::Task<> _doRefresh(bool force);
    // Takes a new list of all cards (none keeps them) and hands it to the view.
    void _onGetList(const std::optional<QList<Card>> &cards, bool fromServer);
    void recount();
    void rebuildShown();

    QList<Card> m_all;
    QList<Card> m_shown;
    int m_type = -1;
    QList<TypeCount> m_typeCounts;
    quint64 m_refreshSerial = 0;
};
