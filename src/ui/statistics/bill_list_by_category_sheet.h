#pragma once

#include "core/bean/book_config.h"
#include "core/bean/category.h"
#include "core/bean/filter/date_filter.h"

#include <QWidget>

#include <optional>

// The bills of one category (with its sub-categories when asked) within a period, as a bottom
// sheet. For now it holds what it was opened with under its title; the bill list comes with
// the category statistics.
class BillListByCategorySheet : public QWidget
{
    Q_OBJECT
public:
    BillListByCategorySheet(const QString &title, std::optional<BookConfig> bookConfig, Category category,
                            bool includeSub, const DateFilter &filter, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const std::optional<BookConfig> &bookConfig() const { return m_bookConfig; }
    const Category &category() const { return m_category; }
    bool includeSub() const { return m_includeSub; }
    const DateFilter &filter() const { return m_filter; }

private:
    QString m_title;
    std::optional<BookConfig> m_bookConfig;
    Category m_category;
    bool m_includeSub;
    DateFilter m_filter;
};
