#pragma once

#include "core/bean/book.h"
#include "core/bean/book_member.h"

#include <QString>

// Who may do what with a book. The owner is the user whose id is the book's userid; every
// other member of a shared book is a member. Only the owner edits, hides, clears, deletes and
// invites; a member may quit; the default book (id -1) cannot be hidden, deleted or shared.
namespace BookRights {
enum class Action {
    Edit,       // the book form
    Categories, // category management
    Hide,       // hiding or showing
    Clear,      // clearing bills
    Delete,     // the delete page
    Invite,     // the invitation code
};

bool isDefaultBook(const Book &book);
bool canEditBook(const Book &book, const QString &userId);
// The owner removes every member but themselves.
bool canRemoveMember(const Book &book, const QString &userId, const QString &memberId);
// A member who is not the owner quits the book from their own row.
bool canQuit(const Book &book, const QString &userId, const QString &memberId);
// "创建者" for the owner, "普通成员" for everyone else.
QString getMemberName(const Book &book, const BookMember &member);

// The toast that refuses the action, or a null text when the action goes ahead. The first
// matching condition wins (the default book's refusal of hiding and deleting comes first, its
// refusal of inviting after the owner's).
QString refusal(Action action, const Book &book, const QString &userId);
} // namespace BookRights
