#pragma once

#include "ui/theme/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

// The painted button every shared button builds on: a surface (a colour asked for at every
// paint; none for a flat button) with its corner radius, a veil while hovered or pressed,
// and its content laid out in a centred row. The content never takes the mouse. A click runs
// onPressed when there is one; a button without it does not react but looks the same.
class PNButtonBase : public QAbstractButton
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    explicit PNButtonBase(QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    bool hasOnPressed() const { return bool(m_onPressed); }
    void setSurface(ColorFn surface, qreal radius);
    // The colour of the hover and press veil; the text colour of the look when none.
    void setVeilColor(ColorFn veil) { m_veil = std::move(veil); }
    void setPadding(const QMargins &padding);
    void setMinimumButtonSize(QSize size)
    {
        m_minimum = size;
        updateGeometry();
    }

    // The row that holds the content.
    QHBoxLayout *contentRow() const { return m_row; }
    // Adds a widget to the content row; it ignores the mouse.
    void addContent(QWidget *widget);
    // Adds a plain-text label in the style (asked for again on every change of the look).
    QLabel *addLabel(const QString &text, std::function<TextStyle()> style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter clicks the focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    // What a click does; runs onPressed by default.
    virtual void onClicked();

private:
    std::function<void()> m_onPressed;
    ColorFn m_surface;
    ColorFn m_veil;
    qreal m_radius = 4;
    QSize m_minimum;
    QHBoxLayout *m_row;
};

// The common fields of the shared buttons: a text, or a view shown instead of it, the small
// form, and the press action.
struct AbsPNButton
{
    QString text;
    bool isSmall = false; // the small form (not named "small": a Windows header defines that)
    QWidget *child = nullptr;
    std::function<void()> onPressed;
};

// A tinted button: its content in a colour c on c at 10 % opacity; at least 56 × 28 in
// the small form.
class AbsPNColoredButton : public PNButtonBase
{
    Q_OBJECT
public:
    AbsPNColoredButton(AbsPNButton fields, ColorFn color, QWidget *parent = nullptr);
    bool isSmall() const { return m_small; }

private:
    bool m_small;
};

// In the theme's secondary colour: the secondary actions (cancel, see more, try again) and,
// in the small form, icon buttons.
class PNSecondaryButton : public AbsPNColoredButton
{
    Q_OBJECT
public:
    explicit PNSecondaryButton(AbsPNButton fields, QWidget *parent = nullptr);
    static PNSecondaryButton *createSmall(std::function<void()> onPressed, QWidget *content);
};

// In the theme's error colour: destructive actions.
class PNAlertButton : public AbsPNColoredButton
{
    Q_OBJECT
public:
    explicit PNAlertButton(AbsPNButton fields, QWidget *parent = nullptr);
    static PNAlertButton *createSmall(const QString &text, std::function<void()> onPressed);
};

// A filled button in the secondary colour with corners of 4: the icon (when given) and the
// text in the on-secondary colour, centred.
class PNButtonCommon : public PNButtonBase
{
    Q_OBJECT
public:
    PNButtonCommon(const QString &text, std::function<void()> onPressed, const QIcon &icon = QIcon(),
                   QWidget *parent = nullptr);
};

struct ProcessButtonOptions
{
    bool loading = false;
    QColor bgColor;   // invalid: the theme's secondary colour
    QColor textColor; // invalid: white
    QIcon icon;
    qreal roundCorner = 0; // above 0: the corner radius; else the default shape
    bool fullWidth = true;
    bool withElevation = true;
};

// The main action button of forms. While loading it shows only a spinner and ignores taps;
// it is never shown disabled. Elevated: filled with bgColor, the full width and at least
// 36 high when fullWidth. Flat: a text button as wide as its label whose press highlight
// is bgColor.
class ProcessButton : public PNButtonBase
{
    Q_OBJECT
public:
    ProcessButton(const QString &text, std::function<void()> onPressed, ProcessButtonOptions options = {},
                  QWidget *parent = nullptr);

    bool isLoading() const { return m_options.loading; }
    void setLoading(bool loading);
    QWidget *label() const { return m_label; }
    QWidget *spinner() const { return m_spinner; }
    qreal cornerRadius() const;

protected:
    void onClicked() override;

private:
    ProcessButtonOptions m_options;
    QWidget *m_label;
    QWidget *m_spinner;
};

// A box that holds a button with the margins around it, as forms put their main button under
// their rows.
QWidget *buildButtonBox(QWidget *button, const QMargins &margins);
