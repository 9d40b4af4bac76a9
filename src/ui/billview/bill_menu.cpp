/*
 * Gives bill rows their context menu, their Delete and Enter keys and the tint of the focused row.
 * The menu's actions work on a copy of the bill taken when it is built, while the keys ask for the
 * bill at each press, so one filter can serve a whole list whose current row changes.
 */
#include "ui/billview/bill_menu.h"

#include "core/money/money_formatter.h"
#include "ui/billview/bill_handler.h"
#include "ui/common/clipboard_utils.h"
#include "ui/theme/theme_manager.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace {
// Runs the row's keys before the row sees them.
class BillRowKeys : public QObject
{
public:
    // The row is the parent, so the filter is deleted with it and m_row stays valid for the
    // filter's whole life.
    BillRowKeys(QWidget *row, std::function<const Bill *()> bill, std::function<void()> open,
                std::function<bool()> canOpen)
        : QObject(row), m_row(row), m_bill(std::move(bill)), m_open(std::move(open)), m_canOpen(std::move(canOpen))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_row || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Combinations with Ctrl, Alt or Meta stay free for shortcuts; Shift does not stop the
        // keys.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const Bill *bill = m_bill ? m_bill() : nullptr;
        if (!bill)
            return false;
        if (key->key() == Qt::Key_Delete) {
            // A held key acts once, but its repeats are still consumed so that they do not reach
            // the row.
            if (!key->isAutoRepeat())
                onDeleteBill(m_row, *bill);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_open && (!m_canOpen || m_canOpen())) {
            if (!key->isAutoRepeat())
                m_open();
            return true;
        }
        return false;
    }

private:
    QWidget *m_row;
    std::function<const Bill *()> m_bill;
    std::function<void()> m_open;
    std::function<bool()> m_canOpen;
};
} // namespace

QMenu *buildBillMenu(QWidget *context, const Bill &bill, std::function<void()> onView)
{
    auto *menu = new QMenu(context);
    menu->setObjectName(QStringLiteral("billMenu"));
    // The menu deletes itself when closed, so callers must not keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The context may be destroyed before an action runs; the guard then turns null and the action
    // does nothing.
    QPointer<QWidget> guard(context);
    if (onView) {
        menu->addAction(QStringLiteral("查看"), menu, [guard, onView = std::move(onView)] {
            if (guard)
                onView();
        });
    }
    menu->addAction(QStringLiteral("编辑"), menu, [guard, bill] {
        if (guard)
            onEditBill(guard, bill);
    });
    // Needs no guard, as it uses no widget. A bill without an amount is copied as zero.
    menu->addAction(QStringLiteral("复制金额"), menu, [bill] {
        copyToClipboard(PNMoneyFormatter::format(bill.money.value_or(0.0), false, false), QStringLiteral("金额已复制"));
    });
    menu->addAction(QStringLiteral("删除"), menu, [guard, bill] {
        if (guard)
            onDeleteBill(guard, bill);
    });
    return menu;
}

void showBillMenu(QWidget *context, const Bill &bill, const QPoint &globalPos, std::function<void()> onView)
{
    // popup returns at once, so the caller's bill may be gone by the time an action is chosen; the
    // actions hold their own copies.
    buildBillMenu(context, bill, std::move(onView))->popup(globalPos);
}

void installBillRowKeys(QWidget *row, std::function<const Bill *()> bill, std::function<void()> open,
                        std::function<bool()> canOpen)
{
    row->installEventFilter(new BillRowKeys(row, std::move(bill), std::move(open), std::move(canOpen)));
}

void paintBillRowFocus(QPainter &painter, const QRect &rect)
{
    painter.save();
    // The tint is faint so the text under it stays readable: white at 22 of 255 (about 9%) on
    // dark, black at 14 (about 5%) on light.
    painter.fillRect(rect, isDarkTheme() ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 14));
    painter.restore();
}
