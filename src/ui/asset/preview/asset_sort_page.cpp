/*
 * Lets the user drag the accounts of one type into a new order and saves it. The first show
 * schedules load(), which fills m_assets; onReorder() changes that list, and _saveOrders() sends
 * it to the server, then writes it to the device, tells the other pages and closes this one. The
 * widgets hold no state of their own: after each change rebuild() makes them anew from m_assets,
 * m_changed and m_saving, so these must be set before it is called.
 */
#include "ui/asset/preview/asset_sort_page.h"

#include "core/account/account_manager.h"
#include "core/bean/asset_stat.h"
#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/asset_api.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/asset/widget/debt_loan_item.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_reorderable_list.h"
#include "ui/widget/reorder_page_parts.h"

#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

AssetSortPage::AssetSortPage(int type, int stype, int status, QWidget *parent)
    : QWidget(parent), m_type(type), m_stype(stype), m_status(status)
{
    setObjectName(QStringLiteral("assetSortPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // m_assets is still unset here, so this draws just the app bar over an empty page.
    rebuild();
}

void AssetSortPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag covers the time between scheduling and
    // loading, m_assets the time after.
    if (m_assets || m_loadScheduled)
        return;
    m_loadScheduled = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

void AssetSortPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void AssetSortPage::load()
{
    if (m_assets)
        return;
    // An empty result still sets m_assets, so it counts as loaded and is not read again.
    m_assets = AssetDao().listForSort(AccountManager::instance().userId(), m_type, m_stype, m_status);
    rebuild();
}

void AssetSortPage::onReorder(int oldIndex, int newIndex)
{
    if (!m_assets)
        return;
    // newIndex counts positions before the row is taken out, so a move down is one too high.
    // Dragging B in A, B, C, D to between C and D gives 1 and 3; 3 becomes 2, and move(1, 2)
    // yields A, C, B, D. Moving D from 3 to 1 needs no correction.
    if (oldIndex < newIndex)
        --newIndex;
    // Tested after the correction, because a drop at the very end arrives as the size of the list:
    // 4 for four rows, which becomes 3.
    if (oldIndex < 0 || oldIndex >= m_assets->size() || newIndex < 0 || newIndex >= m_assets->size())
        return;
    m_assets->move(oldIndex, newIndex);
    m_changed = true;
    rebuild();
}

QCoro::Task<> AssetSortPage::_saveOrders()
{
    // A second press while the request is running is ignored.
    if (m_saving || !m_assets)
        co_return;
    m_saving = true;
    // Passes the new m_saving on to the save bar.
    rebuild();
    QList<qint64> ids;
    for (const Asset &asset : std::as_const(*m_assets))
        ids << asset.assetId.value_or(0);
    QPointer guard(this);
    const APIResult result = co_await AssetAPI::reorder(AccountManager::instance().userId(), ids);
    // The page may have been closed during the request; then neither the local order nor the event
    // follows.
    if (!guard)
        co_return;
    m_saving = false;
    // m_changed is still true, so the new order and the save button stay and the user can try
    // again.
    if (!result.isSuccess()) {
        rebuild();
        co_return;
    }
    QList<Asset> ordered = *m_assets;
    // The position becomes the sort number: three accounts get 0, 1 and 2, top to bottom.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        ordered[i].sort = int(i);
    AssetDao().reOrder(ordered);
    // Debts are announced by an event of their own that carries the sub-type; the other types use
    // the one that the account list listens to.
    if (m_type == 5)
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshDebtLocal), m_stype);
    else
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
    m_changed = false;
    closeRoute(this);
}

void AssetSortPage::rebuild()
{
    if (m_content) {
        // Not deleted at once, because rebuild() can run inside a signal of the old list or a
        // press of the old save button. Hidden, the old content takes no room in the layout until
        // it goes.
        m_content->hide();
        m_content->deleteLater();
    }
    // Both point into the old content. The save button in particular may not be built again below,
    // so its pointer must not stay behind.
    m_list = nullptr;
    m_saveButton = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar =
        AppTheme::buildAppBar(AssetStat::groupTitle(m_type) + S::asset_sort_title_prefix(), {.tapScrollToTop = true});
    m_appBar->setObjectName(QStringLiteral("assetSortAppBar"));
    column->addWidget(m_appBar);

    if (m_assets) {
        auto *body = new QWidget;
        auto *list = new QVBoxLayout(body);
        list->setContentsMargins(0, 12, 0, 0);
        list->setSpacing(0);
        auto *hint = new StyledLabel(S::category_sort_by_drag(), [] { return buildHintTextStyle(); });
        hint->setAlignment(Qt::AlignCenter);
        list->addWidget(hint);
        auto *rows = new PNReorderableList;
        rows->setObjectName(QStringLiteral("assetSortList"));
        rows->setMargins(QMargins(12, 12, 12, 12));
        rows->setSpacing(8);
        QList<QWidget *> items;
        // A copy, so that the flag set for display does not get into m_assets, which is what is
        // saved.
        for (Asset asset : std::as_const(*m_assets)) {
            asset.isGroupLast = true; // each row a card of its own
            QWidget *row = nullptr;
            if (m_type == 2)
                row = new AssetCreditWidget(asset);
            else if (m_type == 5)
                row = new DebtLoanItemWidget(asset, {}, {}, true);
            else
                row = new AssetCommonWidget(asset);
            row->setProperty("assetId", asset.assetId.value_or(0));
            fitRowForReorder(row);
            items << row;
        }
        rows->setRows(items);
        connect(rows, &PNReorderableList::reordered, this, &AssetSortPage::onReorder);
        m_list = rows;
        list->addWidget(rows);
        list->addSpacing(96);
        list->addStretch(1);
        column->addWidget(buildPrimaryScrollArea(body, QStringLiteral("assetSortScroll")), 1);
    } else {
        column->addStretch(1);
    }
    // The save bar appears with the first move, so an untouched order cannot be sent.
    if (m_changed)
        m_saveButton = addSaveOrdersBar(column, QStringLiteral("assetSort"), QMargins(16, 8, 16, 16), m_saving,
                                        [this] { _saveOrders(); });
    layout()->addWidget(content);
    m_content = content;
}
