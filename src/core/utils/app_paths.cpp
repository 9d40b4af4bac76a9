/*
 * Resolves the data and cache folders, from an override when one is set and else from the system's
 * standard location. The overrides live in process-wide statics that are read again at every call,
 * so a setter takes effect on the next call but moves nothing already stored.
 */
#include "core/utils/app_paths.h"

#include "core/utils/private_files.h"

#include <QStandardPaths>

namespace {
QString &dataOverride()
{
    static QString dir;
    return dir;
}
QString &cacheOverride()
{
    static QString dir;
    return dir;
}
QString &exportOverride()
{
    static QString dir;
    return dir;
}
// The folders hold the database and cached pictures of bills: only this user may enter them.
QString ensured(const QString &dir)
{
    PrivateFiles::ensureDir(dir);
    return dir;
}
} // namespace

QString AppPaths::dataDir()
{
    // An empty override counts as none, so setting an empty text returns to the system's folder.
    if (!dataOverride().isEmpty())
        return ensured(dataOverride());
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::cacheDir()
{
    if (!cacheOverride().isEmpty())
        return ensured(cacheOverride());
    return ensured(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString AppPaths::exportDirOverride()
{
    // Returned as it was set; unlike the two folders above, it is not created here.
    return exportOverride();
}

void AppPaths::setExportDir(const QString &dir)
{
    exportOverride() = dir;
}

void AppPaths::setDataDir(const QString &dir)
{
    dataOverride() = dir;
}

void AppPaths::setCacheDir(const QString &dir)
{
    cacheOverride() = dir;
}

void AppPaths::resetForTests()
{
    dataOverride().clear();
    cacheOverride().clear();
    exportOverride().clear();
}
