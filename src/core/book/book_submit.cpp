/*
 * Holds the logic behind the book form: checking the name, translating between a start day and a
 * period text, building the request and applying the server's answer. A start day of -1 stands for
 * a yearly book throughout. applySaved runs after a successful save and updates the table, the
 * current book and the listeners in that order.
 */
#include "core/book/book_submit.h"

#include "core/book/book_manager.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/date_utils.h"

#include <QDebug>

QString BookSubmit::nameError(const QString &trimmedName)
{
    if (trimmedName.isEmpty())
        return QStringLiteral("请输入账本名称");
    // Exactly 20 passes and 21 is refused. size() counts UTF-16 units, so a character outside the
    // basic plane, such as many emoji, takes two.
    if (trimmedName.size() > kMaxNameLength)
        return QStringLiteral("名称不能超过20个字符");
    return QString();
}

qint64 BookSubmit::initialStartDay(const std::optional<Book> &book)
{
    if (!book || !book->config)
        return 1;
    const BookConfig &config = *book->config;
    if (config.range() == QLatin1String("y"))
        return -1;
    // A start day the form does not offer (29 to 31, set elsewhere) is kept as it is.
    if (config.isCustomMonth())
        return config.startDay();
    return 1;
}

QString BookSubmit::periodText(qint64 startDay)
{
    // The yearly value is caught here, so buildRangeValue receives only real days; day 5 becomes
    // "m5".
    if (startDay == -1)
        return QStringLiteral("y");
    return BookConfig::buildRangeValue(startDay);
}

QString BookSubmit::startDayText(qint64 startDay)
{
    if (startDay == -1)
        return S::date_year();
    return twoDigits(int(startDay)) + S::date_prefix();
}

BookForm BookSubmit::buildRequest(const QString &name, const QString &cover, const std::optional<BookType> &type,
                                  const std::optional<Book> &edited, qint64 startDay)
{
    BookForm form;
    form.name = name.trimmed();
    form.cover = cover;
    // An edited book never sends a type, even when the caller passes one.
    if (!edited && type)
        form.type = type->type;
    if (edited)
        form.bookid = edited->bookid.value_or(Book::DEFAULT_BOOK_ID);
    form.startDay = startDay;
    return form;
}

std::optional<Book> BookSubmit::applySaved(const Book &saved, const std::optional<Book> &edited, qint64 startDay)
{
    std::optional<Book> updated = edited;
    // Read from the untouched edited book; updated gets its new config below, and the comparison
    // at the end needs the old text. Going from day 5 to day 10 compares "m5" with "m10" and sends
    // the range event.
    const QString before = edited && edited->config ? edited->config->range() : QString();
    const QString after = periodText(startDay);
    if (updated) {
        updated->name = saved.name;
        updated->cover = saved.cover;
        BookConfig config;
        config.setRangeValue(after);
        updated->config = config;
    }
    // Stored before the refresh event, so listeners that reload the local rows can find the saved
    // book. A failed store is only logged, and the events still go out.
    if (!BookDao().insertOrReplace(saved))
        qWarning().noquote() << "========= the saved book could not be stored:" << saved.toString();
    eventBus().sendEvent(QString::fromLatin1(Events::bookRefreshLocal), QVariantList{saved.visible});
    if (saved.bookid.value_or(Book::DEFAULT_BOOK_ID) == BookManager::instance().currentBookId()) {
        BookManager::instance().updateCurrentBook(saved);
        eventBus().sendEvent(QString::fromLatin1(Events::bookSubmit), QVariant::fromValue(saved));
        // No text (the calendar month) is a value of its own.
        if (before != after)
            eventBus().sendEvent(QString::fromLatin1(Events::bookRangeChanged));
    }
    return updated;
}
