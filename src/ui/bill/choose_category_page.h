#pragma once

#include "core/bill/category_presenter_source.h"
#include "core/bill/choose_category_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class PNGridView;
class QScrollArea;
class QVBoxLayout;
class SubmitBillForm;

// The category grid of one category type on the bill entry page: rows of first-level cells,
// the open parent's sub-category panel under its row, the book's choice kept in the page's
// form. With the keyboard focus, the arrow keys move a marked cell and Space chooses it.
class ChooseCategoryPage : public QWidget
{
    Q_OBJECT
public:
    // cateType: 0 spending, 1 income; initCateId: the category to preselect (-1 the first).
    ChooseCategoryPage(SubmitBillForm &form, int cateType, qint64 initCateId,
                       std::function<void(const std::optional<Category> &)> onChoose, QWidget *parent = nullptr,
                       CategorySource *source = nullptr);
    ~ChooseCategoryPage() override;

    ChooseCategoryState &state() { return *m_state; }
    int cateType() const { return m_cateType; }
    // The grids of the first-level rows, in order, and the sub-category panel's grid (or null).
    QList<PNGridView *> rowGrids() const { return m_rowGrids; }
    PNGridView *subGrid() const { return m_subGrid; }
    // The first-level cell that the arrow keys marked (index into the list).
    int keyIndex() const { return m_keyIndex; }
    // The grid's shape for the window the page is in.
    ChooseCategoryState::Layout layout() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QCoro::Task<void> firstLoad();
    void rebuild();
    QWidget *buildSubPanel(const OpenedCategoryNode &node, const ChooseCategoryState::Layout &layout);
    void placeKeyMark();

    SubmitBillForm &m_form;
    int m_cateType;
    std::unique_ptr<PresenterCategorySource> m_ownSource;
    std::unique_ptr<ChooseCategoryState> m_state;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QList<PNGridView *> m_rowGrids;
    PNGridView *m_subGrid = nullptr;
    QWidget *m_keyMark = nullptr;
    int m_keyIndex = 0;
    int m_columns = 0;
    bool m_buildWhenShown = false;
};
