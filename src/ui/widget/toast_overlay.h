#pragma once

#include "core/utils/toast.h"

#include <QTimer>
#include <QWidget>

// Short messages over everything in the window: centred (or at the top or the bottom, 48 from
// that edge unless the caller gives another distance), white text on near-black (red for
// errors), gone after their duration or when taken away by their text. A new message replaces
// the one shown. Installed as the program's toast sink; it never takes input. Its life is
// measured on the program's monotonic clock, so tests can move time on and call checkExpiry().
class ToastOverlay : public QWidget, public ToastSink
{
    Q_OBJECT
public:
    explicit ToastOverlay(QWidget *parent = nullptr);
    ~ToastOverlay() override;

    void showToast(const QString &text, ToastKind kind, int durationMs, ToastPosition position = {}) override;
    // Takes the toast away when it shows exactly this text; any other stays.
    void dismissToast(const QString &text);

    bool isShowing() const { return m_showing; }
    QString text() const { return m_text; }
    ToastKind kind() const { return m_kind; }
    ToastGravity gravity() const { return m_position.gravity; }
    ToastPosition position() const { return m_position; }
    // How the text breaks into lines: between words, or anywhere when a word is longer than a line.
    int textFlags() const;
    // The toast's box inside the overlay.
    QRect toastRect() const;

    // Hides the toast when its time is up; the overlay's timer calls it.
    void checkExpiry();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void schedule();
    void hideToast();

    QString m_text;
    ToastKind m_kind = ToastKind::Normal;
    ToastPosition m_position;
    bool m_showing = false;
    qint64 m_deadline = 0;
    QTimer m_timer;
};
