#pragma once

#include "core/bean/book.h"
#include "core/bean/category.h"
#include "ui/widget/abs_list_sheet.h"

#include <QList>

#include <functional>
#include <optional>

// The category chooser: the spending or income categories of a book, read from the device and
// asked of the server only when none are stored. At level 2 each first-level category is
// followed by its sub-categories; at any other level only first-level categories are listed.
// Categories in excludeIds are left out (the children of an excluded parent stay). A tap runs
// onChoose with the category and the book shown in the title row (none without the book
// entry); the sheet never closes itself.
class ChooseCategorySheetWidget : public AbsListSheetState<Category>
{
    Q_OBJECT
public:
    using OnChoose = std::function<void(const Category &category, const std::optional<Book> &book)>;

    ChooseCategorySheetWidget(const QString &title, qint64 bookId, int level, int type, OnChoose onChoose,
                              QList<qint64> excludeIds = {}, bool withBookEntry = false, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    qint64 bookId() const { return m_bookId; }
    int level() const { return m_level; }
    int type() const { return m_type; }
    const QList<qint64> &excludeIds() const { return m_excludeIds; }
    bool withBookEntry() const { return m_withBookEntry; }
    const std::optional<Book> &shownBook() const { return m_shownBook; }
    // The book whose categories are listed (starts as bookId, follows the book entry).
    qint64 listedBookId() const { return m_listedBookId; }
    // Runs the choice as a tap on a row does.
    void choose(const Category &category);
    // The book entry's action: the book chooser over this sheet.
    void _chooseBook();
    // A book picked in the book chooser: another book than the shown one is shown and its
    // categories are loaded; the shown book changes nothing.
    void onBookPicked(const Book &book);

    // The rows shown for a tree.
    static QList<Category> _filterList(const QList<Category> &tree, int level, const QList<qint64> &excludeIds);

protected:
    QCoro::Task<std::optional<QList<Category>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Category>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Category> localRows) override;
    QWidget *buildItem(const Category &row, int index) override;
    QList<ActionItem> buildActions() override;
    void onStateStarted() override;

private:
    QString m_title;
    qint64 m_bookId;
    int m_level;
    int m_type;
    OnChoose m_onChoose;
    QList<qint64> m_excludeIds;
    bool m_withBookEntry;
    std::optional<Book> m_shownBook;
    qint64 m_listedBookId;

    // Reads the stored book of the id for the book entry.
    void _loadInitBook(qint64 bookId);
};
