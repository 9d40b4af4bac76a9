/*
 * Creates folders and files with owner-only modes, or takes group and other access away from
 * existing ones. Creation passes the mode along at once, while existing paths go through tighten,
 * which touches the disk's modes only when needed.
 */
#include "core/utils/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr QFile::Permissions kDirMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther;

bool tighten(const QString &path, QFile::Permissions mode)
{
    // Only group and other bits are tested, so a path already closed to them keeps its mode, even
    // one stricter than the wanted mode.
    if ((QFile::permissions(path) & kOthers) == 0)
        return true;
    if (QFile::setPermissions(path, mode))
        return true;
    qWarning().noquote() << "========= could not make private:" << path;
    return false;
}
} // namespace

bool PrivateFiles::ensureDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    // An absolute, cleaned path makes the walk to the parent get shorter at each step and end at
    // the root, which is its own parent.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(absolute);
    if (info.isDir())
        return tighten(absolute, kDirMode);
    // Something other than a folder holds the name, so no folder can be made.
    if (info.exists())
        return false;
    // Each missing folder is made with the private mode at once: none is readable by others
    // for a moment.
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !QFileInfo(parent).isDir() && !ensureDir(parent))
        return false;
    // mkdir also fails when another process made the folder first; the second test accepts that.
    return QDir().mkdir(absolute, kDirMode) || QFileInfo(absolute).isDir();
}

bool PrivateFiles::ensureFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    if (info.exists())
        return tighten(path, kFileMode);
    QFile file(path);
    // NewOnly makes the open fail on an existing file instead of emptying it. The parent folder
    // must already exist, since opening does not make it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode))
        return true;
    // Another run may have made it meanwhile.
    return file.exists() && tighten(path, kFileMode);
}

bool PrivateFiles::tightenFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    return !info.exists() || tighten(path, kFileMode);
}
