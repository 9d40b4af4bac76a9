/*
 * Answers small layout, text and tap questions about books from its arguments alone, keeping no
 * state.
 */
#include "ui/book/book_functions.h"

#include "core/i18n/s.h"

int BookUi::gridColumns(int bookCount, bool landscape, bool ipad)
{
    if (bookCount <= 1)
        return 1;
    // Two books give 2 columns in an upright phone window and 3 in landscape.
    return landscape || ipad ? 3 : 2;
}

QString BookUi::chooseRowSubtitle(const Book &book)
{
    QString text = book.visible == 1 ? QString() : S::common_hidden();
    if (book.membercount > 1)
        text += S::member_count() + QStringLiteral(": ") + QString::number(book.membercount);
    return text;
}

BookUi::TapGuard BookUi::checkTap(const Book &book, bool isCurrentBook, bool freeSelection)
{
    if (freeSelection)
        return TapGuard::Allowed;
    // Tested before the current book, so a hidden current book reports Hidden.
    if (book.visible != 1)
        return TapGuard::Hidden;
    if (isCurrentBook)
        return TapGuard::Current;
    return TapGuard::Allowed;
}
