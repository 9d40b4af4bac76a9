/*
 * Lets the user choose a day, and optionally a time, from a hand-drawn month calendar, a wheel of
 * hours and minutes, and a row of quick chips. The panel owns the selected moment; the calendar
 * and the wheel report through signals, and the panel writes their values into that moment and
 * rebuilds its body from it. A picked day is raised to the first date, then either confirmed at
 * once or followed by the time step. The time step swaps the body for the wheel, or on a PC opens
 * a separate dialog. The callers' callbacks receive the result.
 */
#include "ui/widget/date_picker.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_watcher.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---------------------------------------------------------------------------------------------
// Rules

QDateTime DatePickerRules::defaultFirstDate()
{
    return Clock::localDateTime(QDate(2000, 1, 1));
}

QDateTime DatePickerRules::defaultLastDate(const QDateTime &now)
{
    return Clock::localDateTime(QDate(now.date().year() + 1, 12, 31));
}

QDateTime DatePickerRules::initialSelection(const std::optional<QDateTime> &initial, const QDateTime &firstDate,
                                            const QDateTime &now)
{
    return clampToFirst(initial.value_or(now), firstDate);
}

QDateTime DatePickerRules::dayAt(const QDate &day, const QDateTime &selection)
{
    // Building the time from hour and minute alone drops seconds and milliseconds, so 14:35:52
    // becomes 14:35:00.
    const QTime time = selection.time();
    return Clock::localDateTime(day, QTime(time.hour(), time.minute()));
}

QDateTime DatePickerRules::clampToFirst(const QDateTime &chosen, const QDateTime &firstDate)
{
    // The calendar compares whole days, so a day it accepts can still give a moment before the
    // first date. With a first date of 10 March 08:30, picking 10 March at 07:00 gives 10 March
    // 08:30.
    return chosen < firstDate ? firstDate : chosen;
}

bool DatePickerRules::offersQuickDay(int daysBack, const QDateTime &firstDate, const QDateTime &now)
{
    // Today is offered even when the first date lies ahead; onChooseDate then raises the result to
    // the first date.
    if (daysBack <= 0)
        return true;
    // The comparison is strict and uses moments, not days. With now at 10 March 15:00 and a first
    // date of 9 March 16:00, the moment for yesterday is 9 March 15:00, so that chip is left out.
    return firstDate < now.addSecs(-qint64(daysBack) * 24 * 3600);
}

QDate DatePickerRules::quickDay(int daysBack, const QDateTime &now)
{
    // Steps back by the same 24-hour units as offersQuickDay, so the offer and the day refer to
    // one moment. The qint64 matters: in milliseconds a 32-bit int would overflow from 25 days on.
    return Clock::fromMs(now.toMSecsSinceEpoch() - qint64(daysBack) * 24 * 3600 * 1000).date();
}

// ---------------------------------------------------------------------------------------------
// Calendar

namespace {
constexpr int kHeaderHeight = 44;
constexpr int kWeekdayHeight = 28;
constexpr int kCellHeight = 40;
// Lower bound of a row. The widget's minimum height is built from it, 44 + 28 + 6 × 28 = 240, so
// six rows fit even at the smallest size.
constexpr int kMinCellHeight = 28;

// The colours the calendar is drawn with: the accent as its primary colour, following the
// brightness of the look.
struct CalendarColors
{
    QColor primary;
    QColor onPrimary;
    QColor surface;
    QColor onSurface;
};

// Only the accent comes from the theme's scheme; surface and text are fixed pairs for dark and
// light, and the painting derives its fainter shades from them by opacity.
CalendarColors calendarColors()
{
    const ThemeData &t = ThemeManager::current();
    if (t.dark)
        return {t.scheme.secondary, Qt::black, QColor::fromRgb(0x121212), Qt::white};
    return {t.scheme.secondary, Qt::white, Qt::white, Qt::black};
}

QString monthTitle(const QDate &month)
{
    return QString::number(month.year()) + S::date_year_suffix() + twoDigits(month.month()) + S::date_month_suffix();
}
} // namespace

PNMonthCalendar::PNMonthCalendar(const QDate &first, const QDate &last, const QDate &selected, QWidget *parent)
    : QWidget(parent), m_first(first), m_last(last), m_selected(selected)
{
    // The shown month is bounded to the range while m_selected keeps its value. With a last date
    // of 31 December 2025 and a selection in May 2030, December 2025 opens with no day filled. The
    // qMax keeps the bounds in order when last lies before first, as qBound requires.
    const QDate shown = qBound(m_first, selected, qMax(m_first, m_last));
    // m_month is kept as the first day of its month; the month comparisons and the weekday offset
    // of the grid depend on this.
    m_month = QDate(shown.year(), shown.month(), 1);
    setMinimumSize(280, kHeaderHeight + kWeekdayHeight + 6 * kMinCellHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PNMonthCalendar::sizeHint() const
{
    return QSize(360, kHeaderHeight + kWeekdayHeight + 6 * kCellHeight + 8);
}

void PNMonthCalendar::setSelectedDate(const QDate &date)
{
    m_selected = date;
    // A date outside the range is stored but does not turn the page, so the shown month stays
    // within the range. No dayPicked is emitted from here.
    if (date.isValid() && date >= m_first && date <= m_last)
        m_month = QDate(date.year(), date.month(), 1);
    update();
}

bool PNMonthCalendar::canGoBack() const
{
    return m_month > QDate(m_first.year(), m_first.month(), 1);
}

bool PNMonthCalendar::canGoForward() const
{
    // The last date is reduced to the first of its month before comparing. Compared directly, 1
    // December would be less than 31 December and the calendar could move on to January.
    return m_month < QDate(m_last.year(), m_last.month(), 1);
}

void PNMonthCalendar::showPreviousMonth()
{
    // The range is checked here because the arrows and the mouse wheel call this without asking
    // first.
    if (canGoBack()) {
        m_month = m_month.addMonths(-1);
        update();
    }
}

void PNMonthCalendar::showNextMonth()
{
    if (canGoForward()) {
        m_month = m_month.addMonths(1);
        update();
    }
}

int PNMonthCalendar::cellHeight() const
{
    // Always room for six rows, since a 31-day month that starts on a Saturday needs 6 + 31 = 37
    // cells. At a height of 300 a row gets (300 - 72) / 6 = 38 pixels; the result stays between 28
    // and 40.
    return qBound(kMinCellHeight, (height() - kHeaderHeight - kWeekdayHeight) / 6, kCellHeight);
}

QRect PNMonthCalendar::gridRect() const
{
    // At least 8 pixels stay free on each side, and a column grows to at most 56 pixels. A width
    // of 360 gives a grid of 344 starting at 8; wider widgets centre a grid of 392.
    const int w = qMin(width() - 16, 7 * 56);
    return QRect((width() - w) / 2, kHeaderHeight + kWeekdayHeight, w, 6 * cellHeight());
}

QRect PNMonthCalendar::headerArrowRect(bool next) const
{
    const QRect grid = gridRect();
    // Both arrows are 40-pixel squares measured from the grid's right edge, with 8 pixels between
    // them. Painting and clicking share these rectangles, so they must be changed here for both.
    return next ? QRect(grid.right() - 40, 2, 40, 40) : QRect(grid.right() - 88, 2, 40, 40);
}

QRect PNMonthCalendar::dayRect(const QDate &date) const
{
    if (!date.isValid() || date.year() != m_month.year() || date.month() != m_month.month())
        return {};
    // Qt numbers the weekdays from Monday 1 to Sunday 7, so the remainder turns Sunday into column
    // 0. 1 March 2024 was a Friday, offset 5; the 10th gets index 14, which is row 2, column 0.
    const int offset = m_month.dayOfWeek() % 7; // Sunday first
    const int index = offset + date.day() - 1;
    const QRect grid = gridRect();
    const qreal cellW = grid.width() / 7.0;
    // Each left edge is rounded from the grid's own left, so fractions of a pixel do not add up
    // across the columns.
    return QRect(qRound(grid.left() + (index % 7) * cellW), grid.top() + (index / 7) * cellHeight(), qRound(cellW),
                 cellHeight());
}

QDate PNMonthCalendar::dateAt(const QPoint &pos) const
{
    const QRect grid = gridRect();
    if (!grid.contains(pos))
        return {};
    // The bound keeps the column within 0 to 6 whatever the floating-point division yields at the
    // edge.
    const int col = qBound(0, int((pos.x() - grid.left()) / (grid.width() / 7.0)), 6);
    const int row = (pos.y() - grid.top()) / cellHeight();
    // The inverse of dayRect: for March 2024, row 2 and column 0 give 14 + 0 - 5 + 1 = 10. Blank
    // cells before the first or after the last day fall outside the month and yield an invalid
    // date.
    const int day = row * 7 + col - m_month.dayOfWeek() % 7 + 1;
    if (day < 1 || day > m_month.daysInMonth())
        return {};
    return QDate(m_month.year(), m_month.month(), day);
}

void PNMonthCalendar::paintEvent(QPaintEvent *)
{
    const CalendarColors c = calendarColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.surface);
    const QRect grid = gridRect();

    // The month and the arrows.
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(withOpacity(c.onSurface, 0.87));
    p.drawText(QRect(grid.left() + 12, 0, grid.width() / 2, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
               monthTitle(m_month));
    for (bool next : {false, true}) {
        const bool enabled = next ? canGoForward() : canGoBack();
        const QRect arrow = headerArrowRect(next);
        const QColor color = enabled ? withOpacity(c.onSurface, 0.7) : withOpacity(c.onSurface, 0.2);
        // The icon is tinted for the screen's pixel ratio; half its 20 pixels is subtracted below
        // to centre it in the arrow's square.
        QPixmap icon =
            tintedPixmap(next ? PNIcons::arrowRight() : PNIcons::back(), QSize(20, 20), devicePixelRatioF(), color);
        p.drawPixmap(arrow.center() - QPoint(10, 10), icon);
    }

    // Weekday letters, Sunday first.
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(withOpacity(c.onSurface, 0.6));
    const qreal cellW = grid.width() / 7.0;
    for (int i = 0; i < 7; ++i) {
        // 2024-01-07 was a Sunday.
        const QString name = getWeekInCN(QDate(2024, 1, 7).addDays(i)).right(1);
        p.drawText(QRectF(grid.left() + i * cellW, kHeaderHeight, cellW, kWeekdayHeight), Qt::AlignCenter, name);
    }

    // Days.
    font.setPixelSize(14);
    const QDate today = Clock::now().date();
    for (int day = 1; day <= m_month.daysInMonth(); ++day) {
        const QDate date(m_month.year(), m_month.month(), day);
        const QRectF cell = dayRect(date);
        // The circle shrinks with the row: 34 pixels in a 40-pixel row, 24 in a 28-pixel one.
        const qreal d = qMin<qreal>(34, cell.height() - 4);
        const QRectF circle(cell.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        const bool enabled = date >= m_first && date <= m_last;
        QColor text = enabled ? withOpacity(c.onSurface, 0.87) : withOpacity(c.onSurface, 0.38);
        // The font is shared by the whole loop, so the weight has to be reset after a selected day
        // made it heavier.
        font.setWeight(QFont::Normal);
        // Selection takes precedence over today, so a day that is both is filled and not outlined.
        // A selected day outside the range is filled too.
        if (date == m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(circle);
            text = c.onPrimary;
            font.setWeight(QFont::DemiBold);
        } else if (date == today) {
            p.setPen(QPen(c.primary, 1));
            p.setBrush(Qt::NoBrush);
            // Half a pixel of inset keeps the one-pixel outline within the circle's bounds.
            p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            text = enabled ? c.primary : withOpacity(c.primary, 0.38);
        }
        p.setFont(font);
        p.setPen(text);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
}

void PNMonthCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (headerArrowRect(false).contains(pos)) {
        showPreviousMonth();
    } else if (headerArrowRect(true).contains(pos)) {
        showNextMonth();
    } else {
        const QDate date = dateAt(pos);
        // Days outside the range are painted faintly but still hit by dateAt, so the range is
        // checked again here.
        if (date.isValid() && date >= m_first && date <= m_last) {
            m_selected = date;
            update();
            // Emitted after the selection is updated. DatePickerWidget may replace this calendar
            // while the signal runs; it disposes of it with deleteLater, so returning into this
            // handler is still valid.
            Q_EMIT dayPicked(date);
        }
    }
    event->accept();
}

void PNMonthCalendar::wheelEvent(QWheelEvent *event)
{
    // One event turns one month whatever the size of its delta, and the month buttons' limits
    // apply. The selection stays where it is.
    if (event->angleDelta().y() > 0)
        showPreviousMonth();
    else if (event->angleDelta().y() < 0)
        showNextMonth();
    event->accept();
}

void PNMonthCalendar::keyPressEvent(QKeyEvent *event)
{
    QDate next;
    switch (event->key()) {
    case Qt::Key_Left:
        next = m_selected.addDays(-1);
        break;
    case Qt::Key_Right:
        next = m_selected.addDays(1);
        break;
    case Qt::Key_Up:
        next = m_selected.addDays(-7);
        break;
    case Qt::Key_Down:
        next = m_selected.addDays(7);
        break;
    case Qt::Key_PageUp:
        // QDate shortens the day where needed: one month back from 31 March 2024 is 29 February.
        next = m_selected.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        next = m_selected.addMonths(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // The key is consumed even when the selection lies outside the range, but only a day
        // within it is reported.
        if (m_selected.isValid() && m_selected >= m_first && m_selected <= m_last)
            Q_EMIT dayPicked(m_selected);
        return;
    default:
        // Other keys go to the base class, which leaves them unaccepted for the parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Without this check the bound below would turn an invalid selection into the first date.
    if (!m_selected.isValid())
        return;
    // Moving past an end stops at that end, and a selection outside the range comes back to the
    // nearest one. This moves the selection and turns the month, but dayPicked waits for Enter or
    // Space.
    setSelectedDate(qBound(m_first, next, qMax(m_first, m_last)));
}

// ---------------------------------------------------------------------------------------------
// Time wheel and dialog

namespace {
// Labels from 00 up to count - 1, so a row's index is also its value. PNTimeWheel::time relies on
// that.
QStringList numbers(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << twoDigits(i);
    return out;
}
} // namespace

PNTimeWheel::PNTimeWheel(const QTime &time, QWidget *parent)
    : QWidget(parent), m_hour(new WheelColumn(this)), m_minute(new WheelColumn(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_hour);
    row->addWidget(m_minute);
    // An invalid QTime reports -1 for hour and minute, so midnight stands in for it.
    const QTime t = time.isValid() ? time : QTime(0, 0);
    m_hour->setItems(numbers(24), t.hour());
    m_minute->setItems(numbers(60), t.minute());
    setFixedHeight(216);
    for (WheelColumn *column : {m_hour, m_minute})
        connect(column, &WheelColumn::indexChanged, this, [this] { Q_EMIT timeChanged(this->time()); });
}

QTime PNTimeWheel::time() const
{
    return QTime(m_hour->currentIndex(), m_minute->currentIndex());
}

void PNTimeWheel::setTime(const QTime &time)
{
    // Each column that changes emits on its own. Going from 10:30 to 12:45 reports 12:30 first and
    // then 12:45, so listeners must accept the passing value.
    m_hour->setCurrentIndex(time.hour());
    m_minute->setCurrentIndex(time.minute());
}

namespace {
class TimePickerCard : public DialogCard
{
public:
    using DialogCard::DialogCard;
    QRect placement(const QSize &window) const override
    {
        const int w = qMin(320, window.width() - 48);
        // heightForWidth gives -1 when the layout's height does not depend on its width; the size
        // hint is used then. In a 360-pixel window the card is 312 wide and starts at 24.
        const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
        return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
    }
};
} // namespace

RouteHandle showTimePickerDialog(const QWidget *context, const QTime &initial,
                                 std::function<void(const QTime &)> onPicked)
{
    auto *card = new TimePickerCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *wheel = new PNTimeWheel(initial);
    column->addWidget(wheel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new PNDialogButton(
        S::common_cancel(), [] { return withOpacity(ThemeManager::current().hintColor, 0.1); },
        [] { return ThemeManager::current().hintColor; });
    cancel->setObjectName(QStringLiteral("pnTimeCancel"));
    auto *confirm = new PNDialogButton(
        S::common_confirm(), [] { return ThemeManager::current().scheme.secondary; },
        [] { return ThemeManager::current().scheme.onSecondary; });
    confirm->setObjectName(QStringLiteral("pnTimeConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    card->setDefaultButton(confirm);
    QObject::connect(cancel, &QAbstractButton::clicked, card, [card] { closeRoute(card); });
    QObject::connect(confirm, &QAbstractButton::clicked, card, [card, wheel, onPicked = std::move(onPicked)] {
        // The time is read before the route is closed, so the result does not depend on the wheel
        // outliving the dialog. The callback comes last and may be empty.
        const QTime time = wheel->time();
        closeRoute(card);
        if (onPicked)
            onPicked(time);
    });
    return showDialogCard(context, card, true);
}

// ---------------------------------------------------------------------------------------------
// Date picker

DatePickerWidget::DatePickerWidget(DatePickerOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // One reading of the clock serves both the default last date and the default selection. The
    // first date must be set before the selection, which is raised to it.
    const QDateTime now = Clock::now();
    m_first = m_options.firstDate.value_or(DatePickerRules::defaultFirstDate());
    m_last = m_options.lastDate.value_or(DatePickerRules::defaultLastDate(now));
    m_selection = DatePickerRules::initialSelection(m_options.initialDate, m_first, now);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: cancel, the middle text, confirm.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 4, 4, 4);
    // The style is handed over as a function that reads the current theme when called, not as a
    // fixed colour and font.
    const auto textButton = [](const QString &text, std::function<TextStyle()> style) {
        auto *button = new PNButtonBase;
        button->setSurface({}, 4);
        button->setPadding(QMargins(12, 8, 12, 8));
        button->addLabel(text, std::move(style));
        button->setAccessibleName(text);
        return button;
    };
    auto *cancel = textButton(S::common_cancel(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.hintColor).withSize(14);
    });
    cancel->setObjectName(QStringLiteral("pnDateCancel"));
    cancel->setOnPressed([this] {
        if (m_options.onCancel)
            m_options.onCancel();
    });
    auto *confirm = textButton(S::common_confirm(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary).withSize(14).withWeight(700);
    });
    confirm->setObjectName(QStringLiteral("pnDateConfirm"));
    markConfirmButton(confirm);
    confirm->setOnPressed([this] { onConfirm(); });
    m_cancel = cancel;
    m_confirm = confirm;
    m_middle = new QLabel;
    m_middle->setAlignment(Qt::AlignCenter);
    applyTextStyle(m_middle, [] { return buildHintTextStyle(QColor(), 14); });
    header->addWidget(cancel);
    // The label takes all spare width even with no text, which keeps cancel and confirm at the two
    // ends.
    header->addWidget(m_middle, 1);
    header->addWidget(confirm);
    column->addLayout(header);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);
    // Needs m_middle and m_body, so it comes after the header and the body layout are in place.
    rebuild();
    // The quick chips are shorter on a small phone: they follow the window the panel is shown in.
    new WindowSizeFollower(this, [this](const QSizeF &window) {
        const bool small = Responsive::isSmallPhone(window);
        // Resizing within the same class changes nothing, so the chips are not rebuilt at every
        // step. When it does change, only the chip row is replaced and the calendar or wheel keeps
        // its state.
        if (small == m_smallPhone)
            return;
        m_smallPhone = small;
        rebuildQuickRow();
    });
}

void DatePickerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the route that shows the panel has placed the focus.
    QPointer guard(this);
    // The zero delay queues the call behind the work in progress, and the guard skips it if the
    // panel is gone by then.
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->focusCalendar();
    });
}

void DatePickerWidget::focusCalendar()
{
    // In time mode there is no calendar and the focus is left alone.
    if (m_calendar && isVisible() && !m_calendar->hasFocus())
        m_calendar->setFocus(Qt::OtherFocusReason);
}

QWidget *DatePickerWidget::quickChip(const QString &name) const
{
    // Searches the current row only, so a replaced row still waiting for deletion is not found.
    // The prefix must match the one in buildQuickItem.
    return m_quickRow ? m_quickRow->findChild<QWidget *>(QStringLiteral("pnQuick_") + name) : nullptr;
}

void DatePickerWidget::rebuild()
{
    m_middle->setText(m_mode == Mode::time ? QStringLiteral("选择时间") : QString());
    // This can run inside a signal of the very calendar or chip being replaced, so deletion is
    // deferred. Hiding is needed because a widget taken out of a layout remains a visible child of
    // the panel until then.
    for (QWidget *old : {m_content, m_quickRow}) {
        if (old) {
            m_body->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    // m_content and m_calendar can point to the same widget, so the second pointer is cleared too
    // before the new body is chosen.
    m_calendar = nullptr;
    if (m_mode == Mode::date) {
        m_calendar = new PNMonthCalendar(m_first.date(), m_last.date(), m_selection.date());
        // The calendar knows only days; the hour and minute come from the selection at the moment
        // of the pick. With 14:35 selected, tapping the 12th gives the 12th at 14:35.
        connect(m_calendar, &PNMonthCalendar::dayPicked, this,
                [this](const QDate &day) { onChooseDate(DatePickerRules::dayAt(day, m_selection)); });
        m_content = m_calendar;
    } else {
        auto *wheel = new PNTimeWheel(m_selection.time());
        // The wheel fixed its height at 216; raising only the maximum lets the layout stretch it
        // from there up to 300.
        wheel->setMaximumHeight(300);
        connect(wheel, &PNTimeWheel::timeChanged, this, &DatePickerWidget::onTimeChanged);
        m_content = wheel;
    }
    m_body->addWidget(m_content, 1);
    m_quickRow = m_options.showQuickDays ? buildQuickRow() : nullptr;
    if (m_quickRow)
        m_body->addWidget(m_quickRow);
    // A new calendar does not inherit the old one's focus, so the arrow keys would stop working
    // after a rebuild. Before the first show the panel is not visible, and showEvent does this
    // instead.
    if (m_calendar && isVisible())
        focusCalendar();
}

void DatePickerWidget::rebuildQuickRow()
{
    if (!m_quickRow)
        return;
    m_body->removeWidget(m_quickRow);
    m_quickRow->hide();
    m_quickRow->deleteLater();
    m_quickRow = buildQuickRow();
    // The row is the last item of the body, so appending the new one restores the same order.
    m_body->addWidget(m_quickRow);
}

// The mark is captured by value and stays fixed for the chip's life; a changed selection shows
// only once the row is built again.
QWidget *DatePickerWidget::buildQuickItem(const QString &name, const QString &label, bool marked,
                                          std::function<void()> onTap)
{
    auto *chip = new PNInkWell;
    chip->setObjectName(QStringLiteral("pnQuick_") + name);
    chip->setProperty("pnMarked", marked);
    chip->setSurface(
        [marked] {
            const ThemeData &t = ThemeManager::current();
            return marked ? withOpacity(t.scheme.secondary, 0.2) : t.canvasColor;
        },
        CornerRadii::all(16));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(14, 6, 14, 6);
    auto *text = new QLabel(label);
    text->setObjectName(QStringLiteral("pnQuickLabel"));
    text->setTextFormat(Qt::PlainText);
    applyTextStyle(text, [marked] {
        const ThemeData &t = ThemeManager::current();
        return marked ? t.textTheme.bodyMedium.withSize(14).withColor(t.scheme.secondary).withWeight(700)
                      : t.textTheme.bodyMedium.withSize(14);
    });
    row->addWidget(text);
    chip->setOnTap(std::move(onTap));
    return chip;
}

QWidget *DatePickerWidget::buildQuickRow()
{
    const QDateTime now = Clock::now();
    const bool small = m_smallPhone;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, small ? 4 : 32);
    // One stretch before the first chip and one after each spreads them evenly, however many are
    // offered.
    row->addStretch(1);
    const auto addDay = [&](const QString &name, int daysBack, const QString &label) {
        if (!DatePickerRules::offersQuickDay(daysBack, m_first, now))
            return;
        const QDate day = DatePickerRules::quickDay(daysBack, now);
        // The day is fixed when the row is built, so a tap after midnight still picks the day the
        // chip was marked for. The time of day is read from the selection at the tap.
        row->addWidget(buildQuickItem(name, label, m_selection.date() == day,
                                      [this, day] { onChooseDate(DatePickerRules::dayAt(day, m_selection)); }));
        row->addStretch(1);
    };
    addDay(QStringLiteral("today"), 0, small ? S::date_today_short() : S::date_today());
    addDay(QStringLiteral("yesterday"), 1, small ? S::date_yesterday_short() : S::date_yesterday());
    addDay(QStringLiteral("qiantian"), 2, small ? S::date_qiantian_short() : S::date_qiantian());
    if (m_options.showTime) {
        // The label shows the part not on screen: the time beside the calendar, the date beside
        // the wheel.
        const QString label = m_mode == Mode::date ? S::time() + QLatin1Char(' ') + format2Time(m_selection)
                                                   : S::date() + QLatin1Char(' ') + format2Date(m_selection.date());
        row->addWidget(buildQuickItem(QStringLiteral("time"), label, false, [this] { toggleMode(); }));
        row->addStretch(1);
    }
    return box;
}

void DatePickerWidget::onChooseDate(const QDateTime &chosen)
{
    m_selection = DatePickerRules::clampToFirst(chosen, m_first);
    // When a time is wanted too, a picked day leads to the time step and is not reported yet; the
    // confirm button does that. Otherwise picking a day confirms it at once.
    if (m_options.showTime) {
        toggleMode();
        return;
    }
    rebuild();
    // Comes last because the caller may close the panel in response; no member is used afterwards.
    if (m_options.onConfirm)
        m_options.onConfirm(m_selection);
}

void DatePickerWidget::onTimeChanged(const QTime &time)
{
    // The body is not rebuilt here, as that would replace the wheel while it is being turned.
    m_selection = Clock::localDateTime(m_selection.date(), QTime(time.hour(), time.minute()));
}

void DatePickerWidget::toggleMode()
{
    if (m_mode == Mode::date) {
        // On a PC the mode stays at date and the time is asked for in a dialog over the calendar.
        // Cancelling there keeps the day already chosen with its former time.
        if (DeviceUtils::isPCDevice()) {
            rebuild(); // the chosen day shows while the dialog is open
            QPointer guard(this);
            showTimePickerDialog(this, m_selection.time(), [this, guard](const QTime &time) {
                // The dialog's callback holds only a guarded pointer, as the panel may be gone
                // when the time is confirmed. The rebuild afterwards refreshes the time on the
                // chip.
                if (!guard)
                    return;
                onTimeChanged(time);
                rebuild();
            });
            return;
        }
        m_mode = Mode::time;
    } else {
        m_mode = Mode::date;
    }
    rebuild();
}

void DatePickerWidget::onConfirm()
{
    if (m_options.onConfirm)
        m_options.onConfirm(m_selection);
}
