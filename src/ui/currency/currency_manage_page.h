#pragma once

#include "core/bean/currency.h"
#include "core/currency/currency_manage_presenter.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class BaseCurrencyWidget;
class CurrencyManageItemWidget;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The currency management page: the base currency, then every currency with a box that
// ticks it for bill entry (kept on the device only), and a search over codes and names. The
// list comes from the table, and from the server at most every 30 minutes; a refresh (the
// app-bar button on desktops) always asks the server.
class CurrencyManagePage : public QWidget, public CurrencyManageView, public BaseState
{
    Q_OBJECT
public:
    explicit CurrencyManagePage(QWidget *parent = nullptr);
    ~CurrencyManagePage() override;

    const QList<Currency> &shownList() const { return m_list; }
    const QList<Currency> &fullList() const { return m_fullList; }
    bool isFirstLoad() const { return m_firstLoad; }
    CurrencyManagePresenterImpl *presenter() const { return m_presenter; }

    BaseCurrencyWidget *baseCurrencyWidget() const { return m_base; }
    QLineEdit *searchField() const { return m_search; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QWidget *helpAction() const { return m_help; }
    QScrollArea *listView() const { return m_scroll; }
    // The rows of the shown currencies, in order.
    QList<CurrencyManageItemWidget *> currencyRows() const { return m_rows; }

    // The page's load: the table first the first time, the server every later time.
    QCoro::Task<> _startRefresh();

    void onGetCurrencyList(const std::optional<QList<Currency>> &list, bool final) override;
    void onSearch(const QList<Currency> &list) override;

protected:
    void onStateStarted() override;

private:
    void _doSearch(const QString &text);
    void _toggleSelected(int index);
    void rebuildRows();

    CurrencyManagePresenterImpl *m_presenter;
    QList<Currency> m_list;
    QList<Currency> m_fullList;
    bool m_firstLoad = true;

    PNRefreshAppBarButton *m_refreshButton = nullptr;
    QWidget *m_help = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    BaseCurrencyWidget *m_base = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<CurrencyManageItemWidget *> m_rows;
};
