#pragma once

#include "ui/theme/theme_data.h"

#include <QObject>
#include <QPalette>

#include <functional>

class SystemAppearance;

// Keeps the program's look: follows the theme id of themeProvider() and the system's light
// or dark mode, and applies the chosen look as the application palette and one generated
// style sheet on the Fusion style. Custom-painted controls read current() when they paint.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    // Uses SystemAppearance::instance() when no appearance is given (not owned).
    explicit ThemeManager(SystemAppearance *appearance = nullptr, QObject *parent = nullptr);
    ~ThemeManager() override;

    // The live manager, or null.
    static ThemeManager *instance();
    // The current look; the light look while no manager lives.
    static const ThemeData &current();

    const ThemeData &theme() const { return m_theme; }

    // The look for a theme id while the system is in dark (or light) mode.
    static ThemeData resolve(const QString &themeId, bool systemDark);
    static QPalette buildPalette(const ThemeData &theme);
    static QString buildStyleSheet(const ThemeData &theme);

Q_SIGNALS:
    void themeChanged();

private:
    void refresh();
    void apply();

    SystemAppearance *m_appearance;
    ThemeData m_theme;
};

// Whether the current look is the dark one.
bool isDarkTheme();

// Runs apply now and again whenever the look changes, while context lives. Widgets that
// keep colours of the look outside the palette and the style sheet refresh them with it.
void onThemeChanged(QObject *context, std::function<void()> apply);

class QLabel;
// Gives the label the style's font and colour, now and after every change of the look.
void applyTextStyle(QLabel *label, std::function<TextStyle()> style);
// Gives the label the style's font and colour once.
void setTextStyle(QLabel *label, const TextStyle &style);
