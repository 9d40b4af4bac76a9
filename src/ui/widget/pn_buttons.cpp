/*
 * Implements the shared buttons on one painted base. PNButtonBase holds its content in a row,
 * paints a surface and a veil beneath it, and routes mouse, Space and Enter through the clicked
 * signal to the virtual onClicked(), which runs the stored action. The tinted, filled and loading
 * buttons configure this base in their constructors with colours, sizes, content and action. Theme
 * colours are passed as functions and looked up when called. ProcessButton also swaps its label
 * for a spinner and drops clicks while loading.
 */
#include "ui/widget/pn_buttons.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PNButtonBase::PNButtonBase(QWidget *parent) : QAbstractButton(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(0);
    m_row->setAlignment(Qt::AlignCenter);
    // Makes Qt repaint when the mouse enters or leaves; paintEvent() reads underMouse(), so the
    // veil could otherwise lag behind the mouse.
    setAttribute(Qt::WA_Hover);
    // Focus comes by Tab and not by a click, so a mouse click does not leave the focus veil
    // behind.
    setFocusPolicy(Qt::TabFocus);
    // The virtual method is called at click time, so an override such as ProcessButton's is
    // reached.
    connect(this, &QAbstractButton::clicked, this, [this] { onClicked(); });
}

void PNButtonBase::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out, so holding Enter down clicks once. Nothing of the button is used
    // after click(), as the action may delete it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PNButtonBase::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    // An empty function gives the arrow cursor and, in paintEvent(), no veil; the button stays
    // enabled and can still take the focus.
    setCursor(m_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// With an empty surface function nothing is painted at rest, but the radius still shapes the veil.
void PNButtonBase::setSurface(ColorFn surface, qreal radius)
{
    m_surface = std::move(surface);
    m_radius = radius;
    update();
}

void PNButtonBase::setPadding(const QMargins &padding)
{
    m_row->setContentsMargins(padding);
}

void PNButtonBase::addContent(QWidget *widget)
{
    // Presses on the icon or label go to the button, which would otherwise depend on the child
    // passing them on.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels inside take the colours of their text styles, not the button's text role
    // (children take their roles from the background role they inherit).
    widget->setBackgroundRole(QPalette::Window);
    widget->setForegroundRole(QPalette::WindowText);
    m_row->addWidget(widget, 0, Qt::AlignCenter);
}

QLabel *PNButtonBase::addLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    addContent(label);
    return label;
}

QSize PNButtonBase::sizeHint() const
{
    // The layout's hint includes the padding, and m_minimum only raises it: with a minimum of 64 ×
    // 36, a hint of 90 × 20 becomes 90 × 36. While unset, m_minimum is an invalid size and changes
    // nothing.
    return m_row->sizeHint().expandedTo(m_minimum);
}

QSize PNButtonBase::minimumSizeHint() const
{
    return m_row->minimumSize().expandedTo(m_minimum);
}

void PNButtonBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShapeBorder shape{CornerRadii::all(m_radius), std::nullopt};
    if (m_surface)
        paintShape(p, rect(), shape, m_surface());
    // Pressed wins over hover and focus: alpha 0.16 while down, else 0.07, in place of whatever
    // alpha the colour had. The veil lies over the surface but under the content, since child
    // widgets paint after their parent.
    if (m_onPressed && (isDown() || underMouse() || hasFocus())) {
        QColor veil = m_veil ? m_veil() : ThemeManager::current().textTheme.bodyMedium.color;
        veil.setAlphaF(float(isDown() ? 0.16 : 0.07));
        paintShape(p, rect(), shape, veil);
    }
}

void PNButtonBase::onClicked()
{
    if (m_onPressed) {
        const auto onPressed = m_onPressed; // the action may delete the button
        onPressed();
    }
}

AbsPNColoredButton::AbsPNColoredButton(AbsPNButton fields, ColorFn color, QWidget *parent)
    : PNButtonBase(parent), m_small(fields.isSmall)
{
    // The colour function is copied into the lambda, as it is called at paint time, long after the
    // constructor's arguments are gone.
    setSurface([color] { return withOpacity(color(), 0.1); }, 4);
    setVeilColor(color);
    // A child wins and the text is then not used; adding it to the row makes it a child widget of
    // the button.
    if (fields.child) {
        addContent(fields.child);
    } else {
        const bool small = fields.isSmall;
        addLabel(fields.text, [color, small] {
            const TextTheme &tt = ThemeManager::current().textTheme;
            return (small ? tt.bodySmall : tt.bodyMedium.withSize(14)).withColor(color());
        });
    }
    // The small form cuts the side padding to 8, while the normal one keeps the 16 set by the
    // base.
    if (m_small) {
        setPadding(QMargins(8, 0, 8, 0));
        setMinimumButtonSize(QSize(56, 28));
    } else {
        setMinimumButtonSize(QSize(64, 36));
    }
    setOnPressed(std::move(fields.onPressed));
}

PNSecondaryButton::PNSecondaryButton(AbsPNButton fields, QWidget *parent)
    : AbsPNColoredButton(
          std::move(fields), [] { return ThemeManager::current().scheme.secondary; }, parent)
{}

// Returns a button without a parent; the caller has to place it.
PNSecondaryButton *PNSecondaryButton::createSmall(std::function<void()> onPressed, QWidget *content)
{
    return new PNSecondaryButton({.isSmall = true, .child = content, .onPressed = std::move(onPressed)});
}

PNAlertButton::PNAlertButton(AbsPNButton fields, QWidget *parent)
    : AbsPNColoredButton(
          std::move(fields), [] { return ThemeManager::current().errorColor; }, parent)
{}

PNAlertButton *PNAlertButton::createSmall(const QString &text, std::function<void()> onPressed)
{
    return new PNAlertButton({.text = text, .isSmall = true, .onPressed = std::move(onPressed)});
}

PNButtonCommon::PNButtonCommon(const QString &text, std::function<void()> onPressed, const QIcon &icon, QWidget *parent)
    : PNButtonBase(parent)
{
    setSurface([] { return ThemeManager::current().scheme.secondary; }, 4);
    setVeilColor([] { return ThemeManager::current().scheme.onSecondary; });
    setMinimumButtonSize(QSize(64, 36));
    const auto onSecondary = [] { return ThemeManager::current().scheme.onSecondary; };
    // The row has no spacing, so no gap is added between the icon and the text.
    if (!icon.isNull())
        addContent(new PNIconView(icon, 20, onSecondary));
    addLabel(text, [onSecondary] {
        return ThemeManager::current().textTheme.bodyMedium.withSize(14).withColor(onSecondary());
    });
    setOnPressed(std::move(onPressed));
}

ProcessButton::ProcessButton(const QString &text, std::function<void()> onPressed, ProcessButtonOptions options,
                             QWidget *parent)
    : PNButtonBase(parent), m_options(std::move(options))
{
    // An invalid text colour becomes white once and for all, while an invalid bgColor is looked up
    // in the theme on each call of background.
    const QColor textColor = m_options.textColor.isValid() ? m_options.textColor : QColor(Qt::white);
    const QColor bg = m_options.bgColor;
    const auto background = [bg] { return bg.isValid() ? bg : ThemeManager::current().scheme.secondary; };

    // The label: the icon, a gap of 4 and the text, sized to its content.
    m_label = new QWidget;
    auto *labelRow = new QHBoxLayout(m_label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(4);
    if (!m_options.icon.isNull())
        labelRow->addWidget(new PNIconView(m_options.icon, 20, [textColor] { return textColor; }));
    auto *textLabel = new QLabel(text);
    textLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(textLabel,
                   [textColor] { return ThemeManager::current().textTheme.bodyMedium.withColor(textColor); });
    labelRow->addWidget(textLabel);
    addContent(m_label);

    // Label and spinner both stay in the row for the button's whole life. setLoading() shows one
    // of them, and the hidden one takes no room in the layout.
    m_spinner = new PNCircularProgressIndicator(20, 2, [textColor] { return textColor; });
    addContent(m_spinner);

    if (m_options.withElevation) {
        setSurface(background, cornerRadius());
        setVeilColor([textColor] { return textColor; });
        if (m_options.fullWidth) {
            // The width comes from the parent layout, so the minimum sets only the height of 36.
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            setMinimumButtonSize(QSize(0, 36));
        } else {
            setMinimumButtonSize(QSize(64, 36));
        }
    } else {
        // Without a surface, the veil is the one place where bgColor shows. The fixed policy below
        // holds the button at its size hint.
        setSurface({}, cornerRadius());
        setVeilColor(background);
        setPadding(QMargins(8, 6, 8, 6));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    setOnPressed(std::move(onPressed));
    // Has to follow both addContent() calls: showing a widget that has no parent yet would open it
    // as a window of its own.
    setLoading(m_options.loading);
}

// Zero and negative values fall back to 4: 12 gives 12, 0 gives 4. The constructor can call this
// because m_options is set in its initialiser list.
qreal ProcessButton::cornerRadius() const
{
    return m_options.roundCorner > 0 ? m_options.roundCorner : 4;
}

void ProcessButton::setLoading(bool loading)
{
    m_options.loading = loading;
    m_label->setVisible(!loading);
    m_spinner->setVisible(loading);
    // The label and the spinner can differ in size, so parent layouts are told to ask for the size
    // hint again.
    updateGeometry();
}

void ProcessButton::onClicked()
{
    // The action stays set while loading, so the cursor and the veil remain and the click is
    // dropped here.
    if (m_options.loading)
        return;
    PNButtonBase::onClicked();
}

// The layout makes the button a child of the box, so deleting the box deletes the button too. The
// box itself has no parent yet.
QWidget *buildButtonBox(QWidget *button, const QMargins &margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(button);
    return box;
}
