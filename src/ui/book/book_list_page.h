#pragma once

#include "core/bean/book.h"
#include "core/book/book_list_presenter.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class PNAppBar;
class PNGridView;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QVBoxLayout;

// The user's books as a grid of cover cards (filter 1), or the hidden books (filter 0). A tap
// on a card makes it the current book and closes the page; its more button opens the book's
// settings. The shown-books page also offers, to a logged-in user, a new book (new, copy,
// join), the hidden books and, on systems without pull to refresh, a refresh button; both
// pages but the hidden one offer the guide. The list loads 250 ms after the page opened,
// local rows first, and again on "book_refresh_local" for this filter (or for any, without
// one).
class BookListPage : public QWidget, public BaseState, public BookListView
{
    Q_OBJECT
public:
    static constexpr int kFirstLoadDelayMs = 250;

    explicit BookListPage(int filter = 1, QWidget *parent = nullptr);
    ~BookListPage() override;

    int filter() const { return m_filter; }
    bool isLoaded() const { return m_loaded; }
    const QList<Book> &books() const { return m_books; }
    QString title() const;

    // Views of the loaded page (null before the first list).
    PNAppBar *appBar() const { return m_appBar; }
    PNGridView *grid() const { return m_grid; }
    PNRefreshAppBarButton *refreshButton() const;
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    // The hidden books' placeholder (its texts and tap), or the 1 × 1 box in its place.
    QWidget *emptyPlaceHolder() const { return m_placeholder; }

    void onGetList(const QList<Book> &list, bool done) override;
    // Loads the list (forced: from the server) with the refresh button's spinner turning.
    QCoro::Task<> _refresh(bool force);

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLoadedView();
    void rebuildContent();
    void updateGridShape();
    QWidget *_buildEmptyPlaceHolder();
    QList<QWidget *> _buildActions();
    void showNewOptions();
    void _chooseBookToCopy();
    QCoro::Task<> _startCopyBook(Book book);
    void _gotoUserGuide();
    void switchTo(const Book &book);

    int m_filter;
    BookListPresenterImpl m_presenter;
    bool m_loaded = false;
    bool m_dialogShowing = false;
    QList<Book> m_books;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_lazyPage = nullptr;
    PNAppBar *m_appBar = nullptr;
    PNGridView *m_grid = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QWidget *m_placeholderBox = nullptr;
    QWidget *m_placeholder = nullptr;
};
