/*
 * Shows the toolkit's file dialog from coroutines that suspend until it closes, then turns the
 * outcome into a picked, cancelled or failed result. Picking one picture ends in copyPicture,
 * which checks the format and makes a freshly named copy; picking several hands over the chosen
 * paths as they are. The scripted picker records a call, takes the next queued answer and goes
 * through the same copyPicture for single picks, so those work on real files.
 */
#include "platform/gui/image_picker.h"

#include "platform/service_instance.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

ImagePicker &ImagePicker::instance()
{
    return serviceInstance<ImagePicker, DesktopImagePicker>();
}

void ImagePicker::setInstance(std::unique_ptr<ImagePicker> picker)
{
    serviceSlot<ImagePicker>() = std::move(picker);
}

ImagePickResult ImagePicker::copyPicture(const QString &source, const QString &copyDir)
{
    QImageReader reader(source);
    // An unreadable file gives an empty format and so fails here too. The format, not the source's
    // name, picks the suffix below: a JPEG called photo.jpeg is copied as .jpg.
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "jpg" && format != "png")
        return ImagePickResult::failed(QStringLiteral("not a JPEG or PNG picture: ") + reader.errorString());
    if (!QDir().mkpath(copyDir))
        return ImagePickResult::failed(QStringLiteral("the copy folder cannot be made"));
    // Id128 gives 32 hexadecimal digits without braces or dashes. The fresh name matters because
    // QFile::copy refuses to overwrite an existing file.
    const QString copy = QDir(copyDir).filePath(QStringLiteral("picked_") +
                                                QUuid::createUuid().toString(QUuid::Id128) +
                                                (format == "png" ? QStringLiteral(".png") : QStringLiteral(".jpg")));
    QFile file(source);
    if (!file.copy(copy))
        return ImagePickResult::failed(QStringLiteral("the picture cannot be copied: ") + file.errorString());
    return ImagePickResult::picked(copy);
}

// copyDir is taken by value because it is used after the wait, when a reference to the caller's
// string could dangle.
QCoro::Task<ImagePickResult> DesktopImagePicker::pickImage(QWidget *context, QString copyDir)
{
    QWidget *window = context ? context->window() : nullptr;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // With a context, its window owns the dialog and may delete it during the wait; the guarded
    // pointer then reads null, which is answered as a cancel.
    QPointer<QFileDialog> dialog =
        new QFileDialog(window, QString(), start, QStringLiteral("*.jpg *.jpeg *.png"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return ImagePickResult::cancelled();
    const QStringList files = dialog->selectedFiles();
    // The selection has to be read before this. Deleting from the event loop keeps the dialog
    // alive should the coroutine be resumed from within its finished signal.
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return ImagePickResult::cancelled();
    co_return copyPicture(files.first(), copyDir);
}

QCoro::Task<ImagesPickResult> DesktopImagePicker::pickImages(QWidget *context, bool multiple, ImagePickOptions)
{
    QWidget *window = context ? context->window() : nullptr;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QPointer<QFileDialog> dialog = new QFileDialog(window, QString(), start, imagesFilter());
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return ImagesPickResult::cancelled();
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return ImagesPickResult::cancelled();
    // An empty list needs no check here, since picked() itself turns it into a cancel.
    co_return ImagesPickResult::picked(files);
}

QCoro::Task<ImagePickResult> DesktopImagePicker::takePhoto(QWidget *, ImagePickOptions)
{
    co_return ImagePickResult::failed(QStringLiteral("this device has no camera"));
}

QCoro::Task<ImagesPickResult> FakeImagePicker::pickImages(QWidget *, bool multiple, ImagePickOptions options)
{
    ++pickCount;
    // Recorded before the script is consulted, so a call that finds no answer left still counts.
    calls.append({QStringLiteral("images"), multiple, options});
    if (answers.isEmpty())
        co_return ImagesPickResult::cancelled();
    const Answer answer = answers.takeFirst();
    if (answer.status == ImagePickResult::Status::Failed)
        co_return ImagesPickResult::failed(QStringLiteral("picking failed"));
    if (answer.status == ImagePickResult::Status::Cancelled)
        co_return ImagesPickResult::cancelled();
    // With multiple false, three scripted files shrink to the first; an empty list stays empty and
    // ends as a cancel.
    co_return ImagesPickResult::picked(multiple ? answer.sources : answer.sources.mid(0, 1));
}

QCoro::Task<ImagePickResult> FakeImagePicker::takePhoto(QWidget *, ImagePickOptions options)
{
    ++pickCount;
    calls.append({QStringLiteral("photo"), false, options});
    if (answers.isEmpty())
        co_return ImagePickResult::cancelled();
    const Answer answer = answers.takeFirst();
    if (answer.status == ImagePickResult::Status::Failed)
        co_return ImagePickResult::failed(QStringLiteral("no camera"));
    if (answer.status == ImagePickResult::Status::Cancelled)
        co_return ImagePickResult::cancelled();
    co_return ImagePickResult::picked(answer.source);
}

QCoro::Task<ImagePickResult> FakeImagePicker::pickImage(QWidget *, QString copyDir)
{
    ++pickCount;
    calls.append({QStringLiteral("image"), false, {}});
    if (answers.isEmpty())
        co_return ImagePickResult::cancelled();
    const Answer answer = answers.takeFirst();
    switch (answer.status) {
    case ImagePickResult::Status::Picked: {
        // The scripted file must be a real JPEG or PNG, or this pick fails despite its Picked
        // status; copies lists successful copies only.
        const ImagePickResult result = copyPicture(answer.source, copyDir);
        if (result.status == ImagePickResult::Status::Picked)
            copies.append(result.path);
        co_return result;
    }
    case ImagePickResult::Status::Failed:
        co_return ImagePickResult::failed(QStringLiteral("picking failed"));
    case ImagePickResult::Status::Cancelled:
        break;
    }
    co_return ImagePickResult::cancelled();
}
