/*
 * Shows categories that can be dragged into a new order, keeps that order in memory and sends it
 * off on request. The first show schedules one delayed load, and a placeholder stands in until it
 * is done. After that a drag changes m_list, sets m_changed and rebuilds the content from the
 * list, which brings up the save bar. Saving blocks a second save through m_saving, awaits the
 * presenter and then either closes the page or rebuilds it with the order still unsaved. rebuild()
 * reads m_loaded, m_changed and m_saving, so they must be set before it is called.
 */
#include "ui/category/cate_sort_page.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/category/category_item.h"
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

namespace {
constexpr int kLoadDelayMs = 250;
} // namespace

CateSortPage::CateSortPage(qint64 bookId, int type, std::optional<Category> parent, QWidget *parent_)
    : QWidget(parent_), m_bookId(bookId), m_type(type), m_parent(std::move(parent))
{
    setObjectName(QStringLiteral("cateSortPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    rebuild();
}

QString CateSortPage::_getTitle() const
{
    // Without a parent the plain first-level title is used. A parent named Food gives a title
    // starting with "[Food] ", and a parent without a name gives "[] ".
    if (!m_parent)
        return S::category_sort_level_1();
    return u'[' + m_parent->name.value_or(QString()) + QStringLiteral("] ") + S::category_sort_level_2();
}

void CateSortPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page that is hidden and shown again gets another show event. m_loadScheduled covers the
    // 250 ms wait and m_loaded the time after it, so a later show does not replace an unsaved
    // order.
    if (m_loaded || m_loadScheduled)
        return;
    m_loadScheduled = true;
    QPointer<CateSortPage> self(this);
    QTimer::singleShot(kLoadDelayMs, this, [self] {
        if (self)
            self->loadCategoryList();
    });
}

void CateSortPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void CateSortPage::loadCategoryList()
{
    m_list = m_parent ? m_presenter.loadSubList(m_parent->id.value_or(0)) : m_presenter.loadList(m_bookId, m_type);
    m_loaded = true;
    rebuild();
}

void CateSortPage::_onSortChanged(int oldIndex, int newIndex)
{
    // When the move reports false, list, flags and rows stay as they are and no save bar appears
    // for it.
    if (!moveCategoryByDrag(m_list, oldIndex, newIndex))
        return;
    m_changed = true;
    rebuild();
}

QCoro::Task<> CateSortPage::_saveOrders()
{
    if (m_saving || !m_loaded)
        co_return;
    m_saving = true;
    rebuild();
    // The page may be destroyed while the call is awaited, so no member may be touched afterwards
    // until the guard has been tested.
    QPointer<CateSortPage> guard(this);
    ManagePresenter presenter;
    const bool saved = co_await presenter.reOrder(m_list, m_type, _isSortParent());
    if (!guard)
        co_return;
    m_saving = false;
    // m_changed is still true here, so this rebuild brings the save bar back, no longer marked as
    // saving.
    if (!saved) {
        rebuild();
        co_return;
    }
    m_changed = false;
    closeRoute(this);
}

void CateSortPage::rebuild()
{
    // rebuild() can run inside a signal of the list or button it replaces, so the old content is
    // hidden now and deleted once control is back in the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_rows = nullptr;
    m_saveButton = nullptr;
    if (!m_loaded) {
        auto *empty = new LazyLoadEmptyPage({.title = _getTitle()});
        m_appBar = empty->appBar();
        layout()->addWidget(empty);
        m_content = empty;
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = AppTheme::buildAppBar(_getTitle());
    m_appBar->setObjectName(QStringLiteral("cateSortAppBar"));
    column->addWidget(m_appBar);

    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const bool desktop = DeviceUtils::isPCDevice();
    auto *hint = new StyledLabel(desktop ? S::category_sort_by_desktop() : S::category_sort_by_drag(),
                                 [] { return buildHintTextStyle(); });
    hint->setObjectName(QStringLiteral("cateSortHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setContentsMargins(0, 4, 0, 4);
    list->addWidget(hint);
    auto *rows = new PNReorderableList;
    rows->setObjectName(QStringLiteral("cateSortList"));
    QList<QWidget *> items;
    for (const Category &category : std::as_const(m_list)) {
        QWidget *row = buildCategoryItemForSort(category);
        fitRowForReorder(row);
        items << row;
    }
    rows->setRows(items);
    connect(rows, &PNReorderableList::reordered, this, &CateSortPage::_onSortChanged);
    m_rows = rows;
    list->addWidget(rows);
    list->addSpacing(96);
    list->addStretch(1);
    column->addWidget(buildPrimaryScrollArea(body, QStringLiteral("cateSortScroll")), 1);

    // The callback drops the returned task: a QCoro task starts at once and runs on without being
    // awaited.
    if (m_changed)
        m_saveButton = addSaveOrdersBar(column, QStringLiteral("cateSort"), QMargins(12, 8, 12, 12), m_saving,
                                        [this] { _saveOrders(); });
    layout()->addWidget(content);
    m_content = content;
}
