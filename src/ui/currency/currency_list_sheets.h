#pragma once

#include "core/bean/currency.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>

class CurrencyManagePresenterImpl;

// The chooser of every currency (the base currency's chooser): the stored currencies of
// type 1, ticked ones first, then by code; the server's whole list when the 30-minute
// throttle has run out or the table holds none. A tap gives click feedback and hands the
// currency to the callback; the sheet does not close itself.
class ChooseCurrencyListSheet : public AbsListSheetState<Currency>
{
    Q_OBJECT
public:
    ChooseCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                            QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<Currency>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Currency> localRows) override;
    QWidget *buildItem(const Currency &row, int index) override;

private:
    CurrencyManagePresenterImpl *m_presenter;
    std::function<void(const Currency &)> m_onChoose;
};

// The chooser of the user's ticked currencies (bill entry, the account form and the
// conversion dialog): the ticked rows, read again from the table after the server's list
// was stored. Its "管理" action opens the currency management page; a change of the ticks
// there ("currency.select_change") loads the sheet again. A tap hands the currency to the
// callback.
class SelectedCurrencyListSheet : public AbsListSheetState<Currency>
{
    Q_OBJECT
public:
    SelectedCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                              QWidget *parent = nullptr);

protected:
    EventMap initEventBus() override;
    QList<ActionItem> buildActions() override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Currency> localRows) override;
    QWidget *buildItem(const Currency &row, int index) override;

private:
    CurrencyManagePresenterImpl *m_presenter;
    std::function<void(const Currency &)> m_onChoose;
};
