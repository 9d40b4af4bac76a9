/*
 * Keeps one set of filter values in use for as long as somebody holds it. A static weak pointer
 * finds the set again without owning it, so the last holder's release destroys the set and the
 * next acquire() builds a new one.
 */
#include "ui/statistics/stat_providers.h"

#include "core/bean/current_book.h"

namespace {
std::weak_ptr<StatProviders> &live()
{
    static std::weak_ptr<StatProviders> instance;
    return instance;
}
} // namespace

StatProviders::StatProviders()
{
    if (const std::optional<Book> &book = CurrentBook::book()) {
        statBookFilterProvider.addBook(&*book);
    } else {
        Book defaultBook;
        defaultBook.bookid = Book::DEFAULT_BOOK_ID;
        statBookFilterProvider.addBook(&defaultBook);
    }
}

std::shared_ptr<StatProviders> StatProviders::acquire()
{
    if (auto held = live().lock())
        return held;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<StatProviders> made(new StatProviders());
    live() = made;
    return made;
}

std::shared_ptr<StatProviders> StatProviders::current()
{
    return live().lock();
}

void StatProviders::raiseRefresh()
{
    ++m_refresh;
    Q_EMIT refreshChanged(m_refresh);
}

bool StatProviders::narrowsToServer() const
{
    // The single book added by the constructor does not count as narrowing; a second one does.
    return statDateFilterProvider.shape() == DateFilter::Shape::Range || statBookFilterProvider.books().size() > 1 ||
           !statMemberFilterProvider.members().isEmpty();
}
