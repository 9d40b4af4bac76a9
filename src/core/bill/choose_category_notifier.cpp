/*
 * Keeps at most one category per book and type, and tells listeners only when a different id is
 * stored.
 */
#include "core/bill/choose_category_notifier.h"

QString ChooseCategoryNotifier::_key(qint64 bookId, int type)
{
    return QString::number(bookId) + u'_' + QString::number(type);
}

std::optional<Category> ChooseCategoryNotifier::get(qint64 bookId, int type) const
{
    const auto it = m_state.constFind(_key(bookId, type));
    if (it == m_state.constEnd())
        return std::nullopt;
    return *it;
}

bool ChooseCategoryNotifier::select(const std::optional<Category> &category, qint64 bookId)
{
    if (!category)
        return false;
    // A category without a type is filed under type 0, so in book 5 its key is "5_0".
    const QString key = _key(bookId, category->type.value_or(0));
    const auto it = m_state.constFind(key);
    if (it != m_state.constEnd() && it->id == category->id)
        return false;
    m_state.insert(key, *category);
    notifyListeners();
    return true;
}
