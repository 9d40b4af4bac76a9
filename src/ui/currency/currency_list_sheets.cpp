/*
 * Provides two bottom sheets for picking a currency, one over all stored currencies and one over
 * the ticked ones. Both plug into the same list base by overriding how rows are read locally, how
 * they are fetched, when a fetch is needed and how a row looks. The presenter does the reading and
 * fetching, and a tapped row goes to the callback given to the constructor.
 */
#include "ui/currency/currency_list_sheets.h"

#include "core/config/vibrate.h"
#include "core/currency/currency_manage_presenter.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/currency/currency_widgets.h"

#include <QPointer>

ChooseCurrencyListSheet::ChooseCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                                                 QWidget *parent)
    : AbsListSheetState<Currency>({.title = title}, parent),
      m_presenter(new CurrencyManagePresenterImpl(nullptr, this)), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("chooseCurrencySheet"));
}

QCoro::Task<std::optional<QList<Currency>>> ChooseCurrencyListSheet::loadFromDB()
{
    co_return co_await m_presenter->loadFromDB();
}

QCoro::Task<std::optional<QList<Currency>>> ChooseCurrencyListSheet::loadFromAPI()
{
    co_return co_await m_presenter->loadFromAPI();
}

QCoro::Task<bool> ChooseCurrencyListSheet::needRefresh(QList<Currency> localRows)
{
    // An empty table has nothing to choose from: the server's list is asked for at once.
    co_return localRows.isEmpty() || CurrencyManagePresenterImpl::needRefreshData();
}

// The row is captured by value because the reference may not outlive this call, while a tap comes
// later.
QWidget *ChooseCurrencyListSheet::buildItem(const Currency &row, int)
{
    return new CurrencySimpleItemWidget(row, [this, row] {
        vibrate_click();
        if (m_onChoose)
            m_onChoose(row);
    });
}

SelectedCurrencyListSheet::SelectedCurrencyListSheet(const QString &title,
                                                     std::function<void(const Currency &)> onChoose, QWidget *parent)
    : AbsListSheetState<Currency>({.title = title}, parent),
      m_presenter(new CurrencyManagePresenterImpl(nullptr, this)), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("selectedCurrencySheet"));
}

// Any change of the ticks reloads the list; the event's payload is not used.
BaseState::EventMap SelectedCurrencyListSheet::initEventBus()
{
    return {{QString::fromLatin1(Events::currencySelectChange), [this](const QVariant &) { loadData(); }}};
}

QList<ActionItem> SelectedCurrencyListSheet::buildActions()
{
    return {{S::common_manage(), QIcon(), [this] { gotoPage(this, new CurrencyManagePage); }}};
}

QCoro::Task<std::optional<QList<Currency>>> SelectedCurrencyListSheet::loadFromDB()
{
    co_return co_await m_presenter->listSelected();
}

// The fetched list serves only as a sign of success, and the ticked rows are then read through the
// presenter. The guard is checked first because m_presenter must not be touched once the sheet is
// gone.
QCoro::Task<std::optional<QList<Currency>>> SelectedCurrencyListSheet::loadFromAPI()
{
    QPointer<SelectedCurrencyListSheet> guard(this);
    const std::optional<QList<Currency>> remote = co_await m_presenter->loadFromAPI();
    if (!guard || !remote)
        co_return std::nullopt;
    co_return co_await m_presenter->listSelected();
}

// Unlike the other sheet, an empty list does not force a fetch, since it can simply mean that
// nothing is ticked.
QCoro::Task<bool> SelectedCurrencyListSheet::needRefresh(QList<Currency>)
{
    co_return CurrencyManagePresenterImpl::needRefreshData();
}

QWidget *SelectedCurrencyListSheet::buildItem(const Currency &row, int)
{
    return new CurrencySimpleItemWidget(row, [this, row] {
        if (m_onChoose)
            m_onChoose(row);
    });
}
