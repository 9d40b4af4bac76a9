#include "app/page_entries.h"

#include "ui/base/base.h"
#include "ui/webview/web_view_page.h"

void registerPageEntries()
{
    setWebViewPage([](const QString &title, const QString &address) { return new WebViewPage(title, address); });
}
