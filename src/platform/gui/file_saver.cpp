/*
 * Writes bytes to a path the user chooses. Both desktop dialogs are built by their callers and run
 * by the shared chosenPath() coroutine, which gives a path or none; saveFile() then writes through
 * writeWhole(), while choosePath() leaves the writing to its caller. The fake records what it is
 * given and touches no file.
 */
#include "platform/gui/file_saver.h"

#include "platform/service_instance.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

FileSaver &FileSaver::instance()
{
    return serviceInstance<FileSaver, DesktopFileSaver>();
}

void FileSaver::setInstance(std::unique_ptr<FileSaver> saver)
{
    serviceSlot<FileSaver>() = std::move(saver);
}

bool FileSaver::writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // halfway leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure: the partial data is dropped rather than committed.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Errors can still surface here, so success is known only from this result.
    return file.commit();
}

namespace {

// Runs a save dialog, modal to its window, to its end: the path chosen, or none when it was
// cancelled or went away.
QCoro::Task<std::optional<QString>> chosenPath(QPointer<QFileDialog> dialog)
{
    // AnyFile lets the user type a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // The dialog can be deleted with its parent window during the wait; the QPointer parameter
    // shows that as null, and the result is then the same as a cancel.
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

QCoro::Task<FileSaveOutcome> DesktopFileSaver::saveFile(QWidget *context, QString name, QByteArray bytes)
{
    QWidget *window = context ? context->window() : nullptr;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a downloads folder the proposal falls back to the home folder, so the name still
    // gets a full path.
    if (folder.isEmpty())
        folder = QDir::homePath();
    auto *dialog = new QFileDialog(window, QString(), QDir(folder).filePath(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const std::optional<QString> path = co_await chosenPath(dialog);
    // No path means the user chose nothing, which is kept apart from Failed, the outcome of a
    // write that did not succeed.
    if (!path)
        co_return FileSaveOutcome::Cancelled;
    co_return writeWhole(*path, bytes) ? FileSaveOutcome::Saved : FileSaveOutcome::Failed;
}

QCoro::Task<std::optional<QString>> DesktopFileSaver::choosePath(QWidget *context, QString caption,
                                                                 QString proposedPath, QString extension)
{
    QWidget *window = context ? context->window() : nullptr;
    // An extension "csv" gives the filter "CSV (*.csv)", and with the default suffix below a typed
    // "report" becomes "report.csv".
    auto *dialog =
        new QFileDialog(window, caption, proposedPath, extension.toUpper() + QStringLiteral(" (*.") + extension + u')');
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setDefaultSuffix(extension);
    co_return co_await chosenPath(dialog);
}

QCoro::Task<QVariantMap> DesktopFileSaver::saveToGallery(QByteArray, QString)
{
    co_return QVariantMap();
}

QCoro::Task<bool> DesktopFileSaver::requestStoragePermission()
{
    co_return true;
}

QCoro::Task<FileSaveOutcome> FakeFileSaver::saveFile(QWidget *, QString name, QByteArray bytes)
{
    saves.append({name, bytes, false});
    co_return outcome;
}

QCoro::Task<std::optional<QString>> FakeFileSaver::choosePath(QWidget *, QString, QString proposedPath, QString)
{
    proposedPaths.append(proposedPath);
    if (pathAnswers.isEmpty())
        co_return proposedPath;
    // A scripted entry may itself be empty, which plays a cancel; only an exhausted list falls
    // back to the proposed path.
    co_return pathAnswers.takeFirst();
}

QCoro::Task<QVariantMap> FakeFileSaver::saveToGallery(QByteArray bytes, QString name)
{
    saves.append({name, bytes, true});
    co_return galleryAnswer;
}

QCoro::Task<bool> FakeFileSaver::requestStoragePermission()
{
    ++permissionRequests;
    co_return permission;
}
