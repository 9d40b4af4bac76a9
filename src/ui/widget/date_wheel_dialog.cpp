/*
 * Provides a scrolling column of text rows, a date wheel made of three such columns, and a dialog
 * that asks for a day with it. Wheel, mouse and key input all end in a column's setCurrentIndex,
 * which limits the index and signals only a real change. The date wheel turns the three indexes
 * into a valid date and refills its columns to match, so the day column has as many rows as the
 * month has days. The dialog passes the chosen day on only when confirmed.
 */
#include "ui/widget/date_wheel_dialog.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/theme_manager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr int kWheelHeight = 240;
// The usual span of years; the wheel widens it to take in its starting date, so a start in 1890
// gives rows from 1890 to 2100.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
} // namespace

// ---------------------------------------------------------------------------------------------
// WheelColumn

WheelColumn::WheelColumn(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kRowHeight * 3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WheelColumn::setItems(const QStringList &items, int index)
{
    m_items = items;
    // The index is limited to the rows, or 0 when there are none. Unlike setCurrentIndex, filling
    // a column emits no indexChanged.
    m_index = m_items.isEmpty() ? 0 : qBound(0, index, int(m_items.size()) - 1);
    update();
}

void WheelColumn::setCurrentIndex(int index)
{
    // Without rows the upper bound would be -1, below the lower one. Callers may pass any index,
    // even negative, and rely on the limiting below.
    if (m_items.isEmpty())
        return;
    const int next = qBound(0, index, int(m_items.size()) - 1);
    if (next == m_index)
        return;
    m_index = next;
    update();
    Q_EMIT indexChanged(m_index);
}

void WheelColumn::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal centre = height() / 2.0;
    // The band of the chosen row.
    const QRectF band(4, centre - kRowHeight / 2.0, width() - 8, kRowHeight);
    p.fillPath(roundedPath(band, CornerRadii::all(8)), withOpacity(t.hintColor, t.dark ? 0.25 : 0.12));

    p.setFont(t.pickerTextStyle.font(font()));
    // One row more than fits on each side, so rows cut off at the edges are drawn too. In a column
    // five rows high, rows up to three away are tried.
    const int reach = int(height() / kRowHeight / 2) + 1;
    for (int offset = -reach; offset <= reach; ++offset) {
        const int row = m_index + offset;
        if (row < 0 || row >= m_items.size())
            continue;
        QColor color = t.pickerTextStyle.color;
        // Rows fade with distance: 1.0 for the chosen one, then 0.55, 0.40 and 0.25, and never
        // below 0.15.
        color.setAlphaF(float(offset == 0 ? 1.0 : qMax(0.15, 0.55 - 0.15 * (qAbs(offset) - 1))));
        p.setPen(color);
        const QRectF box(0, centre + offset * kRowHeight - kRowHeight / 2.0, width(), kRowHeight);
        p.drawText(box, Qt::AlignCenter, m_items[row]);
    }
}

void WheelColumn::wheelEvent(QWheelEvent *event)
{
    // Small deltas are gathered until they make a full notch of 120. Three events of 50 give 150:
    // one step, with 30 kept for the next event. Turning up lowers the index.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    if (steps != 0) {
        m_wheelRest -= steps * 120;
        setCurrentIndex(m_index - steps);
    }
    event->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent *event)
{
    // A drag is measured from the press and not from the previous move, so rounding to whole rows
    // does not add up.
    m_pressY = event->position().y();
    m_pressIndex = m_index;
    m_dragged = false;
    event->accept();
}

void WheelColumn::mouseMoveEvent(QMouseEvent *event)
{
    const qreal dy = event->position().y() - m_pressY;
    // Up to 4 pixels of movement still count as a click. Once passed, the flag stays set, so
    // returning to the start does not turn the drag into a click.
    if (qAbs(dy) > 4)
        m_dragged = true;
    // The rows follow the pointer: pressed at index 10 and pulled down by two row heights, the
    // column shows index 8.
    if (m_dragged)
        setCurrentIndex(m_pressIndex - qRound(dy / kRowHeight));
    event->accept();
}

void WheelColumn::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragged) {
        // A click on a row chooses it.
        const qreal offset = (event->position().y() - height() / 2.0) / kRowHeight;
        // The offset counts rows from the centre, so a click anywhere in the middle row rounds to
        // 0 and changes nothing.
        setCurrentIndex(m_index + qRound(offset));
    }
    event->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentIndex(m_index - 1);
        break;
    case Qt::Key_Down:
        setCurrentIndex(m_index + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentIndex(m_index - 5);
        break;
    case Qt::Key_PageDown:
        setCurrentIndex(m_index + 5);
        break;
    default:
        // Unhandled keys are left to the parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// PNDateWheel

PNDateWheel::PNDateWheel(const QDate &date, QWidget *parent)
    : QWidget(parent), m_date(date.isValid() ? date : Clock::now().date()),
      m_firstYear(qMin(kFirstYear, m_date.year())), m_lastYear(qMax(kLastYear, m_date.year())),
      m_year(new WheelColumn(this)), m_month(new WheelColumn(this)), m_day(new WheelColumn(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_year, 4);
    row->addWidget(m_month, 3);
    row->addWidget(m_day, 3);
    setFixedHeight(kWheelHeight);
    rebuild();
    for (WheelColumn *column : {m_year, m_month, m_day})
        connect(column, &WheelColumn::indexChanged, this, &PNDateWheel::onColumnChanged);
}

void PNDateWheel::setDate(const QDate &date)
{
    // An unchanged date is dropped here, so dateChanged is emitted once per real change.
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    rebuild();
    Q_EMIT dateChanged(m_date);
}

void PNDateWheel::rebuild()
{
    // While set, onColumnChanged does nothing, so no date is ever read from columns that are only
    // partly refilled.
    m_rebuilding = true;
    QStringList years;
    for (int y = m_firstYear; y <= m_lastYear; ++y)
        years << QString::number(y) + S::date_year_suffix();
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m) + S::date_month_suffix();
    QStringList days;
    for (int d = 1; d <= m_date.daysInMonth(); ++d)
        days << QString::number(d) + S::date_prefix();
    // Rows count from 0: with a first year of 1900, 2024 is row 124, and months and days are one
    // less than their number. onColumnChanged reverses this.
    m_year->setItems(years, m_date.year() - m_firstYear);
    m_month->setItems(months, m_date.month() - 1);
    m_day->setItems(days, m_date.day() - 1);
    m_rebuilding = false;
}

void PNDateWheel::onColumnChanged()
{
    if (m_rebuilding)
        return;
    // From 31 January 2024, moving to February gives day min(31, 29) = 29, and setDate refills the
    // day column with 29 rows. The 31 is not remembered, so going on to March stays at 29.
    const int year = m_firstYear + m_year->currentIndex();
    const int month = m_month->currentIndex() + 1;
    // A day beyond the new month's end becomes its last day.
    const int day = qMin(m_day->currentIndex() + 1, QDate(year, month, 1).daysInMonth());
    setDate(QDate(year, month, day));
}

// ---------------------------------------------------------------------------------------------

RouteHandle showCupertinoDatePicker(const QWidget *context, std::optional<QDateTime> initial,
                                    std::function<void(const QDateTime &)> callback)
{
    // A missing or invalid start falls back to now, which then also supplies the time of day and
    // zone of the result.
    const QDateTime start = initial && initial->isValid() ? *initial : Clock::now();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *wheel = new PNDateWheel(start.date());
    column->addWidget(wheel);

    auto bold = [](PNDialogButton *button) {
        QFont font = button->font();
        font.setWeight(QFont::Bold);
        button->setFont(font);
    };
    auto *cancel = new PNDialogButton(
        S::common_cancel(), [] { return QColor(Qt::transparent); },
        [] { return ThemeManager::current().textTheme.bodySmall.color; });
    cancel->setObjectName(QStringLiteral("pnDialogCancel"));
    auto *confirm = new PNDialogButton(
        S::common_confirm(), [] { return QColor(Qt::transparent); },
        [] { return ThemeManager::current().scheme.secondary; });
    confirm->setObjectName(QStringLiteral("pnDialogConfirm"));
    bold(cancel);
    bold(confirm);
    auto *row = new QHBoxLayout;
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    column->addLayout(row);

    PNDialogReact::Options dialog;
    dialog.child = content;
    dialog.contentPadding = QMargins(12, 12, 12, 8);
    auto *card = new PNDialogReact(std::move(dialog));
    card->setObjectName(QStringLiteral("pnDateWheelDialog"));

    QObject::connect(cancel, &QAbstractButton::clicked, card, [card] { closeRoute(card); });
    QObject::connect(confirm, &QAbstractButton::clicked, card, [card, wheel, start, callback = std::move(callback)] {
        // Only the day comes from the wheel: a start of 10 March 14:35 with 2 April chosen gives 2
        // April 14:35 in the same zone. It is read before the dialog closes.
        const QDateTime chosen(wheel->date(), start.time(), start.timeZone());
        closeRoute(card);
        if (callback)
            callback(chosen);
    });
    RouteHandle handle = showDialogCard(context, card, true, content);
    // Focus goes to the year column once the dialog is up, so the arrow keys turn it without a
    // click.
    wheel->yearColumn()->setFocus(Qt::OtherFocusReason);
    return handle;
}
