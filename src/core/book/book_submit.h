#pragma once

#include "core/bean/book.h"
#include "core/bean/book_type.h"
#include "core/network/api/book_api.h"

#include <QString>

#include <optional>

// The rules of the book form, free of widgets: the name check, the request, the start day it
// opens with and what a successful save changes on the device.
namespace BookSubmit {
inline constexpr int kMaxNameLength = 20;
// The start days the form offers: 1 (the calendar month) to 28.
inline constexpr int kMaxStartDay = 28;
// The size of a custom cover: 1080 wide, 1080 ÷ the header ratio high, the fraction dropped.
inline constexpr int kCoverWidth = 1080;
inline constexpr int kCoverHeight = 435;

// The toast for a trimmed name that cannot be saved ("请输入账本名称" for an empty one,
// "名称不能超过20个字符" for a longer one); a null text for a good one.
QString nameError(const QString &trimmedName);

// The start day the form opens with: the book's (2 to 31 for a custom month, a day past 28
// kept although the form offers none, -1 for a yearly book), else 1; an unknown period
// setting counts as the calendar month, as the book's months do.
qint64 initialStartDay(const std::optional<Book> &book);

// The period text a start day saves: "y" for -1, "m" and the day for 2 and more, else none.
QString periodText(qint64 startDay);

// The start-day row's text: the day in two digits and "号", or "全年" for a yearly book.
QString startDayText(qint64 startDay);

// The request: the trimmed name, the cover, the type only when one was chosen in create
// mode, the edited book's id in edit mode, and the start day.
BookForm buildRequest(const QString &name, const QString &cover, const std::optional<BookType> &type,
                      const std::optional<Book> &edited, qint64 startDay);

// What follows a successful save of the request with the start day, the server having
// returned `saved`: the edited book takes the saved name and cover and the new period; the
// saved book is stored; "book_refresh_local" goes out with its visibility; when it is the
// current book, it becomes the current book object and "book.submit" goes out with it, and
// "book.rangechanged" too when its period text changed. Gives the edited book as it now is
// (none in create mode).
std::optional<Book> applySaved(const Book &saved, const std::optional<Book> &edited, qint64 startDay);
} // namespace BookSubmit
