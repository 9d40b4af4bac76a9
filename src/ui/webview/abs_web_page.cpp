/*
 * Lays out a page with an app bar and a body, and puts a system web view into the body shortly
 * after the page is first shown. Control runs from buildPage() through showEvent() and a timer to
 * becomeReady(), which takes the subclass's options, adds the page's callbacks and creates the
 * view. From then on the view drives the page: its creation hands over the controller, and a
 * finished load leads through readTitle() to the subclass's onPageTitle().
 */
#include "ui/webview/abs_web_page.h"

#include "core/i18n/s.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

AbsWebPage::AbsWebPage(QWidget *parent) : QWidget(parent)
{}

bool AbsWebPage::systemHasWebView()
{
    const OsKind os = DeviceInfo::instance().os();
    // The provider is asked only on Android and iOS; elsewhere the answer is false without
    // touching it.
    return (os == OsKind::Android || os == OsKind::IOS) && WebViewProvider::instance().hasWebView();
}

// Sets m_appBar and m_body. becomeReady() uses m_body without a null test, so this has to run
// before the page is first shown.
void AbsWebPage::buildPage(const QString &title)
{
    QWidget *close = PNAppBar::buildSimpleBarAction([this] { closePage(); },
                                                    {.icon = PNIcons::close(), .tooltips = S::common_close()});
    close->setObjectName(QStringLiteral("webPageClose"));
    m_appBar = new PNAppBar({.onBack = [this] { onBack(); }, .title = title, .actions = {close}});
    m_appBar->setObjectName(QStringLiteral("webPageAppBar"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("webPageBody"));
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);

    if (!systemHasWebView()) {
        auto *notSupported =
            new StyledLabel(S::not_support(), [] { return ThemeManager::current().textTheme.bodyMedium; });
        notSupported->setObjectName(QStringLiteral("webPageNotSupported"));
        notSupported->setAlignment(Qt::AlignCenter);
        m_body->addWidget(notSupported);
    }
}

QString AbsWebPage::shownTitle() const
{
    // With no bar yet, or a title view that is not a QLabel, the cast gives null and the result is
    // empty.
    const auto *label = qobject_cast<const QLabel *>(m_appBar ? m_appBar->titleView() : nullptr);
    return label ? label->text() : QString();
}

void AbsWebPage::updateTitle(const QString &title)
{
    if (m_appBar)
        m_appBar->setTitle(title);
}

void AbsWebPage::closePage()
{
    closeRoute(this);
}

void AbsWebPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; only the first may start the timer.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (systemHasWebView())
        QTimer::singleShot(kReadyDelayMs, this, [this] { becomeReady(); }); // not after the page is gone
}

void AbsWebPage::becomeReady()
{
    if (m_ready)
        return;
    m_ready = true;
    WebViewOptions options = webViewOptions();
    // The callbacks may outlive the page, so they hold a QPointer, which turns null with it, and
    // not a bare `this`. They overwrite whatever webViewOptions() set under the same names, so a
    // subclass reacts by overriding the virtual methods instead.
    QPointer<AbsWebPage> self(this);
    options.onCreated = [self](WebViewController *controller) {
        if (self)
            self->onViewCreated(controller);
    };
    options.onLoadStop = [self](const QString &) {
        if (self)
            self->readTitle();
    };
    options.onLoadError = [self](const QString &url, const QString &error) {
        if (self)
            self->onLoadError(url, error);
    };
    m_webView = WebViewProvider::instance().createWebView(std::move(options));
    // m_ready is already set, so a failed creation is not tried again and the body stays empty.
    if (!m_webView) {
        qWarning() << "=========the system gave no web view";
        return;
    }
    m_webView->setObjectName(QStringLiteral("webPageView"));
    m_body->addWidget(m_webView);
}

void AbsWebPage::onViewCreated(WebViewController *controller)
{
    // An override has to call keepController() too, or controller() stays null and readTitle()
    // never reads a title.
    keepController(controller);
}

void AbsWebPage::onLoadError(const QString &url, const QString &error)
{
    qWarning().noquote() << "=========web page resource error:" << error << url.left(64);
}

QCoro::Task<> AbsWebPage::readTitle()
{
    WebViewController *controller = this->controller();
    if (!controller)
        co_return;
    // The page can be destroyed while the script runs, so members may be touched after the wait
    // only once the guard has been tested.
    QPointer guard(this);
    const QString title = co_await controller->evaluateJavascript(QStringLiteral("document.title"));
    if (!guard)
        co_return;
    // A page without a title leaves the present one in the bar.
    if (!title.isEmpty())
        onPageTitle(title);
}

void AbsWebPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
