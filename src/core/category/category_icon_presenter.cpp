/*
 * Reads the stored icon catalogue, replaces it with the server's and cuts the flat list into
 * titled groups.
 */
#include "core/category/category_icon_presenter.h"

#include "core/network/api/category_api.h"

QList<CategoryIcon> CategoryIconPresenter::getAll() const
{
    return m_dao.getAll();
}

QCoro::Task<QList<CategoryIcon>> CategoryIconPresenter::refresh()
{
    // The copy lives in the coroutine, so the save after the wait does not need the presenter.
    const CategoryIconDao dao = m_dao;
    const APIResult result = co_await CategoryAPI::iconList();
    if (!result.isSuccess())
        co_return {};
    const auto *list = result.dataAs<QList<CategoryIcon>>();
    if (!list)
        co_return {};
    dao.saveNewList(*list);
    co_return *list;
}

QList<CategoryIconGroup> CategoryIconPresenter::groupIcons(const QList<CategoryIcon> &catalogue)
{
    QList<CategoryIconGroup> groups;
    // The group being filled; it is appended only when the next heading or the end of the list
    // closes it, so a heading without icons still gives an empty group.
    std::optional<CategoryIconGroup> current;
    for (const CategoryIcon &entry : catalogue) {
        if (entry.isGroup()) {
            if (current)
                groups.append(*current);
            current = CategoryIconGroup{entry, {}};
        } else {
            if (!current)
                current = CategoryIconGroup{CategoryIcon(), {}}; // icons before any heading
            current->list.append(entry);
        }
    }
    if (current)
        groups.append(*current);
    return groups;
}
