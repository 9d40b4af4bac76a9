#pragma once

#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/category/category_presenter.h"
#include "ui/base/abs_page_view_sub_state.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class PNAppBar;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QStackedWidget;
class QVBoxLayout;
class SwitchButton;

// One tab of category management: the first-level categories of a book and type, each opening
// to show its sub-categories, with the menus that edit, sort, delete, move between levels and
// open the statistics of a category. It loads from the device 250 ms after it starts, then asks
// the server when it holds nothing, always for a shared book, and otherwise once a day; the
// events of category changes reload it from the device. A load that ends after a newer one
// started, or after the tab is gone, is dropped.
class CageManageSinglePageState : public AbsPageViewSubState
{
    Q_OBJECT
public:
    using RefreshState = std::function<void(bool refreshing)>;

    CageManageSinglePageState(int type, Book book, RefreshState refreshState, QWidget *parent = nullptr);
    ~CageManageSinglePageState() override;

    int type() const { return m_type; }
    const Book &book() const { return m_book; }
    bool isLoaded() const { return m_loaded; }
    const QList<Category> &list() const { return m_list; }
    const QSet<qint64> &expanded() const { return m_expanded; }
    // A server refresh now, whatever the throttle.
    void forceRefresh();

    void _loadData(bool force);
    QCoro::Task<> _onRefresh(bool force);
    void _onClickParentItem(const Category &category);
    void _onParentOption(const Category &category);
    void _onSubOption(const Category &parent, const Category &sub);
    void _changeLevel(const Category &category);
    void _moveSubCategory(const Category &category);
    QCoro::Task<> _doChangeLevel(Category category, qint64 newParentId);
    QCoro::Task<> _doMoveSubCategory(Category category, qint64 newParentId);
    void _beforeDeleteCheck(const Category &category);
    QCoro::Task<> _doDeleteCheck(Category category);
    QCoro::Task<> _doDelete(qint64 id, int type);

    // The list shown (the rows' parent), or null before the first load.
    QWidget *body() const { return m_loaded ? m_content.data() : nullptr; }
    // The management row of a first-level category, or null.
    QWidget *rowOf(qint64 categoryId) const;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;

private:
    void rebuild();
    QCoro::Task<> runMove(Category category, qint64 newParentId, bool changeLevel);

    int m_type;
    Book m_book;
    RefreshState m_refreshState;
    ManagePresenter m_presenter;
    QList<Category> m_list;
    bool m_loaded = false;
    QSet<qint64> m_expanded;
    int m_generation = 0;
    int m_refreshing = 0;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
    QPointer<PNRefreshIndicator> m_indicator;
};
using CateManageSinglePage = CageManageSinglePageState;

// The spending and income categories of one book, in two tabs kept alive side by side, a
// segmented control between them in the app bar, the refresh button on desktops, help, the
// level-1 sort and "添加分类".
class CategoryManagePage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // initialTab: 0 the spending tab, 1 the income tab.
    CategoryManagePage(int initialTab, Book book, QWidget *parent = nullptr);
    ~CategoryManagePage() override;

    int initialTab() const { return m_initialTab; }
    const Book &book() const { return m_book; }
    int currentTab() const { return m_currentTab; }
    // The tab of a type once it has been shown, else null.
    CageManageSinglePageState *tab(int type) const;
    SwitchButton *segmentedControl() const { return m_segments; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }

    void _onPageChange(int index);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    CageManageSinglePageState *ensureTab(int index);

    int m_initialTab;
    Book m_book;
    int m_currentTab = 0;
    PNAppBar *m_appBar = nullptr;
    SwitchButton *m_segments = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QStackedWidget *m_pages = nullptr;
    QPointer<CageManageSinglePageState> m_tabs[2];
};

// The fixed help of category management: three rows of a title and a text.
class CategoryGuideSheet : public AbsListSheetState<QPair<QString, QString>>
{
    Q_OBJECT
public:
    explicit CategoryGuideSheet(QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<QPair<QString, QString>>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<QPair<QString, QString>>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<QPair<QString, QString>> localRows) override;
    QWidget *buildItem(const QPair<QString, QString> &row, int index) override;
};
