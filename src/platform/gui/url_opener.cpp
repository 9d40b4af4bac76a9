#include "platform/gui/url_opener.h"

#include <QDesktopServices>

namespace {
std::unique_ptr<UrlOpener> &openerInstance()
{
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}
} // namespace

UrlOpener &UrlOpener::instance()
{
    auto &opener = openerInstance();
    if (!opener)
        opener = std::make_unique<DesktopUrlOpener>();
    return *opener;
}

void UrlOpener::setInstance(std::unique_ptr<UrlOpener> opener)
{
    openerInstance() = std::move(opener);
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
