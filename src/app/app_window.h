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

private:
    Navigator *m_navigator;
    ToastOverlay *m_toasts;
};
