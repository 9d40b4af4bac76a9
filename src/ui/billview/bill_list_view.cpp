/*
 * Shows a grouped bill list as one flat run of rows: BillListModel numbers headers, bills and an
 * optional empty footer, BillListDelegate paints them, and BillListView turns clicks, keys and
 * drags into actions. Row contents are built on demand into two caches as long as the list, which
 * setList and replaceList empty. A press records where it began, a move may turn it into a swipe
 * that lays a row widget over the painted row, and the release opens that row's pane or takes the
 * widget away.
 */
#include "ui/billview/bill_list_view.h"

#include "core/bean/billlist/group_short_forms.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_menu.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/billview/bill_thumbnail_cache.h"
#include "ui/responsive/responsive.h"
#include "ui/widget/pn_slidable_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <utility>

BillListModel::BillListModel(QObject *parent) : QAbstractListModel(parent)
{}

// A full reset: persistent indexes into the model turn invalid, so the view forgets its current,
// pressed and swiped rows. replaceList is the way to keep them.
void BillListModel::setList(std::shared_ptr<const AbsRangeBillList> list, BillRowOptions options)
{
    beginResetModel();
    m_list = std::move(list);
    m_options = options;
    // Clearing comes before resizing because resize alone would keep contents built from the old
    // list. The caches span the whole list, not just the rows the limit lets through, so
    // setRowLimit never has to touch them.
    m_bills.clear();
    m_groups.clear();
    const std::size_t n = m_list ? std::size_t(m_list->size()) : 0;
    m_bills.resize(n);
    m_groups.resize(n);
    endResetModel();
}

void BillListModel::replaceList(std::shared_ptr<const AbsRangeBillList> list)
{
    // The new list is put in place for a moment so that rowCount applies the limit and the footer
    // to it. Then the old one goes back, because the begin calls must run while the model still
    // reports the old count.
    const int before = rowCount();
    std::shared_ptr<const AbsRangeBillList> old = std::exchange(m_list, list);
    const int after = rowCount();
    m_list = old;
    const auto take = [this, &list] {
        m_list = std::move(list);
        m_bills.clear();
        m_groups.clear();
        const std::size_t n = m_list ? std::size_t(m_list->size()) : 0;
        m_bills.resize(n);
        m_groups.resize(n);
    };
    // Going from 20 rows to 50 inserts rows 20 to 49; going from 50 to 20 removes the same range.
    // The swap itself happens between the begin and end calls.
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        take();
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        take();
        endRemoveRows();
    } else {
        take();
    }
    // No reset tells the view about the rows that stay, so they are announced as changed and their
    // texts and heights are read again. From 20 to 50 rows that is 0 to 19.
    if (const int kept = qMin(before, after); kept > 0)
        Q_EMIT dataChanged(index(0), index(kept - 1));
}

int BillListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_list)
        return 0;
    const int n = int(m_list->size());
    // The footer appears only once the limit no longer cuts the list. With 30 list rows and a
    // footer, a limit of 20 gives 20 rows, while a limit of 30 or -1 gives 31.
    if (m_rowLimit >= 0 && m_rowLimit < n)
        return m_rowLimit;
    return n > 0 && m_footerHeight > 0 ? n + 1 : n;
}

void BillListModel::setRowLimit(int limit)
{
    if (limit < -1)
        limit = -1;
    if (limit == m_rowLimit)
        return;
    // The same trial as in replaceList: count with the new limit, then restore the old one until
    // the begin call has run. Raising the limit from 10 to 20 on a list of 30 inserts rows 10 to
    // 19.
    const int before = rowCount();
    const int old = m_rowLimit;
    m_rowLimit = limit;
    const int after = rowCount();
    m_rowLimit = old;
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_rowLimit = limit;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rowLimit = limit;
        endRemoveRows();
    } else {
        m_rowLimit = limit;
    }
}

bool BillListModel::isFooter(int row) const
{
    // The footer's row number equals the list's size, one past the last real row; row > 0 keeps an
    // empty list from having one.
    return m_footerHeight > 0 && m_list && row == m_list->size() && row > 0;
}

QVariant BillListModel::data(const QModelIndex &index, int role) const
{
    // The footer must be ruled out first: it has no slot in either cache, and billContent would
    // throw from at() for it.
    if (!index.isValid() || role != Qt::DisplayRole || isFooter(index.row()))
        return QVariant();
    if (isGroup(index.row()))
        return groupContent(index.row()).title;
    return billContent(index.row()).title;
}

bool BillListModel::isGroup(int row) const
{
    return m_list && row >= 0 && row < m_list->size() && m_list->isGroupAt(row);
}

const Bill *BillListModel::billAt(int row) const
{
    return m_list && row >= 0 && row < m_list->size() ? m_list->billAt(row) : nullptr;
}

const BillRowContent &BillListModel::billContent(int row) const
{
    std::unique_ptr<BillRowContent> &slot = m_bills.at(std::size_t(row));
    // The content is made once and kept behind a pointer, so the returned reference holds until
    // setList or replaceList empties the cache.
    if (!slot)
        slot = std::make_unique<BillRowContent>(BillRowContent::fromBill(billAt(row), m_options));
    // The tick is the one part not cached: it is asked for on each call, so a changed selection
    // shows at the next repaint.
    if (m_checkedTest && m_options.checkMode) {
        if (const Bill *bill = billAt(row))
            slot->options.isChecked = m_checkedTest(*bill);
    }
    return *slot;
}

int BillListModel::billHeight(int row) const
{
    // Without cached content the height is measured straight from the bill, and the slot stays
    // empty, so laying out a long list does not build every bill's texts. Both ways have to agree,
    // or a row's height would change once it had been painted.
    if (const std::unique_ptr<BillRowContent> &slot = m_bills.at(std::size_t(row)))
        return BillRowPainter::height(*slot);
    return BillRowPainter::height(billAt(row), m_options);
}

int BillListModel::rowHeight(int row) const
{
    if (isFooter(row))
        return m_footerHeight;
    // Unlike a bill, a header has its content built just to be measured. Layout therefore already
    // fixes its title, and a later setGroupTitle shows only after the cache is emptied.
    if (isGroup(row))
        return GroupHeaderPainter::height(groupContent(row));
    return billHeight(row);
}

int BillListModel::totalHeight() const
{
    int height = 0;
    // Walks rowCount, so rows beyond the limit are left out and the footer is counted. Rows the
    // view hides still count, as the model knows nothing of them.
    for (int row = 0, n = rowCount(); row < n; ++row)
        height += rowHeight(row);
    return height;
}

const GroupHeaderContent &BillListModel::groupContent(int row) const
{
    std::unique_ptr<GroupHeaderContent> &slot = m_groups.at(std::size_t(row));
    if (!slot) {
        slot = std::make_unique<GroupHeaderContent>();
        if (const AbsBillGroup *group = m_list->groupAt(row)) {
            slot->title = m_groupTitle ? m_groupTitle(*group) : group->getTitle();
            slot->total = group->getTotal();
            slot->shortTotals = groupShortTotals(*group);
            if (!m_groupTitle)
                slot->shortTitles = groupShortTitles(*group);
            if (m_groupContent) {
                // The title and total are remembered before the callback runs, to see which of
                // them it changed. If it rewrites only the total, the short totals are dropped and
                // the short titles stay.
                const QString title = slot->title;
                const QString total = slot->total;
                m_groupContent(*group, *slot);
                // A title or total of the page's own has no short forms of the group's.
                if (slot->title != title)
                    slot->shortTitles.clear();
                if (slot->total != total)
                    slot->shortTotals.clear();
            }
        }
        // Set last, so for the first row it wins over a margin the group content callback may have
        // chosen.
        if (row == 0 && m_firstGroupTopMargin)
            slot->topMargin = *m_firstGroupTopMargin;
    }
    return *slot;
}

void BillListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BillListModel *>(index.model());
    if (!model || model->isFooter(index.row()))
        return;
    if (model->isGroup(index.row())) {
        GroupHeaderPainter::paint(*painter, option.rect, model->groupContent(index.row()));
        return;
    }
    const BillRowContent &content = model->billContent(index.row());
    QImage thumbnail;
    if (!content.thumbnailUrl.isEmpty()) {
        // The thumbnail is asked for in device pixels, so it stays sharp on dense screens: at a
        // ratio of 1.5 that is one and a half times kThumbSize, rounded up. When an image arrives
        // later, the view's connection to the cache's loaded signal repaints the row.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        thumbnail = BillThumbnailCache::instance().image(content.thumbnailUrl,
                                                         int(std::ceil(BillRowPainter::kThumbSize * dpr)));
    }
    BillRowPainter::paint(*painter, option.rect, content, thumbnail);
    // Painted after the content, as a translucent tint over the row.
    if (option.state & QStyle::State_HasFocus)
        paintBillRowFocus(*painter, option.rect);
}

QSize BillListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BillListModel *>(index.model());
    if (!model)
        return QSize();
    // The 320 only stands in while the option has no width yet; the height does not depend on it.
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    return QSize(width, model->rowHeight(index.row()));
}

BillListView::BillListView(QWidget *parent) : QListView(parent), m_model(new BillListModel(this))
{
    setModel(m_model);
    setItemDelegate(new BillListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Rows differ in height, so scrolling goes by pixels and each row's size is asked for. Batched
    // layout places 200 rows at a time, which lets a long list appear without waiting for all of
    // them.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, &BillListView::onClicked);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BillListView::closeSwipe);
    connect(&BillThumbnailCache::instance(), &BillThumbnailCache::loaded, viewport(), [this] { viewport()->update(); });

    // A right click on a bill opens its menu; the row stays the keyboard's.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = indexAt(at); // in the viewport
        const Bill *bill = index.isValid() ? m_model->billAt(index.row()) : nullptr;
        if (!bill)
            return;
        closeSwipe();
        setCurrentIndex(index);
        std::function<void()> onView;
        if (m_canClick) {
            // The menu does not block, so the action keeps a persistent index and a copy of the
            // bill. After a reset the index is invalid, and after replaceList its row may hold
            // another bill; the id comparison catches the second case, and both fall back to the
            // copy.
            const QPersistentModelIndex row(index);
            onView = [this, row, chosen = *bill] {
                // The list may have been read again while the menu was open (a sync, a refresh):
                // the row's bill as it stands now, else the bill as it was when the menu opened.
                const Bill *shown = row.isValid() ? m_model->billAt(row.row()) : nullptr;
                showSheet(this, new BillPreviewSheet(shown && shown->id == chosen.id ? *shown : chosen),
                          {.compatForPC = true});
            };
        }
        showBillMenu(this, *bill, viewport()->mapToGlobal(at), std::move(onView));
    });
    // The row the keyboard stands on (the one last clicked or reached with the arrow keys):
    // Delete deletes its bill, Enter opens it as a tap does.
    installBillRowKeys(
        this,
        [this]() -> const Bill * {
            const QModelIndex index = currentIndex();
            return index.isValid() ? m_model->billAt(index.row()) : nullptr;
        },
        [this] {
            const QModelIndex index = currentIndex();
            if (const Bill *bill = index.isValid() ? m_model->billAt(index.row()) : nullptr)
                showSheet(this, new BillPreviewSheet(*bill), {.compatForPC = true});
        },
        [this] { return m_canClick && !m_model->options().checkMode; });
}

void BillListView::onClicked(const QModelIndex &index)
{
    if (!index.isValid() || m_model->isFooter(index.row()))
        return;
    if (m_model->isGroup(index.row())) {
        Q_EMIT groupClicked(index.row());
        return;
    }
    if (m_model->options().checkMode) {
        // The box with a margin around it, so it is easy to hit.
        const QRect box = BillRowPainter::checkboxRect(visualRect(index), m_model->billContent(index.row()));
        // Tests where the press began, because the clicked signal carries only the index. A box 20
        // pixels wide takes taps over 44. A tap elsewhere in the row goes on to the detail sheet.
        if (box.adjusted(-12, -12, 12, 12).contains(m_checkPressPos)) {
            Q_EMIT checkClicked(index.row());
            return;
        }
    }
    const Bill *bill = m_model->billAt(index.row());
    if (m_canClick && bill)
        showSheet(this, new BillPreviewSheet(*bill), {.compatForPC = true});
}

namespace {
// Pixels of leftward travel that do not yet make a swipe; it starts at the ninth.
constexpr int kSwipeThreshold = 8;
} // namespace

bool BillListView::canSwipe() const
{
    // When this is false a press records no row, so every move and release goes to QListView
    // unchanged.
    return m_slideRatio > 0 && DeviceUtils::supportVibrate();
}

BillItemWidget *BillListView::swipedRow() const
{
    return m_swipeIndex.isValid() ? qobject_cast<BillItemWidget *>(indexWidget(m_swipeIndex)) : nullptr;
}

void BillListView::showRowIn(QScrollArea *scroll, const QModelIndex &index, int margin)
{
    QWidget *content = scroll ? scroll->widget() : nullptr;
    if (!index.isValid() || !content)
        return;
    const QRect rect = visualRect(index);
    // The rectangle is in this list's viewport, while ensureVisible wants the scrolled widget's
    // coordinates. The margin is counted from the row's centre: for a row 60 high and a margin of
    // 8 it is 38, which covers half the row plus the 8.
    const QPoint centre = viewport()->mapTo(content, rect.center());
    scroll->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + margin);
}

void BillListView::followCurrentIn(QScrollArea *scroll, int margin)
{
    // The scroll area is held weakly, and showRowIn does nothing once it is gone. The connection
    // belongs to the present selection model, so it would not survive a setModel call.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, scroll = QPointer<QScrollArea>(scroll), margin](const QModelIndex &at) {
                showRowIn(scroll, at, margin);
            });
}

void BillListView::closeSwipe()
{
    if (!m_swipeIndex.isValid())
        return;
    // The index is copied and the member cleared first, so a nested call returns at once. The row
    // is hidden by hand because its deletion is deferred and it would otherwise cover the painted
    // row until then.
    const QModelIndex index = m_swipeIndex;
    m_swipeIndex = QPersistentModelIndex();
    if (QWidget *row = indexWidget(index)) {
        row->hide();
        setIndexWidget(index, nullptr); // deletes the row widget later
    }
    viewport()->update();
}

void BillListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // A list inside a scroll area (the phone month list) scrolls with that area.
    QAbstractScrollArea *area = nullptr;
    // Takes the nearest scroll area among the ancestors, looked up at each show because the list
    // may have been moved to another parent.
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    m_outerArea = area;
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    // The same bar as before is already connected; connecting again would run closeSwipe twice for
    // each scroll step.
    if (bar == m_outerScroll)
        return;
    if (m_outerScroll)
        disconnect(m_outerScroll, nullptr, this, nullptr);
    m_outerScroll = bar;
    if (bar)
        connect(bar, &QScrollBar::valueChanged, this, &BillListView::closeSwipe);
}

QModelIndex BillListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const bool page = action == MovePageDown || action == MovePageUp;
    CursorAction move = action;
    QModelIndex to;
    // QListView pages by its own viewport, which here is as tall as all the rows, so one key press
    // would jump to an end of the list.
    if (page && current.isValid() && m_outerArea && verticalScrollBar()->maximum() == 0) {
        // The list does not scroll itself (the page around it does): its own height holds all
        // its rows, so a page is the height the page shows, less a row that stays in sight.
        const QRect rect = visualRect(current);
        // In a page 600 high with rows of 60 the step is 540, so from a centre at 1000 Page Down
        // looks at 1540. The step is at least one row high, and the target is kept inside the
        // viewport.
        const int step = qMax(rect.height(), m_outerArea->viewport()->height() - rect.height());
        const int y = rect.center().y() + (action == MovePageDown ? step : -step);
        to = indexAt(QPoint(rect.center().x(), qBound(0, y, viewport()->height() - 1)));
        // No row at that point: go to the first or last row instead. move then changes too, so
        // that the skipping below runs in the right direction.
        if (!to.isValid()) {
            move = action == MovePageDown ? MoveEnd : MoveHome;
            to = QListView::moveCursor(move, modifiers);
        }
    } else {
        to = QListView::moveCursor(action, modifiers);
    }
    // Past hidden rows, onward in the direction of the move; the current row when none is left.
    const bool down = move == MoveHome || move == MoveDown || move == MovePageDown || move == MoveNext;
    const int rows = m_model->rowCount();
    for (int row = to.row(); to.isValid() && isRowHidden(row);) {
        row += down ? 1 : -1;
        to = row >= 0 && row < rows ? m_model->index(row) : QModelIndex();
    }
    return to.isValid() ? to : current;
}

void BillListView::mousePressEvent(QMouseEvent *event)
{
    // Noted for every press, even where swiping is off, since onClicked needs it for the check
    // box.
    m_checkPressPos = event->position().toPoint();
    m_pressIndex = QPersistentModelIndex();
    m_swiping = false;
    if (canSwipe() && event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A press on another row, or on none, closes the open pane; one on the swiped row leaves
        // it.
        if (index != m_swipeIndex)
            closeSwipe();
        if (index.isValid() && m_model->billAt(index.row())) {
            m_pressIndex = index;
            m_pressPos = event->position().toPoint();
        }
    }
    QListView::mousePressEvent(event);
}

void BillListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressIndex.isValid())
        return QListView::mouseMoveEvent(event);
    const QPoint delta = event->position().toPoint() - m_pressPos;
    // A move of (-9, 3) starts a swipe. (-8, 0) is too short and (-10, 12) is more vertical than
    // horizontal, so both stay with QListView.
    if (!m_swiping) {
        // Only a leftward, mostly horizontal drag opens the pane.
        if (delta.x() >= -kSwipeThreshold || qAbs(delta.x()) <= qAbs(delta.y()))
            return QListView::mouseMoveEvent(event);
        const Bill *bill = m_model->billAt(m_pressIndex.row());
        if (!bill)
            return QListView::mouseMoveEvent(event);
        const BillRowOptions &options = m_model->billContent(m_pressIndex.row()).options;
        BillItemWidget *row = buildBillItemRow(m_pressIndex.row(), bill, m_slideRatio,
                                               {.canClick = m_canClick,
                                                .fullDate = options.fullDate,
                                                .showDate = options.showDate,
                                                .withDivider = options.withDivider});
        // A row without swipe actions is dropped along with the press, or each further move would
        // build and delete another one.
        if (!row->slidable()) {
            delete row;
            m_pressIndex = QPersistentModelIndex();
            return QListView::mouseMoveEvent(event);
        }
        // From here the view owns the row widget; closeSwipe is what takes it away.
        setIndexWidget(m_pressIndex, row);
        updateEditorGeometries(); // the pane's width follows the row's at once
        m_swipeIndex = m_pressIndex;
        m_swiping = true;
    }
    if (BillItemWidget *row = swipedRow())
        row->slidable()->setOffset(delta.x());
    event->accept();
}

void BillListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressIndex = QPersistentModelIndex();
    // A swipe's release is kept from QListView, which would otherwise report it as a click and
    // open the detail sheet.
    if (!m_swiping)
        return QListView::mouseReleaseEvent(event);
    // A swipe is no tap: the pane snaps open past half its width, else the row goes back.
    m_swiping = false;
    event->accept();
    BillItemWidget *row = swipedRow();
    // Offsets to the left are negative: with a pane 180 wide, -91 opens it and -90 closes it. A
    // row widget that is already gone also ends in closeSwipe, which clears the index.
    if (row && row->slidable()->offset() < -row->slidable()->paneWidth() / 2)
        row->slidable()->open();
    else
        closeSwipe();
}
