#pragma once

#include "core/bean/category.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The category rows and cells that every category page shares, with the sizes and colours
// of a category icon.

int getCategoryIconSize(); // 34
int getCategoryTextSize(); // 12
// Unselected: the hint colour at 10 %; selected: selectedColor, else the accent.
QColor getCategoryIconBgColor(bool selected, const QColor &selectedColor = QColor());
// Selected: white; unselected: the medium title colour in the dark look, the small body colour
// in the light look.
QColor getCategoryIconColor(bool selected);

struct CategoryIconViewOptions
{
    int iconSize = 0; // 0: getCategoryIconSize()
    bool isSelected = false;
    QColor selectedColor;
    bool withBg = true;
    bool withSub = false; // the badge of a category with sub-categories
};
// The circular icon: the picture at the address, else the first character of the name.
QWidget *buildCategoryIconView(const QString &name, const QString &icon, CategoryIconViewOptions options = {});

struct CategoryItemBaseOptions
{
    QIcon iconData; // a glyph in place of an icon picture
    int iconSize = 0;
    std::function<void()> longPressCallback;
    bool withBg = true;
    bool withRipple = true;
    bool withSub = false;
};
// A grid cell: the icon over the name (size 12, one line).
QWidget *buildCategoryItemBase(const QString &name, const QString &icon, bool selected, const QColor &selectedColor,
                               std::function<void()> onTap, CategoryItemBaseOptions options = {});

struct CategoryItemForSelectOptions
{
    std::function<void()> longPressCallback;
    std::optional<Category> subCate;
    bool withBg = true;
    bool withRipple = true;
};
// The cell of one category ("name-sub name" with a sub-category); a tap reports the category
// (never subCate) and the position value.
QWidget *buildCategoryItemForSelect(int position, const Category &category, bool selected,
                                    std::function<void(const Category &, int)> onClick, const QColor &selectedColor,
                                    CategoryItemForSelectOptions options = {});

using CategoryTap = std::function<void(const Category &)>;
using SubCategoryTap = std::function<void(const Category &parent, const Category &sub)>;

// The row of the management list: arrow, icon, name and the "more" button; when expanded the
// sub-category grid under it. On the card colour with a divider line on top.
QWidget *buildCategoryItemForManage(const Category &category, bool expanded, CategoryTap onTap, CategoryTap onMore,
                                    SubCategoryTap onSubTap);
// The parent's sub-categories as a grid (12 columns on desktops, 6 on tablets, 5 on phones),
// then the "添加子类" cell, which opens the category form for a new sub-category of the parent.
QWidget *buildCategorySubList(const Category &parent, SubCategoryTap onSubTap);
// The row of the sort page: icon and name, on the card colour with a divider at the bottom.
QWidget *buildCategoryItemForSort(const Category &category);
// The row of the chooser: sub-categories indented under their parent's name.
QWidget *buildCategoryItemForChooseSheet(const QString &key, const Category &category, CategoryTap onTap);
