#pragma once

#include "core/bean/book.h"

// A stored book of an owner, optionally with the current user as its member.
inline Book testBook(qint64 id, const QString &owner, const QString &member = QString(), int visible = 1)
{
    Book b;
    b.bookid = id;
    b.userid = owner;
    b.name = QStringLiteral("book %1").arg(id);
    if (!member.isEmpty())
        b.memberId = member;
    b.visible = visible;
    return b;
}
