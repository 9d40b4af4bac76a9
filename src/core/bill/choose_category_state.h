#pragma once

#include "core/bean/category.h"
#include "core/bill/choose_category_notifier.h"
#include "core/eventbus/event_bus.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// Where the category chooser reads its tree: the category presenter of the books.
class CategorySource
{
public:
    virtual ~CategorySource() = default;
    // The local tree of the book and type: first-level categories in display order, each with
    // its sub-categories.
    virtual QCoro::Task<QList<Category>> loadList(qint64 bookId, int type) = 0;
    // Whether the book's categories of the type are due for a server refresh.
    virtual bool needRefresh(qint64 bookId, int type) = 0;
    // Loads the book's categories from the server and stores them: the spending tree, then the
    // income tree (both empty after a failure).
    virtual QCoro::Task<QList<QList<Category>>> refresh(qint64 bookId, int type) = 0;
};

// Which parent's sub-category panel is open: its category, row and column. The closed node has
// no category, row -1 and column -1.
struct OpenedCategoryNode
{
    std::optional<Category> category;
    int row = -1;
    int column = -1;

    bool isClosed() const { return !category; }
};

// The category grid of one category type on the bill entry page, without its widgets: the
// loads (local tree first, then the server's when due), the preselection, the open panel of
// sub-categories, the taps, and the grid's shape.
class ChooseCategoryState : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int cateType = 0;
        // The category to preselect (an edited bill's); below 1 selects the first category.
        qint64 initCateId = -1;
        // The page's selected book (its id; -1 the default book).
        std::function<qint64()> bookId;
        // Called after a selection is settled (also with none when a load finds nothing).
        std::function<void(const std::optional<Category> &)> onChoose;
        // The grid must be drawn again.
        std::function<void()> rebuild;
        // The per-user switch "expandsublist": open the first category's panel on the first load.
        bool expandSubList = true;
    };

    ChooseCategoryState(ChooseCategoryNotifier &notifier, CategorySource &source, Options options,
                        QObject *parent = nullptr);

    // Whether the first load has finished (until then the grid shows a spinner).
    bool isLoaded() const { return m_list.has_value(); }
    const QList<Category> &list() const;
    const std::optional<OpenedCategoryNode> &openNode() const { return m_node; }

    // The first load: the local tree, the preselection, then the server's tree when due.
    QCoro::Task<void> _initCategoryList();
    // The page's selected book changed: the panel closes and the tree loads again.
    QCoro::Task<void> onBookChanged();
    // "category.update", "category.reorder" or "category.delete" of a type: the local tree of
    // the chooser's type is read again (the selection stays).
    QCoro::Task<void> onCategoryEvent(int type);
    // Registers the handlers of "category.update", "category.reorder" and "category.delete";
    // they end with the state.
    void listenToCategoryEvents();
    // The page is gone: loads that end later are ignored.
    void close() { m_closed = true; }

    // A tap on a first-level cell at (row, column), and on a sub-category cell.
    void _onClickParent(const Category &category, int row, int column);
    void _onClickSub(const Category &sub);

    // The category stored for the page's book and the chooser's type.
    std::optional<Category> selected() const;
    // How a first-level cell shows: selected when the stored category is it or one of its
    // sub-categories; then named "parent-sub" with the sub-category's icon.
    struct CellLook
    {
        bool selected = false;
        QString name;
        QString icon;
    };
    CellLook parentCell(const Category &category) const;
    bool isSubSelected(const Category &sub) const;

    // The grid's shape by window: columns and the cells' width-to-height ratio.
    enum class Window { SmallPhone, Desktop, Tablet, Other };
    struct Layout
    {
        int columns = 5;
        double aspectRatio = 1.0;
    };
    // widthOverHeight: the window's width divided by its height (desktops).
    static Layout layoutFor(Window window, bool landscape, double widthOverHeight);
    // The rows of the grid: the list cut into runs of `columns` categories.
    static QList<QList<Category>> rows(const QList<Category> &list, int columns);

private:
    QCoro::Task<void> load(bool refreshFromServer);
    QCoro::Task<void> _updateCategoryList(quint64 generation);
    void _setSelectedCategory(const QList<Category> &list);
    void _expandFirstSubListDefault(const std::optional<Category> &category);
    void _refreshList(const QList<Category> &list, bool rebuild);
    bool select(const std::optional<Category> &category);
    void rebuild();
    void choose(const std::optional<Category> &category);
    bool isCurrent(quint64 generation) const { return !m_closed && generation == m_generation; }

    ChooseCategoryNotifier &m_notifier;
    CategorySource &m_source;
    Options m_options;
    std::optional<QList<Category>> m_list;
    std::optional<OpenedCategoryNode> m_node;
    quint64 m_generation = 0;
    bool m_userChose = false;
    bool m_closed = false;
    EventScope m_events{this};
};
