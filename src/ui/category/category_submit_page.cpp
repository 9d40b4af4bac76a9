#include "ui/category/category_submit_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

CategorySubmitPage::CategorySubmitPage(std::optional<qint64> bookId, std::optional<int> type,
                                       std::optional<Category> category, std::optional<Category> parent,
                                       QWidget *parent_)
    : QWidget(parent_), m_bookId(bookId), m_type(type), m_category(std::move(category)), m_parent(std::move(parent))
{
    setObjectName(QStringLiteral("categorySubmitPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = m_category ? S::common_edit() : S::category_title_add()}));
}
