#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "ui/billview/bill_row_painter.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class BillItemWidget;
class QScrollBar;

// The rows of a grouped bill list (group headers and bills) for a list view. The texts of a
// row are taken from its bill the first time the row is painted and kept until the
// list changes.
class BillListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit BillListModel(QObject *parent = nullptr);

    // Shows the list (the model keeps it); rows of bills get the options.
    void setList(std::shared_ptr<const AbsRangeBillList> list, BillRowOptions options = {});
    // Another list whose rows begin with the rows shown now (the same bills, more may follow):
    // the shown rows stay the same rows (the keyboard's row, the row of an open menu), read
    // again from the new list, and rows the limit lets in are added after them.
    void replaceList(std::shared_ptr<const AbsRangeBillList> list);
    const AbsRangeBillList *list() const { return m_list.get(); }
    // The space above the header of the first row (the others keep theirs); from the next
    // setList on.
    void setFirstGroupTopMargin(int margin) { m_firstGroupTopMargin = margin; }
    // An empty last row of that height after a non-empty list (the list footer's space); 0
    // for none. From the next setList on.
    void setFooterHeight(int height) { m_footerHeight = height; }
    // The title of each group header instead of the group's own; from the next setList on.
    void setGroupTitle(std::function<QString(const AbsBillGroup &)> title) { m_groupTitle = std::move(title); }
    // Fills in the header of each group after its title and total (a list whose groups show
    // more than those); from the next setList on.
    void setGroupContent(std::function<void(const AbsBillGroup &, GroupHeaderContent &)> content)
    {
        m_groupContent = std::move(content);
    }
    // Shows only the first rows of the list, up to the limit (-1: all of them): a long list
    // filled page by page. A higher limit adds the rows, a lower one takes them away; kept
    // over setList.
    void setRowLimit(int limit);
    int rowLimit() const { return m_rowLimit; }
    bool isFooter(int row) const;
    int footerHeight() const { return m_footerHeight; }
    const BillRowOptions &options() const { return m_options; }
    // In check mode, whether a bill's box is ticked: asked each time its row is painted, so a
    // changed selection only needs a repaint.
    void setCheckedTest(std::function<bool(const Bill &)> test) { m_checkedTest = std::move(test); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool isGroup(int row) const;
    const Bill *billAt(int row) const;
    const BillRowContent &billContent(int row) const;
    // The height of a bill's row, measured without making its content when it has none yet.
    int billHeight(int row) const;
    // The height of any row (a header, a bill, the footer), as the list's delegate gives it.
    int rowHeight(int row) const;
    // The height of every row together: a list shown whole in a page that scrolls.
    int totalHeight() const;
    const GroupHeaderContent &groupContent(int row) const;

private:
    std::shared_ptr<const AbsRangeBillList> m_list;
    BillRowOptions m_options;
    std::optional<int> m_firstGroupTopMargin;
    int m_footerHeight = 0;
    int m_rowLimit = -1;
    std::function<QString(const AbsBillGroup &)> m_groupTitle;
    std::function<void(const AbsBillGroup &, GroupHeaderContent &)> m_groupContent;
    std::function<bool(const Bill &)> m_checkedTest;
    mutable std::vector<std::unique_ptr<BillRowContent>> m_bills;
    mutable std::vector<std::unique_ptr<GroupHeaderContent>> m_groups;
};

// Draws the rows of a BillListModel with the same painters as the row widgets.
class BillListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A long bill list: only the rows in view are painted. A tap on a bill opens its detail sheet
// (unless clicks are off), in check mode a tap on its box reports the row instead; a tap on a
// header reports its row.
//
// With a slide ratio, on phones and tablets a bill row swiped from its trailing edge shows the
// row's actions (refund for a spending, edit, delete) in a pane of that share of the row: the
// swiped row becomes a row widget over the painted one for as long as its pane may be open.
// The pane closes when the list (or the scroll area around it) scrolls.
class BillListView : public QListView
{
    Q_OBJECT
public:
    explicit BillListView(QWidget *parent = nullptr);

    BillListModel *billModel() const { return m_model; }
    void setCanClick(bool canClick) { m_canClick = canClick; }
    // The action pane's share of a row's width; 0 (the default): no swipe actions.
    void setSlideRatio(qreal ratio) { m_slideRatio = ratio; }
    qreal slideRatio() const { return m_slideRatio; }
    // The row widget of the swiped bill; null when no row has been swiped.
    BillItemWidget *swipedRow() const;
    // For a list as tall as its rows in a page's scroll area (the list does not scroll itself):
    // brings a row into view there, with margin pixels to spare around it.
    void showRowIn(QScrollArea *scroll, const QModelIndex &index, int margin);
    // Keeps the bill the keyboard moves to in view in such a scroll area.
    void followCurrentIn(QScrollArea *scroll, int margin);

Q_SIGNALS:
    void groupClicked(int row);
    void checkClicked(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Hidden rows (a header shown by the page instead) are passed over; in a page that scrolls
    // the list (as tall as its rows), Page Down and Page Up move by the page's height.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void onClicked(const QModelIndex &index);
    bool canSwipe() const;
    // Closes the open pane and puts the painted row back.
    void closeSwipe();

    BillListModel *m_model;
    bool m_canClick = true;
    qreal m_slideRatio = 0;
    // The press that may become a swipe.
    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPos;
    bool m_swiping = false;
    QPersistentModelIndex m_swipeIndex;
    QPointer<QScrollBar> m_outerScroll;
    QPointer<QAbstractScrollArea> m_outerArea;
    // Where the last press began (a tap on a row's box).
    QPoint m_checkPressPos;
};
