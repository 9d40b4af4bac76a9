#include "platform/gui/file_opener.h"

#include "platform/service_instance.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

FileOpener &FileOpener::instance()
{
    return serviceInstance<FileOpener, DesktopFileOpener>();
}

void FileOpener::setInstance(std::unique_ptr<FileOpener> opener)
{
    serviceSlot<FileOpener>() = std::move(opener);
}

bool DesktopFileOpener::openFile(const QString &path)
{
    // Only an existing local file is handed over, as a file address (never a remote one).
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopFileOpener::shareFile(const QString &, const QString &, const QString &, const QRect &)
{
    return false;
}
