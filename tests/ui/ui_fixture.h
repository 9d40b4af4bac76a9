#pragma once

#include "app/app_window.h"
#include "core/i18n/message_catalogue.h"
#include "platform/gui/system_appearance.h"
#include "test_env.h"
#include "ui/base/navigator.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <memory>

// The Chinese texts, which the tests compare against.
inline void loadChineseTexts()
{
    MessageCatalogue::load(QStringLiteral("zh"));
}

// One GUI test's world: the test environment with the Chinese texts, a fixed system look,
// the theme manager and the application window at a given size, shown offscreen.
struct UiFixture
{
    explicit UiFixture(QSize size = QSize(1200, 700), bool systemDark = false)
        : appearance(systemDark), theme(&appearance)
    {
        loadChineseTexts();
        window.resize(size);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    Navigator *navigator() const { return window.navigator(); }
    QWidget *context() const { return navigator()->pages().isEmpty() ? navigator() : navigator()->pages().last(); }

    TestEnv env;
    FixedSystemAppearance appearance;
    ThemeManager theme;
    AppWindow window;
};

// Presses and releases the left button in the middle of the widget (or at a point).
inline void tap(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Taps whatever lies at the point of the root widget (a barrier, a button…).
inline void tapAt(QWidget *root, QPoint at)
{
    QWidget *target = root->childAt(at);
    if (!target)
        target = root;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(root, at));
}

// The first child of the widget with the object name, of the type.
template <typename T = QWidget> T *child(const QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}
