#include "core/utils/app_paths.h"

#include <QDir>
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
QString ensured(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString AppPaths::dataDir()
{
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
