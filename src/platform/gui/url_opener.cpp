/*
 * Passes addresses to QDesktopServices and returns its answer, behind a shared opener that
 * setInstance can replace with another one.
 */
#include "platform/gui/url_opener.h"

#include "platform/service_instance.h"

#include <QDesktopServices>

UrlOpener &UrlOpener::instance()
{
    return serviceInstance<UrlOpener, DesktopUrlOpener>();
}

void UrlOpener::setInstance(std::unique_ptr<UrlOpener> opener)
{
    serviceSlot<UrlOpener>() = std::move(opener);
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
