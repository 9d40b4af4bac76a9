#pragma once

#include "core/bean/currency.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// A page that shows the currency list.
class CurrencyManageView : public IView
{
public:
    // A list that was read (none: the server call failed). final: no server answer follows.
    virtual void onGetCurrencyList(const std::optional<QList<Currency>> &list, bool final) = 0;
    // The currencies found for the last search text.
    virtual void onSearch(const QList<Currency> &list) = 0;
};

// Reads the currency list: from the table, and from the server when the list's 30-minute
// throttle has run out. Serves the management page (with a view), the currency choosers and
// the rate loads (without one). Which currencies the user ticked stays on the device.
// A load or search that ends after its presenter is gone changes nothing; a load overtaken
// by a newer one reaches the view no more.
class CurrencyManagePresenterImpl : public QObject, public IPresenter<CurrencyManageView>
{
    Q_OBJECT
public:
    explicit CurrencyManagePresenterImpl(CurrencyManageView *view = nullptr, QObject *parent = nullptr);

    // The stored currencies of type 1, sorted.
    QCoro::Task<QList<Currency>> loadFromDB();
    // The ticked currencies, sorted.
    QCoro::Task<QList<Currency>> listSelected();
    // The server's whole list, stored in place of the table (ticks kept) and sorted; none
    // when the call failed, which changes nothing.
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI();

    // Whether "currency_list_refresh" is more than 30 minutes old (or missing).
    static bool needRefreshData();
    QCoro::Task<bool> needRefresh();

    // The page's load: without force the table first; the server when forced, when the table
    // holds nothing, or when the throttle has run out.
    QCoro::Task<> startRefresh(bool force);

    // Searches the table for the text in codes and names; the same text twice in a row
    // searches once. The result goes to the view while the text is still the last one.
    QCoro::Task<> search(QString text);
    // Forgets the last search text (the search field was cleared).
    void clearSearch() { m_lastSearchText.reset(); }
    const std::optional<QString> &lastSearchText() const { return m_lastSearchText; }

    // Stores the currency's row as it is (its tick); false when nothing was written.
    bool setSelect(const Currency &currency);

    // Ticked currencies first, then by code (code-unit order); stable.
    static void sortList(QList<Currency> &list);

private:
    std::optional<QString> m_lastSearchText;
    int m_loadGeneration = 0;
};
