#pragma once

#include <QMainWindow>

class Navigator;
class ToastOverlay;

// The program's one top-level window. Its central widget is the navigator that holds the
// pages and, above them, sheets, dialogs and toasts. The application shell pushes the first page.
class AppWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit AppWindow(QWidget *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    ToastOverlay *toastOverlay() const { return m_toasts; }

protected:
    // A key that reaches the window itself: no widget has the keyboard (the one that had it was
    // made anew, say). Esc still goes to the navigator, which closes the top sheet or page.
    void keyPressEvent(QKeyEvent *event) override;
    // Closing the window (its close button, Ctrl+Q) asks first when a page holds changes not
    // saved, the top page's first; the window closes once each question let it.
    void closeEvent(QCloseEvent *event) override;

private:
    Navigator *m_navigator;
    ToastOverlay *m_toasts;
    bool m_passingEsc = false;
};
