#pragma once

#include "ui/webview/abs_web_page.h"
#include "ui/webview/tu_cao_html.h"

#include <optional>

// The feedback page: on a system with a web view it loads a generated page that posts the
// user's and the device's details to the hosted feedback service, whose pages then take over.
// Desktops have no web view: the page shows "暂未支持" and posts nothing.
class TuCaoPage : public AbsWebPage
{
    Q_OBJECT
public:
    // The feedback service's page of this product: the default post address.
    static QString TXC_HOME_URL();
    // The feedback service's id of this product.
    static QString productId();

    // siteUrl: the maker's home site; title and postUrl may be null (the default title and
    // post address).
    TuCaoPage(const QString &siteUrl, const QString &title = QString(), const QString &postUrl = QString(),
              QWidget *parent = nullptr);

    // The generated page of the current user and device.
    QCoro::Task<QString> postHtml() const;
    // The feedback fields in their order: "nickname", "avatar" and "openid" for a signed-in
    // user, then "clientInfo", "clientVersion", "os" and "customInfo".
    static TuCaoHTML::Fields feedbackFields();

    const QString &siteUrl() const { return m_siteUrl; }

protected:
    WebViewOptions webViewOptions() const override;
    void onBack() override;
    void onViewCreated(WebViewController *controller) override;
    void onPageTitle(const QString &title) override;

private:
    QCoro::Task<> loadPostHtml(WebViewController *controller);
    QCoro::Task<> _onBack();
    QString titleShown() const;

    QString m_siteUrl;
    QString m_title;
    QString m_postUrl;
    std::optional<QString> m_ownTitle;
    bool m_created = false;
};
