/*
 * Provides a list row that reports taps by mouse or keyboard through one signal, and a builder
 * that fills its right side and connects an action. Without an action the row still emits the
 * signal, but gets no hand cursor and no keyboard focus policy.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/theme_builder.h"
#include "ui/theme/theme_manager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

PNListTitle::PNListTitle(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title)), m_trailing(trailing)
{
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ThemeManager::current().listTilePadding);
    m_title->setTextFormat(Qt::PlainText);
    applyTextStyle(m_title, [] { return ThemeManager::current().textTheme.bodyMedium; });
    row->addWidget(m_title, 1);
    if (trailing)
        row->addWidget(trailing);
}

void PNListTitle::mousePressEvent(QMouseEvent *event)
{
    // Remembers a left press for the release handler. Accepting the event keeps it from passing on
    // to the parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PNListTitle::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs press and release of the left button with the release inside the row, so
    // dragging off cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT clicked();
}

// Return, Enter and Space act as a tap; other keys go to the base class.
void PNListTitle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

ThemeData AppTheme::build(bool darkMode)
{
    return ThemeBuilder::getThemeData(darkMode ? -1 : 0);
}

PNListTitle *AppTheme::buildListTitle(const QString &title, const QString &trailingText, ListTitleOptions options)
{
    QWidget *trailing = options.trailingWidget;
    if (!trailing) {
        auto *label = new QLabel(trailingText);
        label->setTextFormat(Qt::PlainText);
        // Copied into the lambda, since the options are gone when the style is evaluated again
        // later.
        const std::optional<TextStyle> style = options.trailingStyle;
        applyTextStyle(label,
                       [style] { return style ? *style : ThemeManager::current().textTheme.bodyMedium.withSize(14); });
        trailing = label;
    }
    auto *tile = new PNListTitle(title, trailing);
    if (options.onTap) {
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(tile, &PNListTitle::clicked, tile, [onTap = std::move(options.onTap)] { onTap(); });
    }
    return tile;
}
