#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

// What handing bytes to the file saver ended with.
enum class FileSaveOutcome {
    Saved,     // the bytes are in the file the user chose
    Cancelled, // the user closed the chooser
    Failed,    // the file could not be written
};

// Saving a picture the program shows: to a file the user chooses on desktops, to the system
// gallery on phones and tablets.
class FileSaver
{
public:
    virtual ~FileSaver() = default;

    // Desktops: a save chooser proposing the name in the downloads folder; the bytes are
    // written whole or not at all.
    virtual QCoro::Task<FileSaveOutcome> saveFile(QWidget *context, QString name, QByteArray bytes) = 0;
    // Desktops: asks where a file of the program is to be written with the save dialog (the
    // desktop's own where it offers one), titled by the caption, proposing the path (its folder
    // and its name), listing the files of the extension (without its dot), which a chosen name
    // without one gets, and asking before an existing file is replaced. The chosen path; none
    // when the user closed the dialog.
    virtual QCoro::Task<std::optional<QString>> choosePath(QWidget *context, QString caption, QString proposedPath,
                                                           QString extension) = 0;
    // Phones and tablets: the bytes handed to the system gallery under the name; the answer is
    // the gallery's (a map with "isSuccess" when it took them). Desktops have no gallery: an
    // empty map.
    virtual QCoro::Task<QVariantMap> saveToGallery(QByteArray bytes, QString name) = 0;
    // Phones and tablets: asks for the storage permission; true when granted. Desktops need
    // none: true.
    virtual QCoro::Task<bool> requestStoragePermission() = 0;

    // The program's saver: the desktop's unless a test installed another.
    static FileSaver &instance();
    // Pass nullptr to return to the desktop saver.
    static void setInstance(std::unique_ptr<FileSaver> saver);

    // Writes the bytes to the path whole or not at all; false when that failed.
    static bool writeWhole(const QString &path, const QByteArray &bytes);
};

// The desktop saver: for pictures the toolkit's own save dialog (not the system's), for the
// program's files the desktop's where it offers one; modal to the window but shown without a
// nested event loop.
class DesktopFileSaver : public FileSaver
{
public:
    QCoro::Task<FileSaveOutcome> saveFile(QWidget *context, QString name, QByteArray bytes) override;
    QCoro::Task<std::optional<QString>> choosePath(QWidget *context, QString caption, QString proposedPath,
                                                   QString extension) override;
    QCoro::Task<QVariantMap> saveToGallery(QByteArray bytes, QString name) override;
    QCoro::Task<bool> requestStoragePermission() override;
};

// A saver for tests: records every file and gallery save with its name and bytes and answers
// with the set outcome, gallery answer and permission; records every proposed path and answers
// with the next scripted path (none: a cancel), the proposed one when none is left.
class FakeFileSaver : public FileSaver
{
public:
    struct Saved
    {
        QString name;
        QByteArray bytes;
        bool toGallery = false;
    };

    QList<Saved> saves;
    FileSaveOutcome outcome = FileSaveOutcome::Saved;
    QVariantMap galleryAnswer{{QStringLiteral("isSuccess"), true}};
    bool permission = true;
    int permissionRequests = 0;

    QList<QString> proposedPaths;
    QList<std::optional<QString>> pathAnswers;

    QCoro::Task<FileSaveOutcome> saveFile(QWidget *context, QString name, QByteArray bytes) override;
    QCoro::Task<std::optional<QString>> choosePath(QWidget *context, QString caption, QString proposedPath,
                                                   QString extension) override;
    QCoro::Task<QVariantMap> saveToGallery(QByteArray bytes, QString name) override;
    QCoro::Task<bool> requestStoragePermission() override;
};
