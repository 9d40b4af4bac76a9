#include "app/main_app.h"

#include "app/app_language.h"
#include "app/app_shortcuts.h"
#include "app/app_window.h"
#include "app/frame_rate_overlay.h"
#include "core/db/db_provider.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/base/navigator.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_submit_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/toast_overlay.h"

MainApp::MainApp(std::unique_ptr<AppWindow> window, MainAppWidget::LockPageFactory lockPage)
    : m_theme(std::make_unique<ThemeManager>()), m_window(std::move(window))
{
    Toasts::setSink(m_window->toastOverlay());
    // The month chooser's start-day row opens the current book's form.
    BookSubmitPage::registerRangeConfigPage();
    // The book settings' categories row opens the book's category management.
    BookDetailPage::setCategoryManagePage(
        [](int initialTab, const Book &book) { return new CategoryManagePage(initialTab, book); });
    m_root = new MainAppWidget(std::move(lockPage));
    m_window->navigator()->push(m_root);
    m_shortcuts = new AppShortcuts(m_window.get(), m_root);
    // A change of the system's language while the program runs loads the new table.
    new LanguageWatcher(this);
    if (showDebugInfo())
        m_frameRate = new FrameRateOverlay(m_window.get());

    // A database that cannot be opened is shown to the user with its reason, whether it
    // failed during the start or fails at its first use later on.
    DBProvider::setOpenFailureListener([this](const DbOpenFailure &failure) {
        // Told from inside a storage call of any page: shown once that call has returned.
        QMetaObject::invokeMethod(
            this, [this, failure] { showOpenFailure(failure); }, Qt::QueuedConnection);
    });
    if (const std::optional<DbOpenFailure> failure = DBProvider::openFailure())
        showOpenFailure(*failure);
}

void MainApp::showOpenFailure(const DbOpenFailure &failure)
{
    showDialogReact(m_root, DbOpenFailure::title(), failure.message(),
                    {.barrierDismissible = false, .confirmText = S::common_i_see(), .withCancel = false});
}

MainApp::~MainApp()
{
    DBProvider::setOpenFailureListener(nullptr);
    if (Toasts::sink() == m_window->toastOverlay())
        Toasts::setSink(nullptr);
    m_window.reset();
}
