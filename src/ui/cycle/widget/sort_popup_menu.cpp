/*
 * Builds a popup of sort orders, places it beside an anchor and reports the chosen order.
 * showSortPopupMenu hands the menu to the navigator as a modal with a placement function, and a
 * tap on an item goes through choose, which closes the route and then runs the callback. Labels,
 * codes and items are parallel lists, so one index addresses the same entry in all three. The menu
 * does not change its own current order; the caller passes the new one when it opens the next
 * menu.
 */
#include "ui/cycle/widget/sort_popup_menu.h"

#include "core/i18n/s.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

SortPopupMenu::SortPopupMenu(QStringList items, SortFilter current, std::function<void(SortFilter)> onChoose,
                             QList<int> codes, QWidget *parent)
    : QWidget(parent), m_labels(std::move(items)), m_current(current), m_onChoose(std::move(onChoose)),
      m_codes(std::move(codes))
{
    // A list of the wrong length is discarded whole: three labels with two codes get the codes 0,
    // 1, 2. The default empty list takes the same path, so the lookups by index below stay in
    // range.
    if (m_codes.size() != m_labels.size()) {
        m_codes.clear();
        for (int code = 0; code < m_labels.size(); ++code)
            m_codes << code;
    }
    setObjectName(QStringLiteral("sortPopupMenu"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("sortPopupMenuHeader"));
    header->setFixedHeight(kItemHeight);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 4, 16, 4);
    headerColumn->setSpacing(0);
    headerColumn->addStretch(1);
    headerColumn->addWidget(
        new StyledLabel(S::installment_sort_title(), [] { return ThemeManager::current().appBarToolbarTextStyle; }));
    headerColumn->addWidget(new StyledLabel(S::installment_sort_subtitle(), [] { return buildHintTextStyle(); }));
    headerColumn->addStretch(1);
    column->addWidget(header);

    for (int index = 0; index < m_labels.size(); ++index) {
        const int code = m_codes.at(index);
        // If the current order matches none of the codes, no item is highlighted and no arrow
        // appears.
        const bool chosen = code == m_current.sortBy;
        auto *item = new PNInkWell;
        item->setObjectName(QStringLiteral("sortPopupMenuItem"));
        item->setProperty("code", code);
        item->setProperty("chosen", chosen);
        item->setAccessibleName(m_labels.at(index));
        item->setFixedHeight(kItemHeight);
        item->setCursor(Qt::PointingHandCursor);
        item->setOnTap([this, code] { choose(code); });
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(6);
        auto *text = new StyledLabel(m_labels.at(index), [chosen] {
            const ThemeData &t = ThemeManager::current();
            return chosen ? t.textTheme.bodyMedium.withColor(t.scheme.secondary) : t.textTheme.bodyMedium;
        });
        text->setObjectName(QStringLiteral("sortPopupMenuText"));
        // Lets a press on the text reach the ink well beneath it, so the whole row reacts as one
        // target. The arrow does the same.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text);
        if (chosen) {
            auto *arrow =
                new PNIconView(PNIcons::asset(m_current.asc ? QStringLiteral("assets/icons/arrow_upward.svg")
                                                            : QStringLiteral("assets/icons/arrow_downward.svg")),
                               16, [] { return ThemeManager::current().scheme.secondary; });
            arrow->setObjectName(m_current.asc ? QStringLiteral("sortArrowUp") : QStringLiteral("sortArrowDown"));
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(arrow);
        }
        row->addStretch(1);
        column->addWidget(item);
        m_items << item;
    }
}

PNInkWell *SortPopupMenu::item(int code) const
{
    // A code that is not in the menu gives -1 and so null; a repeated code gives its first item.
    const qsizetype index = m_codes.indexOf(code);
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void SortPopupMenu::choose(int code)
{
    // With code 1 ascending as the current order, tapping 1 gives 1 descending, while tapping 2
    // gives 2 ascending.
    const SortFilter next(code, code == m_current.sortBy ? !m_current.asc : m_current.asc);
    // Closing the route may destroy this menu along with m_onChoose, so the callback is copied to
    // the stack first. After the close, only local variables are used.
    std::function<void(SortFilter)> onChoose = m_onChoose;
    if (Route *route = Route::of(this))
        route->close();
    if (onChoose)
        onChoose(next);
}

QRect SortPopupMenu::placement(const QSize &area, const QRect &anchor, const QSize &menu)
{
    const int margin = 8;
    int x = anchor.left();
    // Prefers the space above the anchor with a gap of 4. For a menu 160 high and an anchor at y
    // 540, the top is 540 - 160 - 4 = 376.
    int y = anchor.top() - menu.height() - 4;
    if (y < margin)
        y = qMin(anchor.bottom() + 4, area.height() - menu.height() - margin);
    // In an area 400 wide, an anchor at x 250 is pulled back to 400 - 200 - 8 = 192. The inner
    // qMax keeps the upper bound from dropping below the lower one in an area narrower than the
    // menu, which then starts at the left margin.
    x = qBound(margin, x, qMax(margin, area.width() - menu.width() - margin));
    // For a menu taller than the area the limit above can be negative; the top edge wins, and the
    // overflow is at the bottom.
    y = qMax(margin, y);
    return QRect(x, y, menu.width(), menu.height());
}

void SortPopupMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = ThemeManager::current();
    // A soft shadow under a rounded card.
    for (int i = 3; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        // The widest ring comes first with alpha 10 and the narrowest last with alpha 30, so the
        // shadow darkens towards the card. Each ring is shifted down by 1.
        p.setBrush(QColor(0, 0, 0, 10 * (4 - i)));
        p.drawRoundedRect(QRectF(rect()).adjusted(3 - i, 3 - i + 1, i - 3, i - 3 + 1), 6, 6);
    }
    // The dialog colour with a thin outline, so the menu stands apart from the cards under it
    // in the dark look too.
    paintShape(p, QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5),
               ShapeBorder{CornerRadii::all(6), BorderSide{t.dividerColor, 1}}, t.dialogBackgroundColor);
}

RouteHandle showSortPopupMenu(QWidget *anchor, QStringList items, SortFilter current,
                              std::function<void(SortFilter)> onChoose, QList<int> codes)
{
    Navigator *navigator = Navigator::of(anchor);
    // The menu is not created and onChoose will not run; the caller gets a default handle.
    if (!navigator) {
        qWarning() << "========= a sort menu without a navigator";
        return {};
    }
    auto *menu = new SortPopupMenu(std::move(items), current, std::move(onChoose), std::move(codes));
    menu->adjustSize();
    QPointer<QWidget> anchorGuard(anchor);
    QPointer<Navigator> navGuard(navigator);
    ModalOptions options;
    options.dismissible = true;
    // Fully transparent, so the page behind is not dimmed while the menu is open.
    options.barrierColor = QColor(0, 0, 0, 0);
    // Runs when the navigator asks for a position, by which time the anchor may be gone, for
    // example after its button row was rebuilt. The menu is then placed around an empty rectangle
    // at the centre of the area.
    options.placement = [anchorGuard, navGuard](const QSize &area, const QWidget *frame) {
        QRect at;
        if (anchorGuard && navGuard)
            at = QRect(anchorGuard->mapTo(navGuard.data(), QPoint(0, 0)), anchorGuard->size());
        else
            at = QRect(area.width() / 2, area.height() / 2, 0, 0);
        return SortPopupMenu::placement(area, at, frame->sizeHint());
    };
    return navigator->showModal(menu, std::move(options));
}
