#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

// The flat button of the application dialogs: a surface with corners of radius 8 and the
// label centred, padded 16 left and right and 6 top and bottom. Colours are asked for at
// every paint, so the button follows changes of the look.
class PNDialogButton : public QAbstractButton
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;
    PNDialogButton(const QString &label, ColorFn surface, ColorFn textColor, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter clicks the focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    ColorFn m_surface;
    ColorFn m_textColor;
};
