/*
 * Lets the user narrow the statistics by time, books and members. Three sections share one
 * StatFilterWorkingValues and rebuild when its filters signal a change; a book change also reloads
 * the members. With applyImmediately set, ready-made periods and member taps go to the page's
 * StatProviders at once, books and custom ranges after their confirm button, each followed by
 * raiseRefresh. Without it the sections change only the working values, and the phone page hands
 * the filters to its callback on confirm, then closes. The app-bar button opens that page and is
 * redrawn when the providers signal a change.
 */
#include "ui/statistics/stat_filter/bill_stat_filter_list.h"

#include "core/account/account_manager.h"
#include "core/bean/current_book.h"
#include "core/db/book_member_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/book/book_items.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/statistics/stat_providers.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/filter_panel.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    // Plain text keeps Qt from reading markup characters in a text as formatting.
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(700); });
    return l;
}

QLabel *hintLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    applyTextStyle(l, [] { return buildHintTextStyle(); });
    return l;
}

// A block on the card colour with the given corners.
PNInkWell *cardBlock(CornerRadii radii = CornerRadii::all(8))
{
    auto *w = new PNInkWell;
    w->setSurface([] { return ThemeManager::current().cardColor; }, radii);
    return w;
}

// In 2025 this gives "2024-2025", the same two calendar years that the chip with this title sets
// as its range.
QString twoYearLabel()
{
    const int y = Clock::now().date().year();
    return QString::number(y - 1) + u'-' + QString::number(y);
}

} // namespace

StatFilterWorkingValues::StatFilterWorkingValues()
{
    // The working values begin with the current month, the current book and the account's user; a
    // missing book or user simply adds nothing. BillStatFilterList then replaces books and members
    // with the page's choice, while the month remains the panel's starting point when choices
    // apply immediately.
    mobileDateProvider.setMonthFilter(Clock::now().date().year(), Clock::now().date().month(), false);
    if (const std::optional<Book> &book = CurrentBook::book())
        selectBookProvider.addBook(&*book);
    if (const auto member = BookMember::fromUser(AccountManager::instance().user()))
        selectMemberFilter.addMember(&*member);
}

// ---- time panel

StatFilterTimePanel::StatFilterTimePanel(bool applyImmediately, const DateFilter *initialFilter,
                                         StatFilterWorkingValues *values, std::shared_ptr<StatProviders> providers,
                                         QWidget *parent)
    : QWidget(parent), m_apply(applyImmediately), m_values(values), m_providers(std::move(providers)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("statFilterTimePanel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Only the deferred mode starts from the filter passed in; in immediate mode the panel keeps
    // the date already in the working values. The copy comes before the connection below, so it
    // cannot trigger a rebuild of its own.
    if (!m_apply && initialFilter)
        m_values->mobileDateProvider.copy(initialFilter, false);
    connect(&m_values->mobileDateProvider, &ChangeNotifier::changed, this, &StatFilterTimePanel::rebuild);
    rebuild();
}

FilterDatePeriodButton *StatFilterTimePanel::chip(const QString &title) const
{
    // Chips exist only in immediate mode, so in the other mode the search finds nothing and the
    // result is null.
    for (FilterDatePeriodButton *c : m_chips) {
        if (c->title() == title)
            return c;
    }
    return nullptr;
}

void StatFilterTimePanel::rebuild()
{
    // Most rebuilds start from a tap on a button inside this body, by way of the working filter's
    // changed signal. The button is still running its handler, so the body is hidden now and
    // deleted later from the event loop.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // The old chips go with the old body, so their pointers must not stay in the list.
    m_chips.clear();
    const DateFilter &f = m_values->mobileDateProvider;
    auto *card = cardBlock();
    m_body = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(boldLabel(S::date()));
    if (m_apply) {
        auto *chips = new WrapRow(8);
        const QDate today = Clock::now().date();
        // Going back by date rather than by month number carries the year along: from 15 January
        // it gives December of the year before. That is why the tap below uses lastMonth.year(). A
        // day the shorter month lacks is cut to its last day, which does not matter here, as only
        // year and month are used.
        const QDate lastMonth = today.addMonths(-1);
        // This helper captures locals by reference and may be called only while rebuild() runs.
        // The tap handlers outlive it and therefore capture their dates by value.
        auto add = [&](const QString &title, bool selected, std::function<void()> onTap) {
            auto *c = new FilterDatePeriodButton(std::move(onTap), title, selected);
            chips->add(c);
            m_chips << c;
        };
        add(S::date_filter_this_month(), f.isThisMonth(), [this, today] { _onDateChanged(today.year(), today.month()); });
        add(S::date_filter_last_month(), f.isLastMonth(),
            [this, lastMonth] { _onDateChanged(lastMonth.year(), lastMonth.month()); });
        // A month of -1 asks _onDateChanged for the whole year.
        add(S::date_filter_this_year(), f.isThisYear(), [this, today] { _onDateChanged(today.year(), -1); });
        add(S::date_filter_last_year(), f.isLastYear(), [this, today] { _onDateChanged(today.year() - 1, -1); });
        add(twoYearLabel(), f.isLast2Year(), [this, today] {
            _onDateRangeChanged(QDate(today.year() - 1, 1, 1), QDate(today.year(), 12, 31), true);
        });
        // Passed as unselected every time, since it opens the month sheet instead of standing for
        // one period.
        add(S::date_filter_more(), false, [this] { _chooseMonth(); });
        column->addWidget(chips);
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        onThemeChanged(line, [line] {
            QPalette p = line->palette();
            p.setColor(QPalette::Window, ThemeManager::current().dividerColor);
            line->setPalette(p);
        });
        column->addWidget(line);
        column->addWidget(boldLabel(S::date_title_custom()));
    }
    auto *custom = new QHBoxLayout;
    custom->setSpacing(8);
    const QColor hint = ThemeManager::current().hintColor;
    m_start = new FilterDatePeriodButton([this] {
        // The filter is read again at the tap, so the picker opens on the date that is set then,
        // or gets no date when the start is unset.
        const DateFilter &f = m_values->mobileDateProvider;
        // The picker's callback may come after the panel is gone; the guarded pointer then turns
        // it into a no-op.
        QPointer<StatFilterTimePanel> self(this);
        showCupertinoDatePicker(this, f.start().isValid() ? std::optional(Clock::localDateTime(f.start())) : std::nullopt,
                                [self](const QDateTime &picked) {
                                    if (self)
                                        self->checkCustomFilter(picked.date(), true);
                                });
    }, f.start().isValid() ? format2Date(f.start()) : S::common_start_date(), f.start().isValid(), hint);
    m_start->setObjectName(QStringLiteral("statFilterStart"));
    m_end = new FilterDatePeriodButton([this] {
        const DateFilter &f = m_values->mobileDateProvider;
        QPointer<StatFilterTimePanel> self(this);
        showCupertinoDatePicker(this, f.end().isValid() ? std::optional(Clock::localDateTime(f.end())) : std::nullopt,
                                [self](const QDateTime &picked) {
                                    if (self)
                                        self->checkCustomFilter(picked.date(), false);
                                });
    }, f.end().isValid() ? format2Date(f.end()) : S::common_end_date(), f.end().isValid(), hint);
    m_end->setObjectName(QStringLiteral("statFilterEnd"));
    custom->addWidget(m_start);
    auto *dash = new QLabel(QStringLiteral("-"));
    custom->addWidget(dash);
    custom->addWidget(m_end);
    custom->addStretch(1);
    // The previous button belonged to the discarded body, so the pointer is cleared first and
    // stays null unless both ends are set and choices apply immediately. In the deferred mode the
    // phone page has its own confirm button.
    m_confirm = nullptr;
    if (m_apply && f.start().isValid() && f.end().isValid()) {
        auto *confirm = new FilterDatePeriodButton([this] {
            const DateFilter &f = m_values->mobileDateProvider;
            _onDateRangeChanged(f.start(), f.end(), true);
        }, S::common_confirm(), true);
        confirm->setObjectName(QStringLiteral("statFilterRangeConfirm"));
        m_confirm = confirm;
        custom->addWidget(confirm);
    }
    column->addLayout(custom);
    m_layout->addWidget(card);
}

void StatFilterTimePanel::_onDateChanged(int year, int month)
{
    DateFilter &f = m_values->mobileDateProvider;
    // A month below 1 stands for the whole year: (2025, -1) sets the year 2025, (2025, 3) sets
    // March 2025. The working filter changes first, which marks the matching chip; in immediate
    // mode the page's filter then gets the same period.
    if (month < 1)
        f.setYearFilter(year);
    else
        f.setMonthFilter(year, month);
    if (m_apply) {
        if (month < 1)
            m_providers->statDateFilterProvider.setYearFilter(year);
        else
            m_providers->statDateFilterProvider.setMonthFilter(year, month);
        // The refresh is raised last, so that whoever reacts to it reads the new period.
        m_providers->raiseRefresh();
    }
}

void StatFilterTimePanel::_onDateRangeChanged(const QDate &start, const QDate &end, bool setPanel)
{
    // Publishing the range to the page and showing it in the panel are separate: the first depends
    // on the mode, the second on setPanel. In the deferred mode only the working filter can change
    // here.
    if (m_apply) {
        m_providers->statDateFilterProvider.setTimeRangeFilter(start, end);
        m_providers->raiseRefresh();
    }
    if (setPanel)
        m_values->mobileDateProvider.setTimeRangeFilter(start, end);
}

void StatFilterTimePanel::_chooseMonth()
{
    const DateFilter &f = m_values->mobileDateProvider;
    const int thisYear = Clock::now().date().year();
    // A filter without a positive year opens the sheet on the current year. The month is passed on
    // only for a month-shaped filter, otherwise -1, the same mark for a whole year that
    // _onDateChanged understands.
    const int year = f.year() > 0 ? f.year() : thisYear;
    const int month = f.shape() == DateFilter::Shape::Month ? f.month() : -1;
    QPointer<StatFilterTimePanel> self(this);
    showSheet(this, buildChooseMonthSheet(year, month, thisYear + 1, true, [self](int y, int m) {
                  if (self)
                      self->_onDateChanged(y, m);
              }));
}

void StatFilterTimePanel::checkCustomFilter(const QDate &date, bool isStart)
{
    const DateFilter &f = m_values->mobileDateProvider;
    QDate start = f.start(), end = f.end();
    // The date just picked wins. If it would put start after end, the other end is cleared, not
    // swapped: with 10 to 20 May set, picking 25 May as start leaves the end empty. Equal dates
    // stay, giving a one-day range.
    if (isStart) {
        start = date;
        if (end.isValid() && start > end)
            end = QDate();
    } else {
        end = date;
        if (start.isValid() && end < start)
            start = QDate();
    }
    // Only the working filter changes here, even in immediate mode. The page gets the range when
    // the confirm button is tapped, and that button is there only while both ends are set.
    m_values->mobileDateProvider.setTimeRangeFilter(start, end);
}

// ---- book list

StatFilterBookList::StatFilterBookList(bool applyImmediately, StatFilterWorkingValues *values,
                                       std::shared_ptr<StatProviders> providers, QWidget *parent)
    : QWidget(parent), m_apply(applyImmediately), m_values(values), m_providers(std::move(providers))
{
    setObjectName(QStringLiteral("statFilterBookList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = cardBlock(CornerRadii{8, 8, 0, 0});
    m_header = header;
    header->setObjectName(QStringLiteral("statFilterBookHeader"));
    header->setOnTap([this] { _toggleBookList(); });
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->addWidget(boldLabel(S::title_choose_book()));
    texts->addWidget(hintLabel(S::hint_choose_book_more()));
    row->addLayout(texts, 1);
    auto *confirm = new FilterDatePeriodButton([this] {
        // Book taps change only the working selection, so several books can be picked before the
        // page is refreshed once.
        m_providers->statBookFilterProvider.copy(m_values->selectBookProvider);
        m_providers->raiseRefresh();
    }, S::common_confirm(), true);
    confirm->setObjectName(QStringLiteral("statFilterBookConfirm"));
    m_confirm = confirm;
    row->addWidget(confirm);
    m_arrowDown = new PNIconView(PNIcons::arrowDown(), 18, [] { return ThemeManager::current().hintColor; });
    m_arrowRight = new PNIconView(PNIcons::arrowRight(), 18, [] { return ThemeManager::current().hintColor; });
    row->addWidget(m_arrowDown);
    row->addWidget(m_arrowRight);
    column->addWidget(header);
    auto *gridCard = cardBlock(CornerRadii{0, 0, 8, 8});
    auto *gridLayout = new QVBoxLayout(gridCard);
    gridLayout->setContentsMargins(12, 0, 12, 12);
    m_grid = new PNGridView;
    gridLayout->addWidget(m_grid);
    column->addWidget(gridCard);
    // The first change of the selection is what lets the confirm button appear. BillStatFilterList
    // copies the page's books before it creates this widget, so that copy does not count as a
    // change.
    connect(&m_values->selectBookProvider, &ChangeNotifier::changed, this, [this] {
        m_changed = true;
        rebuild();
    });
    rebuild();
}

StatFilterBookList::~StatFilterBookList() = default;

void StatFilterBookList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<StatFilterBookList> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_presenter = std::make_unique<BookListPresenterImpl>(self);
        self->m_presenter->refresh(-1, false);
    });
}

void StatFilterBookList::onGetList(const QList<Book> &list, bool)
{
    m_books = list;
    rebuild();
}

void StatFilterBookList::_toggleBookList()
{
    m_expanded = !m_expanded;
    rebuild();
}

void StatFilterBookList::onTapBook(const Book &book)
{
    BookFilter &chosen = m_values->selectBookProvider;
    // The last chosen book cannot be switched off, so a tap never empties the selection: with A
    // and B chosen, a tap on A leaves B, and a further tap on B does nothing. A book without an id
    // is looked up under DEFAULT_BOOK_ID, as in rebuild().
    if (chosen.books().size() == 1 && chosen.contains(book.bookid.value_or(Book::DEFAULT_BOOK_ID)))
        return;
    chosen.toggle(book);
}

void StatFilterBookList::rebuild()
{
    setHidden(m_books.isEmpty());
    // Confirm needs all three: immediate mode, a changed selection and an open list. Folding the
    // list hides the button but keeps the selection and m_changed.
    m_confirm->setVisible(m_apply && m_changed && m_expanded);
    m_arrowDown->setVisible(m_expanded);
    m_arrowRight->setVisible(!m_expanded);
    // The grid's parent is the card below the header. Hiding the whole card also removes its
    // bottom margin, which would otherwise remain as an empty strip.
    m_grid->parentWidget()->setVisible(m_expanded);
    // A tap on a card toggles the selection, and its changed signal leads back here while that
    // card's handler is still running, so the cards are deleted later, not at once.
    for (BookItemWidget *c : m_cards)
        c->deleteLater();
    m_cards.clear();
    const int columns = m_books.size() == 1 ? 1 : 2;
    GridShape shape;
    shape.columns = columns;
    // The ratio is held at 3.0 or more: a book ratio of 2.4 becomes 3.0, while 3.6 stays as it is.
    shape.aspectRatio = qMax(3.0, Book::getBookRatio(false, columns));
    shape.mainAxisSpacing = 12;
    shape.crossAxisSpacing = 12;
    m_grid->setShape(shape);
    QList<QWidget *> cells;
    for (const Book &book : m_books) {
        BookItemOptions options;
        options.selected = m_values->selectBookProvider.contains(book.bookid.value_or(Book::DEFAULT_BOOK_ID));
        options.checkAtCenterRight = true;
        options.freeSelection = true;
        options.onTap = [this](const Book &b) { onTapBook(b); };
        auto *card = new BookItemWidget(book, options);
        m_cards << card;
        cells << card;
    }
    m_grid->setCells(cells);
}

// ---- members

BookMemberFilterList::BookMemberFilterList(bool applyImmediately, StatFilterWorkingValues *values,
                                           std::shared_ptr<StatProviders> providers, QWidget *parent)
    : QWidget(parent), m_apply(applyImmediately), m_values(values), m_providers(std::move(providers))
{
    setObjectName(QStringLiteral("bookMemberFilterList"));
    auto *card = cardBlock();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(boldLabel(S::book_member_title()));
    column->addWidget(hintLabel(S::member_filter_hint()));
    m_grid = new PNGridView(GridShape{5, 0.5, 12, 12, QMargins(0, 8, 0, 0)});
    column->addWidget(m_grid);
    // The two signals need different work: a change of chosen members only redraws the marks,
    // while a change of books alters which members exist and so reads them again.
    connect(&m_values->selectMemberFilter, &ChangeNotifier::changed, this, &BookMemberFilterList::rebuild);
    connect(&m_values->selectBookProvider, &ChangeNotifier::changed, this, &BookMemberFilterList::_loadMemberList);
    _loadMemberList();
}

void BookMemberFilterList::_loadMemberList()
{
    m_members.clear();
    // When nobody is logged in the list stays empty and the rebuild below hides the section.
    if (CurrentUser::isLogin()) {
        QSet<QString> seen;
        const BookMemberDao dao;
        for (const Book &book : m_values->selectBookProvider.books()) {
            for (const BookMember &m : dao.listByBook(book.bookid)) {
                const QString id = m.id.value_or(QString());
                // A member who belongs to several chosen books is listed once, at the first place
                // found: books with members 1, 2 and 2, 3 give 1, 2, 3.
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                m_members << m;
            }
        }
    }
    rebuild();
}

void BookMemberFilterList::_onChooseUser(const BookMember &member)
{
    m_values->selectMemberFilter.toggle(&member);
    if (m_apply) {
        BookMemberFilter &page = m_providers->statMemberFilterProvider;
        // The page's filter is emptied and refilled member by member. With its signals blocked,
        // listeners do not see the half-finished sets in between; they learn of the change from
        // the refresh raised afterwards.
        QSignalBlocker block(&page);
        while (!page.members().isEmpty()) {
            // A copy is needed because toggle() takes this member out of the very list that
            // first() refers to. The loop ends only because each toggle removes one.
            const BookMember first = page.members().first();
            page.toggle(&first);
        }
        for (const BookMember &m : m_values->selectMemberFilter.members())
            page.addMember(&m);
        // Signals are restored before the refresh, so that the filter can notify again if a
        // listener changes it in response.
        block.unblock();
        m_providers->raiseRefresh();
    }
}

void BookMemberFilterList::rebuild()
{
    setHidden(!CurrentUser::isLogin() || m_members.isEmpty());
    // The tapped cell's handler owns the member that _onChooseUser received by reference. Deferred
    // deletion keeps both alive until that call has finished.
    for (BookMemberForChoose *c : m_cells)
        c->deleteLater();
    m_cells.clear();
    QList<QWidget *> cells;
    for (const BookMember &m : m_members) {
        auto *cell = new BookMemberForChoose(m, m_values->selectMemberFilter.contains2(m),
                                             [this, m] { _onChooseUser(m); });
        m_cells << cell;
        cells << cell;
    }
    m_grid->setCells(cells);
}

// ---- the list

BillStatFilterList::BillStatFilterList(bool applyImmediately, std::shared_ptr<StatProviders> providers, QWidget *parent)
    : QWidget(parent), m_apply(applyImmediately), m_providers(std::move(providers)),
      m_values(std::make_unique<StatFilterWorkingValues>())
{
    setObjectName(QStringLiteral("billStatFilterList"));
    // Books and members are copied from the page before the sections exist, so each section is
    // first drawn with the page's choice. The date is not copied here; the time panel decides on
    // that by mode.
    m_values->selectBookProvider.copy(m_providers->statBookFilterProvider, false);
    {
        QSignalBlocker block(&m_values->selectMemberFilter);
        // Removes the members the working values start with, so that the result is exactly the
        // page's set and not a union of the two.
        while (!m_values->selectMemberFilter.members().isEmpty()) {
            const BookMember first = m_values->selectMemberFilter.members().first();
            m_values->selectMemberFilter.toggle(&first);
        }
        for (const BookMember &m : m_providers->statMemberFilterProvider.members())
            m_values->selectMemberFilter.addMember(&m);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);
    // The sections hold plain pointers to the working values. As a member, m_values is destroyed
    // before ~QWidget deletes the child widgets, so the sections' destructors must not use it.
    m_time = new StatFilterTimePanel(m_apply, &m_providers->statDateFilterProvider, m_values.get(), m_providers);
    m_books = new StatFilterBookList(m_apply, m_values.get(), m_providers);
    m_members = new BookMemberFilterList(m_apply, m_values.get(), m_providers);
    column->addWidget(m_time);
    column->addWidget(m_books);
    column->addWidget(m_members);
    column->addWidget(new ResponsiveListFooter(false));
    // The stretch takes up spare height, which keeps the sections together at the top when they do
    // not fill the view.
    column->addStretch(1);
    m_scroll->setWidget(body);
    // This has to follow setWidget(), because QScrollArea turns on background filling for the
    // widget it is given. With it off here and on the viewport, what lies behind the list shows
    // through.
    body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
}

const DateFilter *BillStatFilterList::getDateFilter() const
{
    // Returns the filter that holds the valid choice in each mode. The pointer belongs to the
    // providers or to this list's working values, so in the deferred mode it must not be used
    // after the list is gone.
    return m_apply ? &m_providers->statDateFilterProvider : &m_values->mobileDateProvider;
}

// ---- phone page

StatFilterPageForMobile::StatFilterPageForMobile(std::shared_ptr<StatProviders> providers, OnConfirm onConfirm,
                                                 QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("statFilterPageForMobile"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PNAppBar::SimpleBarAction action;
    action.title = S::common_confirm();
    m_confirm = PNAppBar::buildSimpleBarAction([this] { confirm(); }, action);
    m_confirm->setObjectName(QStringLiteral("statFilterPageConfirm"));
    AppTheme::AppBarOptions bar;
    bar.actions = {m_confirm};
    column->addWidget(AppTheme::buildAppBar(S::stat_title_custom(), bar));
    // Passing false keeps edits in the list's working values, so leaving the page without
    // confirming does not alter the page's filters.
    m_list = new BillStatFilterList(false, std::move(providers));
    auto *padded = new QHBoxLayout;
    padded->setContentsMargins(12, 0, 12, 0);
    padded->addWidget(m_list);
    column->addLayout(padded, 1);
}

void StatFilterPageForMobile::confirm()
{
    // The callback runs before the page closes, because the date filter it receives lives in this
    // page's list; a receiver that needs it longer has to copy it. Without a callback the page
    // just closes.
    if (m_onConfirm)
        m_onConfirm(m_list->getDateFilter(), m_list->getBookFilter(), m_list->getMemberFilter());
    closeRoute(this);
}

// ---- app-bar action

StatFilterActionButtonForMobile::StatFilterActionButtonForMobile(std::shared_ptr<StatProviders> providers,
                                                                 StatFilterPageForMobile::OnConfirm onConfirm,
                                                                 QWidget *parent)
    : QWidget(parent), m_providers(std::move(providers)), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("statFilterAction"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    connect(&m_providers->statDateFilterProvider, &ChangeNotifier::changed, this, &StatFilterActionButtonForMobile::rebuild);
    connect(&m_providers->statBookFilterProvider, &ChangeNotifier::changed, this, &StatFilterActionButtonForMobile::rebuild);
    connect(&m_providers->statMemberFilterProvider, &ChangeNotifier::changed, this,
            &StatFilterActionButtonForMobile::rebuild);
    // Member choices change the page's filter with its signals blocked, so the member connection
    // above does not report them. Listening to the refresh as well covers that case.
    connect(m_providers.get(), &StatProviders::refreshChanged, this, &StatFilterActionButtonForMobile::rebuild);
    rebuild();
}

bool StatFilterActionButtonForMobile::isHighlighted() const
{
    return m_providers->narrowsToServer();
}

void StatFilterActionButtonForMobile::open()
{
    gotoPage(this, new StatFilterPageForMobile(m_providers, m_onConfirm));
}

void StatFilterActionButtonForMobile::rebuild()
{
    // The icon colour is chosen when the button is built, so a new state needs a new button. The
    // old one is deleted later from the event loop.
    if (m_button)
        m_button->deleteLater();
    PNAppBar::SimpleBarAction action;
    action.iconAsset = QStringLiteral("assets/icons/ic_appbar_filter.png");
    if (isHighlighted())
        action.iconColor = ThemeManager::current().scheme.secondary;
    m_button = PNAppBar::buildSimpleBarAction([this] { open(); }, action);
    m_button->setObjectName(QStringLiteral("statFilterActionButton"));
    layout()->addWidget(m_button);
}
