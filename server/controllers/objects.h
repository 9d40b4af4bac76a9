#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <optional>

class ApiCall;
class ServerContext;

// The object store of this machine: what the cloud store does for the program's uploads.
// The server hands out upload tokens (common/uploadtoken), keeps only their SHA-256 digest
// for an hour, takes files posted as a multipart form of "key", "token" and "file" to
// "/upload", and serves stored pictures under "/objects/<key>" (a "!style" suffix, which the
// cloud store uses for picture sizes, is accepted and ignored) to the holder of a session:
// the picture's owner, or a user who shares a book with the owner (members see each other's
// bill pictures, avatars and covers). Import files are kept but not served.
namespace Objects {
inline constexpr qint64 kTokenLifetimeMs = 60 * 60 * 1000;
// Kinds of files, as the client numbers them ("dt").
inline constexpr int kBillImage = 1;
inline constexpr int kAvatarOrCover = 2;
inline constexpr int kImportFile = 3;

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// A new upload token of the kind for the call's user.
QString issueToken(ApiCall &call, int kind);
// Whether the key is one the user's uploads of the kind take: the user's id, "_" and 32
// hexadecimal digits, with "importfile/" in front for import files.
bool isKeyOf(const QString &key, const QString &userId, int kind);
// Refuses (bad input, `message`) a list of bill images that holds anything but keys of the
// calling user's bill images: the programs of every member of a book load what a bill names,
// so an address there would have each of them fetch it.
void requireImageKeys(ApiCall &call, const QJsonArray &images, const QString &message);
// The bill images of a stored list that are keys of the bill's user (lists stored before keys
// were checked may hold other texts); none of them when the text is no list.
QJsonArray imageKeysOf(const QJsonValue &stored, const QString &userId);
// The address pictures are served under: the server's own, then "objects/".
QString publicHost(const ServerContext &context);

// Stores the file of an upload form. 200 {"key", "hash"}; 400 for a malformed form or file,
// 401 for an unknown or expired token, 403 for a key outside the token user's keys of its
// kind, 409 for a key that is taken, 413 when the user's files would pass the files or bytes
// a user may keep (ServerOptions); {"error": text} with each.
Reply upload(ServerContext &context, const QByteArray &contentType, const QByteArray &body);
// The stored picture of a "/objects/..." path for the session of the token ("utoken", as the
// calls send it). None for another path, an unknown object, or a picture the session's user
// may not see (not told apart from an unknown one); 401 without a live session.
std::optional<Reply> serve(ServerContext &context, const QString &path, const QByteArray &token);
} // namespace Objects
