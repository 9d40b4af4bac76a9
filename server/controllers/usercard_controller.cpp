// usercard/*: the user's notebook of bank cards, passbooks and securities accounts. Nothing of a
// card (number, holder, remark) is written to the log or put into a message.

#include "base/ids.h"
#include "controllers/controllers.h"

#include <QJsonArray>

namespace {
constexpr int kLastType = 3; // 0 debit card, 1 credit card, 2 passbook, 3 securities account
constexpr int kMaxBank = 20;
constexpr int kMaxNumber = 30;
constexpr int kMaxOwner = 20;
constexpr int kMaxRemark = 100;

QJsonObject cardJson(const QJsonObject &row)
{
    QJsonObject out;
    for (const char *key : {"id", "userid", "type", "cardno", "bank", "owner", "remark", "createtime", "sort"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    return out;
}

QJsonObject ownCard(ApiCall &call, qint64 id)
{
    const std::optional<QJsonObject> row =
        call.db().row(QStringLiteral("SELECT * FROM user_cards WHERE id=? AND userid=?"), {id, call.userId()});
    if (!row)
        throw ApiError::notFound(QStringLiteral("卡片不存在"));
    return *row;
}

// A text of the card, trimmed; bad input when required and empty or when longer than max.
QString cardText(const JsonIn &card, const char *key, int max, bool required, const QString &name)
{
    const QString text = card.text(QLatin1String(key), QString()).trimmed();
    if (required && text.isEmpty())
        throw ApiError::badInput(name + QStringLiteral("不能为空"));
    if (text.size() > max)
        throw ApiError::badInput(QStringLiteral("%1不能超过%2个字符").arg(name).arg(max));
    return text;
}

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
} // namespace

ApiReply UserCardController::list(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonObject &row : call.db().rows(
             QStringLiteral("SELECT * FROM user_cards WHERE userid=? ORDER BY sort, createtime DESC, id DESC"),
             {call.userId()}))
        list.append(cardJson(row));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply UserCardController::submit(ApiCall &call)
{
    const JsonIn card = call.requireObject(QStringLiteral("v"));
    const qint64 type = card.integer(QStringLiteral("type"), 0);
    if (type < 0 || type > kLastType)
        throw ApiError::badInput(QStringLiteral("卡片类型无效"));
    const QString bank = cardText(card, "bank", kMaxBank, true, QStringLiteral("名称"));
    // The number is kept without blanks, as the client stores it.
    QString number = cardText(card, "cardno", kMaxNumber, true, QStringLiteral("卡号"));
    number.remove(u' ');
    const QString owner = cardText(card, "owner", kMaxOwner, false, QStringLiteral("持卡人"));
    const QString remark = cardText(card, "remark", kMaxRemark, false, QStringLiteral("备注"));

    qint64 id = card.integer(QStringLiteral("id"), 0);
    if (id > 0) {
        ownCard(call, id);
        // An edit keeps the card's creation time and place in the order.
        call.db().exec(QStringLiteral("UPDATE user_cards SET type=?, cardno=?, bank=?, owner=?, remark=? WHERE id=?"),
                       {type, number, bank, orNull(owner), orNull(remark), id});
    } else {
        id = Ids::newRecordId(call.db(), "user_cards", "id", call.nowMs());
        call.db().exec(QStringLiteral("INSERT INTO user_cards (id, userid, type, cardno, bank, owner, remark, "
                                      "createtime, sort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, call.userId(), type, number, bank, orNull(owner), orNull(remark), call.nowSec(),
                        card.integer(QStringLiteral("sort"), 0)});
    }
    return ApiReply::ok(cardJson(ownCard(call, id)));
}

ApiReply UserCardController::remove(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    const QJsonObject card = ownCard(call, id);
    call.db().exec(QStringLiteral("DELETE FROM user_cards WHERE id=?"), {id});
    return ApiReply::ok(cardJson(card));
}

ApiReply UserCardController::reorder(ApiCall &call)
{
    int sort = 0;
    for (const qint64 id : call.requireIdList(QStringLiteral("v"))) {
        ownCard(call, id);
        call.db().exec(QStringLiteral("UPDATE user_cards SET sort=? WHERE id=?"), {sort++, id});
    }
    return ApiReply::ok();
}
