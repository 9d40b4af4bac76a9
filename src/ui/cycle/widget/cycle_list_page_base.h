#pragma once

#include "core/bean/filter/sort_filter.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"
#include "ui/widget/pn_buttons.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class PNRefreshIndicator;
class QScrollArea;
class QVBoxLayout;

// The frame of a tab of the plans page (the installment plans, the repeat tasks): a scroll area
// under a pull-to-refresh indicator holding the rows, each on its card, then the tips in the
// hint style; floating at the foot the sort button (with more than three rows) and "+ 添加".
// Rebuilding the rows keeps the scroll position. The page names its parts from one prefix
// (prefix + "ListScroll", "RefreshIndicator", "ButtonRow", "ListBody", "Tips", "SortButton",
// "AddButton"), supplies its rows and tips, and decides when the rows and buttons are first built.
class CycleListPageBase : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // How long after the start the first refresh runs.
    static constexpr int kStartDelayMs = 250;
    // More rows than this show the sort button.
    static constexpr int kSortButtonFrom = 4;

    // A load through the presenter: the device first on the first one of a cycle, else the
    // server.
    virtual QCoro::Task<> startRefresh() = 0;
    // Opens the form for a new row.
    virtual void startAdd() = 0;
    // Opens the sort menu over the sort button.
    virtual void openSortMenu() = 0;

    // The sort button while more than three rows are shown, else null.
    PNButtonBase *sortButton() const { return m_sortButton; }
    PNButtonBase *addButton() const { return m_addButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    // Builds the scroll area, the indicator and the (empty) button row; the page builds its
    // rows and buttons with rebuildRows() and rebuildButtons() in its own order. onLoadFinished
    // runs on finishLoad().
    CycleListPageBase(const QString &namePrefix, const QMargins &tipsMargins, std::function<void()> onLoadFinished,
                      QWidget *parent);

    // How many rows the page shows (the sort button needs kSortButtonFrom).
    virtual qsizetype rowCount() const = 0;
    // Adds one widget a row to the column of the list.
    virtual void addRows(QVBoxLayout *column) = 0;
    // The tips under the rows, in order.
    virtual QStringList tipTexts() const = 0;

    void resizeEvent(QResizeEvent *event) override;

    // Builds the rows anew, keeping the scroll position.
    void rebuildRows();
    void rebuildButtons();
    // After the page's rows changed from rowsBefore rows to rowCount(): the rows again, and the
    // buttons when the sort button comes or goes.
    void rowsChanged(qsizetype rowsBefore);
    // Runs onLoadFinished, if any.
    void finishLoad();
    bool hasLoadFinished() const { return bool(m_onLoadFinished); }
    // Shows the sort menu over the sort button (the page checks that there is one).
    void showSortMenu(QStringList labels, SortFilter current, std::function<void(SortFilter)> onChoose,
                      QList<int> codes = {});
    // Closes the sort menu, if open (the page's destructor, before it ends its state).
    void closeSortMenu();
    // The row widgets of the shown list.
    template<typename Row>
    QList<Row *> rowWidgets() const
    {
        return m_body ? m_body->findChildren<Row *>() : QList<Row *>();
    }

private:
    void placeButtons();

    QString m_namePrefix;
    QMargins m_tipsMargins;
    std::function<void()> m_onLoadFinished;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QWidget *m_buttonRow = nullptr;
    QPointer<PNButtonBase> m_sortButton;
    QPointer<PNButtonBase> m_addButton;
    RouteHandle m_sortMenu;
};
