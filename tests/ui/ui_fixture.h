#pragma once

#include "app/app_window.h"
#include "core/i18n/message_catalogue.h"
#include "platform/gui/system_appearance.h"
#include "test_env.h"
#include "ui/base/navigator.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QInputMethodEvent>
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
        // The pointer stays away from the window, so no control shows a hover state.
        QCursor::setPos(-1000, -1000);
        window.navigator()->push(new QWidget); // a plain first page, where the home page would be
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

// Types the text into the focused field as a person does: Latin characters key by key,
// any other character (Chinese) committed through the input method.
inline void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
    }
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

// The scenes of a screenshot test: every scene in the light and the dark look, tagged
// "<scene>_light" and "<scene>_dark".
inline void addThemedScenes(std::initializer_list<const char *> scenes)
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("scene");
    for (bool dark : {false, true}) {
        for (const char *scene : scenes)
            QTest::addRow("%s_%s", scene, dark ? "dark" : "light") << dark << QString::fromLatin1(scene);
    }
}

// Where screenshot tests put their pictures: $PENNORA_SCREENSHOT_DIR, else "screenshots"
// beside the test.
inline QString screenshotDir()
{
    const QString fromEnv = qEnvironmentVariable("PENNORA_SCREENSHOT_DIR");
    const QString dir =
        fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots") : fromEnv;
    QDir().mkpath(dir);
    return dir;
}

// The window grabbed and saved under the current data tag; a null image when saving failed.
inline QImage saveWindowShot(QWidget &window)
{
    const QImage shot = window.grab().toImage();
    const QString path =
        screenshotDir() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
    return shot.save(path) ? shot : QImage();
}
