/*
 * Maps a bank entry to and from JSON field by field, with no key demanded beyond what the reader
 * itself checks.
 */
#include "core/bean/bank.h"

std::optional<Bank> Bank::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "Bank");
    Bank b;
    b.icon = r.text(QStringLiteral("icon"));
    b.name = r.text(QStringLiteral("name"));
    b.c = r.text(QStringLiteral("c"));
    b.name2 = r.text(QStringLiteral("name2"));
    b.name3 = r.text(QStringLiteral("name3"));
    return r.finish(std::move(b), error);
}

JsonMap Bank::toJson() const
{
    JsonMap m;
    // A name that is not set is still inserted, as null, so the keys do not vary between banks.
    m.insert(QStringLiteral("icon"), icon);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("c"), c);
    m.insert(QStringLiteral("name2"), name2);
    m.insert(QStringLiteral("name3"), name3);
    return m;
}
