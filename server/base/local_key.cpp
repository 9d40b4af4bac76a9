#include "base/local_key.h"

#include "base/ids.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr int kKeyBytes = 32;
// A server starting at the same moment may be writing the file: it is read again for a while.
constexpr int kReadAttempts = 20;
constexpr int kReadPauseMs = 50;

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

bool isLowerHex(const QByteArray &text, int length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

enum class Found { Key, Missing, Unsafe, Foreign, Malformed };

Found readKey(const QString &file, QByteArray *key)
{
    const QFileInfo info(file);
    if (!info.exists())
        return Found::Missing;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid())
        return Found::Foreign;
#endif
    if (!info.isFile())
        return Found::Foreign;
    if (info.permissions() & kOthers)
        return Found::Unsafe;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return Found::Malformed;
    const QByteArray text = in.read(4 * kKeyBytes).trimmed();
    if (!isLowerHex(text, 2 * kKeyBytes))
        return Found::Malformed;
    *key = QByteArray::fromHex(text);
    return Found::Key;
}

// Writes a new key into a file that must not exist yet, readable by this user alone from its
// first byte on.
bool createKey(const QString &file, QByteArray *key)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        return false;
    const QByteArray made = Ids::randomBytes(kKeyBytes);
    if (out.write(made.toHex() + '\n') != 2 * kKeyBytes + 1 || !out.flush()) {
        out.close();
        QFile::remove(file);
        return false;
    }
    *key = made;
    return true;
}
} // namespace

QString LocalKey::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/pennora-local-server/local-server.key");
}

std::optional<QByteArray> LocalKey::loadOrCreate(const QString &file, QString *error)
{
    // A folder made for the key is this user's alone, whatever the umask; one that exists is the
    // operator's and keeps its mode.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo(folder).isDir() && !PrivateFiles::ensureDir(folder)) {
        *error = QStringLiteral("the folder of the key file %1 cannot be made").arg(file);
        return std::nullopt;
    }
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        QByteArray key;
        switch (readKey(file, &key)) {
        case Found::Key:
            return key;
        case Found::Foreign:
            *error = QStringLiteral("the key file %1 is not a file of this user").arg(file);
            return std::nullopt;
        case Found::Unsafe:
            // Others could have read it: it is worth nothing any more.
            QFile::remove(file);
            break;
        case Found::Malformed:
            // Empty or short: another server starting now may still write it.
            if (attempt + 1 < kReadAttempts / 2) {
                QThread::msleep(kReadPauseMs);
                continue;
            }
            QFile::remove(file);
            break;
        case Found::Missing:
            break;
        }
        if (createKey(file, &key))
            return key;
        // Another server made the file meanwhile: read that one.
        QThread::msleep(kReadPauseMs);
    }
    *error = QStringLiteral("the key file %1 can neither be read nor made").arg(file);
    return std::nullopt;
}

bool LocalKey::isChallenge(const QByteArray &text)
{
    return isLowerHex(text, 32);
}

QByteArray LocalKey::proof(const QByteArray &key, const QString &address, const QByteArray &challenge)
{
    return QMessageAuthenticationCode::hash("pennora-local-server\n" + address.toUtf8() + '\n' + challenge, key,
                                            QCryptographicHash::Sha256)
        .toHex();
}
