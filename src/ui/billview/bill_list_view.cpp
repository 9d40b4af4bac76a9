#include "ui/billview/bill_list_view.h"

#include "ui/base/base.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/billview/bill_thumbnail_cache.h"
#include "ui/responsive/responsive.h"

#include <QPainter>
#include <QScrollBar>

#include <cmath>

BillListModel::BillListModel(QObject *parent) : QAbstractListModel(parent)
{}

void BillListModel::setList(std::shared_ptr<const AbsRangeBillList> list, BillRowOptions options)
{
    beginResetModel();
    m_list = std::move(list);
    m_options = options;
    m_bills.clear();
    m_groups.clear();
    const std::size_t n = m_list ? std::size_t(m_list->size()) : 0;
    m_bills.resize(n);
    m_groups.resize(n);
    endResetModel();
}

int BillListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_list)
        return 0;
    const int n = int(m_list->size());
    return n > 0 && m_footerHeight > 0 ? n + 1 : n;
}

bool BillListModel::isFooter(int row) const
{
    return m_footerHeight > 0 && m_list && row == m_list->size() && row > 0;
}

QVariant BillListModel::data(const QModelIndex &index, int role) const
{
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
    if (!slot)
        slot = std::make_unique<BillRowContent>(BillRowContent::fromBill(billAt(row), m_options));
    return *slot;
}

const GroupHeaderContent &BillListModel::groupContent(int row) const
{
    std::unique_ptr<GroupHeaderContent> &slot = m_groups.at(std::size_t(row));
    if (!slot) {
        slot = std::make_unique<GroupHeaderContent>();
        if (const AbsBillGroup *group = m_list->groupAt(row)) {
            slot->title = m_groupTitle ? m_groupTitle(*group) : group->getTitle();
            slot->total = group->getTotal();
        }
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
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        thumbnail = BillThumbnailCache::instance().image(content.thumbnailUrl,
                                                         int(std::ceil(BillRowPainter::kThumbSize * dpr)));
    }
    BillRowPainter::paint(*painter, option.rect, content, thumbnail);
}

QSize BillListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BillListModel *>(index.model());
    if (!model)
        return QSize();
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    if (model->isFooter(index.row()))
        return QSize(width, model->footerHeight());
    if (model->isGroup(index.row()))
        return QSize(width, GroupHeaderPainter::height(model->groupContent(index.row())));
    return QSize(width, BillRowPainter::height(model->billContent(index.row())));
}

BillListView::BillListView(QWidget *parent) : QListView(parent), m_model(new BillListModel(this))
{
    setModel(m_model);
    setItemDelegate(new BillListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, &BillListView::onClicked);
    connect(&BillThumbnailCache::instance(), &BillThumbnailCache::loaded, viewport(), [this] { viewport()->update(); });
}

void BillListView::onClicked(const QModelIndex &index)
{
    if (!index.isValid() || m_model->isFooter(index.row()))
        return;
    if (m_model->isGroup(index.row())) {
        Q_EMIT groupClicked(index.row());
        return;
    }
    const Bill *bill = m_model->billAt(index.row());
    if (m_canClick && bill)
        showSheet(this, new BillPreviewSheet(*bill), {.compatForPC = true});
}
