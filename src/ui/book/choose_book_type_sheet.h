#pragma once

#include "core/bean/book_type.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>

// The catalogue of book types as option rows (name, description). The stored catalogue shows
// first; the server is asked when nothing is stored or the last load is over two hours old.
// The callback gets the chosen type and closes the sheet.
class ChooseBookTypeSheet : public AbsListSheetState<BookType>
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 2LL * 60 * 60 * 1000;

    ChooseBookTypeSheet(std::function<void(const BookType &)> callback, const QString &title,
                        QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<BookType>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<BookType>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<BookType> localRows) override;
    QWidget *buildItem(const BookType &type, int index) override;

private:
    std::function<void(const BookType &)> m_callback;
};
