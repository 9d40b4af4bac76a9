#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "ui/billview/bill_row_painter.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

// The rows of a grouped bill list (group headers and bills) for a list view. The texts of a
// row are taken from its bill the first time the row is measured or painted and kept until the
// list changes.
class BillListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit BillListModel(QObject *parent = nullptr);

    // Shows the list (the model keeps it); rows of bills get the options.
    void setList(std::shared_ptr<const AbsRangeBillList> list, BillRowOptions options = {});
    const AbsRangeBillList *list() const { return m_list.get(); }
    // The space above the header of the first row (the others keep theirs); from the next
    // setList on.
    void setFirstGroupTopMargin(int margin) { m_firstGroupTopMargin = margin; }
    // An empty last row of that height after a non-empty list (the list footer's space); 0
    // for none. From the next setList on.
    void setFooterHeight(int height) { m_footerHeight = height; }
    // The title of each group header instead of the group's own; from the next setList on.
    void setGroupTitle(std::function<QString(const AbsBillGroup &)> title) { m_groupTitle = std::move(title); }
    bool isFooter(int row) const;
    int footerHeight() const { return m_footerHeight; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool isGroup(int row) const;
    const Bill *billAt(int row) const;
    const BillRowContent &billContent(int row) const;
    const GroupHeaderContent &groupContent(int row) const;

private:
    std::shared_ptr<const AbsRangeBillList> m_list;
    BillRowOptions m_options;
    std::optional<int> m_firstGroupTopMargin;
    int m_footerHeight = 0;
    std::function<QString(const AbsBillGroup &)> m_groupTitle;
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
// (unless clicks are off); a tap on a header reports its row.
class BillListView : public QListView
{
    Q_OBJECT
public:
    explicit BillListView(QWidget *parent = nullptr);

    BillListModel *billModel() const { return m_model; }
    void setCanClick(bool canClick) { m_canClick = canClick; }

Q_SIGNALS:
    void groupClicked(int row);

private:
    void onClicked(const QModelIndex &index);

    BillListModel *m_model;
    bool m_canClick = true;
};
