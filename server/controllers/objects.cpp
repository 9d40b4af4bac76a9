/*
 * Keeps users' uploaded files in the database and serves the pictures among them. issueToken ties
 * a random token to a user and a kind; upload finds both again through the token's digest, so what
 * the form says about its sender counts for nothing beyond the token. isKeyOf binds a key to its
 * owner, and both uploading and naming images in other calls go through it. upload does its
 * checks, the quota count and the insert in one transaction, while serve only reads and asks for a
 * session instead of an upload token.
 */
#include "controllers/objects.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "base/multipart.h"
#include "base/sessions.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {
Objects::Reply answer(int status, const QJsonObject &object)
{
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Does not touch the database: inside the transaction the caller has to roll back before returning
// this. The log gets the status and reason, not the key or token.
Objects::Reply refuse(int status, const QString &error)
{
    qInfo().noquote() << "POST /upload ->" << status << error;
    return answer(status, {{QStringLiteral("error"), error}});
}

// The content type of a picture's bytes; null for bytes that are no JPEG, PNG, GIF or WebP.
QByteArray pictureType(const QByteArray &data)
{
    // Goes by the leading bytes, not by a file name or a type the form declares.
    if (data.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    // RIFF is a container shared with formats such as WAV, so the name at offset 8 decides.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    return QByteArray();
}
} // namespace

bool Objects::isKeyOf(const QString &key, const QString &userId, int kind)
{
    const QString prefix = kind == kImportFile ? QStringLiteral("importfile/") : QString();
    // The exact length is checked along with the start: for user 12 a picture key has 3 + 32 = 35
    // characters, an import file key 11 + 3 + 32 = 46.
    const QString own = prefix + userId + u'_';
    // Without the test for an empty id, "_" and 32 digits would pass as a key of nobody.
    if (userId.isEmpty() || key.size() != own.size() + 32 || !key.startsWith(own))
        return false;
    const QStringView digits = QStringView(key).mid(own.size());
    // Lower case only, so a key has a single spelling.
    return std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

void Objects::requireImageKeys(ApiCall &call, const QJsonArray &images, const QString &message)
{
    for (const QJsonValue &key : images) {
        // One bad entry refuses the whole list; imageKeysOf, for lists already stored, drops such
        // entries instead.
        if (!key.isString() || !isKeyOf(key.toString(), call.userId(), kBillImage))
            throw ApiError::badInput(message);
    }
}

QJsonArray Objects::imageKeysOf(const QJsonValue &stored, const QString &userId)
{
    QJsonArray out;
    // Expects the list already parsed: toArray gives an empty array for anything else, a string
    // included.
    for (const QJsonValue &key : stored.toArray()) {
        if (key.isString() && isKeyOf(key.toString(), userId, kBillImage))
            out.append(key);
    }
    return out;
}

QString Objects::issueToken(ApiCall &call, int kind)
{
    // Clears out expired tokens of all users whenever a new one is issued. upload tests the age
    // itself, so it does not rely on this; both treat a token of exactly the full lifetime as
    // expired.
    call.db().exec(QStringLiteral("DELETE FROM upload_tokens WHERE created_ms<=?"), {call.nowMs() - kTokenLifetimeMs});
    const QString token = QStringLiteral("local-") + Ids::randomHex(24);
    // Only the digest is stored, so the token cannot be read back from the table; the caller gets
    // it this once.
    call.db().exec(QStringLiteral("INSERT INTO upload_tokens (token_hash, userid, kind, created_ms) VALUES (?, ?, ?, ?)"),
                   {Ids::sha256Hex(token), call.userId(), kind, call.nowMs()});
    return token;
}

QString Objects::publicHost(const ServerContext &context)
{
    // The base URL has to end in a slash, since none is added between the two.
    return context.baseUrl() + QStringLiteral("objects/");
}

Objects::Reply Objects::upload(ServerContext &context, const QByteArray &contentType, const QByteArray &body)
{
    // The form is taken apart before the database is touched, so a malformed one costs no
    // transaction.
    const std::optional<QByteArray> boundary = Multipart::boundary(contentType);
    if (!boundary)
        return refuse(400, QStringLiteral("the body is not a multipart form"));
    const std::optional<QList<MultipartField>> fields = Multipart::parse(body, *boundary);
    if (!fields)
        return refuse(400, QStringLiteral("the multipart form is malformed"));
    const MultipartField *key = Multipart::find(*fields, QStringLiteral("key"));
    const MultipartField *token = Multipart::find(*fields, QStringLiteral("token"));
    const MultipartField *file = Multipart::find(*fields, QStringLiteral("file"));
    if (!key || !token || !file || key->data.isEmpty() || token->data.isEmpty())
        return refuse(400, QStringLiteral("key, token and file are needed"));
    if (file->data.isEmpty())
        return refuse(400, QStringLiteral("the file is empty"));
    const QString objectKey = QString::fromUtf8(key->data);

    Database &db = context.db();
    try {
        // From here to the commit the checks and the insert belong together. Each refusal in
        // between rolls back first, or the transaction would stay open after the reply.
        db.begin();
        const std::optional<QJsonObject> grant =
            db.row(QStringLiteral("SELECT userid, kind FROM upload_tokens WHERE token_hash=? AND created_ms>?"),
                   {Ids::sha256Hex(QString::fromUtf8(token->data)), context.nowMs() - kTokenLifetimeMs});
        if (!grant) {
            db.rollback();
            return refuse(401, QStringLiteral("the upload token is unknown or expired"));
        }
        const QString userId = grant->value(QStringLiteral("userid")).toString();
        const int kind = grant->value(QStringLiteral("kind")).toInt();
        // The user and kind come from the token's row, so a token for pictures cannot store under
        // an import file key, nor under another user's.
        if (!isKeyOf(objectKey, userId, kind)) {
            db.rollback();
            return refuse(403, QStringLiteral("the key is not one of this token"));
        }
        // An import file may hold anything and gets a neutral type. Any other kind must be a
        // recognised picture, and the type found here is the one it is later served with.
        QByteArray type = pictureType(file->data);
        if (kind == kImportFile)
            type = "application/octet-stream";
        else if (type.isEmpty()) {
            db.rollback();
            return refuse(400, QStringLiteral("the file is not a picture"));
        }
        // A stored object is not overwritten, so a key keeps showing the same picture.
        if (db.exists(QStringLiteral("SELECT 1 FROM objects WHERE key=?"), {objectKey})) {
            db.rollback();
            return refuse(409, QStringLiteral("the key is taken"));
        }
        // SUM over no rows is NULL, which COALESCE turns into 0 for a user's first upload.
        const std::optional<QJsonObject> kept = db.row(
            QStringLiteral("SELECT COUNT(*) AS files, COALESCE(SUM(LENGTH(data)), 0) AS bytes FROM objects WHERE userid=?"),
            {userId});
        const ServerOptions &options = context.options();
        // The new file is not counted yet, hence >= for the files but > for the bytes: with a
        // limit of 3 files, a user who has 2 may add one and a user who has 3 may not. Reaching
        // the byte limit exactly is allowed.
        if (kept && (kept->value(QStringLiteral("files")).toInteger() >= options.uploadFilesPerUser ||
                     kept->value(QStringLiteral("bytes")).toInteger() + file->data.size() > options.uploadBytesPerUser)) {
            db.rollback();
            return refuse(413, QStringLiteral("the user keeps %1 files or %2 bytes at most")
                                   .arg(options.uploadFilesPerUser)
                                   .arg(options.uploadBytesPerUser));
        }
        // What the token has carried, counted in one statement (uploads of one token at once
        // add up); undone with the upload when it fails after all.
        const QSqlQuery &carried = db.exec(
            QStringLiteral("UPDATE upload_tokens SET bytes_used=bytes_used+? WHERE token_hash=? AND bytes_used+?<=?"),
            {qint64(file->data.size()), Ids::sha256Hex(QString::fromUtf8(token->data)), qint64(file->data.size()),
             options.uploadBytesPerToken});
        // The WHERE clause does the test, so no row changes when the file does not fit: with a
        // limit of 100, 70 used and a file of 40, 110 is over and the count stays at 70. A token
        // may carry several files until it expires or this limit is reached.
        if (carried.numRowsAffected() != 1) {
            db.rollback();
            return refuse(401, QStringLiteral("the upload token is used up: it carries %1 bytes at most")
                                   .arg(options.uploadBytesPerToken));
        }
        db.exec(QStringLiteral(
                    "INSERT INTO objects (key, userid, kind, content_type, data, created_ms) VALUES (?, ?, ?, ?, ?, ?)"),
                {objectKey, userId, kind, QString::fromLatin1(type), file->data, context.nowMs()});
        db.commit();
        qInfo().noquote() << "POST /upload -> 200" << QStringLiteral("user=") + userId << file->data.size() << "bytes";
    } catch (const ApiError &) {
        // Undoes the count on the token as well, so a failed upload uses up nothing.
        db.rollback();
        return refuse(500, QStringLiteral("the file could not be stored"));
    }
    // The digest of the file's bytes, for the client's information; it is not stored.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(file->data, QCryptographicHash::Sha256).toHex());
    return answer(200, {{QStringLiteral("key"), objectKey}, {QStringLiteral("hash"), hash}});
}

std::optional<Objects::Reply> Objects::serve(ServerContext &context, const QString &path, const QByteArray &token)
{
    // A slash is not allowed in the key, so import file keys cannot match. The style after "!" is
    // matched but not read, so each style returns the same bytes.
    static const QRegularExpression objectPath(
        QStringLiteral("^/objects/([A-Za-z0-9_]{1,120})(?:!([A-Za-z0-9_]{1,40}))?$"));
    const QRegularExpressionMatch match = objectPath.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    try {
        Database &db = context.db();
        // The session comes before the object, so a request without one gets the same 401 whether
        // or not the picture exists.
        const std::optional<Sessions::Session> session = Sessions::find(db, token, context.nowSec());
        if (!session)
            return Reply{401, "text/plain", "a picture is shown to a signed-in user"};
        // Joins the memberships of the session's user with those of the owner by book: if both are
        // in book 7, the picture is shown. Leaving the shared book ends that access, as it is
        // worked out on each request.
        QSqlQuery &query = db.exec(
            QStringLiteral("SELECT o.content_type, o.data FROM objects o WHERE o.key=? AND o.kind<>? AND (o.userid=? OR "
                           "EXISTS (SELECT 1 FROM book_members mine JOIN book_members theirs ON theirs.bookid=mine.bookid "
                           "WHERE mine.userid=? AND theirs.userid=o.userid))"),
            {match.captured(1), kImportFile, session->userId, session->userId});
        if (!query.next())
            return std::nullopt;
        return Reply{200, query.value(0).toString().toLatin1(), query.value(1).toByteArray()};
    } catch (const ApiError &) {
        // A failed query looks the same to the caller as an unknown picture.
        return std::nullopt;
    }
}
