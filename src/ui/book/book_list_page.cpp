/*
 * Shows the account's books of one filter as a grid of cover cards, from which a book can be
 * switched to, opened, added, copied or joined. The page starts with a light loading view;
 * _refresh asks the presenter for books, and the first onGetList replaces that view with the app
 * bar, grid and placeholder box. Later lists, a finished copy and a change between one and several
 * columns go through rebuildContent, which makes new cards from m_books. Work that waits on the
 * network guards against the page being deleted meanwhile.
 */
#include "ui/book/book_list_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/api_configs.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_functions.h"
#include "ui/book/book_items.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/book/join_book_page.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int kMargin = 12;
constexpr int kSpacing = 12;

// The orientation comes from the window around the widget, not from the widget's own shape.
bool isLandscapeWindow(const QWidget *context)
{
    return DeviceUtils::isLandscapeScreen(Responsive::windowSize(context).toSize());
}
} // namespace

// Only the loading view is made here. The grid and its surroundings come with the first list, so
// code that can run earlier has to test m_grid or m_loaded.
BookListPage::BookListPage(int filter, QWidget *parent) : QWidget(parent), m_filter(filter), m_presenter(this)
{
    setObjectName(QStringLiteral("bookListPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_lazyPage = new LazyLoadEmptyPage({.title = title(), .centerTitle = !Responsive::isMobile(this)});
    m_layout->addWidget(m_lazyPage);
}

BookListPage::~BookListPage() = default;

PNRefreshAppBarButton *BookListPage::refreshButton() const
{
    return m_refreshButton;
}

QString BookListPage::title() const
{
    return m_filter == 1 ? S::title_book_manage() : S::title_book_hidden();
}

BaseState::EventMap BookListPage::initEventBus()
{
    // The first entry of the payload, if there is one, is the filter concerned: [1] is ignored by
    // a page with filter 0, while an empty payload refreshes either kind.
    return {{QString::fromLatin1(Events::bookRefreshLocal), [this](const QVariant &payload) {
                 const QVariantList args = payload.toList();
                 if (!args.isEmpty() && args.first().toInt() != m_filter)
                     return;
                 if (isStateStarted())
                     _refresh(false);
             }}};
}

void BookListPage::onStateStarted()
{
    // The timer is bound to this page and dies with it. The state is asked again when it fires,
    // since it may have changed during the delay.
    QTimer::singleShot(kFirstLoadDelayMs, this, [this] {
        if (isStateStarted())
            _refresh(false);
    });
}

// The first load and local events pass force as false; the pull gesture and the refresh button
// pass true.
QCoro::Task<> BookListPage::_refresh(bool force)
{
    // The page can be deleted while the coroutine is suspended, and the lines after the wait would
    // then touch members that no longer exist.
    QPointer<BookListPage> guard(this);
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    co_await m_presenter.refresh(m_filter, force);
    if (!guard)
        co_return;
    // Tested afresh, because onGetList may have created the button during the wait.
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
}

void BookListPage::onGetList(const QList<Book> &list, bool done)
{
    if (!isStateStarted())
        return;
    m_books = list;
    // rebuildContent uses the grid and the placeholder box without a null test, so the first list
    // has to build them before it is called. Later lists find them in place.
    if (!m_loaded) {
        m_loaded = true;
        buildLoadedView();
    }
    rebuildContent();
    if (done && m_refreshButton)
        m_refreshButton->stopRefresh();
}

void BookListPage::buildLoadedView()
{
    // The deletion itself is put off to the event loop; leaving the layout and hiding frees the
    // space at once.
    m_layout->removeWidget(m_lazyPage);
    m_lazyPage->hide();
    m_lazyPage->deleteLater();
    m_lazyPage = nullptr;

    // Building the actions also sets m_refreshButton where the page gets one.
    m_appBar = AppTheme::buildAppBar(
        title(), {.actions = _buildActions(), .centerTitle = !Responsive::isMobile(this), .tapScrollToTop = true});
    m_layout->addWidget(m_appBar);

    auto *body = new QWidget;
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    stack->setSpacing(0);

    m_grid = new PNGridView;
    m_grid->setObjectName(QStringLiteral("bookGrid"));
    auto *gridBox = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->addWidget(m_grid);
    // The stretch takes up spare height, so that a few cards stay at the top instead of spreading
    // out.
    gridColumn->addStretch(1);
    // Always scrollable, so that the pull gesture works however few books there are.
    auto *scroll = new ContentScrollArea(gridBox, true);
    scroll->setProperty("pnPrimaryScroll", true);
    m_indicator = new PNRefreshIndicator(scroll, [this] { return _refresh(true); });
    stack->addWidget(m_indicator, 0, 0);

    m_placeholderBox = new QWidget;
    m_placeholderBox->setObjectName(QStringLiteral("bookEmptyPlaceHolderBox"));
    auto *placeholderLayout = new QVBoxLayout(m_placeholderBox);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    // Shares cell (0, 0) with the indicator, so the two overlap, and it lies on top because it was
    // added later.
    stack->addWidget(m_placeholderBox, 0, 0, Qt::AlignCenter);
    m_layout->addWidget(body, 1);
}

void BookListPage::rebuildContent()
{
    // The cards.
    updateGridShape();
    // Read after the shape was updated for the new number of books, as a single column gives the
    // cards large corners.
    const int columns = m_grid->shape().columns;
    // The old cards are noted before setCells puts the new ones in their place, so that they can
    // be deleted afterwards.
    QList<QWidget *> old = m_grid->cells();
    QList<QWidget *> cells;
    for (const Book &book : std::as_const(m_books)) {
        BookItemOptions options;
        options.selected = BookManager::instance().isCurrentBook(book.bookid.value_or(Book::DEFAULT_BOOK_ID));
        options.onTap = [this](const Book &b) { switchTo(b); };
        options.onMore = [this](const Book &b) { gotoPage(this, new BookDetailPage(b)); };
        options.largeCorners = columns == 1;
        cells << new BookItemWidget(book, options);
    }
    m_grid->setCells(cells);
    // Deferred deletion lets a card finish handling its own event if that is what led here.
    for (QWidget *cell : std::as_const(old))
        cell->deleteLater();

    // The placeholder under them.
    if (m_placeholder) {
        m_placeholderBox->layout()->removeWidget(m_placeholder);
        m_placeholder->hide();
        m_placeholder->deleteLater();
    }
    // There is a placeholder widget in every case, even with books on show; only its kind differs.
    m_placeholder = _buildEmptyPlaceHolder();
    m_placeholderBox->layout()->addWidget(m_placeholder);
}

void BookListPage::updateGridShape()
{
    if (!m_grid)
        return;
    const bool landscape = isLandscapeWindow(this);
    const int columns = BookUi::gridColumns(int(m_books.size()), landscape, DeviceUtils::isIpad());
    const GridShape shape{.columns = columns,
                        .aspectRatio = Book::getBookRatio(landscape, columns),
                        .mainAxisSpacing = kSpacing,
                        .crossAxisSpacing = kSpacing};
    // Just the columns and the ratio are compared, since the spacings are constants. An equal
    // shape is not set again.
    const GridShape &current = m_grid->shape();
    if (current.columns != shape.columns || current.aspectRatio != shape.aspectRatio)
        m_grid->setShape(shape);
}

void BookListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes also arrive before the first list, when there is no grid yet.
    if (!m_grid)
        return;
    // Copied before the update changes the shape. Going from 1 to 2 columns rebuilds the cards,
    // because their corners are fixed at construction; going from 2 to 3 only reshapes the grid.
    const int columns = m_grid->shape().columns;
    updateGridShape();
    // A change between one and several columns changes the cards' corners.
    if ((columns == 1) != (m_grid->shape().columns == 1))
        rebuildContent();
}

QWidget *BookListPage::_buildEmptyPlaceHolder()
{
    // With books on show, or on the page with filter 1, an empty box of one pixel stands in the
    // centre. It lies over the grid, so its size keeps it from covering the cards.
    if (!m_books.isEmpty() || m_filter == 1) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("bookEmptyPlaceHolder"));
        box->setFixedSize(1, 1);
        return box;
    }
    auto *placeholder = new PNInkWell;
    placeholder->setObjectName(QStringLiteral("bookEmptyPlaceHolder"));
    auto *column = new QVBoxLayout(placeholder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *empty = new StyledLabel(QStringLiteral("暂无隐藏账本"), [] { return buildHintTextStyle(); });
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty);
    column->addSpacing(12);
    auto *what = new StyledLabel(QStringLiteral("什么是隐藏账本？"), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
    what->setAlignment(Qt::AlignCenter);
    column->addWidget(what);
    placeholder->setOnTap([this] { _gotoUserGuide(); });
    return placeholder;
}

QList<QWidget *> BookListPage::_buildActions()
{
    QList<QWidget *> actions;
    // The page with filter 0 has no actions, so its m_refreshButton stays unset. On the other
    // page, a user who is not logged in gets only the help action.
    if (m_filter == 0)
        return actions;
    const bool login = AccountManager::instance().isLogin();
    // The button is offered where the pull gesture is not enabled.
    if (login && !DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([this] { _refresh(true); });
        m_refreshButton->setObjectName(QStringLiteral("bookRefreshButton"));
        actions << m_refreshButton;
    }
    if (login) {
        QWidget *add = PNAppBar::buildSimpleBarAction([this] { showNewOptions(); },
                                                      {.icon = PNIcons::add(), .tooltips = S::title_book_add()});
        add->setObjectName(QStringLiteral("bookAddAction"));
        actions << add;
        QWidget *hidden =
            PNAppBar::buildSimpleBarAction([this] { gotoPage(this, new BookListPage(0)); },
                                           {.icon = PNIcons::visibilityOff(), .tooltips = S::title_book_hidden()});
        hidden->setObjectName(QStringLiteral("bookHiddenAction"));
        actions << hidden;
    }
    QWidget *help = PNAppBar::buildSimpleBarAction([this] { _gotoUserGuide(); },
                                                   {.icon = PNIcons::help(), .tooltips = S::title_help()});
    help->setObjectName(QStringLiteral("bookHelpAction"));
    actions << help;
    return actions;
}

void BookListPage::showNewOptions()
{
    // The three lists run in parallel, and the tap callback below switches on the same positions:
    // 0 adds, 1 copies, 2 joins.
    const QStringList options{S::title_book_add(), S::title_book_copy(), S::title_book_join()};
    const QStringList hints{S::title_book_add_hint(), S::title_book_copy_hint(), S::title_book_join_hint()};
    const QStringList icons{ApiConfigs::getResourceUrl(QStringLiteral("ic_book_new.svg")),
                            ApiConfigs::getResourceUrl(QStringLiteral("ic_book_copy2.svg")),
                            ApiConfigs::getResourceUrl(QStringLiteral("ic_book_member2.svg"))};
    // The callback is handed to the sheet's constructor, before there is a pointer to capture. The
    // shared holder is filled in afterwards, and its QPointer turns null if the sheet is deleted
    // first.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *options2 = new SimpleOptionListSheet(options, S::common_option(),
                                               [this, sheet](int index, const QString &) {
                                                   // The sheet closes before the next page or sheet
                                                   // opens, which starts from this page.
                                                   if (*sheet)
                                                       closeRoute(*sheet);
                                                   switch (index) {
                                                   case 0:
                                                       gotoPage(this, new BookSubmitPage());
                                                       break;
                                                   case 1:
                                                       _chooseBookToCopy();
                                                       break;
                                                   case 2:
                                                       gotoPage(this, new JoinBookPage());
                                                       break;
                                                   default:
                                                       break;
                                                   }
                                               },
                                               {.hints = hints, .iconSvg = icons});
    options2->setObjectName(QStringLiteral("bookNewOptionSheet"));
    *sheet = options2;
    showSheet(this, options2);
}

void BookListPage::_chooseBookToCopy()
{
    // The same holder as in showNewOptions, as the chooser's callback also has to close the sheet
    // it is passed to.
    auto sheet = std::make_shared<QPointer<ChooseBookSheet>>();
    auto *chooser = new ChooseBookSheet(
        [this, sheet](const Book &book) {
            if (*sheet)
                closeRoute(*sheet);
            _startCopyBook(book);
        },
        S::title_choose_book_to_copy(), -1);
    *sheet = chooser;
    showSheet(this, chooser);
}

// The book is taken by value: the coroutine goes on after its caller has returned, when a
// reference from the chooser could have ended.
QCoro::Task<> BookListPage::_startCopyBook(Book book)
{
    QPointer<BookListPage> guard(this);
    const RouteHandle loading = showLoadingDialog(this, false);
    m_dialogShowing = true;
    // Connected before the request is awaited, so that a dialog closed during the wait resets the
    // flag too.
    if (Route *route = loading.route())
        connect(route, &Route::closed, this, [this] { m_dialogShowing = false; });
    const APIResult result =
        co_await BookAPI::copy(AccountManager::instance().userId(), book.bookid.value_or(Book::DEFAULT_BOOK_ID));
    if (guard && result.isSuccess()) {
        const auto *copied = result.dataAs<std::optional<Book>>();
        // The first test is for the data pointer, the second for a book inside the optional.
        if (copied && *copied) {
            // The copy goes into the local database and into m_books, so it appears without
            // another request to the server.
            BookDao().insertOrReplace(**copied);
            m_books.append(**copied);
            // Before the first list there is no grid to fill.
            if (m_loaded)
                rebuildContent();
        }
    }
    // Reached after success, after a refusal and after the page is gone; the handle belongs to the
    // coroutine, so closing it needs no page.
    loading.close();
}

void BookListPage::_gotoUserGuide()
{
    openWebPage(this, S::title_book_guide(), ApiConfigs::getBookGuideUrl());
}

void BookListPage::switchTo(const Book &book)
{
    // The page closes only when the switch went through; otherwise it stays open with its list as
    // it was.
    if (BookManager::instance().switchBook(book))
        closeRoute(this);
}
