/*
 * Stores the category, period and book settings it is opened with, for the getters to hand out,
 * and shows just the title as a centred heading.
 */
#include "ui/statistics/bill_list_by_category_sheet.h"

#include "ui/theme/theme_manager.h"

#include <QLabel>
#include <QVBoxLayout>

BillListByCategorySheet::BillListByCategorySheet(const QString &title, std::optional<BookConfig> bookConfig,
                                                 Category category, bool includeSub, const DateFilter &filter,
                                                 QWidget *parent)
    : QWidget(parent), m_title(title), m_bookConfig(std::move(bookConfig)), m_category(std::move(category)),
      m_includeSub(includeSub), m_filter(filter)
{
    setObjectName(QStringLiteral("billListByCategorySheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 48);
    auto *heading = new QLabel(m_title);
    heading->setObjectName(QStringLiteral("billListByCategoryTitle"));
    // The title is shown letter by letter; a name holding something like <b> is not read as
    // markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    applyTextStyle(heading, [] { return ThemeManager::current().textTheme.titleMedium; });
    layout->addWidget(heading);
    // Takes up the spare height, so the heading stays at the top.
    layout->addStretch(1);
}
