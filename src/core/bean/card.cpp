/*
 * Converts a card between its record and JSON, using the same nine keys in both directions, so a
 * key added to one method belongs in the other too.
 */
#include "core/bean/card.h"

std::optional<Card> Card::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "Card");
    Card c;
    // Only the id is read with text accepted; the other numbers use the reader's default mode.
    c.id = r.int64(QStringLiteral("id"), JsonReader::Text::Accept);
    c.userid = r.text(QStringLiteral("userid"));
    c.type = r.int32(QStringLiteral("type"));
    c.cardno = r.text(QStringLiteral("cardno"));
    c.bank = r.text(QStringLiteral("bank"));
    c.owner = r.text(QStringLiteral("owner"));
    c.remark = r.text(QStringLiteral("remark"));
    c.createtime = r.int64(QStringLiteral("createtime"));
    // The reader's result replaces the default sort of 0, even when that result is empty.
    c.sort = r.int32(QStringLiteral("sort"));
    return r.finish(std::move(c), error);
}

JsonMap Card::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("cardno"), cardno);
    m.insert(QStringLiteral("bank"), bank);
    m.insert(QStringLiteral("owner"), owner);
    m.insert(QStringLiteral("remark"), remark);
    m.insert(QStringLiteral("createtime"), createtime);
    m.insert(QStringLiteral("sort"), sort);
    return m;
}
