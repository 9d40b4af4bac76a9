/*
 * Opens one address in a web view and lets back walk through that view's history before the page
 * closes. Whether there is history is known only after an await, so back runs as a coroutine.
 */
#include "ui/webview/web_view_page.h"

#include "core/utils/package_utils.h"

#include <QPointer>

WebViewPage::WebViewPage(const QString &title, const QString &address, QWidget *parent)
    : AbsWebPage(parent), m_address(address)
{
    setObjectName(QStringLiteral("webViewPage"));
    buildPage(title.isNull() ? QString() : title);
}

QString WebViewPage::initialUrl() const
{
    return PackageUtils::beautyWebUrl(m_address);
}

WebViewOptions WebViewPage::webViewOptions() const
{
    WebViewOptions options;
    options.initialUrl = initialUrl();
    return options;
}

void WebViewPage::onBack()
{
    goBackOrClose();
}

QCoro::Task<> WebViewPage::goBackOrClose()
{
    WebViewController *view = controller();
    if (!view) {
        closePage();
        co_return;
    }
    // The page can be destroyed while the answer is awaited; the guard then ends the coroutine
    // before a member is touched.
    QPointer guard(this);
    const bool canGoBack = co_await view->canGoBack();
    if (!guard)
        co_return;
    if (!canGoBack) {
        closePage();
        co_return;
    }
    // The controller is fetched again, since the pointer taken before the await may be stale.
    if (WebViewController *still = controller())
        co_await still->goBack();
}

void WebViewPage::onPageTitle(const QString &title)
{
    updateTitle(title);
}
