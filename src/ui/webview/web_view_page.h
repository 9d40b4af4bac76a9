#pragma once

#include "ui/webview/abs_web_page.h"

// One web address under a title (help pages, guides, agreements), opened by openWebPage on
// phones and tablets. The address is loaded with the system code added ("os"); the loaded
// page's own title replaces the given one; back steps back in the view's history before it
// leaves the page.
class WebViewPage : public AbsWebPage
{
    Q_OBJECT
public:
    WebViewPage(const QString &title, const QString &address, QWidget *parent = nullptr);

    const QString &address() const { return m_address; }
    // The address the view opens: the given one with "&os=" and the system code.
    QString initialUrl() const;

protected:
    WebViewOptions webViewOptions() const override;
    void onBack() override;
    void onPageTitle(const QString &title) override;

private:
    QCoro::Task<> goBackOrClose();

    QString m_address;
};
