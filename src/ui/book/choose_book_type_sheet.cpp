/*
 * Offers the stored catalogue of book types and replaces it from the server when it is empty or
 * too old. A successful download is written to the database and then stamped, and that stamp is
 * what the next staleness check reads. A tap on a row hands its type to the callback.
 */
#include "ui/book/choose_book_type_sheet.h"

#include "core/db/book_type_dao.h"
#include "core/kv/throttle.h"
#include "core/network/api/book_api.h"
#include "ui/widget/option_rows.h"

#include <QPointer>

ChooseBookTypeSheet::ChooseBookTypeSheet(std::function<void(const BookType &)> callback, const QString &title,
                                         QWidget *parent)
    : AbsListSheetState<BookType>({.title = title}, parent), m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("chooseBookTypeSheet"));
}

QCoro::Task<std::optional<QList<BookType>>> ChooseBookTypeSheet::loadFromDB()
{
    co_return BookTypeDao().listAll();
}

// Looks at the rows the sheet holds, not at the parameter. An empty catalogue asks the server even
// when the stamp is fresh.
QCoro::Task<bool> ChooseBookTypeSheet::needRefresh(QList<BookType>)
{
    co_return items().isEmpty() || isExpired(ThrottleKeys::bookType, kRefreshIntervalMs);
}

QCoro::Task<std::optional<QList<BookType>>> ChooseBookTypeSheet::loadFromAPI()
{
    const APIResult result = co_await BookAPI::typeList();
    // A failure leaves before anything is written, so the stored catalogue and the old stamp stay
    // and the next opening asks again.
    if (!result.isSuccess())
        co_return std::nullopt;
    const QList<BookType> *received = result.dataAs<QList<BookType>>();
    // A successful answer without a list counts as an empty catalogue; it is saved and stamped
    // like any other.
    const QList<BookType> list = received ? *received : QList<BookType>();
    BookTypeDao().saveAll(list);
    recordExpire(ThrottleKeys::bookType);
    co_return list;
}

QWidget *ChooseBookTypeSheet::buildItem(const BookType &type, int)
{
    return new OptionItem(type.name.value_or(QString()),
                          {.subTitle = type.desc.value_or(QString()), .onTap = [this, type] {
                               if (m_callback) {
                                   // The callback closes the sheet, which may destroy this row and
                                   // the member function object while it is running. The local
                                   // copy keeps the callable alive until the call returns.
                                   const auto callback = m_callback;
                                   callback(type);
                               }
                           }});
}
