#pragma once

#include "core/bean/book.h"

#include <functional>
#include <optional>

// The current book, as records and tables need it (a new whole-book budget, the day's last
// bill, a category budget's use). The book manager installs the provider when it is made and
// keeps it for the run; without it there is no current book and the id is the default book's.
namespace CurrentBook {
using Provider = std::function<const std::optional<Book> &()>;
void setProvider(Provider provider);
// The current book; none before the book manager's first init.
const std::optional<Book> &book();
// The current book's id; Book::DEFAULT_BOOK_ID when there is none.
qint64 id();
} // namespace CurrentBook
