/*
 * Turns the shared statistics filters into a title and an optional line of days, for a tappable
 * widget and a plain one. Both widgets read through the same two text functions and rewrite their
 * labels in refresh(), which runs once at construction and then on signals from the providers. In
 * the tappable one, arrows and chooser both end in _change(), which writes only to the shared date
 * filter and raises the refresh; the labels follow through the signals and are not set there.
 */
#include "ui/statistics/widget/stat_title_widget.h"

#include "core/bean/book_config.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/statistics/stat_providers.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

QString statTitleText(const StatProviders &providers)
{
    return DateFilter::getTitleForStat(providers.statDateFilterProvider);
}

// An empty result means "show no second line", and refresh() hides the label on it. The days are
// worked out only for a month period with a book configuration whose month is custom, so year and
// other periods stop at the first test.
QString statRangeText(const StatProviders &providers)
{
    const DateFilter &date = providers.statDateFilterProvider;
    if (date.shape() != DateFilter::Shape::Month)
        return QString();
    const std::optional<BookConfig> config = providers.statBookFilterProvider.getBookConfig();
    if (!config || !config->isCustomMonth())
        return QString();
    return BookConfig::getRangDisplay(config, date.year(), date.month());
}

namespace {
// The button is created without a parent; adding it to the widget's layout gives it its owner.
// With a 20 pixel icon and margins of 8 on each side, the tap area comes to about 36 by 36.
QWidget *arrowButton(const QIcon &icon, std::function<void()> onTap, const char *name)
{
    auto *well = new PNInkWell;
    well->setObjectName(QLatin1String(name));
    well->setSurface([] { return QColor(Qt::transparent); }, CornerRadii::all(16));
    auto *row = new QHBoxLayout(well);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(new PNIconView(icon, 20, [] { return ThemeManager::current().appBarIconColor; }));
    well->setOnTap(std::move(onTap));
    return well;
}

// Flips the icon left to right, so the back arrow is made from the same right arrow as the forward
// one. It works on a 48 by 48 bitmap, larger than the 20 at which it is shown, so it is scaled
// down and not up.
QIcon mirrored(const QIcon &icon)
{
    const QImage image = icon.pixmap(48, 48).toImage().mirrored(true, false);
    return QIcon(QPixmap::fromImage(image));
}
} // namespace

StatTitleWidget::StatTitleWidget(std::shared_ptr<StatProviders> providers, QWidget *parent)
    : QWidget(parent), m_providers(std::move(providers)), m_title(new QLabel), m_range(new QLabel)
{
    setObjectName(QStringLiteral("statTitleWidget"));
    m_left = arrowButton(mirrored(PNIcons::arrowRight()), [this] { _switchMonth(-1); }, "statTitleLeft");
    m_right = arrowButton(PNIcons::arrowRight(), [this] { _switchMonth(1); }, "statTitleRight");
    auto *titleWell = new PNInkWell;
    m_titleRow = titleWell;
    titleWell->setObjectName(QStringLiteral("statTitleRow"));
    titleWell->setOnTap([this] { _chooseMonth(); });
    auto *titleRow = new QHBoxLayout(titleWell);
    titleRow->setContentsMargins(4, 0, 4, 0);
    titleRow->setSpacing(2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    for (QLabel *l : {m_title, m_range}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        texts->addWidget(l);
    }
    applyTextStyle(m_title, [] { return ThemeManager::current().appBarTitleTextStyle; });
    applyTextStyle(m_range, [] { return buildHintTextStyle(); });
    titleRow->addLayout(texts);
    m_down = new PNIconView(PNIcons::arrowDown(), 18, [] { return ThemeManager::current().appBarIconColor; });
    titleRow->addWidget(m_down);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_left);
    row->addWidget(titleWell);
    row->addWidget(m_right);
    // Three sources can change the text: the period, the book and an explicit refresh. Having this
    // widget as receiver ends the connections when it is destroyed, while the shared pointer keeps
    // the providers alive until then.
    connect(&m_providers->statDateFilterProvider, &ChangeNotifier::changed, this, &StatTitleWidget::refresh);
    connect(&m_providers->statBookFilterProvider, &ChangeNotifier::changed, this, &StatTitleWidget::refresh);
    connect(m_providers.get(), &StatProviders::refreshChanged, this, &StatTitleWidget::refresh);
    // The signals report only later changes, so the first texts and the visibility of the arrows
    // have to be set here.
    refresh();
}

QString StatTitleWidget::titleText() const
{
    return m_title->text();
}

QString StatTitleWidget::rangeText() const
{
    // isHidden() tells whether the label itself was hidden, so the text is also right before the
    // window is on screen, when isVisible() would still be false.
    return m_range->isHidden() ? QString() : m_range->text();
}

void StatTitleWidget::refresh()
{
    m_title->setText(statTitleText(*m_providers));
    const QString range = statRangeText(*m_providers);
    m_range->setText(range);
    m_range->setHidden(range.isEmpty());
    const DateFilter::Shape shape = m_providers->statDateFilterProvider.shape();
    const bool arrows = shape == DateFilter::Shape::Month || shape == DateFilter::Shape::Year;
    m_left->setHidden(!arrows);
    m_right->setHidden(!arrows);
    // The down arrow and the side arrows exclude each other: it appears just for the periods that
    // cannot be stepped.
    m_down->setHidden(arrows);
}

void StatTitleWidget::_switchMonth(int step)
{
    const DateFilter &date = m_providers->statDateFilterProvider;
    if (date.shape() == DateFilter::Shape::Year) {
        _change(date.year() + step, -1);
    } else if (date.shape() == DateFilter::Shape::Month) {
        // Starting from day 1 keeps the step clear of month lengths, and QDate carries the year:
        // January 2024 with step -1 becomes December 2023.
        const QDate d = QDate(date.year(), date.month(), 1).addMonths(step);
        _change(d.year(), d.month());
    }
}

void StatTitleWidget::_chooseMonth()
{
    const DateFilter &date = m_providers->statDateFilterProvider;
    const int thisYear = Clock::now().date().year();
    // A period without a positive year opens the chooser at the current year; without a month
    // shape, -1 is passed as the month.
    const int year = date.year() > 0 ? date.year() : thisYear;
    const int month = date.shape() == DateFilter::Shape::Month ? date.month() : -1;
    // The callback may run after this widget is gone, as the sheet has its own lifetime; the
    // guarded pointer then turns null and the choice is dropped.
    QPointer<StatTitleWidget> self(this);
    showSheet(this, buildChooseMonthSheet(year, month, thisYear + 1, true, [self](int y, int m) {
                  if (self)
                      self->_change(y, m);
              }));
}

void StatTitleWidget::_change(int year, int month)
{
    // A negative month stands for the whole year, as _switchMonth() passes when it steps a year
    // period.
    if (month < 0)
        m_providers->statDateFilterProvider.setYearFilter(year);
    else
        m_providers->statDateFilterProvider.setMonthFilter(year, month);
    // Raised after the filter is set, so whoever reacts to it reads the new period.
    m_providers->raiseRefresh();
}

StatTitleWidgetPC::StatTitleWidgetPC(std::shared_ptr<StatProviders> providers, QWidget *parent)
    : QWidget(parent), m_providers(std::move(providers)), m_title(new QLabel), m_range(new QLabel)
{
    setObjectName(QStringLiteral("statTitleWidgetPC"));
    auto *texts = new QVBoxLayout(this);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    for (QLabel *l : {m_title, m_range}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        texts->addWidget(l);
    }
    applyTextStyle(m_title, [] { return ThemeManager::current().appBarTitleTextStyle; });
    applyTextStyle(m_range, [] { return buildHintTextStyle(); });
    connect(&m_providers->statDateFilterProvider, &ChangeNotifier::changed, this, &StatTitleWidgetPC::refresh);
    connect(&m_providers->statBookFilterProvider, &ChangeNotifier::changed, this, &StatTitleWidgetPC::refresh);
    connect(m_providers.get(), &StatProviders::refreshChanged, this, &StatTitleWidgetPC::refresh);
    refresh();
}

QString StatTitleWidgetPC::titleText() const
{
    return m_title->text();
}

QString StatTitleWidgetPC::rangeText() const
{
    return m_range->isHidden() ? QString() : m_range->text();
}

// Unlike the tappable title, there are no arrows to switch here; only the second line comes and
// goes with its text.
void StatTitleWidgetPC::refresh()
{
    m_title->setText(statTitleText(*m_providers));
    const QString range = statRangeText(*m_providers);
    m_range->setText(range);
    m_range->setHidden(range.isEmpty());
}
