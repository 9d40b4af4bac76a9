/*
 * Sets up a flat, fixed-size button whose label and veil take their colours from the current theme
 * through functions rather than stored values.
 */
#include "ui/auth/auth_text_button.h"

#include "ui/theme/theme_manager.h"

#include <QLabel>

AuthTextButton::AuthTextButton(const QString &text, std::function<void()> onPressed, bool underline, QWidget *parent)
    : PNButtonBase(parent), m_text(text)
{
    setSurface({}, 4);
    setVeilColor([] { return ThemeManager::current().scheme.secondary; });
    setPadding(QMargins(8, 6, 8, 6));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QLabel *label = addLabel(text, [underline] {
        const ThemeData &t = ThemeManager::current();
        return underline ? t.textTheme.bodyLarge.withSize(14) : t.textTheme.bodyMedium.withSize(14).withColor(t.scheme.secondary);
    });
    if (underline) {
        // The underline is not part of the text style, so it is put on the label's font
        // separately, now and again after a theme change.
        const auto underlineFont = [label] {
            QFont font = label->font();
            font.setUnderline(true);
            label->setFont(font);
        };
        underlineFont();
        onThemeChanged(label, underlineFont);
    }
    setOnPressed(std::move(onPressed));
}
