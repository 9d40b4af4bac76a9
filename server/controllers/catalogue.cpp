/*
 * Parses the server's JSON resources into one read-only object and answers lookups from it.
 * Whichever accessor is called first triggers the loading; later calls return references into the
 * same object, so callers must not expect changes to the resources to show while the program runs.
 * Category trees are keyed by template name and type, and their ids are also gathered in a set for
 * quick membership tests.
 */
#include "controllers/catalogue.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

namespace {
// A resource that can't be opened ends the program through qFatal. Text that is not valid JSON
// gives an empty object instead, which leaves the lists built from it empty.
QJsonObject readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("server data %s is missing", qPrintable(path));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Calls itself for each entry under "sub". Absent fields take the defaults 0, empty text and
// false.
Catalogue::TemplateCategory readCategory(const QJsonObject &o)
{
    Catalogue::TemplateCategory c;
    c.id = o.value(QStringLiteral("id")).toInteger();
    c.name = o.value(QStringLiteral("name")).toString();
    c.icon = o.value(QStringLiteral("icon")).toString();
    c.builtin = o.value(QStringLiteral("builtin")).toBool();
    for (const QJsonValue &sub : o.value(QStringLiteral("sub")).toArray())
        c.children.append(readCategory(sub.toObject()));
    return c;
}

struct Data
{
    QList<Catalogue::BookType> bookTypes;
    QHash<QString, QList<Catalogue::TemplateCategory>> trees; // "<template>/<type>"
    QSet<qint64> templateIds;
    QList<Catalogue::IconGroup> iconGroups;
    QJsonObject currencies;
    QJsonArray assetTypes;
    QJsonArray banks;

    Data()
    {
        const QJsonObject categories = readResource(QStringLiteral(":/server/categories.json"));
        for (const QJsonValue &v : categories.value(QStringLiteral("booktypes")).toArray()) {
            const QJsonObject o = v.toObject();
            bookTypes.append({o.value(QStringLiteral("type")).toInt(), o.value(QStringLiteral("name")).toString(),
                              o.value(QStringLiteral("desc")).toString(),
                              o.value(QStringLiteral("template")).toString()});
        }
        const QJsonObject templates = categories.value(QStringLiteral("templates")).toObject();
        for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
            const QJsonObject trees2 = it.value().toObject();
            // Maps the file's "spend" and "income" lists to the types 0 and 1 used in the
            // database.
            for (int type = 0; type < 2; ++type) {
                QList<Catalogue::TemplateCategory> list;
                for (const QJsonValue &c :
                     trees2.value(type == 0 ? QStringLiteral("spend") : QStringLiteral("income")).toArray()) {
                    list.append(readCategory(c.toObject()));
                    // The set holds the ids of both levels, because a bill can carry either a
                    // parent or a child category.
                    templateIds.insert(list.last().id);
                    for (const auto &child : list.last().children)
                        templateIds.insert(child.id);
                }
                // For a template "t" the spending tree is stored under "t/0" and the income tree
                // under "t/1"; tree() must build its key in the same way.
                trees.insert(it.key() + u'/' + QString::number(type), list);
            }
        }
        for (const QJsonValue &v : categories.value(QStringLiteral("icongroups")).toArray()) {
            Catalogue::IconGroup group;
            group.group = v.toObject().value(QStringLiteral("group")).toString();
            // Each icon is a two-element array, the display name first and the icon name second.
            for (const QJsonValue &icon : v.toObject().value(QStringLiteral("icons")).toArray())
                group.icons.append({icon.toArray().at(0).toString(), icon.toArray().at(1).toString()});
            iconGroups.append(group);
        }
        currencies = readResource(QStringLiteral(":/server/currencies.json"));
        const QJsonObject assets = readResource(QStringLiteral(":/server/assets.json"));
        assetTypes = assets.value(QStringLiteral("types")).toArray();
        banks = assets.value(QStringLiteral("banks")).toArray();
    }
};

const Data &data()
{
    // A local static is built on first use, and the language makes that initialisation happen once
    // even if several threads arrive together.
    static const Data instance;
    return instance;
}
} // namespace

const QList<Catalogue::BookType> &Catalogue::bookTypes()
{
    return data().bookTypes;
}

const Catalogue::BookType &Catalogue::bookType(int type)
{
    for (const BookType &t : data().bookTypes) {
        if (t.type == type)
            return t;
    }
    // An unknown type is looked up again as the everyday type. The resource must contain that
    // entry, since this second search relies on finding it to end.
    return bookType(kEverydayBookType);
}

const QList<Catalogue::TemplateCategory> &Catalogue::tree(const QString &templateName, int type)
{
    // Static so that a reference can be returned for an unknown template or type; a local list
    // would be gone after the return.
    static const QList<TemplateCategory> none;
    const auto it = data().trees.constFind(templateName + u'/' + QString::number(type));
    return it == data().trees.constEnd() ? none : it.value();
}

bool Catalogue::isTemplateId(qint64 id)
{
    return data().templateIds.contains(id);
}

const QList<Catalogue::IconGroup> &Catalogue::iconGroups()
{
    return data().iconGroups;
}

const QJsonObject &Catalogue::currencies()
{
    return data().currencies;
}

const QJsonArray &Catalogue::assetTypes()
{
    return data().assetTypes;
}

const QJsonArray &Catalogue::banks()
{
    return data().banks;
}
