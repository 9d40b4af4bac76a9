/*
 * Asks the user for one existing file without blocking the event loop. The coroutine opens a
 * window-modal dialog, suspends until its finished signal, and turns the outcome into a picked
 * path or a cancel. The fake answers from a scripted queue instead.
 */
#include "platform/gui/document_picker.h"

#include "platform/service_instance.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

DocumentPicker &DocumentPicker::instance()
{
    return serviceInstance<DocumentPicker, DesktopDocumentPicker>();
}

void DocumentPicker::setInstance(std::unique_ptr<DocumentPicker> picker)
{
    serviceSlot<DocumentPicker>() = std::move(picker);
}

QString DocumentPicker::nameFilter(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("账单文件 (") + patterns.join(u' ') + u')';
}

QCoro::Task<DocumentPickResult> DesktopDocumentPicker::pickFile(QWidget *context, QStringList extensions)
{
    QWidget *window = context ? context->window() : nullptr;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A window given as parent can delete the dialog while the coroutine is suspended. The
    // QPointer turns null then, which has to be checked before the dialog is used again.
    QPointer<QFileDialog> dialog = new QFileDialog(window, QString(), start, nameFilter(extensions));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return DocumentPickResult::cancelled();
    const QStringList files = dialog->selectedFiles();
    // The selection is read first, and deletion is deferred because this code may be running
    // inside the dialog's own signal.
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return DocumentPickResult::cancelled();
    co_return DocumentPickResult::picked(files.first());
}

QCoro::Task<DocumentPickResult> FakeDocumentPicker::pickFile(QWidget *, QStringList extensions)
{
    // Recorded before the answer is chosen, so unscripted picks are counted too.
    calls.append(extensions);
    if (answers.isEmpty())
        co_return DocumentPickResult::cancelled();
    co_return answers.takeFirst();
}
