/*
 * Builds the widgets that show a category: its icon, a grid cell for picking, the grid of
 * sub-categories, and the rows for managing, sorting and choosing. The larger builders are put
 * together from the smaller ones: the sub-category grid uses the select cell, which uses the base
 * cell, which uses the icon view. The widgets keep no link to the data they were built from;
 * names, flags and categories are copied into labels, properties and callbacks, so a change in the
 * data needs a new widget. Each builder returns a widget without a parent, which the caller has to
 * place in a layout or give a parent.
 */
#include "ui/category/category_item.h"

#include "core/i18n/s.h"
#include "core/utils/text_utils.h"
#include "ui/base/base.h"
#include "ui/category/category_submit_page.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The badge of a category with sub-categories: a small rounded square in the card colour at
// the icon's bottom right, holding three dots.
class SubBadge : public QWidget
{
public:
    SubBadge(int size, bool selected, QColor selectedColor, QWidget *parent)
        : QWidget(parent), m_selected(selected), m_selectedColor(std::move(selectedColor))
    {
        setFixedSize(size, size);
        // Lets presses on the badge fall through to the cell or row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("categorySubBadge"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = ThemeManager::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.cardColor);
        // Half the width as radius on a square widget makes the badge a full circle.
        const qreal r = width() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
        // The selected colour counts only when it is valid; a default QColor() is not, and the
        // dots then keep the hint colour even in a selected cell.
        const QColor dot = m_selected && m_selectedColor.isValid() ? m_selectedColor : theme.hintColor;
        p.setBrush(dot);
        // For a 14 px badge the dots are 2 px wide and 3.2 px apart, centred at x = 3.8, 7 and
        // 10.2. The lower bound of 1.5 keeps them visible on small badges.
        const qreal d = qMax(1.5, width() / 7.0);
        const qreal y = height() / 2.0;
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(width() / 2.0 + i * d * 1.6, y), d / 2, d / 2);
    }

private:
    bool m_selected;
    QColor m_selectedColor;
};

// A cell that runs its action on a tap and, when given, another on a long press (or on a
// right click on desktops).
class PressCell : public PNInkWell
{
public:
    explicit PressCell(std::function<void()> longPress) : m_longPress(std::move(longPress))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(500);
        // The flag is set before the action runs, so that the release that follows is recognised
        // as the end of a long press.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longPressed = true;
            if (m_longPress)
                m_longPress();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Reset on each press; otherwise one long press would swallow the release of later taps.
        m_longPressed = false;
        // A right click runs the long-press action at once and is kept from PNInkWell. Without
        // such an action it is treated like any other press.
        if (event->button() == Qt::RightButton && m_longPress) {
            m_longPress();
            return;
        }
        if (m_longPress)
            m_timer.start();
        PNInkWell::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release before 500 ms stops the timer, so letting go after 300 ms is an ordinary tap.
        // After 600 ms the action has already run, and the release is not passed on, so that no
        // tap follows it.
        m_timer.stop();
        if (m_longPressed)
            return;
        PNInkWell::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_longPress;
    QTimer m_timer;
    bool m_longPressed = false;
};

// A right click on the widget (or its menu key) runs the action: the desktop way to a row's
// options.
void onRightClick(QWidget *widget, std::function<void()> action)
{
    // With this policy Qt emits a signal for a context menu request instead of calling the
    // widget's own handler. The widget is also the connection's context, so the action is dropped
    // together with it.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [action = std::move(action)] {
        if (action)
            action();
    });
}

TextStyle mediumTitle()
{
    return ThemeManager::current().textTheme.titleMedium;
}

QLabel *nameLabel(const QString &name, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(name, std::move(style));
    // Keeps a name that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// Used wherever iconSize is left at 0 or below. The indent of sub-categories in
// buildCategoryItemForChooseSheet() is matched to this value, so change both together.
int getCategoryIconSize()
{
    return 34;
}

int getCategoryTextSize()
{
    return 12;
}

// An unselected icon gets the hint colour at a tenth of its opacity, whatever selectedColor says.
// A selected one falls back to the theme's secondary colour when no valid colour is given.
QColor getCategoryIconBgColor(bool selected, const QColor &selectedColor)
{
    const ThemeData &theme = ThemeManager::current();
    if (!selected)
        return withOpacity(theme.hintColor, 0.1);
    return selectedColor.isValid() ? selectedColor : theme.scheme.secondary;
}

// White is meant for the filled background of a selected icon. Otherwise the title colour is used
// in the dark theme and the small body text's colour in the light one.
QColor getCategoryIconColor(bool selected)
{
    if (selected)
        return Qt::white;
    const ThemeData &theme = ThemeManager::current();
    return isDarkTheme() ? theme.textTheme.titleMedium.color : theme.textTheme.bodySmall.color;
}

// The box has a fixed size and places its children by hand, without a layout. It ignores the
// mouse, so the cell or row around it receives the press.
QWidget *buildCategoryIconView(const QString &name, const QString &icon, CategoryIconViewOptions options)
{
    const int size = options.iconSize > 0 ? options.iconSize : getCategoryIconSize();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("categoryIcon"));
    box->setFixedSize(size, size);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor bg =
        options.withBg ? getCategoryIconBgColor(options.isSelected, options.selectedColor) : QColor(Qt::transparent);
    CircleImage *circle =
        buildCircleImage(size, bg, icon, getCategoryIconColor(options.isSelected), QIcon(), getCategoryFirstChar(name));
    circle->setParent(box);
    circle->setGeometry(0, 0, size, size);
    if (options.withSub) {
        // A 34 px icon gets a badge of 14 px (13.6 rounded), placed at 20,20 so that it ends flush
        // with the bottom right corner. It becomes a child after the circle and therefore lies
        // above it.
        const int badge = qRound(size * 0.4);
        auto *sub = new SubBadge(badge, options.isSelected, options.selectedColor, box);
        sub->move(size - badge, size - badge);
    }
    return box;
}

// The common cell: icon above name, both centred by the stretches at the two ends of the column.
// Icon and label ignore the mouse, so the whole cell acts as one target for tap and long press.
QWidget *buildCategoryItemBase(const QString &name, const QString &icon, bool selected, const QColor &selectedColor,
                               std::function<void()> onTap, CategoryItemBaseOptions options)
{
    auto *cell = new PressCell(options.longPressCallback);
    cell->setObjectName(QStringLiteral("categoryCell"));
    cell->setProperty("categoryName", name);
    cell->setOnTap(std::move(onTap));
    if (options.withRipple)
        cell->setSurface([] { return QColor(Qt::transparent); }, CornerRadii::all(8));
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    const int size = options.iconSize > 0 ? options.iconSize : getCategoryIconSize();
    QWidget *iconView = nullptr;
    // A ready-made icon takes precedence over the icon text. This branch draws no sub-category
    // badge, so withSub has an effect only in the other one.
    if (!options.iconData.isNull()) {
        const QColor bg = options.withBg ? getCategoryIconBgColor(selected, selectedColor) : QColor(Qt::transparent);
        iconView = buildCircleImage(size, bg, QString(), getCategoryIconColor(selected), options.iconData);
        iconView->setFixedSize(size, size);
        iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        iconView = buildCategoryIconView(name, icon,
                                         {.iconSize = size,
                                          .isSelected = selected,
                                          .selectedColor = selectedColor,
                                          .withBg = options.withBg,
                                          .withSub = options.withSub});
    }
    column->addWidget(iconView, 0, Qt::AlignHCenter);
    // The style function captures the selection by value and reads the theme when it is called, so
    // it does not depend on this call's arguments staying alive.
    auto *label = nameLabel(name, [selected, selectedColor] {
        const QColor color = selected
                                 ? (selectedColor.isValid() ? selectedColor : ThemeManager::current().scheme.secondary)
                                 : mediumTitle().color;
        return mediumTitle().withSize(getCategoryTextSize()).withColor(color);
    });
    label->setObjectName(QStringLiteral("categoryCellName"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return cell;
}

// Shows a category, or a category together with one of its sub-categories, as a cell. The choice
// of sub-category affects only what is shown: onClick still receives the category itself and the
// given position.
QWidget *buildCategoryItemForSelect(int position, const Category &category, bool selected,
                                    std::function<void(const Category &, int)> onClick, const QColor &selectedColor,
                                    CategoryItemForSelectOptions options)
{
    QString name = category.name.value_or(QString());
    QString icon = category.icon.value_or(QString());
    if (options.subCate) {
        // Food with the sub-category Lunch is shown as "Food-Lunch". The icon changes only if the
        // sub-category has a non-empty one; otherwise the parent's icon stays.
        name += u'-' + options.subCate->name.value_or(QString());
        if (options.subCate->icon && !options.subCate->icon->isEmpty())
            icon = *options.subCate->icon;
    }
    // The category is copied into the callback because the reference passed in may be gone by the
    // time of the tap.
    return buildCategoryItemBase(name, icon, selected, selectedColor,
                                 [onClick, category, position] {
                                     if (onClick)
                                         onClick(category, position);
                                 },
                                 {.longPressCallback = options.longPressCallback,
                                  .withBg = options.withBg,
                                  .withRipple = options.withRipple,
                                  .withSub = category.getSubListCount() > 0});
}

// Lays out the sub-categories with the cell for adding one at the end. Tap and long press both
// report the parent along with the sub-category, so the receiver need not look it up.
QWidget *buildCategorySubList(const Category &parent, SubCategoryTap onSubTap)
{
    const QSizeF window = Responsive::windowSize(Navigator::root());
    // The desktop test comes first and the tablet test second, so the widest layout that applies
    // wins: 12, 6 or else 5 columns of square cells.
    const int columns = Responsive::isDesktop(window) ? 12 : (Responsive::isTablet(window) ? 6 : 5);
    auto *grid = new PNGridView(GridShape{.columns = columns, .aspectRatio = 1.0});
    grid->setObjectName(QStringLiteral("categorySubGrid"));
    QList<QWidget *> cells;
    // A category without a list of sub-categories still gets the grid, holding just the add cell.
    if (parent.subList) {
        for (const Category &sub : *parent.subList) {
            // A right click offers the sub-category's options, as a tap does.
            QWidget *cell = buildCategoryItemForSelect(0, sub, false,
                                                       [parent, onSubTap](const Category &chosen, int) {
                                                           if (onSubTap)
                                                               onSubTap(parent, chosen);
                                                       },
                                                       QColor(),
                                                       {.longPressCallback =
                                                            [parent, onSubTap, sub] {
                                                                if (onSubTap)
                                                                    onSubTap(parent, sub);
                                                            },
                                                        .withBg = false});
            cell->setParent(grid);
            cells << cell;
        }
    }
    // Opens the submit page with this category as the parent. The callback may hold the bare grid
    // pointer because the cell is made a child of the grid below and is destroyed with it.
    QWidget *add = buildCategoryItemBase(
        QStringLiteral("添加子类"), QString(), false, QColor(),
        [grid, parent] { gotoPage(grid, new CategorySubmitPage(std::nullopt, std::nullopt, std::nullopt, parent)); },
        {.iconData = PNIcons::add(), .withBg = false});
    add->setObjectName(QStringLiteral("categoryAddSub"));
    add->setParent(grid);
    cells << add;
    grid->setCells(cells);
    return grid;
}

// Builds the row and, when expanded, the sub-category grid beneath it. The expanded state is fixed
// at construction: the arrow does not toggle anything itself, and the caller's onTap has to build
// the item anew to open or close it.
QWidget *buildCategoryItemForManage(const Category &category, bool expanded, CategoryTap onTap, CategoryTap onMore,
                                    SubCategoryTap onSubTap)
{
    auto *item = new PNInkWell;
    item->setObjectName(QStringLiteral("categoryManageItem"));
    item->setProperty("categoryId", category.id.value_or(0));
    item->setSurface([] { return ThemeManager::current().cardColor; });
    item->setDividers(1, 0);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The row is a box of its own inside the item, so tap and right click belong to the row and
    // not to the grid below it.
    auto *rowBox = new PNInkWell;
    rowBox->setObjectName(QStringLiteral("categoryManageRow"));
    rowBox->setOnTap([onTap, category] {
        if (onTap)
            onTap(category);
    });
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    auto *arrow = new PNIconView(expanded ? PNIcons::arrowDown() : PNIcons::arrowRight(), 24,
                                 [] { return ThemeManager::current().hintColor; });
    arrow->setObjectName(QStringLiteral("categoryExpandArrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    row->addWidget(buildCategoryIconView(category.name.value_or(QString()), category.icon.value_or(QString()),
                                         {.withBg = false, .withSub = category.getSubListCount() > 0}));
    row->addSpacing(12);
    auto *name = nameLabel(category.name.value_or(QString()), [] { return mediumTitle(); });
    name->setObjectName(QStringLiteral("categoryManageName"));
    // Without this the label could take the mouse events meant for the row; the arrow and the icon
    // are set up the same way.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    auto *more = new PNButtonBase;
    more->setObjectName(QStringLiteral("categoryMoreButton"));
    more->addContent(new PNIconView(PNIcons::moreVert(), 24, [] { return ThemeManager::current().hintColor; }));
    more->setPadding(QMargins(8, 8, 8, 8));
    more->setOnPressed([onMore, category] {
        if (onMore)
            onMore(category);
    });
    row->addWidget(more);
    // A right click on the row offers the same options as its more button.
    onRightClick(rowBox, [onMore, category] {
        if (onMore)
            onMore(category);
    });
    column->addWidget(rowBox);

    // A collapsed item builds no grid at all. This is the only use of onSubTap, which is why it
    // can be moved.
    if (expanded) {
        auto *indent = new QWidget;
        auto *box = new QHBoxLayout(indent);
        box->setContentsMargins(24, 0, 0, 0);
        box->addWidget(buildCategorySubList(category, std::move(onSubTap)));
        column->addWidget(indent);
    }
    return item;
}

// Takes no callbacks: CateSortPage puts the row into a PNReorderableList, which reports the drag
// by its old and new index.
QWidget *buildCategoryItemForSort(const Category &category)
{
    auto *item = new PNInkWell;
    item->setObjectName(QStringLiteral("categorySortItem"));
    item->setProperty("categoryId", category.id.value_or(0));
    item->setSurface([] { return ThemeManager::current().cardColor; });
    item->setDividers(0, 1);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);
    row->addWidget(buildCategoryIconView(category.name.value_or(QString()), category.icon.value_or(QString())));
    row->addSpacing(12);
    auto *name = nameLabel(category.name.value_or(QString()), [] { return mediumTitle(); });
    name->setObjectName(QStringLiteral("categorySortName"));
    row->addWidget(name, 1);
    return item;
}

// The key is kept as the rowKey property beside the category id, which is 0 when the category has
// none.
QWidget *buildCategoryItemForChooseSheet(const QString &key, const Category &category, CategoryTap onTap)
{
    auto *item = new PNInkWell;
    item->setObjectName(QStringLiteral("categoryChooseItem"));
    item->setProperty("rowKey", key);
    item->setProperty("categoryId", category.id.value_or(0));
    item->setSurface([] { return ThemeManager::current().cardColor; });
    item->setDividers(0, 0.5);
    item->setOnTap([onTap, category] {
        if (onTap)
            onTap(category);
    });
    auto *row = new QHBoxLayout(item);
    // 62 is the parent row's margin of 16 plus the 34 px icon and the 12 px gap, so a
    // sub-category's icon starts exactly where its parent's name does.
    row->setContentsMargins(category.isParent() ? 16 : 62, 8, 16, 8);
    row->setSpacing(0);
    row->addWidget(buildCategoryIconView(category.name.value_or(QString()), category.icon.value_or(QString())));
    row->addSpacing(12);
    auto *name = nameLabel(category.name.value_or(QString()), [] { return mediumTitle(); });
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    return item;
}
