#pragma once

#include <QMainWindow>

// The program's one top-level window.
class AppWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit AppWindow(QWidget *parent = nullptr);
};
