/*
 * Keeps an ordered list of chosen members, looked up by user id through indexOf before one is
 * added or removed, and notifies the listeners. Ids are compared as optionals, so two members
 * without an id count as the same member.
 */
#include "core/bean/filter/book_member_filter.h"

BookMemberFilter::BookMemberFilter(const BookMember *member, QObject *parent) : ChangeNotifier(parent)
{
    addMember(member);
}

BookMemberFilter::BookMemberFilter(const BookMemberFilter &other)
    : ChangeNotifier(nullptr), BaseFilter(other), m_members(other.m_members)
{}

QString BookMemberFilter::getValue() const
{
    return joinValues(asSet());
}

qsizetype BookMemberFilter::indexOf(const std::optional<QString> &userId) const
{
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).id == userId)
            return i;
    }
    return -1;
}

void BookMemberFilter::addMember(const BookMember *member)
{
    if (!member)
        return;
    if (indexOf(member->id) < 0)
        m_members.append(*member);
    notifyListeners();
}

bool BookMemberFilter::contains(const QString &userId) const
{
    return indexOf(userId) >= 0;
}

// Unlike contains, this can also find a member that has no id, since the optional is passed on as
// it is.
bool BookMemberFilter::contains2(const BookMember &member) const
{
    return indexOf(member.id) >= 0;
}

void BookMemberFilter::toggle(const BookMember *member)
{
    if (!member)
        return;
    const qsizetype index = indexOf(member->id);
    if (index >= 0)
        m_members.removeAt(index);
    else
        m_members.append(*member);
    notifyListeners();
}

QStringList BookMemberFilter::asSet() const
{
    QStringList ids;
    ids.reserve(m_members.size());
    // A missing id becomes an empty text, so the list has one entry for each chosen member.
    for (const BookMember &member : m_members)
        ids.append(member.id.value_or(QString()));
    return ids;
}
