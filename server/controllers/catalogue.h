#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The data the server ships (data/categories.json, data/currencies.json): book types, the default
// category tree of each book type, the icon catalogue and the currency list with rates. Read once.
namespace Catalogue {
struct BookType
{
    int type = 0;
    QString name;
    QString desc;
    QString templateName;
};

// One category of a default tree. Its id is fixed: a device without a login keeps it on its
// bills, and a user's own copy remembers it as its origin.
struct TemplateCategory
{
    qint64 id = 0;
    QString name;
    QString icon; // icon name
    bool builtin = false;
    QList<TemplateCategory> children;
};

const QList<BookType> &bookTypes();
// The book type, or the everyday one (1) for an unknown type.
const BookType &bookType(int type);
inline constexpr int kEverydayBookType = 1;
// The default tree of a book type for spending (0) or income (1).
const QList<TemplateCategory> &tree(const QString &templateName, int type);
// Whether the id is one of the default trees' ids.
bool isTemplateId(qint64 id);
// The icon catalogue: groups, each with (name, icon name) entries.
struct IconGroup
{
    QString group;
    QList<QPair<QString, QString>> icons;
};
const QList<IconGroup> &iconGroups();
// The account-type catalogue ({"name"} headings and {"name", "type": {"icon", "name", "type",
// "stype", "c"}} entries, icons as names) and the bank list ({"icon", "name", "c", "name2", "name3"}).
const QJsonArray &assetTypes();
const QJsonArray &banks();
// The currency list: "list" of {"symbol", "name", "sign", "baseprice"} and "pricetime".
const QJsonObject &currencies();
} // namespace Catalogue
