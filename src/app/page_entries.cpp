#include "app/page_entries.h"

#include "ui/asset/preview/asset_routes.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/base/base.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/webview/tu_cao_page.h"
#include "ui/webview/web_view_page.h"

void registerPageEntries()
{
    setWebViewPage([](const QString &title, const QString &address) { return new WebViewPage(title, address); });
    ChooseBankSheetWidget::setFeedbackPage([](const QString &site, const QString &title, const QString &post) {
        return new TuCaoPage(site, title, post);
    });
    AssetRoutes::setRepeatTaskTabPage([](int initialTab) { return new RepeatTaskTabPage(initialTab); });
}
