/*
 * Draws the statistics cards that show daily or monthly figures as bars or as a line, with a mode
 * button in the header and a type switch below the chart. A concrete card stores its rows and then
 * calls build(), which lays out the slots once. From then on a new mode, a new type or new data
 * changes the stored state and ends in redraw(), which fills the slots from it. The mode is also
 * kept in the key-value store, so a card created later starts with the one chosen last.
 */
#include "ui/statistics/chart/chart_wrappers.h"

#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "ui/base/decorations.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/chart/month_chart_builder.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_switch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

// ---- ChartModeButton ----

ChartModeButton::ChartModeButton(int mode, QWidget *parent) : QAbstractButton(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("chartModeButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The fixed size keeps layouts from stretching the button, and with it the square that
    // paintEvent() derives from rect().
    setFixedSize(sizeHint());
}

void ChartModeButton::setMode(int mode)
{
    m_mode = mode;
    update();
}

void ChartModeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hint = ThemeManager::current().hintColor;
    // 12 of tappable space on every side around the outlined square.
    const QRectF square = QRectF(rect()).adjusted(12, 12, -12, -12).adjusted(0.8, 0.8, -0.8, -0.8);
    // The pen is centred on the path, so half of its 1.6 width falls outside. The extra inset of
    // 0.8 makes up for that and keeps the outline clear of the 12 margin.
    p.setPen(QPen(hint, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square, 4, 4);
    const QRectF icon(square.center().x() - 8, square.center().y() - 8, 16, 16);
    // The icon shows the mode in use, not the one a click would lead to.
    if (m_mode == 1) {
        // Three bars standing on a base line.
        p.setPen(Qt::NoPen);
        p.setBrush(hint);
        // Bars grow upwards from here, so each top is base minus height. In the 16 wide icon they
        // start at 3, 7 and 11 and are 2.4 wide; the last ends at 13.4, inside the base line that
        // runs from 2 to 14.
        const double base = icon.bottom() - 2.5;
        const double heights[3] = {6, 10, 8};
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(icon.left() + 3 + i * 4, base - heights[i], 2.4, heights[i]), 0.8, 0.8);
        p.fillRect(QRectF(icon.left() + 2, base, 12, 1.2), hint);
    } else {
        QPen pen(hint, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(icon.left() + 2.5, icon.bottom() - 4);
        path.lineTo(icon.left() + 6, icon.top() + 8);
        path.lineTo(icon.left() + 9.5, icon.top() + 10);
        path.lineTo(icon.right() - 2.5, icon.top() + 3.5);
        p.drawPath(path);
    }
}

// ---- BaseChartWrapper ----

const QString BaseChartWrapper::kModeKey = QStringLiteral("stat_chart_mode");

// Gives only 0 (line) or 1 (bars): a stored value other than 1, say 7, is read as 0.
int BaseChartWrapper::storedMode()
{
    const std::optional<qint64> stored = KV::getSysInt(kModeKey);
    // Nothing stored: the bar chart.
    if (!stored)
        return 1;
    return *stored == 1 ? 1 : 0;
}

// Both filters are copied, so the card does not depend on the caller's objects staying alive; a
// null book filter stays null. The widgets are not made here, because virtual calls in this
// constructor would not reach the concrete card.
BaseChartWrapper::BaseChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter,
                                   QWidget *parent)
    : QWidget(parent), m_type(type), m_mode(storedMode()), m_dateFilter(std::make_unique<DateFilter>(dateFilter)),
      m_bookFilter(bookFilter ? std::make_unique<BookFilter>(*bookFilter) : nullptr)
{
}

// Only swaps the copies. The caller has to redraw afterwards, as both setData() methods do once
// the rows are in place too.
void BaseChartWrapper::setFilters(const DateFilter &dateFilter, const BookFilter *bookFilter)
{
    m_dateFilter = std::make_unique<DateFilter>(dateFilter);
    m_bookFilter = bookFilter ? std::make_unique<BookFilter>(*bookFilter) : nullptr;
}

std::optional<BookConfig> BaseChartWrapper::bookConfig() const
{
    return m_bookFilter ? m_bookFilter->getBookConfig() : std::nullopt;
}

// Call it once, from the constructor of the concrete card: it relies on that class's title(),
// buildChart() and buildSwitchButton(), and on its rows being set.
void BaseChartWrapper::build()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // The header line: the title centred, the mode button at its right end over the title's line.
    auto *header = new QGridLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_title = buildStatTitle(title());
    m_title->setObjectName(QStringLiteral("chartCardTitle"));
    header->addWidget(m_title, 0, 0, Qt::AlignCenter);
    buildModeButton();
    // Shares the title's cell; in a column of its own the button would push the title off the
    // card's centre.
    header->addWidget(m_modeButton, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The button's 12 of tappable space put its square 12 below the card's top and give the 12
    // between the header line and the chart.
    auto *headerBox = new QWidget;
    headerBox->setLayout(header);
    m_column->addWidget(headerBox);
    // The chart and the switch each get a slot of their own, so a replacement lands in the same
    // place between the fixed spacings.
    m_chartSlot = new QVBoxLayout;
    m_chartSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_chartSlot);
    m_column->addSpacing(12);
    m_switchSlot = new QHBoxLayout;
    m_switchSlot->setContentsMargins(12, 0, 12, 0);
    m_column->addLayout(m_switchSlot);
    m_column->addSpacing(12);
    // Comes last because redraw() puts its widgets into the slots made above.
    redraw();
}

QAbstractButton *BaseChartWrapper::buildModeButton()
{
    if (!m_modeButton) {
        m_modeButton = new ChartModeButton(m_mode);
        QPointer<BaseChartWrapper> self(this);
        connect(m_modeButton, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->toggleMode();
        });
    }
    m_modeButton->setMode(m_mode);
    return m_modeButton;
}

// Flipping the mode makes it differ from m_chartMode, so redraw() builds a new chart rather than
// renewing the old one.
void BaseChartWrapper::toggleMode()
{
    m_mode = m_mode == 0 ? 1 : 0;
    m_modeButton->setMode(m_mode);
    redraw();
    // The delayed save captures this copy and not the card, so it still works if the card is
    // destroyed before the timer fires.
    const int mode = m_mode;
    // The card shows the chosen chart at once and does not wait for the store.
    QTimer::singleShot(0, [mode] { KV::saveSysInt(kModeKey, mode); });
}

void BaseChartWrapper::onSwitchType(int newType)
{
    // Choosing the type already shown leaves the chart and the switch as they are.
    if (newType == m_type)
        return;
    m_type = newType;
    redraw();
}

void BaseChartWrapper::redraw()
{
    ++m_redraws;
    // Before build() there are no slots to fill.
    if (!m_column)
        return;
    // The chart is kept only if it was drawn in the current mode and the card can give it new
    // values; otherwise a new one takes its place. With bars on screen, a type change can keep the
    // widget, while a mode change cannot.
    if (!(m_chart && m_chartMode == m_mode && renewChartInPlace(m_chart))) {
        QWidget *chart = buildChart(m_mode);
        chart->setObjectName(chart->objectName().isEmpty() ? QStringLiteral("chartCardChart") : chart->objectName());
        if (m_chart) {
            m_chartSlot->removeWidget(m_chart);
            // deleteLater() acts only once control is back in the event loop, so the old chart is
            // hidden now to keep it from showing beside the new one.
            m_chart->hide();
            m_chart->deleteLater();
        }
        m_chartSlot->addWidget(chart);
        m_chart = chart;
        m_chartMode = m_mode;
    }
    // The switch is made anew on each redraw, with the current type selected.
    SwitchButton *next = buildSwitchButton(m_type);
    next->setObjectName(QStringLiteral("chartTypeSwitch"));
    if (m_switch) {
        m_switchSlot->removeWidget(m_switch);
        m_switch->hide();
        // A redraw can start from this switch's own callback through onSwitchType(). Deleting it
        // directly would destroy it while it is still handling the choice.
        m_switch->deleteLater();
    }
    m_switchSlot->addWidget(next, 0, Qt::AlignHCenter);
    m_switch = next;
}

void BaseChartWrapper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), buildCardBg());
}

// ---- DailyChartWrapper ----

DailyChartWrapper::DailyChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter,
                                     const QList<DayStat> &dataList, QWidget *parent)
    : BaseChartWrapper(type, dateFilter, bookFilter, parent), m_rows(dataList)
{
    setObjectName(QStringLiteral("dailyChartWrapper"));
    // The rows are already set by the initialiser list, so the first chart is drawn with data.
    build();
}

// Filters and rows are both replaced before the redraw, so the chart never mixes old and new. The
// chosen type and mode are kept.
void DailyChartWrapper::setData(const DateFilter &dateFilter, const BookFilter *bookFilter,
                                const QList<DayStat> &dataList)
{
    setFilters(dateFilter, bookFilter);
    m_rows = dataList;
    redraw();
}

QString DailyChartWrapper::title() const
{
    return S::stat_title_daily();
}

QWidget *DailyChartWrapper::buildChart(int mode)
{
    if (mode == 1)
        return DailyChartBuilderBar().buildDailyChart(this, dateFilter(), bookConfig(), m_rows, type());
    return DailyChartBuilderLine().buildDailyChart(this, dateFilter(), bookConfig(), m_rows, type());
}

bool DailyChartWrapper::renewChartInPlace(QWidget *chart)
{
    // The cast gives null for a chart that is not the bar widget, and the false answer makes
    // redraw() build a new one.
    auto *bars = qobject_cast<DailyChartBarWrapper *>(chart);
    if (!bars)
        return false;
    bars->setValues(DailyChartBuilderBar::values(dateFilter(), bookConfig(), m_rows, type()));
    return true;
}

// Types other than 0 and 1 fall to the last entry: -1 gives index 2, which typeOfSwitchIndex()
// turns back into -1.
int DailyChartWrapper::switchIndexOfType(int type)
{
    return type == 0 ? 0 : type == 1 ? 1 : 2;
}

int DailyChartWrapper::typeOfSwitchIndex(int index)
{
    return index == 0 ? 0 : index == 1 ? 1 : -1;
}

SwitchButton *DailyChartWrapper::buildSwitchButton(int type)
{
    QPointer<DailyChartWrapper> self(this);
    // The order of the labels must match the two index mappings above.
    return new SwitchButton({S::spend(), S::income(), S::all()}, switchIndexOfType(type), [self](int index) {
        if (self)
            self->onSwitchType(typeOfSwitchIndex(index));
    });
}

// ---- MonthChartWrapper ----

MonthChartWrapper::MonthChartWrapper(int type, const DateFilter &dateFilter, const BookFilter *bookFilter,
                                     const QList<MonthStat> &dataList, QWidget *parent)
    : BaseChartWrapper(type, dateFilter, bookFilter, parent), m_rows(dataList)
{
    setObjectName(QStringLiteral("monthChartWrapper"));
    build();
}

void MonthChartWrapper::setData(const DateFilter &dateFilter, const BookFilter *bookFilter,
                                const QList<MonthStat> &dataList)
{
    setFilters(dateFilter, bookFilter);
    m_rows = dataList;
    redraw();
}

QString MonthChartWrapper::title() const
{
    return S::stat_title_month();
}

QWidget *MonthChartWrapper::buildChart(int mode)
{
    if (mode == 1)
        return MonthChartBuilderBar().buildChart(this, dateFilter(), m_rows, type());
    return MonthChartBuilderLine().buildChart(this, dateFilter(), m_rows, type());
}

bool MonthChartWrapper::renewChartInPlace(QWidget *chart)
{
    auto *bars = qobject_cast<MonthChartBarWidget *>(chart);
    if (!bars)
        return false;
    // values() may yield nothing to show; redraw() then falls back to buildChart().
    const auto values = MonthChartBuilderBar::values(dateFilter(), m_rows, type(), 0);
    if (!values)
        return false;
    bars->setValues(*values);
    return true;
}

// Balance is type -2 at index 2, an entry the daily card lacks, so "all" (-1) moves to index 3
// here. Change this together with typeOfSwitchIndex() and the label order in buildSwitchButton().
int MonthChartWrapper::switchIndexOfType(int type)
{
    return type == 0 ? 0 : type == 1 ? 1 : type == -2 ? 2 : 3;
}

int MonthChartWrapper::typeOfSwitchIndex(int index)
{
    return index == 0 ? 0 : index == 1 ? 1 : index == 2 ? -2 : -1;
}

SwitchButton *MonthChartWrapper::buildSwitchButton(int type)
{
    QPointer<MonthChartWrapper> self(this);
    return new SwitchButton({S::spend(), S::income(), S::balance(), S::all()}, switchIndexOfType(type),
                            [self](int index) {
                                if (self)
                                    self->onSwitchType(typeOfSwitchIndex(index));
                            });
}
