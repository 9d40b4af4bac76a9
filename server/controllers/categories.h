#pragma once

#include "controllers/books.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class ApiCall;

// Category trees: two levels, per book and type (0 spending, 1 income). Every book starts with
// the default tree of its book type; its one built-in category per type ("editable" 0) cannot
// be deleted. A device without a login gets the everyday tree with its fixed ids.
namespace Categories {
inline constexpr int kBuiltinMark = 0;

// Copies the default tree of the book type into the book (for -1: the user's default book).
void createDefaults(ApiCall &call, qint64 bookid, const QString &userId, int bookType);
// Copies every category of one book into another (book copies), keeping the tree.
void copyTree(ApiCall &call, const Books::Scope &from, qint64 toBookid, const QString &userId);

// The client's `Category` form of a stored row (the icon as an address).
QJsonObject toJson(ApiCall &call, const QJsonObject &row);
// The first-level categories of the scope, each with its children under "sublist", in order;
// type -1 lists both types.
QJsonArray tree(ApiCall &call, const Books::Scope &scope, int type);
// The everyday default tree as a device without a login gets it (user "", book -1).
QJsonArray templateTree(ApiCall &call, int type);

struct Found
{
    QJsonObject row;
    Books::Access book;
};
// A category the calling user may change (it lies in one of the user's books); 404 otherwise.
Found require(ApiCall &call, qint64 id);

// The category a bill of the scope carries: a default-tree id that a device kept from before
// its login becomes the id of the book's own copy of that category. A category of another book
// is refused (ec 403): its name would show to the bill's readers, and its deletion would rewrite
// the bill. An id no category has (one deleted while a device was offline) stays as it is.
qint64 resolveForBill(ApiCall &call, const Books::Scope &scope, qint64 cateid);
} // namespace Categories
