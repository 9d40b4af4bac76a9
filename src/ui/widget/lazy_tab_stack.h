#pragma once

#include <QString>

#include <functional>

class PNRefreshAppBarButton;
class QStackedWidget;
class QWidget;

// The pages of a page's tabs, each built the first time its tab shows.

// A stack that starts with an empty placeholder for each of count tabs.
QStackedWidget *buildLazyTabStack(const QString &objectName, int count);

// Puts a tab's page, just built, in place of its placeholder; the stack goes on showing the
// current tab.
void placeLazyTab(QStackedWidget *pages, int index, QWidget *page, int currentIndex);

// What a tab reports of its refresh: the page's refresh button spins while it lasts (nothing
// without a button, or once the button is gone).
std::function<void(bool)> tabRefreshReporter(PNRefreshAppBarButton *button);
