/*
 * Shows the home page's month as three summary tiles, a daily bar chart and a category pie, all
 * fed by the shared home data. Tiles and bars read the month list directly and rebuild on its
 * change signal. The pie depends on a statistics provider instead, which computes category figures
 * from the list's bills in a coroutine and signals when they arrive or are dropped. Free functions
 * turn the list or the statistics into plain figures first, and the widgets then put those on
 * screen.
 */
#include "ui/home_page/main_dash_board.h"

#include "core/bean/bill_stat_item.h"
#include "core/bean/book.h"
#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/stat/local_stat_helper.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/chart/pie_chart.h"
#include "ui/chart/stat_colors.h"
#include "ui/home_page/home_page_data.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
// Width to height, shared by the daily bars and the pie card's content: 500 wide gives 200 high.
constexpr double kChartRatio = 2.5;
constexpr double kPieRatio = 1.8;
constexpr int kTopRows = 5;

double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}

// With no current book the result carries just the default id, so callers have a book to filter by
// in either case.
Book currentBookOrDefault()
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    if (book)
        return *book;
    Book fallback;
    fallback.bookid = Book::DEFAULT_BOOK_ID;
    return fallback;
}

// Empty in two cases: there is no current book, or the book has no config.
std::optional<BookConfig> currentBookConfig()
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    return book ? book->config : std::nullopt;
}

DateFilter monthFilterOf(const MonthBillList &list)
{
    DateFilter filter;
    filter.setMonthFilter(list.year.value_or(0), list.month.value_or(0), false);
    return filter;
}

void paintCard(QWidget *widget)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(widget->rect()), buildCardBg());
}

// Keeps its one child at a width-to-height ratio. It has no layout of its own: a layout's
// height for a width would stand in for the ratio.
class RatioBox : public QWidget
{
public:
    explicit RatioBox(double ratio, QWidget *parent = nullptr) : QWidget(parent), m_ratio(ratio)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Replaces the child (the old one is deleted later).
    void setChild(QWidget *child)
    {
        // The old child is hidden at once because deleteLater() acts only after control is back in
        // the event loop; until then both children would be visible.
        if (m_child) {
            m_child->hide();
            m_child->deleteLater();
        }
        m_child = child;
        // setParent() leaves a widget hidden, so show() has to follow; the geometry is set in
        // between so that the child first appears at its full size.
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
    bool hasHeightForWidth() const override { return true; }
    // Cut to whole pixels. With a ratio of 2.5 the two hints below come out as 360 by 144 and 80
    // by 32.
    int heightForWidth(int width) const override { return int(width / m_ratio); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
    QSize minimumSizeHint() const override { return {80, heightForWidth(80)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_child)
            m_child->setGeometry(rect());
    }

private:
    double m_ratio;
    // Turns null by itself when the child is destroyed elsewhere, so a later resize does not reach
    // a deleted widget.
    QPointer<QWidget> m_child;
};

// The icon of a summary tile: white, 24 wide, on a rounded square in the tile's colour.
class TileIcon : public QWidget
{
public:
    TileIcon(QIcon icon, int billType, QWidget *parent = nullptr)
        : QWidget(parent), m_icon(std::move(icon)), m_billType(billType)
    {
        setFixedSize(36, 36);
        // Mouse events pass through the icon to the tile under it, which handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(getBillColor(m_billType));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const QPixmap pixmap = tintedPixmap(m_icon, QSize(24, 24), devicePixelRatioF(), Qt::white);
        // The pixmap's rect counts device pixels, so naming all of it as the source scales it into
        // the 24 by 24 logical square. The inset of 6 centres it: 6 + 24 + 6 = 36.
        p.drawPixmap(QRectF(6, 6, 24, 24), pixmap, QRectF(pixmap.rect()));
    }

private:
    QIcon m_icon;
    int m_billType;
};

// A summary tile: its icon gives way to the amount when the tile is narrow; a narrow tile also
// keeps less room at its sides, and an amount still too wide for it is drawn smaller (down to
// 10), never cut.
class SummaryTile : public PNInkWell
{
public:
    static constexpr int kIconMinWidth = 150;
    static constexpr int kIconWidth = 36;
    static constexpr int kSpacing = 12;
    static constexpr qreal kAmountSize = 14;
    static constexpr qreal kSmallestAmountSize = 10;

    void setParts(QWidget *icon, QHBoxLayout *row, QLabel *amount)
    {
        m_icon = icon;
        m_row = row;
        m_amount = amount;
        // The amount's font size depends on the theme's font as well as on the width, so a theme
        // change has to repeat the fit.
        onThemeChanged(amount, [this] { fitAmount(); });
        follow();
    }

    // Sizes the amount's text to the room the tile has for it.
    void fitAmount()
    {
        if (!m_amount)
            return;
        const bool icon = showsIcon();
        const int side = icon ? kSpacing : kSpacing - 4;
        // What is left for the text after the side margins and, if shown, the icon with its gap.
        // At 150 wide the icon shows: 150 - 24 - 48 = 78. At 149 it is gone and the sides shrink
        // to 8: 149 - 16 = 133.
        const int room = width() - 2 * side - (icon ? kIconWidth + kSpacing : 0);
        TextStyle style = ThemeManager::current().textTheme.bodyMedium.withSize(kAmountSize).withWeight(700);
        // Tries 14, 13.5 and so on, and keeps the first size whose text fits. When none does, the
        // loop runs out with 10 left in the style, since half steps are exact and 10 itself is
        // tried.
        for (qreal size = kAmountSize; size >= kSmallestAmountSize; size -= 0.5) {
            style = style.withSize(size);
            if (QFontMetricsF(style.font(m_amount->font())).horizontalAdvance(m_amount->text()) <= room)
                break;
        }
        m_amount->setFont(style.font(m_amount->font()));
        // This label gets no style from applyTextStyle(), so the theme's colour must be set here
        // along with the font.
        QPalette palette = m_amount->palette();
        palette.setColor(QPalette::WindowText, style.color);
        palette.setColor(QPalette::Text, style.color);
        m_amount->setPalette(palette);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PNInkWell::resizeEvent(event);
        follow();
    }

private:
    bool showsIcon() const { return width() >= kIconMinWidth; }
    void follow()
    {
        const bool icon = showsIcon();
        if (m_icon)
            m_icon->setVisible(icon);
        if (m_row) {
            // Has to be the same side width that fitAmount() subtracts. Both derive it from
            // showsIcon(), so a change to one needs the same change in the other.
            const int side = icon ? kSpacing : kSpacing - 4;
            m_row->setContentsMargins(side, 0, side, 0);
        }
        fitAmount();
    }

    QPointer<QWidget> m_icon;
    QHBoxLayout *m_row = nullptr;
    QPointer<QLabel> m_amount;
};

// One tile of the range summary.
struct TileKind
{
    QString label;
    QString icon;
    // Picks the tile's colour and nothing else; the amounts are matched to the tiles by position.
    int billType;
};

QCoro::Task<std::optional<TimeRangeStatistics>> processStatOnDevice(DateFilter date, BookFilter books,
                                                                    QList<Bill> bills, ReadLane &lane)
{
    // Made on the first call and reused by later ones.
    static LocalStatHelper helper;
    std::optional<TimeRangeStatistics> statistics =
        co_await helper.processStat(std::move(date), std::move(books), std::move(bills), lane);
    co_return statistics;
}

DashboardStatProvider::Compute &computeInUse()
{
    // Returned by reference so that setCompute() can replace the stored function in place. Being
    // local to the function, it is built on first use and not at program start.
    static DashboardStatProvider::Compute compute = processStatOnDevice;
    return compute;
}
} // namespace

// ---- figures

RangeSummaryFigures rangeSummaryFigures(const MonthBillList &list)
{
    const StatSet &total = list.dayList.total();
    // The balance is asked of the list and not worked out here from the other two figures.
    return {total.totalSpend(), total.totalIncome(), list.getYuE()};
}

QString DailyDashboardWalk::caption() const
{
    // The largest amount is shown even when it is 0. The smallest is added only if the walk found
    // a spend, so a month without spending has a one-part caption.
    QString text = S::stat_max_bill_money() + QStringLiteral(": ") + formatMoney(largest);
    if (smallest && *smallest > 0)
        text += u' ' + S::stat_min_bill_money() + QStringLiteral(": ") + formatMoney(*smallest);
    return text;
}

DailyDashboardWalk dailyDashboardWalk(const MonthBillList &list)
{
    // A single pass over the flat list, where day groups and bills are both items. A day adds one
    // row for the chart; a bill only competes for largest and smallest. Rows keep the order of the
    // list.
    DailyDashboardWalk walk;
    double largest = 0.0;
    // Stands for "no spend seen yet". Spends of 30 and 8 end as largest 30 and smallest 8; a month
    // with income only ends as largest 0 and smallest unset.
    double smallest = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MonthBillList::Item item = list.item(i);
        if (const auto *day = std::get_if<const BillGroupDay *>(&item)) {
            DayStat row;
            row.datetime = (*day)->time();
            // The figures start from an explicit 0, so the day's totals are added to a known
            // value.
            row.spend = 0.0;
            row.income = 0.0;
            row.baoxiaoincome = 0.0;
            row.transfee = 0.0;
            row.addSpend((*day)->getTotalSpend());
            row.addIncome((*day)->getTotalIncome());
            walk.rows.append(row);
        } else if (const auto *bill = std::get_if<const Bill *>(&item)) {
            const BillStatItem split = BillStatItem::fromBill(**bill);
            // A bill's cost here includes its unreturned part and its fee: 30 + 20 + 1 counts as
            // 51. Bills that come to 0 or less, such as plain income, take no part in the
            // comparison.
            const double spend = split.spend + split.baoxiaoRemain + split.fee;
            if (spend > 0) {
                largest = std::max(largest, spend);
                smallest = std::min(smallest, spend);
            }
        }
    }
    walk.largest = largest;
    if (smallest < std::numeric_limits<double>::max())
        walk.smallest = smallest;
    return walk;
}

CategoryPieContent categoryPieContent(const TimeRangeStatistics &statistics, int type)
{
    CategoryPieContent content;
    const bool income = type == 1;
    // Asks about the statistics as a whole, whatever the type, so it does not tell whether the
    // chosen type has rows. The pie card therefore tests the top list separately.
    content.empty = statistics.isEmpty();
    content.placeholder = income ? S::common_no_income_data() : S::common_no_spend_data();
    content.rows = (income ? statistics.incatebills : statistics.catebills).value_or(QList<CategoryStat>());
    // A missing part counts as 0. Income of 5000 with 200 and 50 in the other two parts gives
    // 5250; a spend of 3000 with a transfer fee of 5 gives 3005.
    content.total = income ? v(statistics.totalincome) + v(statistics.totalbaoxiaoincome) + v(statistics.refundincome)
                           : v(statistics.totalspend) + v(statistics.totaltransfee);
    // mid() stops at the end of the list, so with three rows the top holds three.
    content.top = content.rows.mid(0, kTopRows);
    return content;
}

// ---- statistics of the month

DashboardStatProvider::DashboardStatProvider(std::shared_ptr<HomePageData> data, QObject *parent)
    : ChangeNotifier(parent), m_data(std::move(data))
{
    // Nobody can be connected to this object yet, so a signal sent during the first computation is
    // not heard. A watcher has to read value() once itself, as the pie card does by calling
    // rebuild() in its constructor.
    connect(m_data.get(), &ChangeNotifier::changed, this, &DashboardStatProvider::recompute);
    recompute();
}

void DashboardStatProvider::setCompute(Compute compute)
{
    // An empty function brings back the default. A run already under way holds its own copy and is
    // not affected; the next recompute() takes the new one.
    computeInUse() = compute ? std::move(compute) : Compute(processStatOnDevice);
}

void DashboardStatProvider::recompute()
{
    // Numbers the runs so that only the latest may publish. If the list changes twice in a row,
    // run 1 finds the generation at 2 when it ends and drops its result.
    const int generation = ++m_generation;
    m_computing = true;
    const MonthBillList &list = m_data->list();
    const Book book = currentBookOrDefault();
    // Names the book and month being computed, for example 7/2024-5 for a book with id 7 in May
    // 2024. It must be set before run() starts, which may finish within the call and then copies
    // it to m_valueOf.
    m_computingOf = QStringLiteral("%1/%2-%3")
                        .arg(book.bookid.value_or(Book::DEFAULT_BOOK_ID))
                        .arg(list.year.value_or(0))
                        .arg(list.month.value_or(0));
    (void)run(generation, monthFilterOf(list), BookFilter(&book), list.dayList.bills());
    // A computation that did not end at once shows as running, unless the figures shown are
    // of the same month, which stay until the new ones come.
    if (m_computing && generation == m_generation && m_valueOf != m_computingOf) {
        // An edited bill leaves both keys equal, so the old figures stay in view. Going from
        // 2024-5 to 2024-6 makes them differ, and the watchers are told to show that nothing is
        // ready.
        m_value.reset();
        notifyListeners();
    }
}

QCoro::Task<> DashboardStatProvider::run(int generation, DateFilter date, BookFilter books, QList<Bill> bills)
{
    // The provider may be destroyed while the computation is awaited. The guard is therefore
    // tested first after the wait, before m_generation or another member is read.
    QPointer guard(this);
    // A copy kept in the coroutine's frame: a setCompute() during the wait cannot destroy the
    // function that is still running.
    const Compute compute = computeInUse();
    std::optional<TimeRangeStatistics> statistics =
        co_await compute(std::move(date), std::move(books), std::move(bills), m_lane);
    if (!guard || generation != m_generation || !statistics)
        co_return; // the watchers are gone, or a newer month list is being computed
    // Done before the figures become the value, so watchers see them only once prepared.
    statistics->prepare();
    m_value = std::move(statistics);
    m_valueOf = m_computingOf;
    m_computing = false;
    notifyListeners();
}

std::shared_ptr<DashboardStatProvider> statProvider()
{
    // Held weakly: the dashboards alive at the same time share one provider, and it goes away with
    // its last user, along with its subscription to the home data. The next caller then gets a new
    // one, which computes afresh.
    static std::weak_ptr<DashboardStatProvider> shared;
    std::shared_ptr<DashboardStatProvider> provider = shared.lock();
    if (!provider) {
        provider = std::make_shared<DashboardStatProvider>(homeDataProvider());
        shared = provider;
    }
    return provider;
}

// ---- range summary

MainRangeSummaryDashBoard::MainRangeSummaryDashBoard(QWidget *parent) : QWidget(parent), m_data(homeDataProvider())
{
    setObjectName(QStringLiteral("mainRangeSummaryDashBoard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GridShape shape;
    shape.columns = 3;
    shape.aspectRatio = 2.5;
    shape.crossAxisSpacing = 12;
    m_grid = new PNGridView(shape);
    layout->addWidget(m_grid);

    // The order is a contract with rebuild(), which writes spend, income and balance by index. A
    // tile added or moved here needs its value at the same place there.
    const QList<TileKind> kinds = {
        {S::month_spend(), QStringLiteral("assets/pc/ic_main_outcome.png"), 0},
        {S::month_income(), QStringLiteral("assets/pc/ic_main_income.png"), 1},
        {S::month_balance(), QStringLiteral("assets/pc/ic_main_balance.png"), 5},
    };
    QList<QWidget *> cells;
    for (const TileKind &kind : kinds) {
        // Captured by value below, because the surface function outlives both the loop variable
        // and the list of kinds.
        const int type = kind.billType;
        auto *tile = new SummaryTile;
        tile->setObjectName(QStringLiteral("rangeSummaryTile"));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setSurface([type] { return withOpacity(getBillColor(type), 0.1); }, CornerRadii::all(8));
        tile->setOnTap([this] {
            // Read at the time of the tap, not when the tile is built, so the statistics open for
            // the month shown by then.
            const MonthBillList &list = m_data->list();
            gotoPage(this, new BillStatPage(list.year.value_or(0), list.month.value_or(0)));
        });
        auto *row = new QHBoxLayout(tile);
        // Starting values only; setParts() replaces the side margins according to the tile's
        // width.
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        auto *icon = new TileIcon(PNIcons::asset(kind.icon), type);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        // This stretch and the one after the amount keep the two lines of text centred vertically.
        texts->addStretch(1);
        auto *label = new QLabel(kind.label);
        label->setTextFormat(Qt::PlainText);
        applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodySmall; });
        texts->addWidget(label);
        auto *amount = new QLabel;
        amount->setObjectName(QStringLiteral("rangeSummaryAmount"));
        amount->setTextFormat(Qt::PlainText);
        texts->addWidget(amount);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        tile->setParts(icon, row, amount);
        m_amounts.append(amount);
        cells.append(tile);
    }
    // Must come before rebuild(), which reaches the tiles through the grid's cells to fit their
    // amounts.
    m_grid->setCells(cells);
    connect(m_data.get(), &ChangeNotifier::changed, this, &MainRangeSummaryDashBoard::rebuild);
    rebuild();
}

QList<QWidget *> MainRangeSummaryDashBoard::tiles() const
{
    return m_grid->cells();
}

QString MainRangeSummaryDashBoard::amountText(int i) const
{
    // An index outside the tiles gives an empty string.
    return i >= 0 && i < m_amounts.size() ? m_amounts[i]->text() : QString();
}

void MainRangeSummaryDashBoard::rebuild()
{
    m_figures = rangeSummaryFigures(m_data->list());
    const double values[] = {m_figures.spend, m_figures.income, m_figures.balance};
    for (int i = 0; i < m_amounts.size(); ++i)
        m_amounts[i]->setText(formatMoney(values[i]));
    // A longer or shorter amount can need another text size though the tile's width has not
    // changed, and no resize event would then trigger the fit. The cast holds because the
    // constructor puts only SummaryTile objects into this grid.
    for (QWidget *tile : m_grid->cells())
        static_cast<SummaryTile *>(tile)->fitAmount();
}

// ---- daily bars

DailyBarChartDashBoard::DailyBarChartDashBoard(QWidget *parent) : QWidget(parent), m_data(homeDataProvider())
{
    setObjectName(QStringLiteral("dailyBarChartDashBoard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(4);
    auto *title = new QLabel(S::stat_title_spend_bar());
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16).withWeight(700); });
    m_column->addWidget(title);
    m_caption = new QLabel;
    m_caption->setObjectName(QStringLiteral("dailyBarCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    applyTextStyle(m_caption, [] { return ThemeManager::current().textTheme.bodySmall; });
    m_column->addWidget(m_caption);
    m_column->addSpacing(8);
    connect(m_data.get(), &ChangeNotifier::changed, this, &DailyBarChartDashBoard::rebuild);
    rebuild();
}

void DailyBarChartDashBoard::rebuild()
{
    const MonthBillList &list = m_data->list();
    m_walk = dailyDashboardWalk(list);
    m_caption->setText(m_walk.caption());
    // The month of the list drawn, so the bars never mix two months while a reload is out.
    m_filter.setMonthFilter(list.year.value_or(0), list.month.value_or(0), false);
    if (m_chart) {
        // Later rebuilds feed new values to the existing chart. The arguments are the same as in
        // the first build below; if they drift apart, the chart changes its look at the first
        // update.
        m_chart->setValues(DailyChartBuilderBar::values(m_filter, currentBookConfig(), m_walk.rows, 0, kChartRatio));
        return;
    }
    QWidget *chart =
        DailyChartBuilderBar().buildDailyChart(this, m_filter, currentBookConfig(), m_walk.rows, 0, kChartRatio);
    m_chart = qobject_cast<DailyChartBarWrapper *>(chart);
    m_column->addWidget(chart);
}

void DailyBarChartDashBoard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

// ---- category pie

CategoryStatItemSimpleWidget::CategoryStatItemSimpleWidget(const CategoryStat &stat, int index, QWidget *parent)
    : QWidget(parent), m_label(new QLabel), m_hasCategory(stat.category.has_value())
{
    setObjectName(QStringLiteral("categoryStatItemSimple"));
    auto *row = new QHBoxLayout(this);
    // The 16 on the left make room for the dot, which is painted from 0 to 10 and so leaves a gap
    // of 6. Without a category no dot is drawn and no room is kept.
    row->setContentsMargins(m_hasCategory ? 16 : 0, 2, 0, 2);
    row->setSpacing(0);
    m_label->setTextFormat(Qt::PlainText);
    if (!m_hasCategory) {
        m_label->setText(QStringLiteral("出错了"));
    } else {
        // The index is the row's place in the top list and also in the full list of rows, as the
        // top is cut from its head. A type other than 1 takes the colours of type 0.
        m_color = statColorAt(stat.category->type == 1 ? 1 : 0, index);
        m_label->setText(stat.category->name.value_or(QString()) + QStringLiteral("  ") + formatMoney(stat.getValue()));
    }
    applyTextStyle(m_label, [] {
        const TextTheme &text = ThemeManager::current().textTheme;
        return text.bodySmall.withColor(text.bodyLarge.color);
    });
    row->addWidget(m_label, 1);
}

QString CategoryStatItemSimpleWidget::text() const
{
    return m_label->text();
}

void CategoryStatItemSimpleWidget::paintEvent(QPaintEvent *)
{
    if (!m_hasCategory)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // Centred on the row's height: in a row 24 high it spans 7 to 17. A radius of 5 on a side of
    // 10 makes the square a circle.
    const QRectF dot(0, height() / 2.0 - 5, 10, 10);
    p.drawRoundedRect(dot, 5, 5);
}

CategoryPieChartDashBoard::CategoryPieChartDashBoard(QWidget *parent) : QWidget(parent), m_provider(statProvider())
{
    setObjectName(QStringLiteral("categoryPieChartDashBoard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    m_content = new RatioBox(kChartRatio);
    m_content->setObjectName(QStringLiteral("categoryPieContent"));
    column->addWidget(m_content);
    // The switch's callback goes through a guarded pointer, so a call that comes after the card is
    // gone does nothing.
    QPointer<CategoryPieChartDashBoard> self(this);
    m_switch = new SwitchButton({S::spend(), S::income()}, 0, [self](int index) {
        if (self)
            self->setType(index == 0 ? 0 : 1);
    });
    m_switch->setObjectName(QStringLiteral("categoryPieDashSwitch"));
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
    connect(m_provider.get(), &ChangeNotifier::changed, this, &CategoryPieChartDashBoard::rebuild);
    // The provider is shared and may already hold figures, in which case the ring appears at once
    // without waiting for a signal.
    rebuild();
}

void CategoryPieChartDashBoard::setType(int type)
{
    if (type == m_type)
        return;
    // Set before the switch is moved: should the switch report the move back to this method, that
    // call ends at the test above. No new computation is needed, since one set of statistics holds
    // both types.
    m_type = type;
    m_switch->setSelectedIndex(type);
    rebuild();
}

void CategoryPieChartDashBoard::rebuild()
{
    // Takes one of two paths. With figures and a ring already present, the ring is updated in
    // place; otherwise the whole body is built anew as a busy indicator, a placeholder text or a
    // ring with its top list.
    const std::optional<TimeRangeStatistics> &shown = m_provider->value();
    auto *shownPie = qobject_cast<PNPieChart *>(m_pie.data());
    if (shown && shownPie && m_body) {
        // New figures while the ring shows: the ring takes them in place and only the top list
        // beside it is made anew; a new chart view (its scene, its chart, its layout) costs more
        // than the whole card's paint.
        const CategoryPieContent content = categoryPieContent(*shown, m_type);
        if (!content.empty) {
            CategoryPieOptions options;
            options.chartRatio = kPieRatio;
            options.showValueLabel = false;
            shownPie->setData(
                categoryPieData(content.rows, content.total, m_type == 1 ? 1 : 0, Responsive::isMobile(this), options));
            // The cast holds because each body is created further down with a horizontal box
            // layout.
            auto *row = static_cast<QHBoxLayout *>(m_body->layout());
            if (m_top) {
                row->removeWidget(m_top);
                // Deleted right away, not later, so the old and the new list never share the row
                // with the ring.
                delete m_top;
            }
            // The items were children of the list just deleted, and buildTop() only appends, so
            // the old pointers must be dropped first.
            m_topRows.clear();
            if (!content.top.isEmpty()) {
                QWidget *top = buildTop(content.top);
                // The same stretch as the ring's, so each gets half of the row.
                row->addWidget(top, 1);
                // Shown at once, not on the layout's later turn: the ring is laid out once at its
                // share of the row, not first across the whole row and then again.
                if (m_body->isVisible())
                    top->show();
            }
            return;
        }
    }
    m_topRows.clear();
    auto *body = new QWidget;
    m_body = body;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The box hides the previous body and deletes it later with all it contains. The new body
    // joins the box while still empty; its layout places the contents as they are added.
    static_cast<RatioBox *>(m_content)->setChild(body);

    const std::optional<TimeRangeStatistics> &value = m_provider->value();
    // No value means that a computation is still out and there are no figures of this month to
    // show meanwhile.
    if (!value) {
        auto *indicator = new PNActivityIndicator;
        indicator->setObjectName(QStringLiteral("categoryPieIndicator"));
        m_indicator = indicator;
        row->addWidget(indicator, 0, Qt::AlignCenter);
        return;
    }
    const CategoryPieContent content = categoryPieContent(*value, m_type);
    if (content.empty) {
        auto *text = new QLabel(content.placeholder);
        text->setObjectName(QStringLiteral("categoryPiePlaceholder"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        applyTextStyle(text, [] { return ThemeManager::current().textTheme.bodySmall; });
        m_placeholder = text;
        row->addWidget(text, 1);
        return;
    }
    // Keep these equal to the options of the in-place path above, or the ring changes its look
    // when new figures arrive.
    CategoryPieOptions options;
    options.chartRatio = kPieRatio;
    options.showValueLabel = false;
    PNPieChart *pie = buildCategoryPieChart(this, content.rows, content.total, m_type == 1 ? 1 : 0, options);
    pie->setObjectName(QStringLiteral("categoryPieDash"));
    m_pie = pie;
    row->addWidget(pie, 1);
    // With no rows for the chosen type the ring stays alone and takes the full width.
    if (content.top.isEmpty())
        return;
    row->addWidget(buildTop(content.top), 1);
}

QWidget *CategoryPieChartDashBoard::buildTop(const QList<CategoryStat> &rows)
{
    // The caller has to empty m_topRows beforehand and put the returned widget into the body's
    // row; until then the widget has no parent.
    auto *top = new QWidget;
    m_top = top;
    top->setObjectName(QStringLiteral("categoryPieTop"));
    auto *list = new QVBoxLayout(top);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    list->addStretch(1);
    auto *title = new QLabel(S::top_5());
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.bodySmall.withWeight(700); });
    list->addWidget(title);
    for (int i = 0; i < rows.size(); ++i) {
        auto *item = new CategoryStatItemSimpleWidget(rows[i], i);
        m_topRows.append(item);
        list->addWidget(item);
    }
    list->addStretch(1);
    return top;
}

void CategoryPieChartDashBoard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}
