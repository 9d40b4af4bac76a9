/*
 * Provides the desktop answer of no web view, and a scripted view that plays a browser without
 * rendering anything. The scripted view keeps a history list with an index to the shown entry;
 * loading, navigating and going back move that index and queue onLoadStop through the event loop.
 * Script and address queries read the entry at the index, which is -1 while nothing has loaded.
 */
#include "platform/gui/web_view.h"

#include "platform/service_instance.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

WebViewProvider &WebViewProvider::instance()
{
    return serviceInstance<WebViewProvider, DesktopWebViewProvider>();
}

void WebViewProvider::setInstance(std::unique_ptr<WebViewProvider> provider)
{
    serviceSlot<WebViewProvider>() = std::move(provider);
}

QWidget *DesktopWebViewProvider::createWebView(WebViewOptions, QWidget *)
{
    return nullptr;
}

// ---- the scripted view -------------------------------------------------------------------------

FakeWebView::FakeWebView(WebViewOptions options, std::shared_ptr<const QHash<QString, QString>> titles, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_titles(std::move(titles))
{
    setObjectName(QStringLiteral("fakeWebView"));
    // Queued ahead of the load's outcome, so the page receives its controller before it hears of a
    // finished or failed load.
    QTimer::singleShot(0, this, [this] { recreate(); });
    const QString initial = m_options.initialUrl;
    // An address such as about:blank has no host: it reports an error and leaves the history empty
    // with the index at -1.
    if (QUrl(initial).host().isEmpty()) {
        QTimer::singleShot(0, this, [this, initial] { failResource(initial, QStringLiteral("invalid address")); });
        return;
    }
    push({initial, m_titles->value(initial)});
    finishLoadLater(initial);
}

void FakeWebView::recreate()
{
    if (m_options.onCreated)
        m_options.onCreated(this);
}

void FakeWebView::push(const Entry &entry)
{
    // Drops the entries ahead of the shown one, as a browser does: with A, B, C and index 0,
    // pushing D leaves A, D and index 1.
    m_history = m_history.mid(0, m_index + 1);
    m_history.append(entry);
    m_index = int(m_history.size()) - 1;
}

void FakeWebView::finishLoadLater(const QString &url)
{
    QTimer::singleShot(0, this, [this, url] {
        if (m_options.onLoadStop)
            m_options.onLoadStop(url);
    });
}

void FakeWebView::loadHtml(const QString &html)
{
    m_loadedHtml.append(html);
    // Percent-encoding keeps characters such as # in the HTML from being read as address syntax;
    // <b> becomes %3Cb%3E.
    const QString url =
        QString::fromLatin1(kHtmlDataPrefix) + u',' + QString::fromLatin1(QUrl::toPercentEncoding(html));
    static const QRegularExpression titleTag(QStringLiteral("<title>(.*?)</title>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    push({url, titleTag.match(html).captured(1)});
    finishLoadLater(url);
}

void FakeWebView::navigate(const QString &url, const QString &title)
{
    // Tests for null, not empty, so a caller can pass an empty title on purpose without triggering
    // the lookup.
    push({url, title.isNull() ? m_titles->value(url) : title});
    finishLoadLater(url);
}

void FakeWebView::failResource(const QString &url, const QString &error)
{
    if (m_options.onLoadError)
        m_options.onLoadError(url, error);
}

void FakeWebView::setCurrentTitle(const QString &title)
{
    if (m_index >= 0)
        m_history[m_index].title = title;
}

QCoro::Task<QString> FakeWebView::evaluateJavascript(QString script)
{
    m_scripts.append(script);
    if (script == QLatin1String("document.title") && m_index >= 0)
        co_return m_history.at(m_index).title;
    co_return QString();
}

QCoro::Task<bool> FakeWebView::canGoBack()
{
    co_return m_index > 0;
}

QCoro::Task<> FakeWebView::goBack()
{
    // Counts the request even when there is no earlier entry to go back to.
    ++m_goBacks;
    if (m_index > 0) {
        --m_index;
        finishLoadLater(m_history.at(m_index).url);
    }
    co_return;
}

QCoro::Task<QString> FakeWebView::currentUrl()
{
    co_return m_index >= 0 ? m_history.at(m_index).url : QString();
}

QWidget *FakeWebViewProvider::createWebView(WebViewOptions options, QWidget *parent)
{
    // The view shares the provider's title table, so titles added later are found by its later
    // navigations.
    auto *view = new FakeWebView(std::move(options), m_titles, parent);
    m_views.append(view);
    return view;
}
