/*
 * Loads a generated page into the web view that posts the user's and the device's details to a
 * feedback address, then looks after the title and the way back. Once the view exists,
 * onViewCreated() keeps its controller and loadPostHtml() loads what postHtml() builds from
 * feedbackFields(). Going back follows the view's history and closes the page where that ends or
 * would return to the generated page. Coroutines that touch the page after a wait hold a QPointer
 * to it, since it can be destroyed meanwhile.
 */
#include "ui/webview/tu_cao_page.h"

#include "core/account/account_manager.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/package_utils.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

namespace {
// Keeps a visible value behind each key of customInfo(): an unknown country reads ";country=null",
// not ";country=".
QString orNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : text;
}

QString clientInfo()
{
    const DeviceInfo &info = DeviceInfo::instance();
    switch (info.os()) {
    case OsKind::Android:
        return info.brand() + u' ' + info.systemDetails().model;
    case OsKind::IOS:
        return info.systemDetails().model + u' ' + info.systemDetails().osName;
    case OsKind::Windows:
        return QStringLiteral("Windows");
    case OsKind::MacOS:
        return QStringLiteral("MacOS");
    case OsKind::Linux:
        return QStringLiteral("Linux");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString osText()
{
    const DeviceInfo &info = DeviceInfo::instance();
    switch (info.os()) {
    case OsKind::Android: {
        const std::optional<int> level = info.systemDetails().sdkLevel;
        // Sends the API level, not the release name: level 34 gives "Android 34", an unknown level
        // "Android null".
        return QStringLiteral("Android ") + (level ? QString::number(*level) : QStringLiteral("null"));
    }
    case OsKind::IOS:
        return info.systemDetails().osVersion;
    default:
        // The "os" field is still sent for these systems, with an empty value.
        return QString();
    }
}

QString marketCode()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android:
        return PackageUtils::getAndroidMarket();
    case OsKind::IOS:
        return QString::fromUtf8(BuildSettings::marketCodeIos);
    case OsKind::Windows:
        return QString::fromUtf8(BuildSettings::marketCodeWindows);
    case OsKind::MacOS:
        return QString::fromUtf8(BuildSettings::marketCodeMacos);
    case OsKind::Linux:
        return QString::fromUtf8(BuildSettings::marketCodeLinux);
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString customInfo()
{
    const QLocale locale = QLocale::system();
    // The C locale and AnyLanguage name no real language; the code then stays empty and orNull()
    // writes "null".
    const bool hasLanguage = locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
    const QString language = hasLanguage ? QLocale::languageToCode(locale.language()) : QString();
    const QString country =
        locale.territory() != QLocale::AnyTerritory ? QLocale::territoryToCode(locale.territory()) : QString();
    // A German-language system set to Austria ends in ";lang=de;country=AT".
    return QStringLiteral("package_") + PackageUtils::getPackageInfoCompat().packageName + QStringLiteral("/market_") +
           marketCode() + QStringLiteral(";code=") + orNull(PNMoneyFormatter::getLocalCode(locale)) +
           QStringLiteral(";lang=") + orNull(language) + QStringLiteral(";country=") + orNull(country);
}

// The user id with its first "u" replaced by "tc".
QString openId(QString id)
{
    // Only the first lower-case "u" is replaced, wherever it stands: "u12u" gives "tc12u". An id
    // without one, or an empty id, is returned unchanged.
    const qsizetype at = id.indexOf(u'u');
    if (at >= 0)
        id.replace(at, 1, QStringLiteral("tc"));
    return id;
}
} // namespace

QString TuCaoPage::TXC_HOME_URL()
{
    return QString::fromUtf8(BuildSettings::feedbackHomeUrl);
}

QString TuCaoPage::productId()
{
    return QString::fromUtf8(BuildSettings::feedbackProductId);
}

TuCaoPage::TuCaoPage(const QString &siteUrl, const QString &title, const QString &postUrl, QWidget *parent)
    : AbsWebPage(parent), m_siteUrl(siteUrl), m_title(title), m_postUrl(postUrl)
{
    setObjectName(QStringLiteral("tuCaoPage"));
    // titleShown() reads m_title, so the bar can be built only here, after the members are set,
    // and not in the base constructor.
    buildPage(titleShown());
}

QString TuCaoPage::titleShown() const
{
    // The loaded page's own title wins over the constructor's, and the standard title comes last.
    if (m_ownTitle)
        return *m_ownTitle;
    if (!m_title.isEmpty())
        return m_title;
    return S::feedback_title();
}

TuCaoHTML::Fields TuCaoPage::feedbackFields()
{
    TuCaoHTML::Fields fields;
    // Without a signed-in user these three fields are left out entirely; for a signed-in one a
    // missing detail is sent as empty text.
    if (const std::optional<User> &user = AccountManager::instance().user()) {
        fields.append({QStringLiteral("nickname"), user->name.value_or(QString())});
        fields.append({QStringLiteral("avatar"), user->avatar.value_or(QString())});
        fields.append({QStringLiteral("openid"), openId(user->id.value_or(QString()))});
    }
    const PackageInfo package = PackageUtils::getPackageInfoCompat();
    fields.append({QStringLiteral("clientInfo"), clientInfo()});
    // Version 1.4.0 with build 87 gives "1.4.0-87".
    fields.append({QStringLiteral("clientVersion"), package.version + u'-' + package.buildNumber});
    fields.append({QStringLiteral("os"), osText()});
    fields.append({QStringLiteral("customInfo"), customInfo()});
    return fields;
}

QCoro::Task<QString> TuCaoPage::postHtml() const
{
    const QString postUrl = m_postUrl.isEmpty() ? TXC_HOME_URL() : m_postUrl;
    // User and device are read at the time of the call, so each call reflects who is signed in
    // then.
    co_return TuCaoHTML::buildWebContent(postUrl, productId(), feedbackFields());
}

WebViewOptions TuCaoPage::webViewOptions() const
{
    WebViewOptions options;
    options.initialUrl = QStringLiteral("http://"); // the generated page replaces it
    options.unrestrictedScripts = true;
    options.mediaPlaybackRequiresUserGesture = true;
    return options;
}

void TuCaoPage::onViewCreated(WebViewController *controller)
{
    if (m_created)
        return; // a view created again keeps its page
    // A second run of the lines below would post the form once more.
    m_created = true;
    // Has to come before loadPostHtml(), which gives up unless the controller is the one kept
    // here. The base method, which would keep it, is not called by this override.
    keepController(controller);
    loadPostHtml(controller);
}

QCoro::Task<> TuCaoPage::loadPostHtml(WebViewController *controller)
{
    QPointer guard(this);
    const QString html = co_await postHtml();
    // controller() is null once the view is destroyed, so the comparison also stops a load into a
    // view that is gone while the page lives on.
    if (!guard || controller != this->controller())
        co_return;
    controller->loadHtml(html);
}

void TuCaoPage::onPageTitle(const QString &title)
{
    // Remembered as well as shown, so that titleShown() agrees with the bar.
    m_ownTitle = title;
    updateTitle(title);
}

void TuCaoPage::onBack()
{
    _onBack();
}

QCoro::Task<> TuCaoPage::_onBack()
{
    WebViewController *view = controller();
    // This is the case on desktops, before the ready delay has passed and when no view could be
    // created: back then simply closes the page.
    if (!view) {
        closePage();
        co_return;
    }
    QPointer guard(this);
    const QString current = co_await view->currentUrl();
    if (!guard)
        co_return;
    // The generated page's address holds the user's details: only its kind is logged.
    const bool generated = current.startsWith(QLatin1String(WebViewController::kHtmlDataPrefix));
    qDebug().noquote() << "=========feedback back from" << (generated ? QStringLiteral("the generated page") : current);
    // Asked again after each wait, because the view can disappear while the page itself is still
    // there.
    if (!controller()) {
        closePage();
        co_return;
    }
    const bool canGoBack = co_await controller()->canGoBack();
    if (!guard)
        co_return;
    // The comparison with the site's address is exact, so the same address with a further slash or
    // query counts as another page and goes back one step.
    if (!canGoBack || !controller() || current == m_siteUrl) {
        closePage();
        co_return;
    }
    co_await controller()->goBack();
    if (!guard || !controller())
        co_return;
    // Where the step led is known only afterwards. If the history holds the generated page and
    // then the service's page, going back from the latter lands on the former, and the page
    // closes.
    const QString after = co_await controller()->currentUrl();
    if (!guard)
        co_return;
    // Back on the generated page, which would post the form again.
    if (after.startsWith(QLatin1String(WebViewController::kHtmlDataPrefix)))
        closePage();
}
