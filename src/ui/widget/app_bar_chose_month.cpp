/*
 * Shows a month as a clickable title and lets the user pick another one from a bottom sheet. A
 * left click opens the chooser with the stored options, and its pick comes back through onPicked,
 * which turns the shown and the picked month into two filters for onChanged. The pick leaves the
 * title as it is; setMonth changes the stored month and the text together.
 */
#include "ui/widget/app_bar_chose_month.h"

#include "core/bean/filter/date_filter.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

AppBarChoseMonthWidget::AppBarChoseMonthWidget(AppBarChoseMonthOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("appBarChoseMonth"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(2);
    m_label = new QLabel(titleText(m_options));
    m_label->setObjectName(QStringLiteral("appBarChoseMonthTitle"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAccessibleName(S::a11y_current_month());
    applyTextStyle(m_label, [] { return ThemeManager::current().appBarTitleTextStyle; });
    row->addWidget(m_label);
    row->addWidget(
        new PNIconView(PNIcons::arrowDown(), 20, [] { return ThemeManager::current().appBarTitleTextStyle.color; }));
}

QString AppBarChoseMonthWidget::titleText(const AppBarChoseMonthOptions &options)
{
    if (options.titleBuilder) {
        const QString text = options.titleBuilder(options.year, options.month);
        // Only a null text falls back to the default. An empty text that is not null is shown as
        // it is.
        if (!text.isNull())
            return text;
    }
    // The month is padded to two digits, so 2023 and 9 give 2023-09.
    return QStringLiteral("%1-%2").arg(options.year).arg(options.month, 2, 10, QLatin1Char('0'));
}

void AppBarChoseMonthWidget::setMonth(int year, int month)
{
    m_options.year = year;
    m_options.month = month;
    m_label->setText(titleText(m_options));
}

void AppBarChoseMonthWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the title and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openChooser();
}

void AppBarChoseMonthWidget::openChooser()
{
    // The title may be destroyed while the sheet is open, for instance when its owner rebuilds it;
    // a pick that arrives later is then dropped.
    QPointer<AppBarChoseMonthWidget> self(this);
    auto *sheet = buildChooseMonthSheet(
        m_options.year, m_options.month, m_options.maxYear, m_options.withYear,
        [self](int year, int month) {
            if (self)
                self->onPicked(year, month);
        },
        m_options.disableLatterMonth, m_options.showRangeConfig);
    showSheet(this, sheet);
}

void AppBarChoseMonthWidget::onPicked(int year, int month)
{
    if (!m_options.onChanged)
        return;
    // m_options still holds the shown month here, which makes it the old filter. Picking the shown
    // month again is reported too, with both filters set alike.
    DateFilter oldFilter;
    oldFilter.setMonthFilter(m_options.year, m_options.month, false);
    DateFilter newFilter;
    newFilter.setMonthFilter(year, month, false);
    m_options.onChanged(oldFilter, newFilter);
}
