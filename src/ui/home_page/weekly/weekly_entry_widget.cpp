/*
 * Shows the weekly card, its bar chart and the sheet that chooses what it displays. The card
 * listens to both the parameter notifier and the data provider, and on each change rebuilds its
 * title, total and content area from their current state: a chart, an error text or a busy
 * indicator. The chart works out bar geometry from the shared data each time it paints. Confirming
 * the sheet stores the value and publishes it through the parameter notifier, which leads back to
 * a reload and a rebuild of the card. The card registers as a watcher for its whole lifetime,
 * which keeps the data loaded.
 */
#include "ui/home_page/weekly/weekly_entry_widget.h"

#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kPadding = 12;
constexpr int kTopGap = 12; // space above the card, below the row before it
constexpr int kChartGap = 16;
constexpr qreal kBarWidth = 10;
constexpr qreal kLabelFont = 10;
// Free space under the weekday names. Both bars() and paintEvent() subtract it, which keeps the
// bars clear of the names.
constexpr int kPlotBottomFree = 12;

// A step of 1, 2, 5 or 10 times a power of ten, at least the given one.
double niceStep(double raw)
{
    // A chart whose values are all zero asks for a step of 0; the answer 1 keeps the logarithm and
    // the later divisions valid.
    if (raw <= 0 || !std::isfinite(raw))
        return 1;
    // For 34 the power is 10 and the fraction 3.4, which rounds up to 5 and gives 50. For 0.07 the
    // power is 0.01 and the fraction 7, which gives 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

// Measuring and painting both take their fonts from here, so the space reserved in bars() fits the
// text drawn later. Only the weekday font takes the configured weight, and only when there is one.
QFont labelFont(const QFont &base, bool forAxis)
{
    QFont font = base;
    font.setPixelSize(int(kLabelFont));
    if (forAxis) {
        if (const std::optional<int> weight = FontConfigs::getFontWeightForSpan())
            font.setWeight(QFont::Weight(*weight));
    }
    return font;
}
} // namespace

// ---- chart

WeeklyChartWidget::WeeklyChartWidget(std::shared_ptr<const WeeklyEntryData> data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("weeklyChart"));
    // Mouse events pass through to the widgets beneath; the chart itself handles none.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// processData gives all points of one chart the same type, so looking at a different point for
// each series still gives one consistent answer. No data, or too few points to reach the one
// looked at, counts as spending.
QString WeeklyChartWidget::series() const
{
    const QList<QVariantMap> points = m_data ? m_data->chartData : QList<QVariantMap>();
    auto typeAt = [&](int i) { return i < points.size() ? points[i].value(QStringLiteral("type")).toString() : QString(); };
    if (points.isEmpty() || typeAt(0) == QStringLiteral("spend"))
        return QStringLiteral("spend");
    if (typeAt(1) == QStringLiteral("income"))
        return QStringLiteral("income");
    if (typeAt(2) == QStringLiteral("balance"))
        return QStringLiteral("balance");
    return QStringLiteral("spend");
}

// Computes the geometry in widget coordinates from the current size and font, so nothing needs
// invalidating on a resize. Without points the result is empty.
QList<WeeklyChartWidget::Bar> WeeklyChartWidget::bars() const
{
    QList<Bar> out;
    if (!m_data || m_data->chartData.isEmpty())
        return out;
    const QList<QVariantMap> &points = m_data->chartData;
    const QString kind = series();
    const bool balance = kind == QStringLiteral("balance");
    // Spending and income bars carry their values only while the range's total is above 0.
    const bool labels = balance || WeeklyEntryHelper::seriesTotal(m_data->type, m_data->billList.total()) > 0;

    // Both limits start at 0, so the zero line from which the bars grow is always inside the
    // scale.
    double low = 0;
    double high = 0;
    for (const QVariantMap &p : points) {
        const double v = p.value(QStringLiteral("value")).toDouble();
        low = qMin(low, v);
        high = qMax(high, v);
    }
    // Aims at about twenty steps and then widens the limits to whole steps. Values from -130 to
    // 350 span 480, so the raw step 24 becomes 50 and the scale runs from -150 to 350.
    const double step = niceStep((high - low) / 20.0);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    // When all values are zero both limits are 0; one step of height avoids a division by zero in
    // yOf.
    if (high <= low)
        high = low + step;

    const QFontMetrics labelMetrics(labelFont(font(), false));
    const QFontMetrics axisMetrics(labelFont(font(), true));
    const qreal labelSpace = labelMetrics.height() + 2;
    // Room for the value written above the tallest bar.
    const qreal plotTop = labelSpace;
    // A balance writes the values of bars not above 0 under their ends.
    const qreal plotBottom = height() - kPlotBottomFree - axisMetrics.height() - 4 - (balance ? labelSpace : 0);
    // In a widget too low for its labels the difference would be zero or negative; at least one
    // pixel keeps the scale from turning upside down.
    const qreal plotHeight = qMax<qreal>(1, plotBottom - plotTop);
    // Linear map with low at plotBottom and high one plotHeight above it; y grows downwards, hence
    // the subtraction. On a scale from 0 to 360 the value 180 lands halfway.
    auto yOf = [&](double v) { return plotBottom - (v - low) / (high - low) * plotHeight; };
    const qreal slot = qreal(width()) / points.size();
    const QColor spend = getBillColor(0);
    const QColor income = getBillColor(1);
    for (int i = 0; i < points.size(); ++i) {
        const double v = points[i].value(QStringLiteral("value")).toDouble();
        Bar bar;
        bar.day = points[i].value(QStringLiteral("day")).toString();
        // Balance bars are coloured by sign, and a balance of exactly 0 takes the spending colour.
        bar.color = kind == QStringLiteral("income") ? income : kind == QStringLiteral("spend") ? spend
                                                                   : (v > 0 ? income : spend);
        const qreal cx = slot * i + slot / 2;
        const qreal y0 = yOf(0);
        const qreal y1 = yOf(v);
        // The smaller y is the top, so a negative value hangs below the zero line instead of
        // producing a negative height. A zero value gives a height of 0.
        bar.rect = QRectF(cx - kBarWidth / 2, qMin(y0, y1), kBarWidth, qAbs(y1 - y0));
        bar.labelAbove = !balance || v > 0;
        if (labels)
            bar.label = formatChartValue(v, {.decimals = 2});
        out << bar;
    }
    return out;
}

void WeeklyChartWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<Bar> all = bars();
    const QFont valueFont = labelFont(font(), false);
    const QFont axisFont = labelFont(font(), true);
    const QFontMetrics valueMetrics(valueFont);
    const QFontMetrics axisMetrics(axisFont);
    // The same slot width as in bars(), so weekday names and values are centred on their bars. The
    // guard avoids dividing by zero when there are no bars.
    const qreal slot = all.isEmpty() ? 0 : qreal(width()) / all.size();
    const qreal axisTop = height() - kPlotBottomFree - axisMetrics.height();
    for (int i = 0; i < all.size(); ++i) {
        const Bar &bar = all[i];
        // Rounded at both ends, also when shorter than its width.
        QRectF shape = bar.rect;
        // A day without an amount still leaves a thin mark. Only the copy is stretched; the label
        // is placed from the unchanged rectangle.
        if (shape.height() < 1)
            shape.setHeight(1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar.color);
        // The radius is half the bar's width at most and never more than half its height: a bar 4
        // pixels high gets 2.
        painter.drawRoundedRect(shape, qMin<qreal>(5, shape.height() / 2), qMin<qreal>(5, shape.height() / 2));
        if (!bar.label.isEmpty()) {
            painter.setFont(valueFont);
            painter.setPen(bar.color);
            const qreal h = valueMetrics.height();
            // The box spans the whole slot, wider than the bar, to give the number room. It sits
            // one pixel beyond the bar's end, on the side bars() chose.
            const QRectF box(bar.rect.center().x() - slot / 2, bar.labelAbove ? bar.rect.top() - h - 1 : bar.rect.bottom() + 1,
                             slot, h);
            painter.drawText(box, Qt::AlignCenter, bar.label);
        }
        painter.setFont(axisFont);
        painter.setPen(ThemeManager::current().textTheme.bodySmall.color);
        painter.drawText(QRectF(slot * i, axisTop, slot, axisMetrics.height()), Qt::AlignCenter, bar.day);
    }
}

// ---- settings sheet

WeeklyEntrySettingSheet::WeeklyEntrySettingSheet(int type, std::function<void(int)> onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("weeklyEntrySettingSheet"));
    const QPair<int, int> indexes = WeeklyEntryHelper::indexesOf(type);
    m_range = indexes.first;
    m_series = indexes.second;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 0);
    m_column->setSpacing(0);
    rebuild();
}

// Builds the whole body again after each switch, because the series row and the hint depend on the
// chosen range.
void WeeklyEntrySettingSheet::rebuild()
{
    if (m_body) {
        m_body->hide();
        // The call usually comes from a switch inside this body, so deleting it right away would
        // destroy the sender while its callback still runs. Hiding it at once keeps the old and
        // new bodies from showing together.
        m_body->deleteLater();
    }
    // These two exist only for some ranges. Clearing them first prevents pointers into the old
    // body when the new one leaves them out.
    m_seriesSwitch = nullptr;
    m_hideHint = nullptr;
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new QLabel(S::common_setting());
    title->setObjectName(QStringLiteral("weeklySettingTitle"));
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.titleLarge; });
    column->addWidget(title);
    column->addSpacing(16);

    auto row = [&](QWidget *heading, QWidget *selector) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 8, 0, 8);
        line->addWidget(heading, 1);
        line->addWidget(selector);
        column->addLayout(line);
    };
    // A hidden card has no series to choose. m_series keeps its value meanwhile, so turning the
    // card back on restores the earlier choice.
    if (m_range != 0) {
        auto *heading = new QLabel(S::weekly_stat_type());
        applyTextStyle(heading, [] { return ThemeManager::current().textTheme.bodyMedium; });
        // The order of the labels is the series index used by seriesOf and valueOf: 0 spending, 1
        // income, 2 balance.
        m_seriesSwitch = new SwitchButton({S::spend(), S::income(), S::balance()}, m_series, [this](int index) {
            m_series = index;
            rebuild();
        });
        m_seriesSwitch->setObjectName(QStringLiteral("weeklySeriesSwitch"));
        row(heading, m_seriesSwitch);
    }
    auto *rangeHeading = new QWidget;
    auto *rangeTexts = new QVBoxLayout(rangeHeading);
    rangeTexts->setContentsMargins(0, 0, 0, 0);
    rangeTexts->setSpacing(2);
    auto *rangeTitle = new QLabel(S::weekly_stat_range());
    applyTextStyle(rangeTitle, [] { return ThemeManager::current().textTheme.bodyMedium; });
    rangeTexts->addWidget(rangeTitle);
    if (m_range == 0) {
        m_hideHint = new QLabel(S::weekly_hide_hint());
        m_hideHint->setObjectName(QStringLiteral("weeklyHideHint"));
        applyTextStyle(m_hideHint, [] { return ThemeManager::current().textTheme.bodySmall; });
        rangeTexts->addWidget(m_hideHint);
    }
    // The position is the range index valueOf expects: 0 hides the card, 1 is this week, 2 the
    // latest seven days.
    m_rangeSwitch = new SwitchButton(
        {S::weekly_stat_title_none(), S::weekly_stat_title_week_short(), S::weekly_stat_title_latest7days_short()},
        m_range, [this](int index) {
            m_range = index;
            rebuild();
        });
    m_rangeSwitch->setObjectName(QStringLiteral("weeklyRangeSwitch"));
    row(rangeHeading, m_rangeSwitch);
    column->addSpacing(24);
    m_confirm = new PNSecondaryButton({.text = S::common_confirm(), .onPressed = [this] { _onConfirm(); }});
    m_confirm->setObjectName(QStringLiteral("weeklySettingConfirm"));
    m_confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_confirm->setMinimumButtonSize(QSize(0, 40));
    column->addWidget(m_confirm);
    column->addSpacing(64);
    // The body is created without a parent; adding it to the layout hands it to the sheet.
    m_column->addWidget(m_body);
}

// Range 2 with series 1 reports 22. Range 0 reports -1, whatever series is remembered.
void WeeklyEntrySettingSheet::_onConfirm()
{
    if (m_onConfirm)
        m_onConfirm(WeeklyEntryHelper::valueOf(m_range, m_series));
}

// ---- card

WeeklyEntryWidget::WeeklyEntryWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("weeklyEntry"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    // The top margin also holds the gap to the row before, which therefore belongs to the widget's
    // own height.
    column->setContentsMargins(kPadding, kTopGap + kPadding, kPadding, kPadding);
    column->setSpacing(0);

    m_header = new QWidget;
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("weeklyTitle"));
    applyTextStyle(m_title, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(600); });
    texts->addWidget(m_title);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("weeklyTotal"));
    applyTextStyle(m_total, [] { return ThemeManager::current().textTheme.bodySmall; });
    texts->addWidget(m_total);
    row->addLayout(texts, 1);
    m_more = new PNButtonBase;
    m_more->setObjectName(QStringLiteral("weeklyMore"));
    m_more->addContent(new PNIconView(PNIcons::moreHoriz(), 20, [] { return ThemeManager::current().hintColor; }));
    m_more->setPadding(QMargins(2, 2, 2, 2));
    m_more->setOnPressed([this] { _onMore(); });
    row->addWidget(m_more, 0, Qt::AlignTop);
    column->addWidget(m_header);
    column->addSpacing(kChartGap);
    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("weeklyChartArea"));
    auto *area = new QVBoxLayout(m_area);
    area->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_area);

    connect(&weeklyEntryParamProvider(), &ChangeNotifier::changed, this, &WeeklyEntryWidget::rebuild);
    connect(&weeklyEntryDataProvider(), &ChangeNotifier::changed, this, &WeeklyEntryWidget::rebuild);
    // watch() can start a load that notifies at once and so enters rebuild(), which needs the
    // header and area created above. The explicit rebuild() that follows covers the case where the
    // data is already there and watch() stays silent.
    weeklyEntryDataProvider().watch();
    rebuild();
}

WeeklyEntryWidget::~WeeklyEntryWidget()
{
    // Balances the watch() of the constructor. The provider waits one turn of the event loop
    // before discarding, so a replacement card can take over the data.
    weeklyEntryDataProvider().unwatch();
}

int WeeklyEntryWidget::heightForWidth(int width) const
{
    if (weeklyEntryParamProvider().params().type == -1)
        return 0;
    const int inner = width - 2 * kPadding;
    // Must add up to the same parts as the layout: gap, paddings, header, chart gap and an area of
    // 3/8 of the inner width. At width 351 the inner width is 327 and the area 327 * 3 / 8 = 122
    // in whole pixels.
    return kTopGap + kPadding * 2 + m_header->sizeHint().height() + kChartGap + inner * 3 / 8;
}

QSize WeeklyEntryWidget::sizeHint() const
{
    if (weeklyEntryParamProvider().params().type == -1)
        return QSize(0, 0);
    // Before the first layout there is no width yet, so 351 stands in; placeChart() uses the same
    // fallback.
    const int w = width() > 0 ? width() : 351;
    return QSize(w, heightForWidth(w));
}

// Runs on every change of either notifier and replaces the content area each time. It reads
// everything from the two providers, so repeated calls are harmless.
void WeeklyEntryWidget::rebuild()
{
    const int type = weeklyEntryParamProvider().params().type;
    const bool hidden = type == -1;
    m_header->setVisible(!hidden);
    m_area->setVisible(!hidden);
    // The card shrinks to nothing instead of being hidden as a widget. It stays connected and can
    // grow back when a visible type is published.
    if (hidden)
        setFixedHeight(0);
    if (m_areaContent) {
        m_areaContent->hide();
        m_areaContent->deleteLater();
        // m_chart points to the same widget as m_areaContent while a chart is shown, so both are
        // cleared together.
        m_areaContent = nullptr;
        m_chart = nullptr;
    }
    if (hidden) {
        updateGeometry();
        return;
    }
    m_title->setText(WeeklyEntryHelper::titleOf(type));

    const WeeklyEntryDataProvider &provider = weeklyEntryDataProvider();
    QString total;
    const std::shared_ptr<WeeklyEntryData> &data = provider.data();
    if (provider.state() == WeeklyEntryDataProvider::State::Ready && data) {
        const StatSet &sums = data->billList.total();
        const double value = WeeklyEntryHelper::seriesTotal(type, sums);
        const MoneyFormat format{.currencySign = CurrencySigns::getCommonCurrencySign()};
        const int series = WeeklyEntryHelper::seriesOf(type);
        // A balance is shown whatever its sign, spending and income only above 0. The same
        // condition decides in bars() whether the bars carry values.
        if (series == 2 || (series >= 0 && value > 0))
            total = S::common_total() + u' ' + formatMoney(value, format);
    }
    m_total->setText(total);
    // An invisible label takes no space in the header, which changes the height placeChart()
    // computes below.
    m_total->setVisible(!total.isEmpty());

    switch (provider.state()) {
    case WeeklyEntryDataProvider::State::Ready:
        // The chart receives its own shared pointer, so its data stays valid if the provider
        // resets before the chart is deleted.
        m_chart = new WeeklyChartWidget(data);
        m_areaContent = m_chart;
        break;
    case WeeklyEntryDataProvider::State::Error: {
        auto *label = new QLabel(QStringLiteral("ERROR ") + provider.error());
        label->setObjectName(QStringLiteral("weeklyError"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_areaContent = label;
        break;
    }
    // Covers Loading and also None, the state between a reset and the next load.
    default: {
        auto *box = new QWidget;
        auto *center = new QVBoxLayout(box);
        center->addWidget(new PNActivityIndicator(32), 0, Qt::AlignCenter);
        m_areaContent = box;
        break;
    }
    }
    m_area->layout()->addWidget(m_areaContent);
    // Comes last because the header's size hint depends on the title and total set above.
    placeChart();
}

void WeeklyEntryWidget::placeChart()
{
    if (weeklyEntryParamProvider().params().type == -1)
        return;
    const int w = width() > 0 ? width() : 351;
    // Has to stay the same formula as the area part of heightForWidth(), or the fixed card height
    // and its content would disagree.
    m_area->setFixedHeight((w - 2 * kPadding) * 3 / 8);
    setFixedHeight(heightForWidth(w));
}

void WeeklyEntryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // placeChart() sets the height and so causes another resize event. Reacting to width changes
    // alone ends the cycle there.
    if (event->oldSize().width() != event->size().width())
        placeChart();
}

void WeeklyEntryWidget::paintEvent(QPaintEvent *)
{
    if (weeklyEntryParamProvider().params().type == -1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background starts below the top gap, leaving that strip unpainted.
    paintBox(painter, QRectF(rect()).adjusted(0, kTopGap, 0, 0), buildCardBg());
}

void WeeklyEntryWidget::_onMore()
{
    const int type = weeklyEntryParamProvider().params().type;
    // The list may build its cards anew while the sheet is open: the callback holds the sheet,
    // not the card.
    auto holder = std::make_shared<QPointer<WeeklyEntrySettingSheet>>();
    // The callback must exist before the sheet it closes, so it captures an empty holder that is
    // filled right after construction. The QPointer turns null if the sheet is destroyed first,
    // and closing is then skipped.
    auto *sheet = new WeeklyEntrySettingSheet(type, [holder](int value) {
        if (*holder)
            closeRoute(*holder);
        // Stored before publishing, so a later rebuild of the parameters reads the new value. The
        // book is the one current at confirmation, not when the sheet was opened.
        WeeklyEntryHelper::setWeeklyEntry(BookManager::instance().currentBookId(), value);
        // An unchanged value ends here without a notification; a new one reaches the data provider
        // and any cards alive at that time.
        weeklyEntryParamProvider().refreshType(value);
    });
    *holder = sheet;
    m_sheet = sheet;
    showSheet(this, sheet);
}
