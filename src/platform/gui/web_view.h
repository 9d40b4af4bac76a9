#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

// What a page can do with its web view once the view exists.
class WebViewController
{
public:
    // The start of the address of a page loaded with loadHtml().
    static constexpr char kHtmlDataPrefix[] = "data:text/html;charset=utf-8";

    virtual ~WebViewController() = default;

    // Loads the HTML text as a data address of type "text/html" in UTF-8.
    virtual void loadHtml(const QString &html) = 0;
    // Runs a script in the shown page; its result as text.
    virtual QCoro::Task<QString> evaluateJavascript(QString script) = 0;
    virtual QCoro::Task<bool> canGoBack() = 0;
    virtual QCoro::Task<> goBack() = 0;
    // The address of the shown page.
    virtual QCoro::Task<QString> currentUrl() = 0;
};

struct WebViewOptions
{
    QString initialUrl;
    // Page scripts run without restriction.
    bool unrestrictedScripts = true;
    // Media start only after an action of the user.
    bool mediaPlaybackRequiresUserGesture = true;
    // The view was created (again): its controller.
    std::function<void(WebViewController *controller)> onCreated;
    // A page finished loading.
    std::function<void(const QString &url)> onLoadStop;
    // A resource of a page failed to load.
    std::function<void(const QString &url, const QString &error)> onLoadError;
};

// The web view of the system. Phones and tablets have one; the desktop builds have none.
class WebViewProvider
{
public:
    virtual ~WebViewProvider() = default;

    virtual bool hasWebView() const = 0;
    // A new web view, or null when the system has none. Its callbacks come from the event
    // loop, never from inside this call.
    virtual QWidget *createWebView(WebViewOptions options, QWidget *parent = nullptr) = 0;

    // The program's provider: the desktop's unless a test installed another.
    static WebViewProvider &instance();
    // Pass nullptr to return to the desktop provider.
    static void setInstance(std::unique_ptr<WebViewProvider> provider);
};

// Desktops: no web view.
class DesktopWebViewProvider : public WebViewProvider
{
public:
    bool hasWebView() const override { return false; }
    QWidget *createWebView(WebViewOptions, QWidget *parent = nullptr) override;
};

// A web view that tests script: a history of addresses with their titles, loads that finish
// from the event loop, and the calls the page made.
class FakeWebView : public QWidget, public WebViewController
{
    Q_OBJECT
public:
    struct Entry
    {
        QString url;
        QString title;
    };

    FakeWebView(WebViewOptions options, std::shared_ptr<const QHash<QString, QString>> titles,
                QWidget *parent = nullptr);

    void loadHtml(const QString &html) override;
    // "document.title" gives the shown page's title; every other script gives an empty text.
    QCoro::Task<QString> evaluateJavascript(QString script) override;
    QCoro::Task<bool> canGoBack() override;
    QCoro::Task<> goBack() override;
    QCoro::Task<QString> currentUrl() override;

    // What the test does as the page or the system would.
    // The view is created again: onCreated runs once more.
    void recreate();
    // The shown page moves on to the address (a link or a posted form); its title comes from
    // the provider's titles unless given.
    void navigate(const QString &url, const QString &title = QString());
    void failResource(const QString &url, const QString &error);
    // The shown page's title changes (the next "document.title" gives it).
    void setCurrentTitle(const QString &title);

    const WebViewOptions &options() const { return m_options; }
    const QStringList &loadedHtml() const { return m_loadedHtml; }
    const QStringList &scripts() const { return m_scripts; }
    const QList<Entry> &history() const { return m_history; }
    int currentIndex() const { return m_index; }
    int goBackCount() const { return m_goBacks; }

private:
    void push(const Entry &entry);
    void finishLoadLater(const QString &url);

    WebViewOptions m_options;
    std::shared_ptr<const QHash<QString, QString>> m_titles;
    QList<Entry> m_history;
    int m_index = -1;
    QStringList m_loadedHtml;
    QStringList m_scripts;
    int m_goBacks = 0;
};

// Makes FakeWebViews: each is created (onCreated) and loads its initial address from the
// event loop. An initial address without a host fails to load and stays out of the history.
class FakeWebViewProvider : public WebViewProvider
{
public:
    bool hasWebView() const override { return true; }
    QWidget *createWebView(WebViewOptions options, QWidget *parent = nullptr) override;

    // Titles of the pages at their addresses; an address not listed gives an empty title.
    QHash<QString, QString> &titles() { return *m_titles; }

    int createdCount() const { return int(m_views.size()); }
    // The last view made while it lives.
    FakeWebView *last() const { return m_views.isEmpty() ? nullptr : m_views.last().data(); }

private:
    std::shared_ptr<QHash<QString, QString>> m_titles = std::make_shared<QHash<QString, QString>>();
    QList<QPointer<FakeWebView>> m_views;
};
