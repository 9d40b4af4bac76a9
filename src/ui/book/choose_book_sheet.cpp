/*
 * Fills a book chooser sheet from two sources and turns each book into a tappable row. The base
 * template drives it through the overrides: the stored rows, the question whether they are stale,
 * the server's rows and the widget for a row. Both lists pass through the same filter step, so an
 * empty result from either source still offers one book. The presenter does the loading and keeps
 * the time stamps; the sheet hands it the visibility filter it was built with.
 */
#include "ui/book/choose_book_sheet.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"

ChooseBookSheet::ChooseBookSheet(std::function<void(const Book &)> callback, const QString &title, int filter,
                                 std::optional<qint64> selectedBookId, QWidget *parent)
    : AbsListSheetState<Book>({.title = title}, parent), m_callback(std::move(callback)), m_filter(filter),
      m_selectedBookId(selectedBookId)
{
    setObjectName(QStringLiteral("chooseBookSheet"));
}

bool ChooseBookSheet::isStale(int filter)
{
    return BookListPresenterImpl::isListExpired(filter, kRefreshIntervalMs);
}

// An empty list becomes a list with the default book as its one entry, so the result has at least
// one row; a non-empty list comes back unchanged and gets no default book added.
QList<Book> ChooseBookSheet::_filterBookList(const QList<Book> &list)
{
    if (!list.isEmpty())
        return list;
    return {Book::newDefaultBook(Book::Texts::Catalogue)};
}

QCoro::Task<std::optional<QList<Book>>> ChooseBookSheet::loadFromDB()
{
    co_return _filterBookList(m_presenter.loadFromDB(m_filter));
}

// The rows are ignored on purpose: loadFromDB never hands over an empty list, so their number
// cannot tell whether books are stored. Only the stamps decide.
QCoro::Task<bool> ChooseBookSheet::needRefresh(QList<Book>)
{
    co_return isStale(m_filter);
}

QCoro::Task<std::optional<QList<Book>>> ChooseBookSheet::loadFromAPI()
{
    const std::optional<QList<Book>> list = co_await m_presenter.loadFromAPI(m_filter);
    // A failed load keeps the rows shown (the template's rule) instead of the default book alone.
    if (!list)
        co_return std::nullopt;
    co_return _filterBookList(*list);
}

QWidget *ChooseBookSheet::buildItem(const Book &book, int)
{
    // The test for a selection comes first because two empty optionals compare equal: without it,
    // a book with no id would be shown as checked when nothing is selected.
    const bool selected = m_selectedBookId && book.bookid == m_selectedBookId;
    return new BookItemForChooseWidget(book, selected, m_callback);
}

QList<ActionItem> ChooseBookSheet::buildActions()
{
    return {ActionItem{S::common_manage(), QIcon(), [this] { gotoPage(this, new BookListPage(1)); }}};
}
