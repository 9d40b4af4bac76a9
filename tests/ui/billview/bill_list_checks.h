#pragma once

// What a person does with a bill list view in a page's tests: the rows as they are painted, a
// tap and a right click on a row through the window, the keys of the row the keyboard is on.
#include "ui/billview/bill_list_view.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace BillListChecks {

// The row's text as it is painted: a header's title and total, a bill's title, date and amount.
inline QString rowText(const BillListView *view, int row)
{
    const BillListModel *model = view->billModel();
    if (model->isFooter(row))
        return QString();
    if (model->isGroup(row)) {
        const GroupHeaderContent &header = model->groupContent(row);
        return QStringLiteral("[%1 %2]").arg(header.title, header.total);
    }
    const BillRowContent &bill = model->billContent(row);
    return QStringList{bill.title, bill.date, bill.remark, bill.money.amountText()}.join(u' ').simplified();
}

inline QStringList rowTexts(const BillListView *view)
{
    QStringList out;
    for (int row = 0; row < view->billModel()->rowCount(); ++row) {
        if (!view->billModel()->isFooter(row))
            out << rowText(view, row);
    }
    return out;
}

// The middle of the row in the window, once the row is in view (in the list, and in a scroll
// area that holds the whole list).
inline QPoint rowInWindow(BillListView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    // A long list lays its rows out a batch at a time.
    (void)QTest::qWaitFor([&] { return view->visualRect(index).isValid(); }, 5000);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->viewport()->isAncestorOf(view)) {
            const QPoint centre = view->viewport()->mapTo(area->viewport(), rect.center());
            if (!area->viewport()->rect().contains(centre)) {
                QScrollBar *bar = area->verticalScrollBar();
                bar->setValue(bar->value() + centre.y() - area->viewport()->height() / 2);
            }
            break;
        }
    }
    QTest::qWait(20);
    return view->viewport()->mapTo(view->window(), view->visualRect(index).center());
}

// A tap on the row, as the window delivers it.
inline void tapRow(BillListView *view, int row)
{
    const QPoint at = rowInWindow(view, row);
    QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {}, at);
    QTest::qWait(30);
}

// A right click on the row; the texts of the menu it opened (none: no menu), the menu closed.
inline QStringList menuAt(BillListView *view, int row)
{
    const QPoint at = rowInWindow(view, row);
    QTest::mouseClick(view->window()->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000);
    QStringList out;
    if (!menu)
        return out;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            out << action->text();
    }
    menu->close();
    (void)QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000);
    return out;
}

// The menu of any bill row on a desktop system.
inline QStringList billMenu()
{
    return {QStringLiteral("查看"), QStringLiteral("编辑"), QStringLiteral("复制金额"), QStringLiteral("删除")};
}

// A key pressed where the keyboard is.
inline void press(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus)
        QTest::keyClick(focus, key);
    QTest::qWait(30);
}

} // namespace BillListChecks
