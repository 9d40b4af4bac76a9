/*
 * Sets up data for server tests and reads it back, mostly through the server's own calls, so the
 * rows come about as they would for a client. Bills are the exception and go straight into the
 * table. The helpers hold no state: each works on the fixture it is given, and the id or key it
 * returns is what later calls need. Most don't report a failed call themselves, so a test should
 * check what it gets back.
 */
#pragma once

#include "server_fixture.h"

#include "base/ids.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include <utility>

// Rows and calls several server tests share.
namespace TestData {
// A bill row written straight into the server's table (bill uploads have tests of their own).
inline void insertBill(ServerFixture &f, qint64 id, const QString &userid, qint64 bookid, qint64 cateid, double money,
                       qint64 time, int type = 0, const QString &extra = QString())
{
    // The one time fills time, createtime and updatetime alike. An empty extra is stored as NULL,
    // not as empty text.
    f.db().exec(
        QStringLiteral("INSERT INTO bills (id, userid, bookid, type, money, cateid, time, createtime, "
                       "updatetime, extra, changed_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, userid, bookid, type, money, cateid, time, time, time, extra.isEmpty() ? QVariant() : QVariant(extra)});
}

// The first-level category of the list with the name (and its "sublist").
inline QJsonObject named(const QJsonArray &list, const QString &name)
{
    // The first match wins; without one, the empty object below makes later lookups give default
    // values instead of failing.
    for (const QJsonValue &v : list) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    }
    return QJsonObject();
}

inline QJsonArray categories(ServerFixture &f, const TestUser &user, qint64 bookid, int type = -1)
{
    ServerFixture::Fields fields{{QStringLiteral("uid"), user.id}, {QStringLiteral("bookid"), QString::number(bookid)}};
    // A negative type leaves "t" out of the call, while 0 is sent as "0".
    if (type >= 0)
        fields.append({QStringLiteral("t"), QString::number(type)});
    return f.call(QStringLiteral("category/listv2"), fields, user).data.value(QStringLiteral("list")).toArray();
}

// A new book of the owner; its id.
inline qint64 newBook(ServerFixture &f, const TestUser &owner, const QString &name, int type = 1)
{
    const TestReply reply =
        f.call(QStringLiteral("book/submit"),
               {{QStringLiteral("uid"), owner.id},
                {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("name"), name},
                                                                      {QStringLiteral("cover"), QStringLiteral("-")},
                                                                      {QStringLiteral("type"), type}})}},
               owner);
    // A refused call carries no such value, so the chain ends in 0.
    return reply.data.value(QStringLiteral("v")).toObject().value(QStringLiteral("bookid")).toInteger();
}

// The member joins the owner's book through an invitation code.
inline bool join(ServerFixture &f, const TestUser &owner, qint64 bookid, const TestUser &member)
{
    const TestReply code =
        f.call(QStringLiteral("book/invitecode"),
               {{QStringLiteral("uid"), owner.id}, {QStringLiteral("bookid"), QString::number(bookid)}}, owner);
    // The invitation's own result isn't checked: if it failed, "v" is empty and the joining call
    // decides the outcome.
    const TestReply joined = f.call(
        QStringLiteral("book/addbycode"),
        {{QStringLiteral("uid"), member.id}, {QStringLiteral("v"), code.data.value(QStringLiteral("v")).toString()}},
        member);
    return joined.ec == 200;
}

// Uploads the bytes as the user's import file through "/upload", as the program does; its key.
inline QString uploadImportFile(ServerFixture &f, const TestUser &user, const QByteArray &data)
{
    const TestReply token =
        f.call(QStringLiteral("common/uploadtoken"), {{QStringLiteral("uid"), user.id}, {QStringLiteral("dt"), "3"}},
               user);
    // The random part keeps several uploads by one user apart.
    const QString key = QStringLiteral("importfile/") + user.id + u'_' + Ids::randomHex(16);
    const QByteArray boundary = "----pennora-import-boundary";
    QByteArray body;
    for (const auto &[name, value] : {std::pair{QByteArray("key"), key.toUtf8()},
                                      std::pair{QByteArray("token"), token.data.value(QStringLiteral("v")).toString().toUtf8()}})
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    // Each delimiter is "--" plus the boundary, and the last one ends in another "--". The data
    // must not contain the delimiter, or the file part would end early.
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\nContent-Type: "
            "application/octet-stream\r\n\r\n" +
            data + "\r\n--" + boundary + "--\r\n";
    LocalServer::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/upload");
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    request.body = body;
    // Calls dispatch directly, so the connection checks made by serve (peer and host) don't apply
    // here.
    const LocalServer::Answer answer = f.server().dispatch(request);
    // A failed upload only logs a warning; the key is returned all the same.
    if (answer.status != 200)
        qWarning() << "upload failed" << answer.status << answer.body;
    return key;
}
} // namespace TestData
