#pragma once

#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/filter/date_filter.h"
#include "core/budget/budget_manage_presenter.h"
#include "ui/base/base_state.h"
#include "ui/base/leave_guard.h"
#include "ui/base/navigator.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppBarChoseMonthWidget;
class LazyLoadEmptyPage;
class PNAppBar;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class ProcessButton;
class QScrollArea;
class QStackedWidget;

// The budgets of the current book for a month or a year: the whole-book limit and the limits
// of spending categories, each with what was spent against it. The stored budgets show first,
// the server's follow at most once a day per period; changes are collected on the page and sent
// with one Save. Nobody logged in: a fixed sample that cannot be changed.
class BudgetManagePage : public QWidget, public BaseState, public BudgetManageView, public LeaveGuard
{
    Q_OBJECT
public:
    explicit BudgetManagePage(int year, int month, QWidget *parent = nullptr);
    ~BudgetManagePage() override;

    int year() const { return m_year; }
    int month() const { return m_month; }

    const DateFilter &filter() const { return m_filter; }
    const BudgetSetV2 &budgetSet() const { return m_set; }
    bool isLoaded() const { return m_loaded; }
    bool isEditing() const { return m_editing; }
    bool isSaving() const { return m_saving; }
    bool canEdit() const { return !showDemo(); }
    bool showDemo() const { return BudgetManagePresenterImpl::showDemoData(); }

    void onGetData(const std::optional<BudgetStat> &stat, bool fromServer) override;
    void onSaveFinished(const std::optional<QList<UserBudget>> &list) override;

    QCoro::Task<> _doRefresh();
    void _loadList();
    void _onChangeType(int year, int month);
    QString _getTitle() const;
    void _onTapFull();
    void _inputFullBudgetLimit(double limit);
    void _chooseCategory();
    void _inputCategoryLimit(const std::optional<UserBudget> &budget, const Category &category, double limit);
    QCoro::Task<> _finalAddCategory(Category category, double limit);
    void _onDeleteBudget(const std::optional<UserBudget> &budget);
    void _onClickCategoryBudget(const UserBudget &budget);
    QCoro::Task<> _startSave();
    // Whether the page holds changes that were not saved.
    bool hasUnsavedChanges() const override;
    // Asks "保存修改？" with saving (proceed runs once the save went through), leaving without
    // the changes (they are let go, then proceed runs), and staying on the page.
    void askBeforeLeaving(std::function<void()> proceed) override;
    // The back button (shown where the page can be closed) and Esc: leaves at once without
    // unsaved changes, else after the question.
    void requestLeave();

    // What a limit dialog's text means: none when nothing readable was typed.
    static std::optional<double> readLimit(const QString &text);

    AppBarChoseMonthWidget *monthTitle() const { return m_monthTitle; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    ProcessButton *saveButton() const { return m_saveButton; }
    QWidget *body() const { return m_body; }

protected:
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> saveAndLeave(std::function<void()> proceed);
    void rebuild();
    void markEdited();
    void placeSaveButton();
    qreal actionExtentRatio() const;
    QWidget *buildCategoryHeader(bool rowsFollow);
    QWidget *buildTips();

    int m_year;
    int m_month;
    DateFilter m_filter;
    BudgetSetV2 m_set;
    std::unique_ptr<BudgetManagePresenterImpl> m_presenter;
    bool m_loaded = false;
    bool m_editing = false;
    bool m_saving = false;
    bool m_forceServer = false;
    bool m_overTotalTipShown = false;

    QStackedWidget *m_stack = nullptr;
    LazyLoadEmptyPage *m_placeholder = nullptr;
    QWidget *m_main = nullptr;
    PNAppBar *m_appBar = nullptr;
    AppBarChoseMonthWidget *m_monthTitle = nullptr;
    PNRefreshAppBarButton *m_refreshButton = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    RouteHandle m_leaveDialog;
    ProcessButton *m_saveButton = nullptr;
};
