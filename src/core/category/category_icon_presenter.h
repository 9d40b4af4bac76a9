#pragma once

#include "core/bean/category_icon.h"
#include "core/db/category_icon_dao.h"

#include <QList>

#include <QCoroTask>

#include <utility>

// One group of the icon catalogue: the heading entry (its group name is the title) and the
// icons after it, in catalogue order.
struct CategoryIconGroup
{
    CategoryIcon group;
    QList<CategoryIcon> list;
};

// The icon catalogue of the category form: stored on the device, fetched from the server when
// none is stored or the stored one is older than kRefreshIntervalMs.
class CategoryIconPresenter
{
public:
    static constexpr qint64 kRefreshIntervalMs = 2LL * 60 * 60 * 1000;

    explicit CategoryIconPresenter(CategoryIconDao dao = CategoryIconDao()) : m_dao(std::move(dao)) {}

    // The stored catalogue in stored order; empty when none is stored.
    QList<CategoryIcon> getAll() const;
    // The server's catalogue, which replaces the stored one; empty (nothing stored) when the
    // call failed. Touches nothing of the presenter after its wait.
    QCoro::Task<QList<CategoryIcon>> refresh();

    // The catalogue split into groups: each heading starts a group; icons before the first
    // heading form a first group without a title.
    static QList<CategoryIconGroup> groupIcons(const QList<CategoryIcon> &catalogue);

private:
    CategoryIconDao m_dao;
};
