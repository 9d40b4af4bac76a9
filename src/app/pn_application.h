#pragma once

#include <QApplication>

// The program's application object. An exception thrown out of an event handler does not end
// the program: it goes to the crash catcher and the event counts as not handled.
class PNApplication : public QApplication
{
    Q_OBJECT
public:
    PNApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
