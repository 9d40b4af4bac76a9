#include "ui/common/url_utils.h"

#include "core/utils/package_utils.h"
#include "platform/gui/url_opener.h"

#include <QDebug>
#include <QUrl>

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QCoro::Task<bool> openUrl(QString address, bool beautyUrl)
{
    const QString target = beautyUrl ? PackageUtils::beautyWebUrl(address) : address;
    if (address.trimmed().isEmpty() || !isWebAddress(target)) {
        qWarning().noquote() << "========= openUrl refused an address that is not http or https";
        co_return false;
    }
    qDebug().noquote() << "openUrl=" + target;
    const bool opened = UrlOpener::instance().open(QUrl(target.trimmed(), QUrl::StrictMode));
    if (!opened)
        qWarning().noquote() << "========= openUrl failed:" << target;
    co_return opened;
}
