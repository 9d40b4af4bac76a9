/*
 * Binds key sequences to actions on whichever page is on top of the navigator. Each action looks
 * that page up afresh when its key is pressed, and does nothing when the window, page or control
 * it needs is not there. Where it can, an action goes through an existing button or side item, so
 * the keyboard takes the same path as the mouse.
 */
#include "app/app_shortcuts.h"

#include "app/app_window.h"
#include "app/main_app_widget.h"
#include "ui/base/base.h"
#include "ui/base/navigator.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/home_page/home_page.h"
#include "ui/home_page/main_left_side.h"
#include "ui/search/search_page.h"
#include "ui/widget/refresh_buttons.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

AppShortcuts::AppShortcuts(AppWindow *window, MainAppWidget *root) : QObject(root), m_window(window), m_root(root)
{
    add(QKeySequence(Qt::CTRL | Qt::Key_N), &AppShortcuts::newBill);
    add(QKeySequence(Qt::CTRL | Qt::Key_F), &AppShortcuts::search);
    add(QKeySequence(Qt::CTRL | Qt::Key_L), &AppShortcuts::lockNow);
    add(QKeySequence(Qt::CTRL | Qt::Key_R), &AppShortcuts::refresh);
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), &AppShortcuts::openSettings);
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), &AppShortcuts::quit);
    for (int number = 1; number <= 6; ++number) {
        // The digit key codes are consecutive, so number 3 gives Qt::Key_3.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)), window->navigator());
        shortcut->setContext(Qt::WindowShortcut);
        // number is captured by value, since the loop variable is gone by the time a key is
        // pressed.
        connect(shortcut, &QShortcut::activated, this, [this, number] { openSidePage(number); });
        m_shortcuts << shortcut;
    }
}

void AppShortcuts::add(const QKeySequence &keys, void (AppShortcuts::*action)())
{
    // Owned by the navigator, which is always shown: a shortcut of a hidden widget never fires.
    auto *shortcut = new QShortcut(keys, m_window->navigator());
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
    m_shortcuts << shortcut;
}

QWidget *AppShortcuts::topPage() const
{
    if (!m_window)
        return nullptr;
    // The navigator lists its pages bottom first, so the last one is in front.
    const QList<QWidget *> pages = m_window->navigator()->pages();
    return pages.isEmpty() ? nullptr : pages.last();
}

bool AppShortcuts::homeInFront() const
{
    // A disabled home page does not count as in front, which also holds back the side navigation's
    // shortcuts.
    return m_root && topPage() == m_root && m_root->homePage() && m_root->homePage()->isEnabled();
}

void AppShortcuts::newBill()
{
    QWidget *page = topPage();
    // Pressing the keys again on a bill page must not stack a second one over it.
    if (!page || qobject_cast<SubmitBillPage *>(page))
        return;
    // The home page's own add button where it shows one: the bill takes the day picked there.
    if (homeInFront()) {
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>(QStringLiteral("homeAddButton"))) {
            // Several buttons may carry this name; only one that is visible and enabled is
            // clicked, and with none the bill page is opened directly below.
            if (button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    SubmitBillPage::open(page);
}

void AppShortcuts::search()
{
    QWidget *page = topPage();
    if (!page)
        return;
    // With a search page already in front its text is selected for typing over, and no second page
    // is opened.
    if (auto *searchPage = qobject_cast<SearchPage *>(page)) {
        if (QLineEdit *field = searchPage->searchField()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
        return;
    }
    gotoPage(page, new SearchPage);
}

void AppShortcuts::lockNow()
{
    if (m_root)
        m_root->lockNow();
}

void AppShortcuts::refresh()
{
    QWidget *page = topPage();
    if (!page)
        return;
    for (PNRefreshButtonStateBase *button : page->findChildren<PNRefreshButtonStateBase *>()) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            // Stops at the first usable button, so one key press starts one refresh.
            return;
        }
    }
}

void AppShortcuts::openSettings()
{
    if (!homeInFront() || !m_root->homePage()->side())
        return;
    MainLeftSide *side = m_root->homePage()->side();
    // The side's items can vary, so the key is looked up before it is used.
    if (side->itemKeys().contains(NavKeys::settings))
        side->_onTabIndex(NavKeys::settings);
}

void AppShortcuts::quit()
{
    // close() goes through AppWindow::closeEvent, so pages with unsaved changes are still asked
    // about.
    if (m_window)
        m_window->close();
}

void AppShortcuts::openSidePage(int number)
{
    if (!homeInFront() || !m_root->homePage()->side())
        return;
    MainLeftSide *side = m_root->homePage()->side();
    const QStringList keys = side->itemKeys();
    // The keys shown to the user count from 1 and the list from 0: Ctrl+1 takes keys.at(0), and
    // with four items Ctrl+5 does nothing.
    if (number >= 1 && number <= keys.size())
        side->_onTabIndex(keys.at(number - 1));
}
