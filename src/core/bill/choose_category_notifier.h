#pragma once

#include "core/bean/category.h"
#include "core/mvp/notifier.h"

#include <QHash>
#include <QString>

#include <optional>

// The category chosen on the bill entry page, per book and category type: a map from the key
// "<book id>_<type>" to the category. A chooser writes it when the user picks (or a load
// preselects) a category; the save reads it under the page's selected book. One notifier per
// category type lives as long as the page.
class ChooseCategoryNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // The key of a book and type: the book id, "_" and the type ("-1_0" for spending in the
    // default book).
    static QString _key(qint64 bookId, int type);

    // The category stored for the book and type, or none.
    std::optional<Category> get(qint64 bookId, int type) const;
    // Stores the category under the book id and the category's type and notifies. False without
    // change for no category and when the category stored under that key has the same id.
    bool select(const std::optional<Category> &category, qint64 bookId);

    const QHash<QString, Category> &state() const { return m_state; }

private:
    QHash<QString, Category> m_state;
};
