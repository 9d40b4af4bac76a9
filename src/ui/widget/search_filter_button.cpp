/*
 * Shows a filter's title and arrow in one colour, worked out by foreground() from the open and
 * highlighted flags. The setters change a flag and call restyle(), which recolours the label and
 * repaints the arrow; the arrow asks for the colour while painting. A tap only runs the callback
 * and does not change the open state: the owner does that through setOpen().
 */
#include "ui/widget/search_filter_button.h"

#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

// The drop-down arrow, turned up while the panel is open.
class SearchFilterArrow : public QWidget
{
public:
    explicit SearchFilterArrow(std::function<QColor()> color) : m_color(std::move(color)) { setFixedSize(16, 16); }
    bool up = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (up) {
            // Turning by 180 degrees about the origin would put the picture outside the widget.
            // Moving the origin to the bottom right corner first brings it back: (0, 0) lands on
            // (16, 16) and (16, 16) on (0, 0).
            p.translate(width(), height());
            p.rotate(180);
        }
        p.drawPixmap(0, 0, tintedPixmap(PNIcons::arrowDown(), size(), devicePixelRatioF(), m_color()));
    }

private:
    std::function<QColor()> m_color;
};

SearchFilterButton::SearchFilterButton(const QString &title, std::function<void()> onTap, QWidget *parent)
    : PNInkWell(parent), m_label(new QLabel(title)),
      m_arrow(new SearchFilterArrow([this] { return foreground(); }))
{
    setObjectName(QStringLiteral("searchFilterButton"));
    // A title that contains markup characters is shown as written.
    m_label->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(2);
    row->addStretch(1);
    row->addWidget(m_label);
    row->addWidget(m_arrow);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOnTap([this, onTap = std::move(onTap)] {
        // Clearing the focus first lets a field being edited handle its focus-out before the
        // callback runs.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        if (onTap)
            onTap();
    });
    onThemeChanged(this, [this] { restyle(); });
}

void SearchFilterButton::setTitle(const QString &title)
{
    m_label->setText(title);
}

QString SearchFilterButton::title() const
{
    return m_label->text();
}

void SearchFilterButton::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    // Must be set before restyle(), which schedules the arrow's repaint.
    m_arrow->up = open;
    restyle();
}

void SearchFilterButton::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    restyle();
}

bool SearchFilterButton::arrowUp() const
{
    return m_arrow->up;
}

QColor SearchFilterButton::foreground() const
{
    if (m_open || m_highlighted)
        return ThemeManager::current().scheme.secondary;
    return FontConfigs::getTextColorMain();
}

void SearchFilterButton::restyle()
{
    const TextStyle style = ThemeManager::current().textTheme.bodyMedium.withColor(foreground());
    m_label->setFont(style.font(m_label->font()));
    // Changing a copy of the label's palette leaves its other colour roles as they were.
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, style.color);
    m_label->setPalette(p);
    // The arrow stores no colour, only the function that gives it, so a repaint is enough to
    // recolour it.
    m_arrow->update();
    update();
}
