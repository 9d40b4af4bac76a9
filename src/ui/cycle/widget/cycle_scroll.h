#pragma once

#include <QString>

class QScrollArea;
class QWidget;

// The scroll area of a plans page (a list tab, an installment plan's detail): the page's primary
// scroll, no frame, its widget as wide as the area, no horizontal bar, the page's background
// showing through.
QScrollArea *buildCycleScrollArea(const QString &objectName);

// Shows body in the scroll area in place of its widget (hidden and deleted later) and, once the
// new body has its size, scrolls back to where the old one stood.
void replaceScrollBody(QScrollArea *scroll, QWidget *body);
