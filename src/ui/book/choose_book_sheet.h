#pragma once

#include "core/bean/book.h"
#include "core/book/book_list_presenter.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>
#include <optional>

// The sheet with which the user picks a book: the books of a visibility filter (1 the shown
// books, -1 all of them), local rows first and the server's when the local ones are more than
// a day old, each as a chooser row; the selected book's row is checked. "管理" in the title row
// opens the book list over the sheet. The sheet never closes itself: the callback closes it
// and then uses the book.
class ChooseBookSheet : public AbsListSheetState<Book>
{
    Q_OBJECT
public:
    // The server is asked again after this long.
    static constexpr qint64 kRefreshIntervalMs = 24LL * 60 * 60 * 1000;

    ChooseBookSheet(std::function<void(const Book &)> callback, const QString &title, int filter = 1,
                    std::optional<qint64> selectedBookId = std::nullopt, QWidget *parent = nullptr);

    int filter() const { return m_filter; }
    std::optional<qint64> selectedBookId() const { return m_selectedBookId; }

    // Whether the chooser of the filter asks the server: for 1 when the shown books' stamp is
    // missing or older than a day, for -1 when either stamp is. The local rows do not count.
    static bool isStale(int filter);
    // The list as the sheet shows it: the list, or the default book alone for an empty one.
    static QList<Book> _filterBookList(const QList<Book> &list);

protected:
    QCoro::Task<std::optional<QList<Book>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Book>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Book> localRows) override;
    QWidget *buildItem(const Book &book, int index) override;
    QList<ActionItem> buildActions() override;

private:
    std::function<void(const Book &)> m_callback;
    int m_filter;
    std::optional<qint64> m_selectedBookId;
    BookListPresenterImpl m_presenter;
};
