#pragma once

#include <QString>

// Short messages for the user. Core code calls toast()/toastError(); the UI installs a
// sink that shows them as an overlay, tests install one that records them.
enum class ToastKind { Normal, Error };
// Where the toast shows in the window: the centre unless a caller asks otherwise.
enum class ToastGravity { Center, Top, Bottom };

// The gravity and, for the top and the bottom, the distance of the toast from that edge of the
// window in logical pixels (kToastDefaultEdgeOffset: the overlay's own margin).
inline constexpr int kToastDefaultEdgeOffset = -1;
struct ToastPosition
{
    ToastPosition(ToastGravity gravity = ToastGravity::Center, int edgeOffset = kToastDefaultEdgeOffset)
        : gravity(gravity), edgeOffset(edgeOffset)
    {}
    ToastGravity gravity;
    int edgeOffset;
    bool operator==(const ToastPosition &) const = default;
};

class ToastSink
{
public:
    virtual ~ToastSink() = default;
    virtual void showToast(const QString &text, ToastKind kind, int durationMs, ToastPosition position = {}) = 0;
};

namespace Toasts {
// The sink is not owned; pass nullptr to remove it. Without a sink texts are only logged.
void setSink(ToastSink *sink);
ToastSink *sink();
} // namespace Toasts

inline constexpr int kToastDefaultMs = 2000;
// The longest text a toast shows. Toasts carry server messages of any length; a longer text
// is cut to this many characters followed by "…".
inline constexpr qsizetype kToastMaxChars = 300;

void toast(const QString &text, int durationMs = kToastDefaultMs, ToastPosition position = {});
void toastError(const QString &text, int durationMs = kToastDefaultMs, ToastPosition position = {});
