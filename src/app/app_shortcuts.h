#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AppWindow;
class MainAppWidget;
class QShortcut;

// The window's keyboard shortcuts (the settings page's "快捷键" sheet lists them):
// Ctrl+N new bill, Ctrl+F search, Ctrl+L lock now (when a lock is set), Ctrl+R refresh of the
// page in front, Ctrl+, settings, Ctrl+Q quit, Ctrl+1…6 the side navigation's pages. They act
// while no dialog, sheet or lock lies over the pages (the navigator holds them back then);
// those that change the home page's side act while the home page is in front.
class AppShortcuts : public QObject
{
    Q_OBJECT
public:
    AppShortcuts(AppWindow *window, MainAppWidget *root);

    void newBill();
    void search();
    void lockNow();
    void refresh();
    void openSettings();
    void quit();
    // The side navigation's page of the number (1 the first item).
    void openSidePage(int number);

    const QList<QShortcut *> &shortcuts() const { return m_shortcuts; }

private:
    void add(const QKeySequence &keys, void (AppShortcuts::*action)());
    // The page in front (the top page of the navigator), or null.
    QWidget *topPage() const;
    bool homeInFront() const;

    QPointer<AppWindow> m_window;
    QPointer<MainAppWidget> m_root;
    QList<QShortcut *> m_shortcuts;
};
