/*
 * Answers what the current book is by calling one installed provider; until one is set, the
 * answers are an empty book and the default id.
 */
#include "core/bean/current_book.h"

namespace {
CurrentBook::Provider &provider()
{
    static CurrentBook::Provider p;
    return p;
}
} // namespace

void CurrentBook::setProvider(Provider p)
{
    provider() = std::move(p);
}

const std::optional<Book> &CurrentBook::book()
{
    // Returned by reference, so it must outlive the call.
    static const std::optional<Book> none;
    return provider() ? provider()() : none;
}

qint64 CurrentBook::id()
{
    const std::optional<Book> &current = book();
    return current ? current->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
}
