#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>

class QWidget;

// What picking a document ended with: the picked file's path, a cancel, or a failure with the
// platform's code (phones report "read_external_storage_denied" when the storage permission
// was refused) and a text for the log.
struct DocumentPickResult
{
    enum class Status { Picked, Cancelled, Failed };
    Status status = Status::Cancelled;
    QString path;
    QString code;
    QString error;

    static DocumentPickResult picked(const QString &path) { return {Status::Picked, path, {}, {}}; }
    static DocumentPickResult cancelled() { return {}; }
    static DocumentPickResult failed(const QString &code, const QString &error)
    {
        return {Status::Failed, QString(), code, error};
    }
};

// The system's document chooser: one file of the given extensions (without dots).
class DocumentPicker
{
public:
    virtual ~DocumentPicker() = default;

    // Context: a widget of the window the chooser belongs to.
    virtual QCoro::Task<DocumentPickResult> pickFile(QWidget *context, QStringList extensions) = 0;

    // The program's picker: the desktop's unless a test installed another.
    static DocumentPicker &instance();
    // Pass nullptr to return to the desktop picker.
    static void setInstance(std::unique_ptr<DocumentPicker> picker);

    // The name filter of a chooser for the extensions: "账单文件 (*.csv *.xlsx)".
    static QString nameFilter(const QStringList &extensions);
};

// The desktop chooser: the toolkit's own file dialog, modal to the window but opened without a
// nested event loop, listing the files of the extensions.
class DesktopDocumentPicker : public DocumentPicker
{
public:
    QCoro::Task<DocumentPickResult> pickFile(QWidget *context, QStringList extensions) override;
};

// A picker for tests: answers each pick with the next scripted answer (a path, a cancel or a
// failure), a cancel when none is left; records the extensions asked for.
class FakeDocumentPicker : public DocumentPicker
{
public:
    QList<DocumentPickResult> answers;
    QList<QStringList> calls;

    void pick(const QString &path) { answers.append(DocumentPickResult::picked(path)); }
    void cancel() { answers.append(DocumentPickResult::cancelled()); }
    void fail(const QString &code = QString()) { answers.append(DocumentPickResult::failed(code, QStringLiteral("failed"))); }

    QCoro::Task<DocumentPickResult> pickFile(QWidget *context, QStringList extensions) override;
};
