#pragma once

#include <QList>
#include <QString>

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

// The system's picture chooser: one picture from the gallery (a file of the computer on
// desktops).
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;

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
};

// A picker for tests: answers every pick with the next scripted answer (a source file that is
// copied like a real pick, a cancel or a failure), or a cancel when none is left.
class FakeImagePicker : public ImagePicker
{
public:
    struct Answer
    {
        ImagePickResult::Status status = ImagePickResult::Status::Cancelled;
        QString source; // the file a pick copies
    };

    QList<Answer> answers;
    int pickCount = 0;
    QList<QString> copies; // the copies made, in order

    void pickFile(const QString &source) { answers.append({ImagePickResult::Status::Picked, source}); }
    void cancel() { answers.append({ImagePickResult::Status::Cancelled, QString()}); }
    void fail() { answers.append({ImagePickResult::Status::Failed, QString()}); }

    QCoro::Task<ImagePickResult> pickImage(QWidget *context, QString copyDir) override;
};
