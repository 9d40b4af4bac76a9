/*
 * Lists the categories of one book and type and hands the picked one to the opener's callback.
 * loadFromDB() and loadFromAPI() supply the rows, both through _filterList(). Two members follow
 * the book: m_listedBookId is the one the rows are loaded for, m_shownBook the one named in the
 * title action and returned with the choice. Picking another book moves both and loads again.
 */
#include "ui/category/choose_category_sheet.h"

#include "core/bean/current_book.h"
#include "core/category/category_presenter.h"
#include "core/db/book_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "ui/base/base.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/category/category_item.h"
#include "ui/widget/pn_icons.h"

#include <QPointer>
#include <QTimer>

#include <memory>

ChooseCategorySheetWidget::ChooseCategorySheetWidget(const QString &title, qint64 bookId, int level, int type,
                                                     OnChoose onChoose, QList<qint64> excludeIds, bool withBookEntry,
                                                     QWidget *parent)
    : AbsListSheetState<Category>({.title = title}, parent), m_title(title), m_bookId(bookId), m_level(level),
      m_type(type), m_onChoose(std::move(onChoose)), m_excludeIds(std::move(excludeIds)), m_withBookEntry(withBookEntry),
      m_listedBookId(bookId)
{
    setObjectName(QStringLiteral("chooseCategorySheet"));
    // The book is filled in at once when it is the current or the default one. For another book
    // m_shownBook stays empty, and onStateStarted() arranges the lookup.
    if (m_withBookEntry) {
        if (m_bookId == CurrentBook::id() && CurrentBook::book())
            m_shownBook = CurrentBook::book();
        else if (m_bookId == Book::DEFAULT_BOOK_ID)
            m_shownBook = Book::newDefaultBook();
    }
}

// Flattens the tree into rows, each parent followed by its children when level is 2. Every row is
// tested by its own id: with A holding a1 and a2, excluding A still lists a1 and a2.
QList<Category> ChooseCategorySheetWidget::_filterList(const QList<Category> &tree, int level,
                                                       const QList<qint64> &excludeIds)
{
    QList<Category> rows;
    for (const Category &category : tree) {
        if (!excludeIds.contains(category.id.value_or(0)))
            rows.append(category);
        if (level == 2 && category.isParent() && category.getSubListCount() > 0) {
            for (const Category &child : *category.subList) {
                if (!excludeIds.contains(child.id.value_or(0)))
                    rows.append(child);
            }
        }
    }
    return rows;
}

QCoro::Task<std::optional<QList<Category>>> ChooseCategorySheetWidget::loadFromDB()
{
    co_return _filterList(BasePresenter().loadList(m_listedBookId, m_type), m_level, m_excludeIds);
}

QCoro::Task<bool> ChooseCategorySheetWidget::needRefresh(QList<Category> localRows)
{
    co_return localRows.isEmpty();
}

QCoro::Task<std::optional<QList<Category>>> ChooseCategorySheetWidget::loadFromAPI()
{
    // The parameters are copied before the wait, because a newly picked book can change
    // m_listedBookId while the request is running.
    const qint64 bookId = m_listedBookId;
    const int type = m_type;
    const int level = m_level;
    const QList<qint64> exclude = m_excludeIds;
    ManagePresenter presenter;
    const auto lists = co_await presenter.refresh(bookId, type);
    // The answer holds a list for each type: type 0 takes the first, any other the second.
    co_return _filterList(type == 0 ? lists.first : lists.second, level, exclude);
}

QWidget *ChooseCategorySheetWidget::buildItem(const Category &row, int)
{
    return buildCategoryItemForChooseSheet(QString::number(row.id.value_or(0)), row,
                                           [this](const Category &category) { choose(category); });
}

QList<ActionItem> ChooseCategorySheetWidget::buildActions()
{
    if (!m_withBookEntry)
        return {};
    // A book not yet loaded, or one without a name, falls back to the general label.
    const QString name =
        m_shownBook && m_shownBook->name && !m_shownBook->name->isEmpty() ? *m_shownBook->name : S::book();
    QPointer<ChooseCategorySheetWidget> self(this);
    return {ActionItem{name, PNIcons::arrowRight(), [self] {
                           if (self)
                               self->_chooseBook();
                       }}};
}

void ChooseCategorySheetWidget::onStateStarted()
{
    AbsListSheetState<Category>::onStateStarted();
    if (m_withBookEntry && !m_shownBook) {
        QPointer<ChooseCategorySheetWidget> self(this);
        const qint64 bookId = m_bookId;
        // The zero timer moves the lookup out of the start and into the next turn of the event
        // loop.
        QTimer::singleShot(0, this, [self, bookId] {
            if (self)
                self->_loadInitBook(bookId);
        });
    }
}

void ChooseCategorySheetWidget::_loadInitBook(qint64 bookId)
{
    const std::optional<Book> book = BookDao().findByUserAndId(bookId, CurrentUser::id());
    // A book picked before the lookup ran must not be overwritten by the initial one.
    if (!book || !isShown() || m_shownBook)
        return;
    m_shownBook = book;
    rebuildTitle();
}

void ChooseCategorySheetWidget::_chooseBook()
{
    QPointer<ChooseCategorySheetWidget> self(this);
    // The callback is created before the chooser it has to close. Sharing the holder lets it see
    // the pointer that is filled in afterwards; a plain copy would stay empty.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseBookSheet(
        [self, sheet](const Book &book) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->onBookPicked(book);
        },
        S::title_choose_book(), 1, m_shownBook ? m_shownBook->bookid.value_or(Book::DEFAULT_BOOK_ID) : -1);
    *sheet = chooser;
    showSheet(this, chooser);
}

void ChooseCategorySheetWidget::onBookPicked(const Book &book)
{
    if (m_shownBook && m_shownBook->bookid == book.bookid)
        return;
    m_shownBook = book;
    // Has to change before loadData(), since the loaders read the book from here.
    m_listedBookId = book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    rebuildTitle();
    loadData(); // a newer load: the answer of the one before is dropped
}

void ChooseCategorySheetWidget::choose(const Category &category)
{
    if (!m_onChoose)
        return;
    const OnChoose onChoose = m_onChoose; // the opener closes the sheet, and this row with it
    // The book is passed along only when the sheet offers the choice of one.
    onChoose(category, m_withBookEntry ? m_shownBook : std::nullopt);
}
