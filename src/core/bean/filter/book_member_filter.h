#pragma once

#include "core/bean/book_member.h"
#include "core/bean/filter/base_filter.h"
#include "core/mvp/notifier.h"

#include <QList>
#include <QStringList>

// The chosen members of a shared book, in the order of choice, no two with the same user id.
// Pages keep one as an observable value. A copy takes the choice only, never the listeners.
class BookMemberFilter : public ChangeNotifier, public BaseFilter
{
    Q_OBJECT
public:
    // Starts with the member, when one is given.
    explicit BookMemberFilter(const BookMember *member = nullptr, QObject *parent = nullptr);
    BookMemberFilter(const BookMemberFilter &other);
    BookMemberFilter &operator=(const BookMemberFilter &) = delete;

    const QList<BookMember> &members() const { return m_members; }

    // "members": the chosen user ids joined by ","; empty when none is chosen.
    QString getKey() const override { return QStringLiteral("members"); }
    QString getValue() const override;

    // Appends a member not chosen yet; notifies for any member given, chosen before or not.
    void addMember(const BookMember *member);
    bool contains(const QString &userId) const;
    bool contains2(const BookMember &member) const;
    // Removes the chosen member with the member's user id, or appends the member; notifies.
    void toggle(const BookMember *member);
    // The chosen user ids in the order of choice.
    QStringList asSet() const;

private:
    qsizetype indexOf(const std::optional<QString> &userId) const;

    QList<BookMember> m_members;
};
