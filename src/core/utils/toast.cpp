/*
 * Both toast functions end in one delivery step, which drops empty texts, clips long ones and
 * hands the result to the installed sink, or to the debug log when there is none.
 */
#include "core/utils/toast.h"

#include "core/utils/text_utils.h"

#include <QDebug>

namespace {
// Gives a reference to the pointer itself, so setSink can replace what later calls read.
ToastSink *&currentSink()
{
    static ToastSink *sink = nullptr;
    return sink;
}

void deliver(const QString &whole, ToastKind kind, int durationMs, ToastPosition position)
{
    if (whole.isEmpty())
        return;
    const QString text = clipDisplayText(whole, kToastMaxChars);
    if (ToastSink *sink = currentSink()) {
        sink->showToast(text, kind, durationMs, position);
        return;
    }
    qDebug().noquote() << "========= toast:" << text;
}
} // namespace

void Toasts::setSink(ToastSink *sink)
{
    currentSink() = sink;
}

ToastSink *Toasts::sink()
{
    return currentSink();
}

void toast(const QString &text, int durationMs, ToastPosition position)
{
    deliver(text, ToastKind::Normal, durationMs, position);
}

void toastError(const QString &text, int durationMs, ToastPosition position)
{
    deliver(text, ToastKind::Error, durationMs, position);
}
