#pragma once

#include "platform/gui/web_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class PNAppBar;
class QVBoxLayout;

// What the web page and the feedback page share: an app bar with a back button (the page's
// own step back) and a close button; a body that, on a system with a web view (Android and
// iOS), stays empty until kReadyDelayMs after the page was first shown and then holds the web
// view, and elsewhere shows the centred text "暂未支持"; and the shown page's own title taken
// once it has loaded. The web view's callbacks and the ready step do nothing once the page is
// gone.
class AbsWebPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReadyDelayMs = 250;

    // Whether pages here can show web content: Android or iOS with a web view of the system.
    static bool systemHasWebView();

    PNAppBar *appBar() const { return m_appBar; }
    QString shownTitle() const;
    bool isReady() const { return m_ready; }
    // The web view once built; null before ready and on systems without one.
    QWidget *webView() const { return m_webView; }
    WebViewController *controller() const { return m_webView ? m_controller : nullptr; }

protected:
    explicit AbsWebPage(QWidget *parent = nullptr);
    // Builds the bar with the title and the body. Called once by the subclass's constructor.
    void buildPage(const QString &title);
    void updateTitle(const QString &title);

    // The options of the web view; the callbacks come on top of the page's own.
    virtual WebViewOptions webViewOptions() const = 0;
    virtual void onBack() = 0;
    // The view was created (the first time, or again).
    virtual void onViewCreated(WebViewController *controller);
    // A page finished loading: its own title, when it has one.
    virtual void onPageTitle(const QString &title) = 0;
    virtual void onLoadError(const QString &url, const QString &error);

    void keepController(WebViewController *controller) { m_controller = controller; }
    void closePage();

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void becomeReady();
    QCoro::Task<> readTitle();

    PNAppBar *m_appBar = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_webView;
    WebViewController *m_controller = nullptr;
    bool m_ready = false;
    bool m_shownOnce = false;
};
