#pragma once

#include "core/bean/book.h"

#include <QString>

// The rules of the book lists and cards, free of widgets.
namespace BookUi {
// Width-to-height ratio of a book's header card (and of the cover tiles that preview it).
inline constexpr double kHeaderRatio = 2.4785714285714286;

// Columns of the book grid: one for at most one book, otherwise two, or three in a
// landscape window or on an iPad.
int gridColumns(int bookCount, bool landscape, bool ipad);

// The second line of a book's chooser row: "已隐藏" for a hidden book, then for a shared book
// "成员数: " and the member count, with nothing between the two parts. Empty for a shown book
// of one member.
QString chooseRowSubtitle(const Book &book);

// What a tap on a book's card does.
enum class TapGuard {
    Allowed, // the tap callback runs
    Hidden,  // refused with the toast "已隐藏账本不支持选择"
    Current, // the current book: nothing happens
};
// Free selection (a filter of several books) lets every tap through.
TapGuard checkTap(const Book &book, bool isCurrentBook, bool freeSelection);

// Corner radius of a book card.
inline int cardRadius(bool largeCorners)
{
    return largeCorners ? 12 : 8;
}
// The padding around a card's more and check icons.
inline int cardIconPadding(bool ipad)
{
    return ipad ? 24 : 12;
}
} // namespace BookUi
