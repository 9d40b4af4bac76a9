#pragma once

#include "core/bean/category.h"
#include "core/category/category_presenter.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_reorderable_list.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class PNAppBar;
class PNReorderableList;
class ProcessButton;

// Puts the first-level categories of a book and type, or the sub-categories of one parent, in
// a new order: dragged by the handle at a row's right on desktops, after a long press
// elsewhere; "保存排序" sends the order to the server and, once it is taken, stores it and
// closes. A failed save keeps the page, the new order and the button for another try.
class CateSortPage : public QWidget
{
    Q_OBJECT
public:
    CateSortPage(qint64 bookId, int type, std::optional<Category> parent, QWidget *parent_ = nullptr);

    qint64 bookId() const { return m_bookId; }
    int type() const { return m_type; }
    const std::optional<Category> &parentCategory() const { return m_parent; }
    bool _isSortParent() const { return !m_parent; }
    QString _getTitle() const;

    bool isLoaded() const { return m_loaded; }
    const QList<Category> &list() const { return m_list; }
    bool isChanged() const { return m_changed; }
    bool isSaving() const { return m_saving; }
    PNAppBar *appBar() const { return m_appBar; }
    PNReorderableList *reorderableList() const { return m_rows; }
    // While the order is unsaved, else null.
    ProcessButton *saveButton() const { return m_saveButton; }

    void _onSortChanged(int oldIndex, int newIndex);
    QCoro::Task<> _saveOrders();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadCategoryList();
    void rebuild();

    qint64 m_bookId;
    int m_type;
    std::optional<Category> m_parent;
    ManagePresenter m_presenter;
    QList<Category> m_list;
    bool m_loaded = false;
    bool m_changed = false;
    bool m_saving = false;
    bool m_loadScheduled = false;
    QPointer<QWidget> m_content;
    QPointer<PNAppBar> m_appBar;
    QPointer<PNReorderableList> m_rows;
    QPointer<ProcessButton> m_saveButton;
};
