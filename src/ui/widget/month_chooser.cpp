/*
 * Lets the user pick a year and month, either in a sheet or on a strip of chips. The sheet keeps
 * its own chosen year and month: a tap on a year restyles the year tiles and rebuilds the right
 * column, and a tap on a month or the whole-year entry closes the sheet and reports through a
 * delayed callback. The strip keeps no choice of its own: its chips write to the shared
 * categoryDateProvider() and restyle when that signals a change. The rules at the top are pure
 * functions of their arguments, with today's date passed in.
 */
#include "ui/widget/month_chooser.h"

#include "core/bean/filter/date_filter.h"
#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "ui/base/base.h"
#include "ui/common/category_date_provider.h"
#include "ui/responsive/compat_scroll_controller.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Rules

int MonthChooserRules::latestYear(std::optional<int> maxYear, int currentYear)
{
    // A given maxYear wins even when it lies below the current year. Without one, 2025 gives 2027.
    return maxYear.value_or(currentYear + 2);
}

QList<int> MonthChooserRules::years(int latestYear)
{
    // Both ends are included: 2027 gives 28 years, from 2027 to 2000. A latest year below kMinYear
    // gives an empty list.
    QList<int> out;
    for (int y = latestYear; y >= kMinYear; --y)
        out << y;
    return out;
}

bool MonthChooserRules::isMonthEnabled(bool disableLatterMonth, int chosenYear, int latestYear, int month,
                                       int currentMonth)
{
    // With disableLatterMonth on, a latest year of 2025 and May as the current month, June to
    // December are blocked in 2025 while all twelve months of 2024 stay open.
    return !(disableLatterMonth && chosenYear >= latestYear && month > currentMonth);
}

int MonthChooserRules::monthAfterYearSwitch(int newYear, int givenYear, int givenMonth)
{
    // Given March 2024, switching to 2025 marks no month and switching back marks March again. A
    // given month of -1 (whole year) becomes 0.
    return newYear == givenYear && givenMonth > 0 ? givenMonth : 0;
}

bool MonthChooserRules::isFullYearChecked(int chosenYear, int givenYear, int chosenMonth)
{
    // Both 0 and -1 count as no month. The year has to match too, because switching to another
    // year also leaves the month at 0 and must not look like a whole-year choice.
    return chosenYear == givenYear && chosenMonth < 1;
}

// ---------------------------------------------------------------------------------------------
// Month chooser

namespace {
std::function<QWidget *()> &rangeConfigPage()
{
    // A local static is created on first use, so a factory can be registered at any point of
    // start-up. All choosers share it, and it is read at the tap, not when the sheet is built.
    static std::function<QWidget *()> factory;
    return factory;
}

// A tappable tile of one centred label whose style follows the chooser's state and the look.
PNInkWell *labelTile(const QString &text, std::function<TextStyle()> style, int height)
{
    auto *tile = new PNInkWell;
    tile->setFixedHeight(height);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 0, 4, 0);
    auto *label = new StyledLabel(text, std::move(style));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    return tile;
}

// Asks the tile's label for its style again after the state it follows has changed.
void restyleTile(QWidget *tile)
{
    // The result of findChild is not tested, so this may only be given tiles made by labelTile,
    // which hold exactly one StyledLabel.
    tile->findChild<StyledLabel *>()->restyle();
}

class VerticalLine : public QWidget
{
public:
    VerticalLine() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ThemeManager::current().dividerColor); }
};
} // namespace

void ChooseMonthWidget::setRangeConfigPage(std::function<QWidget *()> factory)
{
    rangeConfigPage() = std::move(factory);
}

ChooseMonthWidget::ChooseMonthWidget(ChooseMonthOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // The date is read once, so the latest year and current month stay the same for as long as
    // this sheet lives.
    const QDate today = Clock::now().date();
    m_latestYear = MonthChooserRules::latestYear(m_options.maxYear, today.year());
    m_currentMonth = today.month();
    m_chosenYear = m_options.year;
    m_chosenMonth = m_options.month;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Years, newest first.
    auto *years = new QWidget;
    auto *yearColumn = new QVBoxLayout(years);
    yearColumn->setContentsMargins(0, 0, 0, 0);
    yearColumn->setSpacing(0);
    for (int year : MonthChooserRules::years(m_latestYear)) {
        PNInkWell *tile = labelTile(
            QString::number(year) + S::common_year(),
            [this, year] {
                // The style reads m_chosenYear each time it is asked for, so chooseYear only has
                // to restyle the tiles and never to rebuild them.
                const ThemeData &t = ThemeManager::current();
                const TextStyle base = t.textTheme.bodyMedium.withSize(18);
                return year == m_chosenYear ? base.withColor(t.scheme.secondary).withWeight(700) : base;
            },
            48);
        tile->setOnTap([this, year] { chooseYear(year); });
        yearColumn->addWidget(tile);
        m_yearTiles << qMakePair(year, static_cast<QWidget *>(tile));
    }
    m_yearList = new QScrollArea;
    m_yearList->setWidget(years);
    m_yearList->setWidgetResizable(true);
    m_yearList->setFrameShape(QFrame::NoFrame);
    m_yearList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignoring the vertical size hint lets the month column decide the height of the sheet; the
    // long list of years scrolls within it.
    m_yearList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_yearList->viewport()->setAutoFillBackground(false);
    years->setAutoFillBackground(false);
    CompatScrollController::adaptive(m_yearList);
    row->addWidget(m_yearList, 1);
    row->addWidget(new VerticalLine);

    auto *right = new QWidget;
    m_right = new QVBoxLayout(right);
    m_right->setContentsMargins(0, 0, 0, 8);
    m_right->setSpacing(0);
    m_right->addStretch(1); // under the rows, which rebuildMonths puts above it
    row->addWidget(right, 2);
    rebuildMonths();
}

QWidget *ChooseMonthWidget::yearTile(int year) const
{
    // Null for a year outside the list, for example 1999.
    for (const auto &[y, tile] : m_yearTiles) {
        if (y == year)
            return tile;
    }
    return nullptr;
}

QWidget *ChooseMonthWidget::monthTile(int month) const
{
    // The search is limited to the present m_monthsBox, so tiles of an earlier box that still wait
    // for deletion are not found.
    return m_monthsBox ? m_monthsBox->findChild<QWidget *>(QStringLiteral("pnMonth_%1").arg(month)) : nullptr;
}

bool ChooseMonthWidget::isMonthEnabled(int month) const
{
    return MonthChooserRules::isMonthEnabled(m_options.disableLatterMonth, m_chosenYear, m_latestYear, month,
                                             m_currentMonth);
}

void ChooseMonthWidget::rebuildMonths()
{
    // deleteLater only acts once control is back in the event loop, so the old rows are taken out
    // of the layout and hidden first; otherwise they would show together with the new ones.
    for (QWidget *old : {m_fullYear, m_monthsBox, m_rangeRow}) {
        if (old) {
            m_right->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    // These two rows are made again only if their options are on, so they must not keep pointing
    // at deleted widgets. m_monthsBox is always replaced below.
    m_fullYear = nullptr;
    m_rangeRow = nullptr;
    // The last item of the column is the stretch, so count() - 1 puts each row just above it and
    // the rows keep the order of the calls: index 0 for the first, 1 for the second.
    const auto addRow = [this](QWidget *row) { m_right->insertWidget(m_right->count() - 1, row); };

    if (m_options.showFullYear) {
        auto *content = new QWidget;
        auto *contentRow = new QHBoxLayout(content);
        contentRow->setContentsMargins(0, 0, 0, 0);
        contentRow->setSpacing(4);
        if (MonthChooserRules::isFullYearChecked(m_chosenYear, m_options.year, m_chosenMonth)) {
            auto *check = new PNIconView(PNIcons::check(), 16, [] { return ThemeManager::current().scheme.secondary; });
            check->setObjectName(QStringLiteral("pnFullYearCheck"));
            contentRow->addWidget(check);
        }
        auto *label = new QLabel(S::stat_title_full_year());
        applyTextStyle(label, [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodyMedium.withSize(14).withColor(t.scheme.secondary);
        });
        contentRow->addWidget(label);
        auto *button = new PNSecondaryButton({.child = content, .onPressed = [this] { onSelectMonth(-1); }});
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(24, 24, 24, 0);
        boxLayout->addWidget(button);
        m_fullYear = box;
        addRow(m_fullYear);
    }

    m_monthsBox = new QWidget;
    auto *grid = new QGridLayout(m_monthsBox);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setSpacing(0);
    // The months run down the columns: k = 0 places 1 and 7, k = 5 places 6 and 12.
    for (int k = 0; k < 6; ++k) {
        grid->addWidget(buildMonthItem(k + 1), k, 0);
        grid->addWidget(buildMonthItem(k + 7), k, 1);
    }
    addRow(m_monthsBox);

    if (m_options.showRangeConfig) {
        const std::optional<Book> &book = BookManager::instance().currentBook();
        QString text;
        // The month's range is shown only for a book whose months start after day 1; without a
        // book or config, or when the range text is empty, the general title stands in.
        if (book && book->config && book->config->startDay() > 1)
            text = BookConfig::getRangDisplay(book->config, m_options.year, m_options.month);
        if (text.isEmpty())
            text = S::book_range_title_custom();
        auto *rangeRow = new PNInkWell;
        rangeRow->setObjectName(QStringLiteral("pnRangeConfig"));
        auto *rowLayout = new QHBoxLayout(rangeRow);
        rowLayout->setContentsMargins(8, 12, 8, 12);
        rowLayout->addStretch(1);
        auto *label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodySmall; });
        rowLayout->addWidget(label);
        rowLayout->addWidget(new PNIconView(PNIcons::arrowRight(), 20,
                                            [] { return ThemeManager::current().textTheme.bodySmall.color; }));
        rowLayout->addStretch(1);
        // The navigator is looked up before closeRoute, while this widget is certainly still in
        // place, and held by a guarded pointer. The page is created only when a factory is
        // registered and the navigator is still there.
        rangeRow->setOnTap([this] {
            QWidget *context = parentWidget() ? parentWidget() : this;
            const QPointer<QWidget> navigatorContext = Navigator::of(context);
            closeRoute(this);
            if (rangeConfigPage() && navigatorContext)
                gotoPage(navigatorContext, rangeConfigPage()());
        });
        m_rangeRow = rangeRow;
        addRow(m_rangeRow);
    }
}

QWidget *ChooseMonthWidget::buildMonthItem(int month)
{
    // The tile keeps this value for life, which holds because every change of year rebuilds the
    // month tiles. A disabled month gets the disabled colour and no tap handler.
    const bool enabled = isMonthEnabled(month);
    PNInkWell *tile = labelTile(
        QString::number(month) + S::date_month_suffix(),
        [this, month, enabled] {
            const ThemeData &t = ThemeManager::current();
            const TextStyle base = t.textTheme.bodyMedium;
            if (!enabled)
                return base.withColor(t.disabledColor);
            if (month == m_chosenMonth)
                return base.withColor(t.scheme.secondary).withWeight(700);
            return base;
        },
        48);
    tile->setObjectName(QStringLiteral("pnMonth_%1").arg(month));
    tile->setProperty("pnEnabled", enabled);
    if (enabled)
        tile->setOnTap([this, month] { onSelectMonth(month); });
    return tile;
}

void ChooseMonthWidget::chooseYear(int year)
{
    // Tapping the chosen year again keeps the marked month. For another year the year tiles stay,
    // so the tapped one is not destroyed inside its own handler, while the right column is rebuilt
    // because enabled months and the whole-year check depend on the year.
    if (year == m_chosenYear)
        return;
    m_chosenYear = year;
    m_chosenMonth = MonthChooserRules::monthAfterYearSwitch(year, m_options.year, m_options.month);
    for (const auto &[y, tile] : std::as_const(m_yearTiles))
        restyleTile(tile);
    rebuildMonths();
}

void ChooseMonthWidget::onSelectMonth(int month)
{
    // The report goes to what lies under the sheet (the page or dialog that opened it); it is
    // dropped when that has gone in the meantime, so the callback never reaches a closed page.
    QObject *opener = QCoreApplication::instance();
    // The route listed just before this one is what lies under the sheet. With no route, or none
    // below it, the application object stays the receiver and the report is still delivered.
    if (const Route *route = Route::of(this)) {
        const Navigator *navigator = Navigator::of(route->widget());
        const QList<Route *> routes = navigator ? navigator->routes() : QList<Route *>();
        const qsizetype index = routes.indexOf(const_cast<Route *>(route));
        if (index > 0 && routes[index - 1]->widget())
            opener = routes[index - 1]->widget();
    }
    // The route is needed to find the opener, so closing comes after the search.
    closeRoute(this);
    m_chosenMonth = month;
    // The year and callback are copied because the sheet may be gone when the timer fires. The
    // opener is the timer's context object, so its destruction cancels the report.
    const int year = m_chosenYear;
    const auto onSelected = m_options.onSelected;
    // The sheet goes now; the pick is reported once it has moved away.
    QTimer::singleShot(kReportDelayMs, opener, [onSelected, year, month] {
        if (onSelected)
            onSelected(year, month);
    });
}

void ChooseMonthWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Scrolling waits for the show, since the list has no final geometry in the constructor. The
    // margin of 48 is the height of one tile, so a neighbouring year stays in view where there is
    // one; a year outside the list leaves the list at the top.
    if (QWidget *tile = yearTile(m_chosenYear))
        m_yearList->ensureWidgetVisible(tile, 0, 48);
}

ChooseMonthWidget *buildChooseMonthSheet(int year, int month, std::optional<int> maxYear, bool showFullYear,
                                         std::function<void(int, int)> onSelected, bool disableLatterMonth,
                                         bool showRangeConfig)
{
    // Designated initialisers must follow the order in which ChooseMonthOptions declares its
    // members.
    return new ChooseMonthWidget({.year = year,
                                  .month = month,
                                  .maxYear = maxYear,
                                  .showFullYear = showFullYear,
                                  .onSelected = std::move(onSelected),
                                  .disableLatterMonth = disableLatterMonth,
                                  .showRangeConfig = showRangeConfig});
}

// ---------------------------------------------------------------------------------------------
// Month slider

QList<QPair<int, int>> monthSliderItems(const QDate &today)
{
    QList<QPair<int, int>> out;
    // For a day in March 2025 this gives (2025, -1), (2025, 3), (2025, 2), (2025, 1), (2024, -1),
    // (2024, 12) and so on down to (2014, 1): 4 entries for this year and 13 for each of the 11
    // before it, 147 in all.
    for (int year = today.year(); year > today.year() - 12; --year) {
        out << qMakePair(year, -1);
        const int from = year == today.year() ? today.month() : 12;
        for (int month = from; month >= 1; --month)
            out << qMakePair(year, month);
    }
    return out;
}

QString MonthSlider::chipLabel(const DateFilter &filter)
{
    // The most precise case is tested first, as a month filter also has a year. A range missing
    // either end counts as everything.
    if (filter.year() > 0 && filter.month() > 0)
        return QLatin1Char(' ') + QString::number(filter.month()) + S::date_month_suffix() + QLatin1Char(' ');
    if (filter.year() > 0)
        return QString::number(filter.year()) + S::date_year_suffix();
    if (!filter.start().isValid() || !filter.end().isValid())
        return S::all();
    return format2Date(filter.start()) + QLatin1Char('~') + format2Date(filter.end());
}

MonthSlider::MonthSlider(QWidget *parent)
    : QWidget(parent), m_items(monthSliderItems(Clock::now().date())), m_scroll(new QScrollArea)
{
    setFixedHeight(48);
    // The destructor relies on this registration: the shared filter changes when its last watcher
    // goes.
    watchCategoryDate(this);
    auto *strip = new QWidget;
    m_row = new QHBoxLayout(strip);
    m_row->setSpacing(12);
    // The chips stand centred in whatever height the strip leaves above its scroll bar, so
    // the strip never scrolls up and down.
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setAlignment(Qt::AlignVCenter);
    m_scroll->setWidget(strip);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The mouse wheel moves the strip sideways: the desktop form of swiping it.
    m_scroll->viewport()->installEventFilter(this);
    connect(&categoryDateProvider(), &ChangeNotifier::changed, this, &MonthSlider::restyle);
    // The first chips at once (more than a wide window shows), the others a slice per turn
    // of the event loop: a page that opens with the strip is not held up by building the
    // chips of twelve years.
    addChips(kFirstChips);
}

bool MonthSlider::isComplete() const
{
    // Chips are made in the order of m_items and never removed, so equal sizes mean that none is
    // missing.
    return m_chips.size() == m_items.size();
}

void MonthSlider::addChips(qsizetype count)
{
    // The end is capped at the item count. With 147 items the first 24 are followed by seven
    // slices of 16 and a last one of 11.
    const qsizetype end = std::min(m_items.size(), m_chips.size() + count);
    for (qsizetype i = m_chips.size(); i < end; ++i) {
        const auto [year, month] = m_items[i];
        DateFilter filter;
        if (month > 0)
            filter.setMonthFilter(year, month, false);
        else
            filter.setYearFilter(year, false);
        // The closures keep the index, which is the same in m_items and m_chips, and ask
        // isSelected afresh whenever they run.
        PNInkWell *chip = labelTile(
            chipLabel(filter),
            [this, i] {
                const ThemeData &t = ThemeManager::current();
                const TextStyle base = t.textTheme.bodyMedium.withSize(14);
                return isSelected(i) ? base.withColor(Qt::white).withWeight(700) : base;
            },
            32);
        chip->layout()->setContentsMargins(10, 0, 10, 0);
        chip->setSurface(
            [this, i] {
                const ThemeData &t = ThemeManager::current();
                return isSelected(i) ? t.scheme.secondary : t.canvasColor;
            },
            CornerRadii::all(16));
        // A tap on the selected chip is dropped, so the shared filter is not set again to the same
        // period.
        chip->setOnTap([this, i] {
            if (isSelected(i))
                return;
            const auto [y, m] = m_items[i];
            if (m > 0)
                categoryDateProvider().setMonthFilter(y, m);
            else
                categoryDateProvider().setYearFilter(y);
        });
        m_row->addWidget(chip);
        m_chips << chip;
    }
    // The slider is the timer's context, so destroying it ends the chain of slices.
    if (!isComplete())
        QTimer::singleShot(0, this, [this] { addChips(kChipSlice); });
}

bool MonthSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // Only a mainly vertical turn is redirected; a sideways one goes on to the scroll area's
        // own handling.
        if (qAbs(delta.y()) > qAbs(delta.x())) {
            QScrollBar *bar = m_scroll->horizontalScrollBar();
            const int step = QApplication::wheelScrollLines() * bar->singleStep();
            // Qt reports 120 for one wheel notch. With 3 lines and a single step of 20, a notch up
            // moves the strip 60 to the left and a finer delta of 30 moves it 15. Returning true
            // keeps the scroll area from handling the turn as well.
            bar->setValue(bar->value() - qRound(delta.y() / 120.0 * step));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// QObject would cut the connection only in its own destructor, after m_chips is gone, and a change
// signalled in between would reach restyle().
MonthSlider::~MonthSlider()
{
    // The shared filter changes when its last watcher goes; this one is no longer drawn.
    disconnect(&categoryDateProvider(), nullptr, this, nullptr);
}

bool MonthSlider::isSelected(int index) const
{
    const DateFilter &shared = categoryDateProvider();
    const auto [year, month] = m_items.value(index);
    // A year chip needs the shared month to be unset, so choosing March 2025 selects that chip and
    // not the one for 2025 too.
    return shared.year() == year && (month > 0 ? shared.month() == month : shared.month() < 1);
}

void MonthSlider::restyle()
{
    // The label is restyled and the surface repainted, since each takes its colour from its own
    // closure. Chips not yet made need nothing: they read the filter when they are built.
    for (QWidget *chip : std::as_const(m_chips)) {
        restyleTile(chip);
        chip->update();
    }
}
