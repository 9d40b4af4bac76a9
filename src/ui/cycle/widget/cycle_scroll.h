#pragma once

#include <QString>

class QScrollArea;
class QWidget;

// Shows body in the scroll area in place of its widget (hidden and deleted later) and, once the
// new body has its size, scrolls back to where the old one stood.
void replaceScrollBody(QScrollArea *scroll, QWidget *body);
