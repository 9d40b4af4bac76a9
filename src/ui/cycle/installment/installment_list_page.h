#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>

// The installment tab of the plans page. For now it holds what it was made with and shows an
// empty list; its plans come with their own page.
class InstallmentListPage : public QWidget
{
    Q_OBJECT
public:
    // onLoadFinished runs after every result the list shows.
    explicit InstallmentListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);

    // A refresh of the list; with nothing to load yet it ends at once.
    QCoro::Task<> startRefresh();

private:
    std::function<void()> m_onLoadFinished;
};
