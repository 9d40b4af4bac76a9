#include "app/app_window.h"

#include <QWidget>

AppWindow::AppWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("PennoraHD"));
    setCentralWidget(new QWidget(this));
    resize(1200, 700);
}
