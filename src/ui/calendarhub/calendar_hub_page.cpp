/*
 * Shows a month as a calendar with its totals and the bills of the selected day. The constructor
 * puts up only the app bar; becomeReady() adds the body a moment later, creates the presenter and
 * starts the first load. Taps, month changes and the today action set m_selectedDate first, then
 * call rebuild() and ask the presenter for data. Answers arrive in onGetData(), onGetBillsOfDay()
 * and onLoadFailed(), which compare their date with m_selectedDate and ignore what no longer fits.
 * rebuild() reads its data from the members, so these must be set before it runs.
 */
#include "ui/calendarhub/calendar_hub_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/calendarhub/tablecalendar/calendar_item_with_detail_widget.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kReadyDelayMs = 250;
constexpr int kFadeMs = 250;

// The outlined location mark of the today action.
QIcon locationIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The path below is laid out on a 24 by 24 grid; doubling it fills the 48 pixel pixmap.
    p.scale(2, 2);
    QPen pen(Qt::black, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath pin;
    pin.moveTo(12, 21.5);
    pin.cubicTo(12, 21.5, 5, 14.5, 5, 9.5);
    // Starts at the left end (5, 9.5) and sweeps clockwise over the top to (19, 9.5), since
    // negative angles run clockwise in Qt. The second curve then leads back down to the tip.
    pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
    pin.cubicTo(19, 14.5, 12, 21.5, 12, 21.5);
    p.drawPath(pin);
    p.drawEllipse(QPointF(12, 9.5), 2.6, 2.6);
    return QIcon(pixmap);
}

// A card surface painted in the theme's card colour with the given corners, with a divider
// along its bottom edge when asked.
class CardBox : public QWidget
{
public:
    explicit CardBox(CornerRadii radii, bool bottomDivider = false, QWidget *parent = nullptr)
        : QWidget(parent), m_radii(radii), m_bottomDivider(bottomDivider)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(QRectF(rect()), m_radii), ThemeManager::current().cardColor);
        if (m_bottomDivider) {
            const BorderSide side = buildDivider();
            // Half the line width above the edge, so that the whole stroke falls inside the
            // widget.
            const qreal y = height() - side.width / 2;
            p.setPen(QPen(side.color, side.width));
            // The line begins and ends where the rounded corners do, so it does not run out past
            // the curve.
            p.drawLine(QPointF(m_radii.bottomLeft, y), QPointF(width() - m_radii.bottomRight, y));
        }
    }

private:
    CornerRadii m_radii;
    bool m_bottomDivider;
};

// The swipe guide: a dark card with the hint, over the top of the calendar; touches go through.
class SlideGuide : public QWidget
{
public:
    explicit SlideGuide(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("calendarSlideGuide"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The guide lies in no layout, so it watches its parent's resizes to keep its width right.
        // The parent must therefore not be null.
        parent->installEventFilter(this);
        place();
    }
    // A desktop turns the months with the mouse wheel or the arrows rather than a swipe.
    QString text() const
    {
        return DeviceUtils::isPCDevice() ? QStringLiteral("滚动鼠标滚轮或点击箭头可切换月份")
                                         : S::calendar_hub_slide_tips();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // The event is only observed; returning true would keep the resize from the parent itself.
        return false;
    }
    // Over the top of the calendar: below the month title, across the weekday names.
    void place()
    {
        const int w = parentWidget()->width();
        // A parent 343 wide gives a guide 295 wide with 24 on either side; a parent narrower than
        // 48 gives width 0 instead of a negative one.
        setGeometry(24, CalendarHubGrid::kHeaderHeight - 6, std::max(0, w - 48), 40);
        raise();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor back(Qt::black);
        back.setAlphaF(2.0f / 3.0f);
        p.fillPath(path, back);
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QLabel *plainLabel(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    // Keeps the label from reading markup into its text, which the default automatic format could
    // do.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

const QString CalendarHubPage::kSlideGuideKey = QStringLiteral("calendar_slide_guide");

CalendarHubPage::CalendarHubPage(int year, int month, QWidget *parent)
    : QWidget(parent), m_year(year), m_month(month), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("calendarHubPage"));
    setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // Has to be set before updateToday() below, which compares it with today.
    m_selectedDate = initialSelectedDate(year, month, Clock::now());
    m_slideGuideShown = KV::getSysBool(kSlideGuideKey, false);

    QPointer<CalendarHubPage> self(this);
    m_today = PNAppBar::buildSimpleBarAction(
        [self] {
            // The action can be pressed before the body exists; until then the press does nothing.
            if (self && self->m_ready)
                self->onToday();
        },
        {.icon = locationIcon()});
    m_today->setObjectName(QStringLiteral("calendarTodayAction"));
    // The effect changes only the painting: at opacity 0 the action keeps its place in the bar and
    // still takes clicks.
    m_todayEffect = new QGraphicsOpacityEffect(m_today);
    m_today->setGraphicsEffect(m_todayEffect);
    PNAppBarOptions bar;
    bar.title = S::calendar_hub_title();
    bar.centerTitle = true;
    bar.withDivider = true;
    bar.actions << m_today;
    // Where the pull to refresh is not enabled, a button in the bar takes its place. Elsewhere
    // m_refreshButton stays null, which setBusy() allows for.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([self] {
            if (self && self->m_ready)
                (void)self->_autoRefresh(true);
        });
        m_refreshButton->setObjectName(QStringLiteral("calendarRefreshButton"));
        bar.actions << m_refreshButton;
    }
    m_appBar = new PNAppBar(bar);
    m_layout->addWidget(m_appBar);
    // Holds the app bar at the top until the body comes. becomeReady() removes this stretch by its
    // index 1, so nothing may be put between the two.
    m_layout->addStretch(1);
    updateToday(false);

    // With the page as its context the timer is dropped if the page is destroyed first.
    QTimer::singleShot(kReadyDelayMs, this, [self] {
        if (self)
            self->becomeReady();
    });
}

CalendarHubPage::~CalendarHubPage() = default;

QDateTime CalendarHubPage::initialSelectedDate(int year, int month, const QDateTime &now)
{
    // A year or month of 0 or below means no month was given; now is returned with its time of
    // day.
    if (year <= 0 || month <= 0)
        return now;
    const QDate first = firstDayOfMonth(year, month);
    // With now on the 31st and February 2023 asked for, min(31, 28) selects the 28th, so the date
    // is valid in every month.
    const int day = std::min(now.date().day(), first.daysInMonth());
    return Clock::localDateTime(QDate(first.year(), first.month(), day));
}

// A larger ratio gives flatter cells: 100 wide at 2.2 is about 45 high, at 0.8 it is 125 high. A
// phone held sideways skips the first case and gets 2.2 only when the window is wider than 800,
// otherwise the last value.
double CalendarHubPage::cellRatio(const QSizeF &window)
{
    const bool landscape = DeviceUtils::isLandscapeScreen(window.toSize());
    if (Responsive::isMobile(window) && !landscape)
        return Responsive::isSmallPhone(window) ? 0.8 : 0.8666666666666667;
    if (landscape && window.width() > 800)
        return 2.2;
    return 1.5555555555555554;
}

BaseState::EventMap CalendarHubPage::initEventBus()
{
    EventMap events;
    // A sync or a change to a bill reloads the shown month without force. Events that arrive
    // before the page is ready can be passed over, because becomeReady() ends with a load of its
    // own.
    for (const char *name : {Events::billOnSyncSuccess, Events::billAdd, Events::billEdit, Events::billDelete}) {
        events.emplace_back(QString::fromLatin1(name), [this](const QVariant &) {
            if (m_ready)
                (void)_autoRefresh(false);
        });
    }
    return events;
}

void CalendarHubPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page outside the navigator (tests) follows its events from its first showing.
    if (!isStateStarted())
        startState();
}

// Builds the body once; a second call returns at once. The presenter is created before m_ready is
// set, so code that finds the page ready also finds a presenter.
void CalendarHubPage::becomeReady()
{
    if (m_ready)
        return;
    m_presenter = new CalendarHubPresenterImpl(this, this);
    m_ready = true;

    // The body: the list in the refresh control, the add button over it.
    delete m_layout->takeAt(1);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("calendarScroll"));
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport equally wide for short and long days. The
    // calendar's height follows from its width, so it would otherwise change size as the day's
    // list grows or shrinks.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPointer<CalendarHubPage> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_autoRefresh(true);
    });
    m_layout->addWidget(m_indicator, 1);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("calendarContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, 0);
    m_column->setSpacing(0);

    const int thisYear = Clock::now().date().year();
    auto *calendarCard = new CardBox(buildRoundCorner({.onlyTop = true}));
    calendarCard->setObjectName(QStringLiteral("calendarCard"));
    auto *calendarLayout = new QVBoxLayout(calendarCard);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    // The range runs from January to January: in 2024 it is January 2012 to January 2036, so the
    // rest of 2036 cannot be reached with the arrows.
    m_calendar = new CalendarHubGrid(QDate(thisYear - 12, 1, 1), QDate(thisYear + 12, 1, 1));
    m_calendar->setCellRatio(cellRatio(Responsive::windowSize(this)));
    calendarLayout->addWidget(m_calendar);
    connect(m_calendar, &CalendarHubGrid::dayTapped, this, &CalendarHubPage::onDayTapped);
    connect(m_calendar, &CalendarHubGrid::monthChanged, this, &CalendarHubPage::onMonthChanged);
    connect(m_calendar, &CalendarHubGrid::headerTapped, this, &CalendarHubPage::openMonthChooser);
    m_column->addWidget(calendarCard);
    // The card is not on screen yet, so the guide appears together with it and needs no show() of
    // its own.
    if (!m_slideGuideShown) {
        auto *guide = new SlideGuide(calendarCard);
        m_guide = guide;
    }

    m_fab = buildFabButton(
        [self] {
            if (!self)
                return;
            SubmitBillOptions options;
            options.initType = 0;
            // Read when the button is pressed, so the bill gets the day selected then and not the
            // one from when the button was built.
            options.billTime = self->m_selectedDate;
            SubmitBillPage::open(self, options);
        },
        S::add_bill());
    m_fab->setObjectName(QStringLiteral("calendarAddButton"));
    // The button belongs to the page and not to the scrolled content, so it stays put while the
    // list moves. setParent() hides a widget, hence the show() after it.
    m_fab->setParent(this);
    m_fab->show();

    // Needs the calendar, the column and m_ready, all set above. There are no bills yet, so this
    // first pass shows empty totals and no list.
    rebuild();
    m_scroll->setWidget(m_content);
    placeFab();
    (void)_autoRefresh(false);
}

void CalendarHubPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page can be resized before becomeReady() has made the calendar.
    if (m_calendar)
        m_calendar->setCellRatio(cellRatio(Responsive::windowSize(this)));
    placeFab();
}

// Puts the button 16 from the right and bottom edges: a 120 by 48 button on a 400 by 800 page
// lands at (264, 736). It is raised each time because newly added siblings would lie over it.
void CalendarHubPage::placeFab()
{
    if (!m_fab)
        return;
    const QSize size = m_fab->sizeHint();
    m_fab->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    m_fab->raise();
}

// Loads the month of the selected day. A QCoro task starts at once and runs on without its handle,
// so callers may drop it. The busy state is not ended here but in onGetData() or onLoadFailed(),
// and only by an answer for the month then shown.
QCoro::Task<> CalendarHubPage::_autoRefresh(bool force)
{
    if (!m_presenter)
        co_return;
    setBusy(true);
    // The page may be destroyed while the load is suspended, so no member may be touched after the
    // await unless this guard still holds.
    QPointer<CalendarHubPage> guard(this);
    const QDate day = m_selectedDate.date();
    co_await m_presenter->loadMonthData(force, day.year(), day.month(), day.day());
    if (!guard)
        co_return;
}

void CalendarHubPage::setBusy(bool busy)
{
    m_busy = busy;
    if (m_refreshButton)
        m_refreshButton->updateRefreshState(busy);
}

// The add button passes m_selectedDate on as the time of the new bill, so the time of day set here
// ends up in that bill.
QDateTime CalendarHubPage::_changeDate(const QDate &date)
{
    // The day at the current time of day.
    return Clock::localDateTime(date, Clock::now().time());
}

// The grid reports only days of its own month, so the month's totals and day groups stay valid and
// just the bills of the new day are loaded. A tap on the selected day changes nothing.
void CalendarHubPage::onDayTapped(const QDate &date)
{
    if (date == m_selectedDate.date())
        return;
    m_selectedDate = _changeDate(date);
    _hideSlideGuide();
    rebuild();
    if (m_presenter)
        (void)m_presenter->loadBillsByDay(date.year(), date.month(), date.day());
}

// The pointers in m_dayGroups come from m_monthBills, so both are dropped together. The calendar
// has its own copy of that map until rebuild() hands it the empty one, so call rebuild() right
// after this, as the callers here do.
void CalendarHubPage::resetMonth()
{
    m_monthBills = RangeBillListDay();
    m_dayGroups.clear();
    m_dayBills.clear();
}

// The grid has already moved and reports the first of its new month, which becomes the selected
// day.
void CalendarHubPage::onMonthChanged(const QDate &day)
{
    m_selectedDate = _changeDate(day);
    _hideSlideGuide();
    resetMonth();
    rebuild();
    (void)_autoRefresh(false);
}

void CalendarHubPage::openMonthChooser()
{
    QPointer<CalendarHubPage> self(this);
    const QDate shown = m_selectedDate.date();
    showSheet(this, buildChooseMonthSheet(shown.year(), shown.month(), std::nullopt, false, [self](int y, int m) {
                  if (self)
                      self->onMonthPicked(y, m);
              }));
}

void CalendarHubPage::onMonthPicked(int year, int month)
{
    const QDate shown = m_selectedDate.date();
    // Picking the month already shown keeps the selected day; another month selects its first day.
    if (year == shown.year() && month == shown.month())
        return;
    _hideSlideGuide();
    m_selectedDate = Clock::localDateTime(firstDayOfMonth(year, month));
    resetMonth();
    // Moves the grid through setState(), which emits no monthChanged, so the load has to be
    // started here and runs only once.
    rebuild();
    (void)_autoRefresh(false);
}

void CalendarHubPage::onToday()
{
    const QDateTime now = Clock::now();
    const QDate shown = m_selectedDate.date();
    if (now.date().year() != shown.year() || now.date().month() != shown.month()) {
        // The calendar moves to today's month and reports the change with today as its day.
        m_selectedDate = now;
        _hideSlideGuide();
        resetMonth();
        // This moves the grid without a monthChanged signal, so onMonthChanged() does not run and
        // the load below is the only one.
        rebuild();
        (void)_autoRefresh(false);
        return;
    }
    // Today lies in the month shown, so its loaded groups are kept and only the day's bills are
    // fetched.
    m_selectedDate = now;
    rebuild();
    if (m_presenter)
        (void)m_presenter->loadBillsByDay(now.date().year(), now.date().month(), now.date().day());
}

// Called by the actions that show the user has found the calendar's controls. The stored flag
// keeps the guide away on later openings too; once it is set, further calls return without writing
// again.
void CalendarHubPage::_hideSlideGuide()
{
    if (m_slideGuideShown)
        return;
    m_slideGuideShown = true;
    KV::saveSysBool(kSlideGuideKey, true);
    if (m_guide) {
        // deleteLater() waits for the event loop, so the guide is hidden first to vanish at once.
        // m_guide is a QPointer and turns null by itself on deletion.
        m_guide->hide();
        m_guide->deleteLater();
    }
}

void CalendarHubPage::onGetData(int year, int month, RangeBillListDay grouping, std::optional<QList<Bill>> dayBills)
{
    const QDate shown = m_selectedDate.date();
    // The user may have moved on while this month was loading. The answer is dropped and the busy
    // state left on, since the month now shown has a load of its own.
    if (year != shown.year() || month != shown.month())
        return;
    // Stored before the groups are collected, so that the pointers in m_dayGroups refer to the
    // list the page keeps and not to the parameter.
    m_monthBills = std::move(grouping);
    m_dayGroups.clear();
    // Rows are group headers and bills mixed; only the headers go into the map. The key is made by
    // calendarDayKey(), the same function the grid looks days up with, and the first group of a
    // day wins.
    for (qsizetype row = 0; row < m_monthBills.size(); ++row) {
        if (!m_monthBills.isGroupAt(row))
            continue;
        const BillGroupDay *group = m_monthBills.dayGroupAt(row);
        const QString key = calendarDayKey(Clock::fromSeconds(group->time()).date());
        if (!m_dayGroups.contains(key))
            m_dayGroups.insert(key, group);
    }
    processBillList(dayBills.value_or(QList<Bill>()));
    setBusy(false);
    rebuild();
}

void CalendarHubPage::onGetBillsOfDay(int year, int month, int day, QList<Bill> bills)
{
    // Quick taps can have several days loading at once; only the answer for the day still selected
    // is shown.
    if (QDate(year, month, day) != m_selectedDate.date())
        return;
    processBillList(std::move(bills));
    rebuild();
}

void CalendarHubPage::onLoadFailed(int year, int month)
{
    // The month stays as loaded from the device; the refresh control may be pressed again.
    const QDate shown = m_selectedDate.date();
    if (year == shown.year() && month == shown.month())
        setBusy(false);
}

// Marks the last bill of the day and clears the mark on the others, since bills may arrive with
// marks from another grouping. An empty list is left alone, as last() needs an element.
void CalendarHubPage::processBillList(QList<Bill> bills)
{
    m_dayBills = std::move(bills);
    for (Bill &bill : m_dayBills)
        bill.isGroupLast = false;
    if (!m_dayBills.isEmpty())
        m_dayBills.last().isGroupLast = true;
}

double CalendarHubPage::todayOpacity() const
{
    return m_todayEffect ? m_todayEffect->opacity() : 1.0;
}

void CalendarHubPage::updateToday(bool animate)
{
    if (!m_todayEffect)
        return;
    // Hidden while today is selected, as there is nowhere to go, and shown on any other day.
    const double target = isSameDay2(m_selectedDate.date(), Clock::now().date()) ? 0.0 : 1.0;
    if (m_todayEffect->opacity() == target)
        return;
    if (!animate) {
        m_todayEffect->setOpacity(target);
        return;
    }
    // The effect owns the animation, so it cannot outlive its target; otherwise it deletes itself
    // when it ends.
    auto *fade = new QPropertyAnimation(m_todayEffect, "opacity", m_todayEffect);
    fade->setDuration(kFadeMs);
    fade->setStartValue(m_todayEffect->opacity());
    fade->setEndValue(target);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *CalendarHubPage::_buildSummaryView()
{
    // Rounded only at the bottom, while the calendar card is rounded only at the top; with no
    // spacing between them the two look like one card.
    auto *card = new CardBox(buildRoundCorner({.onlyBottom = true}), true);
    card->setObjectName(QStringLiteral("calendarSummary"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 12, 8, 12);
    const StatSet &total = m_monthBills.total();
    const QString sign = CurrencySigns::getCommonCurrencySign();
    const struct
    {
        QString title;
        double amount;
        const char *name;
    } items[] = {{S::month_income(), total.totalIncome(), "calendarMonthIncome"},
                 {S::month_spend(), total.totalSpend(), "calendarMonthSpend"},
                 {S::month_balance(), total.jieYu(), "calendarMonthBalance"}};
    for (const auto &item : items) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QLabel *title = plainLabel(item.title, "calendarSummaryTitle");
        title->setAlignment(Qt::AlignCenter);
        applyTextStyle(title, [] { return buildHintTextStyle(); });
        MoneyFormat format;
        format.currencySign = sign;
        QLabel *amount = plainLabel(formatMoney(item.amount, format), item.name);
        amount->setAlignment(Qt::AlignCenter);
        // Lets the label shrink below the width of its text. Otherwise a long amount could push
        // the content wider than the page, which has no horizontal scroll bar.
        amount->setMinimumWidth(1);
        applyTextStyle(amount,
                       [] { return buildMoneyBoldText(ThemeManager::current().textTheme.bodySmall.color, 16); });
        column->addWidget(title);
        column->addWidget(amount);
        row->addWidget(box, 1);
    }
    return card;
}

BillListView *CalendarHubPage::dayList() const
{
    return m_dayList;
}

// Brings everything below the app bar in line with the members. The calendar is kept and given new
// state, while the summary and the day's bills are thrown away and built again, so pointers to
// those must not be held across a call.
void CalendarHubPage::rebuild()
{
    updateToday(m_ready);
    if (!m_ready || !m_column)
        return;
    const QDate selected = m_selectedDate.date();
    // The selected day also decides the month shown, so setting m_selectedDate is enough to move
    // the grid.
    m_calendar->setState(selected, selected, m_dayGroups);

    // Everything after the calendar card is built anew.
    while (m_column->count() > 1) {
        // Index 0, the calendar card, must stay: this often runs inside a signal from the grid,
        // which would otherwise be deleted during its own event. Taking index 1 repeatedly clears
        // the rest.
        QLayoutItem *item = m_column->takeAt(1);
        if (QWidget *w = item->widget()) {
            // Hidden at once because the deletion waits for the event loop; the old rows would
            // otherwise stay visible beside the new ones. The spacers have no widget and go with
            // their layout item.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_column->addWidget(_buildSummaryView());

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("calendarDayBills"));
    m_body = body;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_dayList = nullptr;
    if (!m_dayBills.isEmpty()) {
        // The day's header (its title, no total) and its bills, in the order they came, shown
        // whole in the page's scroll area: only the rows in view are painted.
        m_dayGroup = std::make_shared<RangeBillListSingleGroup>();
        m_dayGroup->refresh(m_dayBills, false);
        auto *list = new BillListView(body);
        list->setObjectName(QStringLiteral("calendarDayList"));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setSlideRatio(Responsive::getItemSlideRatio(this));
        const QString title = S::bill_list_title() + u' ' + date2Short(selected);
        list->billModel()->setGroupContent([title](const AbsBillGroup &, GroupHeaderContent &header) {
            header.title = title;
            header.total.clear();
        });
        BillRowOptions options;
        options.showDate = true;
        list->billModel()->setList(m_dayGroup, options);
        // As high as all its rows together, so the list never scrolls by itself and the page
        // scrolls it. Read after setList(), which gives the model its rows.
        list->setFixedHeight(list->billModel()->totalHeight());
        // The bill the keyboard moves to comes into view in the page.
        list->followCurrentIn(m_scroll, 8);
        m_dayList = list;
        rows->addWidget(list);
    }
    m_column->addWidget(body);
    // Room below the last bill, so that it can be scrolled clear of the floating add button.
    m_column->addSpacing(96);
    // Takes up the spare height on a short day, so the cards stay at the top and are not
    // stretched.
    m_column->addStretch(1);
    placeFab();
}
