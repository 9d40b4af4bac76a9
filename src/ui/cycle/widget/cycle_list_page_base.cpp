/*
 * Builds the shared frame of a list tab and rebuilds its two changing parts, the scrolled body and
 * the floating buttons, from what the subclass reports. Pull and press handlers lead back into the
 * subclass's virtual methods, which load data, open the form or open the menu. After its data
 * changes, the subclass calls rowsChanged, which rebuilds the rows and, if needed, the buttons.
 * Buttons and old bodies are retired with deleteLater, so the member pointers are moved to the new
 * widgets at once.
 */
#include "ui/cycle/widget/cycle_list_page_base.h"

#include "core/i18n/s.h"
#include "ui/base/decorations.h"
#include "ui/cycle/widget/cycle_scroll.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/cycle/widget/sort_popup_menu.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Serves as the row's height and as the smallest width and height of each button, which keeps an
// icon-only button from getting narrower than it is tall.
constexpr int kButtonHeight = 44;
constexpr int kButtonBottom = 16;

// A raised button in the elevated buttons' colours.
PNButtonBase *raisedButton(const QString &name)
{
    auto *button = new PNButtonBase;
    button->setObjectName(name);
    button->setSurface([] { return ThemeManager::current().elevatedButtonBackground; }, 6);
    button->setMinimumButtonSize(QSize(kButtonHeight, kButtonHeight));
    button->setPadding(QMargins(12, 0, 12, 0));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCoro::Task<> refreshWhileAlive(QPointer<CycleListPageBase> page)
{
    if (page)
        co_await page->startRefresh();
}
} // namespace

// Builds no rows or buttons, because rowCount, addRows and tipTexts are pure virtual and the
// subclass is not constructed yet. The subclass makes the first rebuild calls itself.
CycleListPageBase::CycleListPageBase(const QString &namePrefix, const QMargins &tipsMargins,
                                     std::function<void()> onLoadFinished, QWidget *parent)
    : QWidget(parent), m_namePrefix(namePrefix), m_tipsMargins(tipsMargins),
      m_onLoadFinished(std::move(onLoadFinished))
{
    setObjectName(m_namePrefix + QLatin1String("ListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = buildPrimaryScrollArea(m_namePrefix + QLatin1String("ListScroll"));
    QPointer<CycleListPageBase> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> { return refreshWhileAlive(self); });
    m_indicator->setObjectName(m_namePrefix + QLatin1String("RefreshIndicator"));
    layout->addWidget(m_indicator);

    // A child of the page but not part of its layout, so it floats over the list and gets its
    // geometry from placeButtons.
    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(m_namePrefix + QLatin1String("ButtonRow"));
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
}

void CycleListPageBase::finishLoad()
{
    if (m_onLoadFinished)
        m_onLoadFinished();
}

void CycleListPageBase::showSortMenu(QStringList labels, SortFilter current, std::function<void(SortFilter)> onChoose,
                                     QList<int> codes)
{
    m_sortMenu =
        showSortPopupMenu(m_sortButton, std::move(labels), std::move(current), std::move(onChoose), std::move(codes));
}

void CycleListPageBase::closeSortMenu()
{
    m_sortMenu.close();
}

void CycleListPageBase::rowsChanged(qsizetype rowsBefore)
{
    // rowCount() already gives the new number here, so the caller must note rowsBefore ahead of
    // the change. Going from 3 to 4 rows compares false with true and rebuilds the buttons; going
    // from 4 to 9 leaves them alone.
    const bool buttonsChange = (rowsBefore >= kSortButtonFrom) != (rowCount() >= kSortButtonFrom);
    rebuildRows();
    if (buttonsChange)
        rebuildButtons();
}

void CycleListPageBase::rebuildRows()
{
    auto *body = new QWidget;
    body->setObjectName(m_namePrefix + QLatin1String("ListBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    addRows(column);

    auto *tips = new QWidget;
    tips->setObjectName(m_namePrefix + QLatin1String("Tips"));
    auto *tipsColumn = new QVBoxLayout(tips);
    tipsColumn->setContentsMargins(m_tipsMargins);
    tipsColumn->setSpacing(8);
    for (const QString &text : tipTexts()) {
        auto *tip = new StyledLabel(text, [] { return buildHintTextStyle(); });
        tip->setTextFormat(Qt::PlainText);
        tip->setWordWrap(true);
        tipsColumn->addWidget(tip);
    }
    column->addWidget(tips);
    // Takes the spare height, so a short list stays packed at the top.
    column->addStretch(1);

    replaceScrollBody(m_scroll, body);
    // rowWidgets() searches this body, so it finds the new rows and not the old ones still waiting
    // for deletion.
    m_body = body;
}

void CycleListPageBase::rebuildButtons()
{
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget is deleted later because the rebuild may run inside that button's own press handler,
    // and hidden now so it does not show beside its successor.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old button still exists until the event loop deletes it, so the QPointer would not be
    // null by itself. With fewer than four rows, sortButton() must return null straight away.
    m_sortButton = nullptr;
    if (rowCount() >= kSortButtonFrom) {
        PNButtonBase *sort = raisedButton(m_namePrefix + QLatin1String("SortButton"));
        sort->setToolTip(S::installment_sort_title());
        sort->setAccessibleName(S::installment_sort_title());
        sort->addContent(
            new PNIconView(PNIcons::sort(), 22, [] { return ThemeManager::current().elevatedButtonForeground; }));
        sort->setOnPressed([this] { openSortMenu(); });
        row->addWidget(sort);
        m_sortButton = sort;
    }
    PNButtonBase *add = raisedButton(m_namePrefix + QLatin1String("AddButton"));
    add->addLabel(S::common_add_with_plus(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyLarge.withColor(t.elevatedButtonForeground).withWeight(500);
    });
    add->contentRow()->setAlignment(Qt::AlignCenter);
    add->setOnPressed([this] { startAdd(); });
    // The stretch gives this button all the width the sort button leaves, or the whole row when it
    // stands alone.
    row->addWidget(add, 1);
    m_addButton = add;
    placeButtons();
}

void CycleListPageBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void CycleListPageBase::placeButtons()
{
    // In a page 600 high the row starts at 600 - 16 - 44 = 540 and ends 16 above the foot. Raising
    // it keeps it over the scroll area.
    m_buttonRow->setGeometry(0, height() - kButtonBottom - kButtonHeight, width(), kButtonHeight);
    m_buttonRow->raise();
}
