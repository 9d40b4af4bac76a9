/*
 * Edits a date filter through chips for preset periods and two buttons for a custom range. Titles
 * and selection are derived from the working filter in buildContent, so each change sets a new
 * filter and then calls rebuild. A preset goes through choose, which also runs _callback at once.
 * A picked date goes through onDatePicked, which leaves _callback to the confirm button.
 */
#include "ui/widget/date_filter_panel.h"

#include "core/bean/filter/date_filter.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/date_wheel_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(700); });
    return l;
}

std::shared_ptr<DateFilter> made(DateFilter filter)
{
    return std::make_shared<DateFilter>(filter);
}
} // namespace

DateFilterPanel::DateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated, QWidget *parent)
    : AbsDateFilterPanel(std::move(callback), std::move(filter), animated, parent)
{
    setObjectName(QStringLiteral("dateFilterPanel"));
    // The call belongs in this constructor: a virtual call from the base constructor would not
    // reach the buildContent of this class.
    rebuild();
}

bool DateFilterPanel::isCustomRange(const DateFilter *filter)
{
    // One valid end is enough for a custom range. The two-year filter is left out even if it
    // carries dates, so its chip is selected while the start and end buttons keep their
    // placeholder texts.
    return filter && (filter->start().isValid() || filter->end().isValid()) && !filter->isLast2Year();
}

void DateFilterPanel::choose(std::shared_ptr<DateFilter> filter)
{
    // _callback takes no argument, so the new filter has to be in place before it runs.
    setWorkingFilter(std::move(filter));
    _callback();
    rebuild();
}

QWidget *DateFilterPanel::buildContent()
{
    const DateFilter *f = workingFilter().get();
    const bool custom = isCustomRange(f);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(boldLabel(S::bill_time()));

    // One reading of the clock serves the titles and filters of the year chips: in 2024 last year
    // means 2023 and the two-year chip reads 2023-2024. The month chips work out their filter when
    // tapped.
    const int year = Clock::now().date().year();
    struct Preset
    {
        const char *name;
        QString title;
        bool selected;
        std::function<DateFilter()> make;
    };
    // The order is that of the indexes in m_chips. Without a filter no chip is selected, not even
    // the one for all dates, since each test needs f first.
    const Preset presets[ChipCount] = {
        {"dateChipThisMonth", S::date_filter_this_month(), f && f->isThisMonth(), [] { return DateFilter::newMonthFilter(); }},
        {"dateChipLastMonth", S::date_filter_last_month(), f && f->isLastMonth(),
         [] { return DateFilter::newLastMonthFilter(); }},
        {"dateChipThisYear", S::date_filter_this_year(), f && f->isThisYear(),
         [year] { return DateFilter::newYearFilter(year); }},
        {"dateChipLastYear", S::date_filter_last_year(), f && f->isLastYear(),
         [year] { return DateFilter::newYearFilter(year - 1); }},
        {"dateChipTwoYears", QString::number(year - 1) + u'-' + QString::number(year), f && f->isLast2Year(),
         [] {
             DateFilter d;
             d.convertLast2Year();
             return d;
         }},
        {"dateChipAll", S::all(), f && f->isAll(), [] { return DateFilter(); }},
    };
    auto *chips = new WrapRow(12);
    for (int i = 0; i < ChipCount; ++i) {
        const Preset &p = presets[i];
        // The presets are gone once this method returns, so the button's handler keeps its own
        // copy of the maker.
        auto make = p.make;
        m_chips[i] = new FilterDatePeriodButton([this, make] { choose(made(make())); }, p.title, p.selected);
        m_chips[i]->setObjectName(QString::fromLatin1(p.name));
        chips->add(m_chips[i]);
    }
    column->addWidget(chips);

    column->addWidget(boldLabel(S::date_title_custom()));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QColor hint = ThemeManager::current().hintColor;
    // The ends are judged one by one: a range with only a start shows that date beside the
    // placeholder for the end.
    const bool hasStart = custom && f->start().isValid();
    const bool hasEnd = custom && f->end().isValid();
    m_start = new FilterDatePeriodButton([this] { pick(true); },
                                         hasStart ? format2Date(f->start()) : S::common_start_date(), hasStart, hint);
    m_start->setObjectName(QStringLiteral("dateChipStart"));
    m_end = new FilterDatePeriodButton([this] { pick(false); }, hasEnd ? format2Date(f->end()) : S::common_end_date(),
                                       hasEnd, hint);
    m_end->setObjectName(QStringLiteral("dateChipEnd"));
    row->addWidget(m_start);
    auto *dash = new QLabel(QStringLiteral("-"));
    applyTextStyle(dash, [] { return ThemeManager::current().textTheme.bodyMedium; });
    row->addWidget(dash);
    row->addWidget(m_end);
    row->addStretch(1);
    auto *confirm = new FilterDatePeriodButton([this] { _callback(); }, S::common_confirm(), false,
                                               ThemeManager::current().scheme.secondary);
    confirm->setObjectName(QStringLiteral("dateConfirm"));
    // Confirming needs both ends, so the button stays hidden while only one date has been picked,
    // and for the two-year filter as well.
    confirm->setVisible(f && f->start().isValid() && f->end().isValid() && !f->isLast2Year());
    m_confirm = confirm;
    row->addWidget(confirm);
    column->addLayout(row);
    return content;
}

void DateFilterPanel::pick(bool isStart)
{
    const DateFilter *f = workingFilter().get();
    // An end that is not set passes no date to the picker.
    const QDate current = f ? (isStart ? f->start() : f->end()) : QDate();
    // The picker may still be open when the panel is destroyed; a date picked after that is
    // ignored.
    QPointer<DateFilterPanel> self(this);
    showCupertinoDatePicker(this, current.isValid() ? std::optional(Clock::localDateTime(current)) : std::nullopt,
                            [self, isStart](const QDateTime &picked) {
                                if (self)
                                    self->onDatePicked(picked.date(), isStart);
                            });
}

void DateFilterPanel::onDatePicked(const QDate &date, bool isStart)
{
    // Without a filter the panel starts from the current month (which has no days of a range).
    const DateFilter base = workingFilter() ? DateFilter(*workingFilter()) : DateFilter::newMonthFilter();
    // The result goes into a new object and not into the working filter, so anyone sharing the
    // former one sees no change.
    auto next = std::make_shared<DateFilter>();
    // The two-year filter gives none of its dates to the new range: picking 5 March as the start
    // leaves the end open. Otherwise the other end is kept, so a range from 1 March whose end is
    // picked as 20 March runs from 1 to 20 March.
    if (base.isLast2Year())
        next->setTimeRangeFilter(isStart ? date : QDate(), isStart ? QDate() : date, false);
    else
        next->setTimeRangeFilter(isStart ? date : base.start(), isStart ? base.end() : date, false);
    setWorkingFilter(next);
    // The rebuild shows the picked date and, once both ends are set, the confirm button.
    rebuild();
}
