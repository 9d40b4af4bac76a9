/*
 * Builds the panel's content in one go from the working filter: two preset chips, then a row with
 * start, end and confirm. No button is updated on its own; each choice stores a new working filter
 * and calls rebuild(), so labels, highlights and the confirm button's visibility come from the
 * same state. A preset chip then runs the callback itself, while a picked date travels from pick()
 * to onDatePicked() and waits for the confirm button to run it.
 */
#include "ui/statistics/category/category_date_filter_panel.h"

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
} // namespace

// A null filter is replaced by a default DateFilter, so the base class is handed an object in
// either case.
CategoryDateFilterPanel::CategoryDateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated,
                                                 QWidget *parent)
    : AbsDateFilterPanel(std::move(callback), filter ? std::move(filter) : std::make_shared<DateFilter>(), animated,
                         parent)
{
    setObjectName(QStringLiteral("categoryDateFilterPanel"));
    rebuild();
}

// One valid date is enough: a filter with only a start counts as custom, one with neither date
// does not.
bool CategoryDateFilterPanel::isCustomRange(const DateFilter &filter)
{
    return (filter.start().isValid() || filter.end().isValid()) && !filter.isLast2Year();
}

QWidget *CategoryDateFilterPanel::buildContent()
{
    const DateFilter &f = *workingFilter();
    const bool custom = isCustomRange(f);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(boldLabel(S::bill_time()));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(12);
    // With the clock in 2025 the chip reads 2024-2025.
    const int year = Clock::now().date().year();
    m_twoYear = new FilterDatePeriodButton([this] {
        auto next = std::make_shared<DateFilter>();
        next->convertLast2Year();
        setWorkingFilter(next);
        rebuild();
        _callback();
    }, QString::number(year - 1) + u'-' + QString::number(year), f.isLast2Year());
    m_twoYear->setObjectName(QStringLiteral("categoryDateTwoYear"));
    m_all = new FilterDatePeriodButton([this] {
        setWorkingFilter(std::make_shared<DateFilter>());
        rebuild();
        _callback();
    }, S::all(), f.isAll());
    m_all->setObjectName(QStringLiteral("categoryDateAll"));
    chips->addWidget(m_twoYear);
    chips->addWidget(m_all);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(boldLabel(S::date_title_custom()));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QColor hint = ThemeManager::current().hintColor;
    // custom is false for the two-year range, so these chips then show their placeholder texts
    // instead of that range's dates.
    const bool hasStart = custom && f.start().isValid();
    const bool hasEnd = custom && f.end().isValid();
    m_start = new FilterDatePeriodButton([this] { pick(true); },
                                         hasStart ? format2Date(f.start()) : S::common_start_date(), hasStart, hint);
    m_start->setObjectName(QStringLiteral("categoryDateStart"));
    m_end = new FilterDatePeriodButton([this] { pick(false); }, hasEnd ? format2Date(f.end()) : S::common_end_date(),
                                       hasEnd, hint);
    m_end->setObjectName(QStringLiteral("categoryDateEnd"));
    row->addWidget(m_start);
    row->addWidget(new QLabel(QStringLiteral("-")));
    row->addWidget(m_end);
    row->addStretch(1);
    auto *confirm = new FilterDatePeriodButton([this] { _callback(); }, S::common_confirm(), false,
                                               ThemeManager::current().scheme.secondary);
    confirm->setObjectName(QStringLiteral("categoryDateConfirm"));
    // Needs both ends: after only a start is picked the button stays hidden, and the rebuild after
    // the end is picked shows it.
    confirm->setVisible(f.start().isValid() && f.end().isValid() && !f.isLast2Year());
    m_confirm = confirm;
    row->addWidget(confirm);
    column->addLayout(row);
    return content;
}

void CategoryDateFilterPanel::pick(bool isStart)
{
    const DateFilter &f = *workingFilter();
    const QDate current = isStart ? f.start() : f.end();
    // The picker's answer arrives later, when the panel may already be gone; the guarded pointer
    // turns it into a no-op then.
    QPointer<CategoryDateFilterPanel> self(this);
    showCupertinoDatePicker(this, current.isValid() ? std::optional(Clock::localDateTime(current)) : std::nullopt,
                            [self, isStart](const QDateTime &picked) {
                                if (self)
                                    self->onDatePicked(picked.date(), isStart);
                            });
}

void CategoryDateFilterPanel::onDatePicked(const QDate &date, bool isStart)
{
    const DateFilter &f = *workingFilter();
    auto next = std::make_shared<DateFilter>(DateFilter::newMonthFilter());
    // The end that was not picked is carried over from the current filter. f refers to the filter
    // about to be replaced, so read it before setWorkingFilter().
    next->setTimeRangeFilter(isStart ? date : f.start(), isStart ? f.end() : date, false);
    setWorkingFilter(next);
    rebuild();
}
