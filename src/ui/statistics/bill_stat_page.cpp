/*
 * Shows the statistics of the period, books and members set in the providers, with sheets for the
 * bills behind a figure. A filter change or a refresh goes to _refresh, which has the presenter
 * load; the result comes back through onGetData into m_stat, and rebuildList draws the page from
 * it. buildFrame makes what surrounds the list and runs again only when the window changes between
 * the compact and the wide layout. m_stat and m_kind outlive both rebuilds, so neither needs a new
 * load. Callbacks that use the page hold it by QPointer, since they can run after it is gone.
 */
#include "ui/statistics/bill_stat_page.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/statistics/chart/chart_wrappers.h"
#include "ui/statistics/chart/pie_wrappers.h"
#include "ui/statistics/stat_filter/bill_stat_filter_list.h"
#include "ui/statistics/stat_providers.h"
#include "ui/statistics/stat_routes.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/statistics/widget/stat_title_widget.h"
#include "ui/statistics/widget/stat_top_items_widget.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/sliced_fill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A missing figure counts as 0, so sums can be made from partly filled results.
double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}

QString money(double value)
{
    return formatMoney(value);
}

// A task that ends at once, for the indicator's callback, which has to return a task even when the
// page is gone.
QCoro::Task<> nothingToRun()
{
    co_return;
}
} // namespace

BillStatPage::BillStatPage(int year, int month, QWidget *parent)
    : QWidget(parent), m_year(year), m_month(month), m_providers(StatProviders::acquire()),
      m_presenter(std::make_unique<StatPresenterImpl>(this)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("billStatPage"));
    setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // A year or month of 0 leaves the period as the providers have it. The month is set before
    // refreshChanged is connected below, so setting it cannot start a load through
    // onFilterChanged; the first load is the timer's.
    if (year > 0 && month > 0)
        m_providers->statDateFilterProvider.setMonthFilter(year, month, false);
    // All totals, averages and counts 0 and no rows until the first result.
    m_stat.totalspend = 0.0;
    m_stat.totalincome = 0.0;
    connect(m_providers.get(), &StatProviders::refreshChanged, this, &BillStatPage::onFilterChanged);
    QPointer<BillStatPage> self(this);
    // The first load waits for the event loop, when the constructor has finished and the caller
    // has had the chance to place and size the page.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_refresh(false);
    });
}

BillStatPage::~BillStatPage() = default;

// Compact means a phone held upright or a width from 500 to 767, whatever the height: a 600x400
// window is compact by the second test although it is wider than high.
bool BillStatPage::isCompact(const QSize &window)
{
    const bool phonePortrait = Responsive::isMobile(QSizeF(window)) && window.height() >= window.width();
    return phonePortrait || (window.width() >= 500 && window.width() <= 767);
}

void BillStatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = isCompact(Responsive::windowSize(this).toSize());
    // The frame is made at the first resize and later only when the layout kind changes: going
    // from 700 to 760 wide keeps it, and with it the scroll position. m_compact is set first
    // because buildFrame reads it.
    if (!m_built || compact != m_compact) {
        m_compact = compact;
        buildFrame();
    }
}

void BillStatPage::buildFrame()
{
    m_built = true;
    // The old frame leaves the layout and is hidden at once, so that two frames never show
    // together. Its deletion waits for the event loop, as one of its own widgets may still be
    // handling an event.
    if (m_frame) {
        m_layout->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
    }
    auto *frame = new QWidget;
    m_frame = frame;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AppTheme::AppBarOptions bar;
    bar.centerTitle = true;
    bar.tapScrollToTop = true;
    bar.titleWidget = m_compact ? static_cast<QWidget *>(new StatTitleWidget(m_providers))
                                : static_cast<QWidget *>(new StatTitleWidgetPC(m_providers));
    QPointer<BillStatPage> self(this);
    // The button starts turning here and is stopped in onGetData, when an answer arrives. A press
    // on it always asks for a forced load.
    m_refreshButton = new PNRefreshAppBarButton([self] {
        if (!self)
            return;
        self->m_refreshButton->startRefresh();
        self->_refresh(true);
    });
    bar.actions << m_refreshButton;
    // Cleared first because only the compact layout has this button; the wide one shows the filter
    // list beside the page instead. The pointer would otherwise still name the button of the old
    // frame.
    m_filterButton = nullptr;
    if (m_compact) {
        m_filterButton = new StatFilterActionButtonForMobile(
            m_providers, [self](const DateFilter *d, const BookFilter *b, const BookMemberFilter *m) {
                if (self)
                    self->onGetFilter(d, b, m);
            });
        bar.actions << m_filterButton;
    }
    m_appBar = AppTheme::buildAppBar(QString(), bar);
    column->addWidget(m_appBar);

    m_scroll = new QScrollArea;
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the viewport does not change its width when the rows that are added later
    // make the page taller than the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The indicator's callback takes no arguments, so runRefresh reads the force flag from
    // m_force, where _refresh leaves it.
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() { return self ? self->runRefresh() : nothingToRun(); });
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(12, 0, 12, 0);
    bodyRow->setSpacing(12);
    bodyRow->addWidget(m_indicator, 1);
    m_filterList = nullptr;
    if (!m_compact) {
        m_filterList = new BillStatFilterList(true, m_providers);
        const bool desktop = Responsive::isDesktop(this);
        m_filterList->setMinimumWidth(desktop ? 250 : 200);
        m_filterList->setMaximumWidth(desktop ? 350 : 300);
        bodyRow->addWidget(m_filterList, 0);
    }
    column->addLayout(bodyRow, 1);
    m_layout->addWidget(frame);
    // The new scroll area is empty; filling it from m_stat brings the last figures back without a
    // load.
    rebuildList();
}

// Both kinds are already in m_stat, so switching only redraws. Choosing the kind that is shown
// does nothing, which spares a full rebuild.
void BillStatPage::setCategoryKind(int kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    rebuildList();
}

// Builds a new body beside the old one and swaps it in near the end. The note, summary, member pie
// and chart are made directly; the category part and the table are queued in `later` and put in by
// m_rowsFill. Before buildFrame has run there is no scroll area and nothing is done.
void BillStatPage::rebuildList()
{
    if (!m_scroll)
        return;
    // Made in the scroll area's viewport, where it goes: moved there from outside, the whole
    // page would be styled again.
    auto *body = new QWidget(m_scroll->viewport());
    m_body = body;
    body->setObjectName(QStringLiteral("billStatList"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const StatProviders &p = *m_providers;

    // G.1: books whose months start on different days are loaded by calendar months.
    if (p.statDateFilterProvider.shape() == DateFilter::Shape::Month && p.statBookFilterProvider.books().size() >= 2 &&
        !p.statBookFilterProvider.getBookConfig()) {
        // Comparing with the first book is enough: if all equal the first, they equal each other.
        // A book without a config counts as an empty range, so it differs from a book whose range
        // is not empty.
        bool differ = false;
        const auto &books = p.statBookFilterProvider.books();
        for (const Book &b : books) {
            const QString a = b.config ? b.config->range() : QString();
            const QString first = books.first().config ? books.first().config->range() : QString();
            if (a != first)
                differ = true;
        }
        if (differ) {
            auto *note = new QLabel(S::book_range_multiple_not_same());
            note->setObjectName(QStringLiteral("statBookRangeNote"));
            note->setTextFormat(Qt::PlainText);
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            note->setContentsMargins(0, 12, 0, 0);
            applyTextStyle(note, [] { return buildHintTextStyle(); });
            column->addWidget(note);
        }
    }

    // G.2: the summary.
    m_summary = new StatTopItemsWidget(m_stat, m_providers);
    column->addWidget(m_summary);

    // G.3: the member pie of a shared book.
    m_memberPie = nullptr;
    if (m_stat.memberdata && m_stat.memberdata->size() >= 2) {
        QPointer<BillStatPage> self(this);
        m_memberPie = new MemberPieChartWrapper(m_stat, [self](const MemberStat &member) {
            if (self)
                self->showBillsOfMember(member);
        });
        column->addSpacing(12);
        column->addWidget(m_memberPie);
    }

    // G.4: the chart card of the day rows, else of the month rows. A card lives across reloads,
    // keeping the chart type that the user chose.
    const int chartType = v(m_stat.totalspend) + v(m_stat.totaltransfee) > 0 ? 0 : 1;
    // Day rows win when both kinds of rows are there. The chart type reaches only a newly made
    // card: a spend of 0 with a transfer fee of 2.5 gives 0, and a period with neither gives 1.
    if (m_stat.daybills && !m_stat.daybills->isEmpty()) {
        if (m_dailyChart)
            m_dailyChart->setData(p.statDateFilterProvider, &p.statBookFilterProvider, *m_stat.daybills);
        else
            m_dailyChart = new DailyChartWrapper(chartType, p.statDateFilterProvider, &p.statBookFilterProvider,
                                                 *m_stat.daybills);
        column->addSpacing(12);
        // Adding a reused card to this layout also takes it out of the old body. That has to
        // happen before setWidget below, which deletes the old body with everything still in it.
        column->addWidget(m_dailyChart);
    } else if (m_stat.monthbills && !m_stat.monthbills->isEmpty()) {
        if (m_monthChart)
            m_monthChart->setData(p.statDateFilterProvider, &p.statBookFilterProvider, *m_stat.monthbills);
        else
            m_monthChart = new MonthChartWrapper(chartType, p.statDateFilterProvider, &p.statBookFilterProvider,
                                                 *m_stat.monthbills);
        column->addSpacing(12);
        column->addWidget(m_monthChart);
    }

    // G.5 to G.7: the category pie of the shown kind (with its switch when both kinds have
    // rows), the category rows, then the day or the month table, made a few at a time after
    // the figures and the chart above them show (a year has dozens of rows; the pie lays out
    // a label per slice).
    const std::optional<QList<CategoryStat>> &rows = m_kind == 1 ? m_stat.incatebills : m_stat.catebills;
    // The old pie goes with the old body, and the new one exists only once its queued maker has
    // run, so the pointer stays null until then.
    m_categoryPie = nullptr;
    QList<SlicedFill::Item> later;
    QPointer<BillStatPage> self(this);
    if (rows && !rows->isEmpty()) {
        const bool both = m_stat.catebills && !m_stat.catebills->isEmpty() && m_stat.incatebills &&
                          !m_stat.incatebills->isEmpty();
        later << 12;
        later << SlicedFill::Make([self, both]() -> QWidget * {
            if (!self)
                return nullptr;
            // The change of kind waits for the event loop: setCategoryKind rebuilds the list and
            // so deletes this pie, which must not happen while the pie is still inside its own
            // callback. The maker reads m_kind and m_stat when it runs, not when it is queued.
            self->m_categoryPie = new CategoryPieChartWrapper(both, self->m_kind, self->m_stat, [self](int type) {
                if (self)
                    QTimer::singleShot(0, self, [self, type] {
                        if (self)
                            self->setCategoryKind(type);
                    });
            });
            return self->m_categoryPie;
        });
        later << 12;
        const int kind = m_kind;
        // Takes a copy of the kind, so the heading agrees with the rows queued along with it even
        // if m_kind changes before it is made.
        later << SlicedFill::Make([kind] {
            auto *head = new PNInkWell;
            head->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii{8, 8, 0, 0});
            auto *headLayout = new QVBoxLayout(head);
            headLayout->setContentsMargins(0, 12, 0, 4);
            headLayout->addWidget(buildStatTitle(kind == 1 ? S::income() : S::spend()));
            return head;
        });
        // The total given to the rows with each row's own value. A spend of 300 with a transfer
        // fee of 5 gives 305; the income side adds three figures in the same way.
        const double total = m_kind == 1 ? v(m_stat.totalincome) + v(m_stat.totalbaoxiaoincome) + v(m_stat.refundincome)
                                         : v(m_stat.totalspend) + v(m_stat.totaltransfee);
        for (int i = 0; i < rows->size(); ++i) {
            const bool last = i == rows->size() - 1;
            // The row is copied into its maker because m_stat may be replaced by a new result
            // before the maker runs; a reference into it would then dangle.
            later << SlicedFill::Make([self, row = rows->at(i), kind, total, i, last]() -> QWidget * {
                return new CategoryStatWidget(row, kind, row.getValue(), total, i, last,
                                              [self](const CategoryStat &r, int index) {
                                                  if (self)
                                                      self->onClickCateStat(r, index);
                                              });
            });
        }
    }
    if (m_stat.daybills && !m_stat.daybills->isEmpty()) {
        later << 12;
        const QString subtitle = S::average_spend_daily() + QStringLiteral(":") + money(v(m_stat.dayaveragespend)) +
                                 QStringLiteral("  ") + S::income() + QStringLiteral(":") +
                                 money(v(m_stat.dayaverageincome));
        later << SlicedFill::Make(
            [subtitle]() -> QWidget * { return buildStatTitleLayout(S::stat_title_table_daily(), QString(), subtitle); });
        const QList<DayStat> &days = *m_stat.daybills;
        for (int i = 0; i < days.size(); ++i) {
            const bool last = i == days.size() - 1;
            // Copied for the same reason as the category rows; the tap handler keeps just the
            // day's time.
            later << SlicedFill::Make([self, d = days[i], last]() -> QWidget * {
                const qint64 time = d.datetime.value_or(0);
                return new StatDetailRowWidget(
                    d.date.value_or(QString()), d.incomeValue(), d.spendValue(), d.getJieYu(),
                    [self, time] {
                        if (!self)
                            return;
                        // Put together at the tap, so it takes the books and members set at that
                        // moment. The period starts out empty and is narrowed to the one day
                        // below, in place of the page's own period.
                        StatBillSheetRequest request{StatBillSheetRequest::Kind::ByDay,
                                                     S::bill_list_title(),
                                                     -1,
                                                     true,
                                                     QString(),
                                                     DateFilter(),
                                                     BookFilter(self->m_providers->statBookFilterProvider),
                                                     BookMemberFilter(self->m_providers->statMemberFilterProvider)};
                        request.date.setSingleDayFilter(time);
                        if (QWidget *sheet = StatRoutes::buildBillSheet(request))
                            showSheet(self, sheet);
                    },
                    last, false);
            });
        }
    } else if (m_stat.monthbills && !m_stat.monthbills->isEmpty()) {
        later << 12;
        later << SlicedFill::Make(
            []() -> QWidget * { return buildStatTitleLayout(S::stat_title_table_month(), QStringLiteral("月份")); });
        const QList<MonthStat> &months = *m_stat.monthbills;
        for (int i = 0; i < months.size(); ++i) {
            const bool last = i == months.size() - 1;
            later << SlicedFill::Make([m = months[i], last]() -> QWidget * {
                // The empty callback means that a month row opens no sheet, unlike a day row. The
                // average row is named by the program and not by its own title.
                return new StatDetailRowWidget(m.isaverage ? S::average() : m.title.value_or(QString()),
                                               m.incomeValue(), m.spendValue(), m.getJieYu(), {}, last, m.isaverage);
            });
        }
    }
    // The place where the queued rows go in, before the space and footer added next. With only the
    // summary above it is 1; with a chart too it is 3, as the space between them is an item of its
    // own.
    const int rowsAt = column->count();
    column->addSpacing(48);
    column->addWidget(new ResponsiveListFooter(false));
    column->addStretch(1);
    // Read before setWidget, which removes the old body and with it the range that the position
    // belongs to.
    const int scrollTop = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(body);
    m_rowsFill.start(column, rowsAt, later, SlicedFill::FirstTurn::Later);
    // A page rebuilt while scrolled down keeps its place: its rows are all there at once.
    if (scrollTop > 0)
        m_rowsFill.finish();
    // A scroll bar cuts a value to its range, so this comes after the rows are in; a body still
    // without them could be too short for the old position.
    m_scroll->verticalScrollBar()->setValue(scrollTop);
}

void BillStatPage::onClickCateStat(const CategoryStat &row, int index)
{
    // A row with sub-categories first opens a sheet of them, and the one picked there goes on to
    // showBillsOfCategory, as a row without any does directly.
    if (row.hasSubList()) {
        QPointer<BillStatPage> self(this);
        if (QWidget *sheet =
                StatRoutes::buildSubCateStatSheet(row, index, m_kind, [self](const CategoryStat &picked, int position) {
                    if (self)
                        self->showBillsOfCategory(picked, position);
                }))
            showSheet(this, sheet);
        return;
    }
    showBillsOfCategory(row, index);
}

void BillStatPage::showBillsOfCategory(const CategoryStat &row, int position)
{
    // Without a category there is nothing to select bills by, so the tap is ignored.
    if (!row.category)
        return;
    // Asks for one category within the page's period and members. The books are given by their
    // config, with the book filter left empty. The position is the row's index in its list, stored
    // under the category's id, or under -1 when it has none.
    const StatBillSheetRequest request{StatBillSheetRequest::Kind::ByCategory,
                                       S::bill_list_title(),
                                       -1,
                                       true,
                                       QString(),
                                       DateFilter(m_providers->statDateFilterProvider),
                                       BookFilter(),
                                       BookMemberFilter(m_providers->statMemberFilterProvider),
                                       *row.category,
                                       false,
                                       m_providers->statBookFilterProvider.getBookConfig(),
                                       QString(),
                                       StatColorPositions{{row.category->id.value_or(-1), position}}};
    if (QWidget *sheet = StatRoutes::buildBillSheet(request))
        showSheet(this, sheet);
}

void BillStatPage::showBillsOfMember(const MemberStat &member)
{
    // Here the member filter stays empty, and the user id at the end names the member instead;
    // period and books are those of the page.
    const StatBillSheetRequest request{StatBillSheetRequest::Kind::ByMember,
                                       member.name.value_or(QString()) + S::member_stat_list_prefix(),
                                       -1,
                                       true,
                                       QString(),
                                       DateFilter(m_providers->statDateFilterProvider),
                                       BookFilter(m_providers->statBookFilterProvider),
                                       BookMemberFilter(),
                                       Category(),
                                       false,
                                       m_providers->statBookFilterProvider.getBookConfig(),
                                       member.userid.value_or(QString())};
    if (QWidget *sheet = StatRoutes::buildBillSheet(request))
        showSheet(this, sheet);
}

// Starts a load, or replaces the one that runs. The force flag is stored first because both ways
// below read it from m_force.
void BillStatPage::_refresh(bool force)
{
    m_force = force;
    // The first timer can fire before the page has had a resize event; the frame is then made
    // here, since the load is shown by its indicator.
    if (!m_built) {
        m_compact = isCompact(Responsive::windowSize(this).toSize());
        buildFrame();
    }
    if (!m_indicator)
        return;
    // showRefresh is for starting from rest, so a running refresh goes to the presenter directly.
    // The returned task can be dropped, as a QCoro task starts when it is called and not when it
    // is awaited.
    if (m_indicator->isRefreshing()) {
        // A newer load while one runs: it replaces the running one, whose answers are dropped.
        m_presenter->refresh(m_providers->statDateFilterProvider, m_providers->statBookFilterProvider,
                             m_providers->statMemberFilterProvider, m_force);
        return;
    }
    m_indicator->showRefresh();
}

// Gives the indicator a task that lasts as long as the load; the figures themselves arrive through
// onGetData.
QCoro::Task<> BillStatPage::runRefresh()
{
    QPointer<BillStatPage> guard(this);
    co_await m_presenter->refresh(m_providers->statDateFilterProvider, m_providers->statBookFilterProvider,
                                  m_providers->statMemberFilterProvider, m_force);
    // The page may have been deleted during the wait, so anything placed after this point needs
    // the check before it touches a member.
    if (!guard)
        co_return;
}

void BillStatPage::onFilterChanged()
{
    _refresh(m_providers->narrowsToServer());
}

// Takes over the choice made with the compact layout's filter button. A null book or member filter
// leaves the page's own as it is.
void BillStatPage::onGetFilter(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members)
{
    m_providers->statDateFilterProvider.copy(date);
    if (books)
        m_providers->statBookFilterProvider.copy(*books);
    if (members) {
        BookMemberFilter &page = m_providers->statMemberFilterProvider;
        // Replacing two old members by three new ones is five changes; with the signals blocked,
        // listeners hear of them once, at the end.
        QSignalBlocker block(&page);
        while (!page.members().isEmpty()) {
            // A copy, because toggle takes the member out of the list that a reference would point
            // into. The loop ends because each turn removes one.
            const BookMember first = page.members().first();
            page.toggle(&first);
        }
        for (const BookMember &m : members->members())
            page.addMember(&m);
        // The block has to be lifted first, or the notification on the next line would be
        // swallowed as well.
        block.unblock();
        page.notifyListeners();
    }
    // Raised once, after all the filters are in place, so a load does not start from a
    // half-changed set.
    m_providers->raiseRefresh();
}

void BillStatPage::onGetData(const std::optional<TimeRangeStatistics> &statistics)
{
    // The button stops for an empty answer too; the figures shown before then stay on the page.
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
    if (!statistics)
        return;
    m_stat = *statistics;
    // Runs on the new figures before anything below reads them.
    m_stat.prepare();
    // A refresh that the indicator starts by itself does not pass through _refresh, so after the
    // first result it is a forced one.
    m_force = true;
    // When the shown kind has no rows the page turns to the other: with spending shown (0) and a
    // month holding only income, m_kind becomes 1 and the income rows appear. This comes before
    // rebuildList, which picks its rows by m_kind.
    const std::optional<QList<CategoryStat>> &rows = m_kind == 1 ? m_stat.incatebills : m_stat.catebills;
    if (!rows || rows->isEmpty())
        m_kind = m_kind == 1 ? 0 : 1;
    rebuildList();
}
