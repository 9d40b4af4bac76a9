#include "core/utils/toast.h"

#include <QDebug>

namespace {
ToastSink *&currentSink()
{
    static ToastSink *sink = nullptr;
    return sink;
}

void deliver(const QString &text, ToastKind kind, int durationMs)
{
    if (text.isEmpty())
        return;
    if (ToastSink *sink = currentSink()) {
        sink->showToast(text, kind, durationMs);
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

void toast(const QString &text, int durationMs)
{
    deliver(text, ToastKind::Normal, durationMs);
}

void toastError(const QString &text, int durationMs)
{
    deliver(text, ToastKind::Error, durationMs);
}
