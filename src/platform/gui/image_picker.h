#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

// What picking a picture ended with. A picked picture is a copy of the user's file in the
// folder the caller named; the caller deletes the copy when it is done with it.
struct ImagePickResult
{
    enum class Status {
        Picked,    // path is the copy
        Cancelled, // the user closed the chooser: nothing to tell
        Failed,    // no picture could be had (no permission, not a picture, unreadable)
    };
    Status status = Status::Cancelled;
    QString path;
    QString error; // for the log

    static ImagePickResult picked(const QString &path) { return {Status::Picked, path, QString()}; }
    static ImagePickResult cancelled() { return {}; }
    static ImagePickResult failed(const QString &error) { return {Status::Failed, QString(), error}; }
};

// What picking several pictures ended with: the picked files in the order picked. They are
// the user's own files (on phones the system's copies): the caller never deletes them.
struct ImagesPickResult
{
    ImagePickResult::Status status = ImagePickResult::Status::Cancelled;
    QStringList paths;
    QString error; // for the log

    static ImagesPickResult picked(const QStringList &paths)
    {
        return {paths.isEmpty() ? ImagePickResult::Status::Cancelled : ImagePickResult::Status::Picked, paths,
                QString()};
    }
    static ImagesPickResult cancelled() { return {}; }
    static ImagesPickResult failed(const QString &error) { return {ImagePickResult::Status::Failed, {}, error}; }
};

// How a phone's gallery or camera hands over a picture: re-encoded at the quality (1 to 100)
// and at most this large. Desktops hand over the files as they are.
struct ImagePickOptions
{
    int imageQuality = 70;
    int maxWidth = 1920;
    int maxHeight = 3400;
};

// The system's picture chooser: pictures from the gallery (files of the computer on
// desktops) and, on phones and tablets, a photo from the camera.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;

    // Lets the user pick several pictures at once (one when multiple is false). Desktops show
    // a file chooser for several "images" files with the extensions jpg and png.
    virtual QCoro::Task<ImagesPickResult> pickImages(QWidget *context, bool multiple, ImagePickOptions options) = 0;
    // One photo from the camera; a cancelled photo is a cancel. Desktops have no camera: a
    // failure.
    virtual QCoro::Task<ImagePickResult> takePhoto(QWidget *context, ImagePickOptions options) = 0;

    // Lets the user pick one JPEG or PNG picture and copies it into copyDir (made when
    // missing) under a new name. Context: a widget of the window the chooser belongs to.
    virtual QCoro::Task<ImagePickResult> pickImage(QWidget *context, QString copyDir) = 0;

    // The program's picker: the desktop's unless a test installed another.
    static ImagePicker &instance();
    // Pass nullptr to return to the desktop picker.
    static void setInstance(std::unique_ptr<ImagePicker> picker);

    // Copies the picture file into the folder under a new name with its own suffix. Fails for
    // a file that cannot be read or is no JPEG or PNG picture.
    static ImagePickResult copyPicture(const QString &source, const QString &copyDir);
};

// The desktop chooser: the toolkit's own file dialog (not the system's), modal to the
// window but shown without a nested event loop, listing jpg, jpeg and png files.
class DesktopImagePicker : public ImagePicker
{
public:
    QCoro::Task<ImagePickResult> pickImage(QWidget *context, QString copyDir) override;
    QCoro::Task<ImagesPickResult> pickImages(QWidget *context, bool multiple, ImagePickOptions options) override;
    QCoro::Task<ImagePickResult> takePhoto(QWidget *context, ImagePickOptions options) override;

    // The filter of the several-files chooser.
    static QString imagesFilter() { return QStringLiteral("images (*.jpg *.png)"); }
};

// A picker for tests: answers every pick with the next scripted answer (a source file that is
// copied like a real pick, a cancel or a failure), or a cancel when none is left. Several
// pictures and photos answer with the scripted files themselves (no copy).
class FakeImagePicker : public ImagePicker
{
public:
    struct Answer
    {
        ImagePickResult::Status status = ImagePickResult::Status::Cancelled;
        QString source;      // the file a pick copies
        QStringList sources; // the files of a pick of several pictures
    };
    // One call: "image", "images", "photo"; for several pictures whether several were asked.
    struct Call
    {
        QString kind;
        bool multiple = false;
        ImagePickOptions options;
    };

    QList<Answer> answers;
    int pickCount = 0;
    QList<QString> copies; // the copies made, in order
    QList<Call> calls;

    void pickFile(const QString &source) { answers.append({ImagePickResult::Status::Picked, source, {source}}); }
    void pickFiles(const QStringList &sources)
    {
        answers.append({ImagePickResult::Status::Picked, sources.value(0), sources});
    }
    void cancel() { answers.append({ImagePickResult::Status::Cancelled, QString(), {}}); }
    void fail() { answers.append({ImagePickResult::Status::Failed, QString(), {}}); }

    QCoro::Task<ImagePickResult> pickImage(QWidget *context, QString copyDir) override;
    QCoro::Task<ImagesPickResult> pickImages(QWidget *context, bool multiple, ImagePickOptions options) override;
    QCoro::Task<ImagePickResult> takePhoto(QWidget *context, ImagePickOptions options) override;
};
