#pragma once

#include "ui/base/navigator.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QAbstractScrollArea;

// Pushes a page on the navigator of the context. The page's answer, when it has one,
// comes back through a callback or an event, never from here.
void gotoPage(const QWidget *context, QWidget *page);

struct SheetOptions
{
    // On a desktop computer with a desktop-wide window: a centred dialog instead.
    bool compatForPC = false;
    // Lets a bottom sheet grow to 0.8 of the window's height (at least 0.4).
    bool isFullHeight = false;
};

// Shows the content as a bottom sheet (card colour, top corners rounded 12) or, when asked
// on a desktop-wide window of a desktop computer, as a centred dialog. A tap outside closes
// either. The content closes itself with closeRoute(content).
RouteHandle showSheet(const QWidget *context, QWidget *content, SheetOptions options = {});

// Closes the page, sheet or dialog that holds the widget, as a tap on its own close button
// would. False when the widget is in none.
bool closeRoute(const QWidget *inside);

// Opens a web address: on Android and iOS in the in-app web page (setWebViewPage) under the
// title, elsewhere (or when no page is registered) in the system browser. No address, or one
// that is not http or https, shows the toast "暂未支持" and opens nothing.
void openWebPage(const QWidget *context, const QString &title, const QString &address);

// The in-app web page that openWebPage pushes, made from the title and the address; registered
// by the start of the program (the page lives on a higher layer).
using WebViewPageFactory = std::function<QWidget *(const QString &title, const QString &address)>;
void setWebViewPage(WebViewPageFactory factory);

// Scrolls the area back to its top in one second, easing out; nothing for no area.
void commonScrollToTop(QAbstractScrollArea *area);

// Whether the device is an iPad: false on every desktop.
QCoro::Task<bool> isIpad();
// The iPad and iPhone system's major version; 0 everywhere else.
QCoro::Task<int> getIosSystemVersionInt();
// The major version in a system version text ("16.4.1" gives 16); 0 when the text has no
// "." or its first part is not a number.
int parseIosMajorVersion(const QString &version);
