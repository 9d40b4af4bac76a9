/*
 * Holds the current look and pushes it into the application's font, palette and style sheet. A
 * change of the theme id or of the system's mode leads to refresh, which resolves the look again,
 * stops if nothing differs, and otherwise stores it, applies it and signals, in that order. Code
 * without a manager at hand reads the look through a global pointer to the latest manager. The
 * label helpers at the end build on the signal to restyle what the palette and style sheet do not
 * cover.
 */
#include "ui/theme/theme_manager.h"

#include "platform/gui/system_appearance.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_builder.h"
#include "ui/theme/theme_helper.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>

namespace {
ThemeManager *g_instance = nullptr;
} // namespace

ThemeManager::ThemeManager(SystemAppearance *appearance, QObject *parent)
    : QObject(parent), m_appearance(appearance ? appearance : &SystemAppearance::instance())
{
    // The newest manager wins the global pointer. The earlier one keeps its connections and still
    // reacts to changes, but current() no longer reads from it.
    if (g_instance)
        qWarning() << "========= a second ThemeManager replaces the first";
    g_instance = this;
    connect(&themeProvider(), &ChangeNotifier::changed, this, &ThemeManager::refresh);
    connect(m_appearance, &SystemAppearance::changed, this, &ThemeManager::refresh);
    // The first look is set directly and not through refresh, so themeChanged is not emitted
    // during construction, when nothing can be connected to it yet.
    m_theme = resolve(themeProvider().value(), m_appearance->isDark());
    apply();
}

ThemeManager::~ThemeManager()
{
    // Clears the pointer only if it still refers to this object. If B has replaced A, destroying A
    // must leave B registered.
    if (g_instance == this)
        g_instance = nullptr;
}

ThemeManager *ThemeManager::instance()
{
    return g_instance;
}

const ThemeData &ThemeManager::current()
{
    if (g_instance)
        return g_instance->m_theme;
    // Built once, on the first call without a manager, and kept for the rest of the run, so the
    // returned reference stays valid.
    static const ThemeData fallback = AppTheme::build(false);
    return fallback;
}

ThemeData ThemeManager::resolve(const QString &themeId, bool systemDark)
{
    const auto pair = ThemeHelper::getTheme(themeId);
    return systemDark ? pair.second : pair.first;
}

void ThemeManager::refresh()
{
    ThemeData next = resolve(themeProvider().value(), m_appearance->isDark());
    // Compares the whole look, so a change without visible effect costs no restyling. With the id
    // "light", a switch of the system to dark mode resolves to the same light look and ends here.
    if (next == m_theme)
        return;
    // The new look must be stored before apply and the signal, because apply reads m_theme and the
    // slots read it through current().
    m_theme = std::move(next);
    apply();
    Q_EMIT themeChanged();
}

void ThemeManager::apply()
{
    // Fonts, palettes and style sheets need a QApplication. With only a core application, or none,
    // the look is still kept and signalled but not applied.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QFont font = QApplication::font();
    // Starts from the application's present font, so attributes that the style does not cover
    // survive, and an empty family leaves the present family in place.
    const QFont themed = m_theme.textTheme.bodyMedium.font(font);
    // Setting the font makes Qt notify the widgets, so an unchanged font is left alone.
    if (themed != font)
        QApplication::setFont(themed);
    QApplication::setPalette(buildPalette(m_theme));
    qApp->setStyleSheet(buildStyleSheet(m_theme));
}

QPalette ThemeManager::buildPalette(const ThemeData &t)
{
    const QColor main = t.textTheme.bodyMedium.color;
    QPalette p;
    // Gives all three groups the same colours first. The disabled text colours after the loop
    // overwrite part of this, so they have to stay behind it.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, t.scaffoldBackgroundColor);
        p.setColor(group, QPalette::WindowText, main);
        p.setColor(group, QPalette::Base, t.cardColor);
        p.setColor(group, QPalette::AlternateBase, t.canvasColor);
        p.setColor(group, QPalette::Text, main);
        p.setColor(group, QPalette::Button, t.cardColor);
        p.setColor(group, QPalette::ButtonText, main);
        p.setColor(group, QPalette::BrightText, t.scheme.onSecondary);
        p.setColor(group, QPalette::Highlight, t.selectionColor);
        p.setColor(group, QPalette::HighlightedText, main);
        p.setColor(group, QPalette::Link, t.scheme.secondary);
        p.setColor(group, QPalette::LinkVisited, t.scheme.secondaryVariant);
        p.setColor(group, QPalette::PlaceholderText, t.hintColor);
        p.setColor(group, QPalette::ToolTipBase, t.cardColor);
        p.setColor(group, QPalette::ToolTipText, main);
        // lighter(160) multiplies the HSV value by 1.6, so on the dark look the bevel colours are
        // raised from the card colour, with Midlight at 1.3 between the two.
        p.setColor(group, QPalette::Light, t.dark ? t.cardColor.lighter(160) : QColor(Qt::white));
        p.setColor(group, QPalette::Midlight, t.dark ? t.cardColor.lighter(130) : t.canvasColor);
        p.setColor(group, QPalette::Mid, t.dividerColor);
        p.setColor(group, QPalette::Dark, t.hintColor);
        p.setColor(group, QPalette::Shadow, withOpacity(Qt::black, t.dark ? 0.6 : 0.2));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.disabledColor);
    p.setColor(QPalette::Disabled, QPalette::Text, t.disabledColor);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, t.disabledColor);
    return p;
}

// Each fragment has its own arg call, so the place markers start again at %1 every time; a new
// marker needs a matching argument in the same call. The pnField, pnError and pnText selectors
// match dynamic properties. Qt evaluates these when it polishes a widget, so a widget whose
// property changes later must be polished again to show it.
QString ThemeManager::buildStyleSheet(const ThemeData &t)
{
    const TextTheme &tt = t.textTheme;
    const QString scrollHandle = cssRgba(withOpacity(t.hintColor, 0.5));
    QString css;
    css += QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 4px; }\n")
               .arg(cssRgba(tt.bodyMedium.color), cssRgba(t.cardColor), cssRgba(t.dividerColor));
    css += QStringLiteral("QMenu { color: %1; background-color: %2; border: 1px solid %3; padding: 4px 0; }\n"
                          "QMenu::item { padding: 6px 24px; }\n"
                          "QMenu::item:selected { background-color: %4; }\n")
               .arg(cssRgba(tt.bodyMedium.color), cssRgba(t.dialogBackgroundColor), cssRgba(t.dividerColor),
                    cssRgba(withOpacity(t.scheme.secondary, 0.15)));
    // Zero-sized add-line and sub-line parts remove the arrow buttons, and the minimum of 32px
    // keeps the handle easy to grab in long content.
    css += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                          "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                          "QScrollBar::handle { background: %1; border-radius: 4px; }\n"
                          "QScrollBar::handle:vertical { min-height: 32px; }\n"
                          "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(scrollHandle);
    css += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { selection-background-color: %1; "
                          "selection-color: %2; }\n")
               .arg(cssRgba(t.selectionColor), cssRgba(tt.bodyMedium.color));
    // Text fields drawn as an underline (the input decoration of the theme).
    css += QStringLiteral("QLineEdit[pnField=\"underline\"], QPlainTextEdit[pnField=\"underline\"] { "
                          "background: transparent; border: none; border-bottom: 1px solid %1; "
                          "color: %2; padding: 0; }\n"
                          "QLineEdit[pnField=\"underline\"][pnError=\"true\"], "
                          "QPlainTextEdit[pnField=\"underline\"][pnError=\"true\"] { border-bottom-color: %3; }\n")
               .arg(cssRgba(t.inputBorderColor), cssRgba(tt.bodyMedium.color), cssRgba(t.inputErrorBorderColor));
    // Text roles of labels.
    css += QStringLiteral("QLabel[pnText=\"subtitle\"] { color: %1; }\n"
                          "QLabel[pnText=\"caption\"] { color: %2; }\n")
               .arg(cssRgba(tt.titleSmall.color), cssRgba(tt.bodySmall.color));
    return css;
}

bool isDarkTheme()
{
    return ThemeManager::current().dark;
}

void onThemeChanged(QObject *context, std::function<void()> apply)
{
    if (!context || !apply)
        return;
    // The first run has to come before the connection, which moves apply away. Without a live
    // manager this is the only run: a manager created later is not connected. Each call adds
    // another connection, so repeated calls for one context make the function run several times
    // per change.
    apply();
    if (ThemeManager *manager = ThemeManager::instance())
        QObject::connect(manager, &ThemeManager::themeChanged, context, std::move(apply));
}

void applyTextStyle(QLabel *label, std::function<TextStyle()> style)
{
    if (!label || !style)
        return;
    // The style function is called again for every change, so it should read current() when called
    // and not capture a finished style. The label is also the context, so the connection ends with
    // it and the captured pointer is not used afterwards.
    onThemeChanged(label, [label, style = std::move(style)] { setTextStyle(label, style()); });
}

void setTextStyle(QLabel *label, const TextStyle &style)
{
    // Starts from the label's own font, so an empty family keeps the one it has. The label must
    // not be null here; applyTextStyle checks that before it gets this far.
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    // Without a group argument setColor covers all groups, so a disabled label keeps this colour
    // and does not take the palette's disabled one.
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}
