/*
 * Answers permission questions from the book, the user and the member row alone, without stored
 * state. refusal turns the same ownership and default-book checks into the message to show, and a
 * null string lets the action proceed.
 */
#include "core/book/book_rights.h"

#include "core/i18n/s.h"

bool BookRights::isDefaultBook(const Book &book)
{
    // A book without an id counts as the default book.
    return book.bookid.value_or(Book::DEFAULT_BOOK_ID) == Book::DEFAULT_BOOK_ID;
}

bool BookRights::canEditBook(const Book &book, const QString &userId)
{
    return book.isBookOwner(userId);
}

bool BookRights::canRemoveMember(const Book &book, const QString &userId, const QString &memberId)
{
    // Never true together with canQuit: owner A may remove B but not A, while member B may only
    // quit on B's own row.
    return book.isBookOwner(userId) && memberId != userId;
}

bool BookRights::canQuit(const Book &book, const QString &userId, const QString &memberId)
{
    return !book.isBookOwner(memberId) && memberId == userId;
}

QString BookRights::getMemberName(const Book &book, const BookMember &member)
{
    return book.isBookOwner(member.id.value_or(QString())) ? S::book_member_role_owner()
                                                            : S::book_member_role_member();
}

QString BookRights::refusal(Action action, const Book &book, const QString &userId)
{
    const bool owner = book.isBookOwner(userId);
    switch (action) {
    case Action::Edit:
        return owner ? QString() : S::book_can_not_edit_other_book();
    case Action::Categories:
        return QString();
    case Action::Hide:
        return isDefaultBook(book) ? S::book_hide_except_default() : QString();
    case Action::Clear:
        return owner ? QString() : S::error_only_book_owner_can_clear();
    case Action::Delete:
        // Checked before ownership, so even the owner of the default book gets the message about
        // the default book.
        if (isDefaultBook(book))
            return S::error_can_not_delete_default_book();
        return owner ? QString() : S::error_can_not_delete_other_book();
    case Action::Invite:
        if (!owner)
            return S::book_member_invite_only_owner();
        return isDefaultBook(book) ? S::book_member_not_for_default_book() : QString();
    }
    return QString();
}
