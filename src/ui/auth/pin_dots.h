#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// The positions of a four-digit entry: one mark for each digit typed, one open circle for
// each position still free. The digits themselves are never drawn.
class PinDots : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QSize box;         // the place of one position
        int filledSize;    // icon size of a typed position
        bool checkMarks;   // a typed position is a check in a filled circle, else a plain dot
        int openSize;      // icon size of a free position
        std::function<QColor()> filledColor;
        std::function<QColor()> openColor;
    };
    // The lock's PIN panel: filled check circles (20, the secondary colour) and circles (20,
    // the hint colour at alpha 77), 8 of space on either side of each.
    static Look unlockLook();
    // The PIN setter: a dot (16, the secondary colour) for each digit typed and grey
    // circles (16) for the free positions, each in a 24 × 24 box.
    static Look setterLook();

    explicit PinDots(Look look, int length = 4, QWidget *parent = nullptr);

    int filled() const { return m_filled; }
    int length() const { return m_length; }
    void setFilled(int filled);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    int m_length;
    int m_filled = 0;
};
