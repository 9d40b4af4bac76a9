#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <functional>

class QGridLayout;
class WindowSizeFollower;

// One key of the lock's keypad: a circle 68 across with a thin border in the hint colour at
// 0.2 opacity and a veil while pressed, holding a digit (24, weight 500), a picture tinted in
// the large body text colour (24 × 24) or the help mark. It never takes the focus: the keypad
// keeps it for the keyboard.
class AuthKeyButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 68;
    enum class Content { Digit, Picture, Help };

    static AuthKeyButton *digit(QChar digit, QWidget *parent = nullptr);
    static AuthKeyButton *picture(const QIcon &icon, QWidget *parent = nullptr);
    static AuthKeyButton *help(QWidget *parent = nullptr);

    Content content() const { return m_content; }
    QSize sizeHint() const override { return QSize(kDiameter, kDiameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    AuthKeyButton(Content content, QWidget *parent);

    Content m_content;
    QIcon m_icon;
};

// The lock's keypad: 1 2 3 / 4 5 6 / 7 8 9 / (extra key) 0 (delete), the gaps between keys and
// rows 16 on a phone layout, 24 on a tablet layout and 32 on a desktop layout. Where the
// system has a hardware keyboard it listens to it while it has the focus: Backspace and
// Delete act as the delete key, the keys 0 to 9 (the digit row and the number pad) as the
// digit keys; every other key is left alone. Nothing typed is written anywhere but to the
// callbacks.
class AuthKeypad : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(QChar)> onDigit;
        std::function<void()> onDelete;
        std::function<void()> onExtra;
    };
    AuthKeypad(AuthKeyButton *extraKey, Callbacks callbacks, QWidget *parent = nullptr);

    AuthKeyButton *digitKey(int digit) const { return m_digits.value(digit); }
    AuthKeyButton *extraKey() const { return m_extra; }
    AuthKeyButton *deleteKey() const { return m_delete; }
    int gap() const;

    // The gap between keys and between rows for a window width.
    static int gapFor(qreal windowWidth);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Callbacks m_callbacks;
    QList<AuthKeyButton *> m_digits;
    AuthKeyButton *m_extra;
    AuthKeyButton *m_delete;
    QGridLayout *m_grid;
};
