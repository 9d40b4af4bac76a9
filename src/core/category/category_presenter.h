#pragma once

#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/bean/category_icon.h"
#include "core/bean/delete_category_check_result.h"
#include "core/db/category_dao.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>

// Reads and writes the category tree of a book (type 0 spending, 1 income): the local table
// first, the server's list on a daily throttle, and every change through the server first.
//
// The coroutines below touch nothing of the presenter after their first wait, so a page may
// drop its presenter while a call is under way; the caller decides whether the answer still
// matters.
class BasePresenter
{
public:
    // The user under whom the default book's categories are kept while nobody is logged in.
    static inline const QString kLogoutUserId = CategoryDao::kLogoutUserId;

    // The user id of local category rows: the logged-in user's, else kLogoutUserId.
    static QString localUserId();
    // The "uid" of category calls: the logged-in user's id, empty when nobody is logged in.
    static QString serverUserId();

    explicit BasePresenter(CategoryDao dao = CategoryDao()) : m_dao(std::move(dao)) {}
    virtual ~BasePresenter() = default;

    // The first-level categories of the book and type, each holding its second-level ones;
    // for the default book (-1) only the local user's.
    QList<Category> loadList(qint64 bookId, int type) const;
    // Stores first-level categories with their children. With clear, the stored categories
    // of the book of the list's first category and of the type go first (for the default
    // book only the local user's). Rows of the default book are kept under the local user id,
    // so that loadList finds them again also when the server sent them without an owner.
    bool saveList(QList<Category> list, int type, bool clear) const;

protected:
    CategoryDao m_dao;
};

class Presenter : public BasePresenter
{
public:
    using BasePresenter::BasePresenter;
};

class ManagePresenter : public Presenter
{
public:
    using Presenter::Presenter;

    // The server's tree of one type, or of both with -1: [spending, income] in the server's
    // order; each list that is not empty replaces the stored categories of its type and its
    // throttle is recorded. Two empty lists when the call failed (nothing stored or recorded).
    QCoro::Task<std::pair<QList<Category>, QList<Category>>> refresh(qint64 bookId, int type);
    // Whether the stored list of the book and type was last loaded from the server more than
    // 24 hours ago, or never.
    static bool needRefresh(qint64 bookId, int type);
    // The server's categories of a list call split by type: [spending, income]; other types
    // are dropped.
    static std::pair<QList<Category>, QList<Category>> splitByType(const QList<Category> &list);
    // Stores the split lists of a server answer as refresh does (an empty list leaves the
    // stored categories of its type) and records the throttle of each type asked for (-1: both).
    static void storeServerLists(qint64 bookId, int type, const std::pair<QList<Category>, QList<Category>> &lists);

    // Categories that bills name but the device does not hold (a shared book's tree never loaded
    // here, a category another member added since): book id → category ids.
    using Missing = QHash<qint64, QSet<qint64>>;
    // Loads and stores the whole tree of each book with a missing category, as refresh(book, -1)
    // does; a book is asked again only for a category not asked about before while the program
    // runs, so one the server no longer has (or a call that failed) costs one call. Whether a
    // tree was stored.
    static QCoro::Task<bool> fetchMissing(Missing missing);

    // The stored second-level categories of a parent, by sort and id: in the default book the
    // local user's, in a shared book every member's (a partial list would be sent as the order).
    QList<Category> loadSubList(qint64 parentId) const;

    // Creates (categoryId below 1) or changes one category on the server, then stores the
    // returned one and sends "category.update" with its type. False, with nothing stored or
    // sent, when the server refused.
    QCoro::Task<bool> submit(std::optional<qint64> bookId, qint64 parentId, qint64 categoryId, QString name,
                             QString icon, int type);
    // Creates one category per icon entry (group headings left out). first: whether a list
    // came back and was stored; second: the entries the server did not create because the
    // name exists ("repeats"), none when the answer had no such key. "category.reorder" with
    // the type follows every accepted call.
    QCoro::Task<std::pair<bool, std::optional<QList<CategoryIcon>>>>
    submitMultiple(std::optional<qint64> bookId, qint64 parentId, QList<CategoryIcon> icons, int type);

    // Gives each category its place in the list as its sort, posts the ids in that order and,
    // once the server took them, stores the list (a first-level list replaces the stored
    // categories of its book and type, children included; a sub-category list only updates
    // those rows) and sends "category.reorder" with the type.
    QCoro::Task<bool> reOrder(QList<Category> list, int type, bool isLevel1);
    // The ids text of a reorder: "[1001,1005,1002]".
    static QString idsText(const QList<Category> &list);

    // Makes a first-level category a sub-category of newParentId (above 0), or a sub-category a
    // first-level one (-1: no "parentid" sent); moveSubCategory puts a sub-category under
    // another parent. The returned category is written over its stored row and
    // "category.update" is sent with its type; none when the server refused (nothing changes).
    QCoro::Task<std::optional<Category>> changeLevel(qint64 categoryId, qint64 newParentId);
    QCoro::Task<std::optional<Category>> moveSubCategory(qint64 categoryId, qint64 newParentId);

    // The server's count of the user's and of other members' bills in the category; none when
    // the call failed. Bills of the user waiting for upload in the category are unknown to the
    // server: when it counts none of the user's, their number is the user's count, so a
    // category they use is never deleted without a receiving category.
    QCoro::Task<std::optional<DeleteCategoryCheckResult>> deleteCheck(qint64 categoryId);
    // Deletes the category on the server, moving its bills to newCategoryId (above 0) in
    // newBook (none: the category's own book), then deletes the stored row and moves the
    // device's bills of the category's book the same way (BillDao::moveCategoryBills) and sends
    // "bill.main_refresh_local". False when the server refused or no row of the category was
    // stored (then no bill is touched and nothing is sent).
    QCoro::Task<bool> deleteCategory(qint64 categoryId, qint64 newCategoryId, std::optional<Book> newBook = {});
};

// A drop reported by a reorderable list (newIndex counted before the row is taken out, so a
// move down reports one more than the row's final place): the category leaves oldIndex and
// lands at its final place. False, with the list as it was, for an index outside the list.
bool moveCategoryByDrag(QList<Category> &list, int oldIndex, int newIndex);
