/*
 * Checks that an address is a web address and passes it to the system's opener.
 */
#include "ui/common/url_utils.h"

#include "core/utils/package_utils.h"
#include "core/utils/text_utils.h"
#include "platform/gui/url_opener.h"

#include <QDebug>
#include <QUrl>

bool isWebAddress(const QString &address)
{
    return isWebUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

QCoro::Task<bool> openUrl(QString address, bool beautyUrl)
{
    const QString target = beautyUrl ? PackageUtils::beautyWebUrl(address) : address;
    // Emptiness is tested on the address as given, the web check on the final target, so a
    // rewritten address must pass as well.
    if (address.trimmed().isEmpty() || !isWebAddress(target)) {
        qWarning().noquote() << "========= openUrl refused an address that is not http or https";
        co_return false;
    }
    qDebug().noquote() << "openUrl=" + target;
    // Trimmed and parsed strictly, exactly as in isWebAddress.
    const bool opened = UrlOpener::instance().open(QUrl(target.trimmed(), QUrl::StrictMode));
    if (!opened)
        qWarning().noquote() << "========= openUrl failed:" << target;
    co_return opened;
}
