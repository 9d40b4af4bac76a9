#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class Navigator;

// What the user sees while the local lock holds the program closed: the whole window in the
// card colour at 90 % over a blurred picture of what lies beneath, with the unlock panel of
// the lock type (1 biometrics; 2 the PIN; 3 the PIN with biometrics; any other type shows
// nothing). Every result of the panel goes on to onResult unchanged (true: passed), so it
// may report false several times and true once. The page holds a navigator of its own, so
// the error sheet its panels open lies over the panel, inside the lock. Where the lock is kept
// in the plain settings file (no protected credential store answers), a line at the top says
// that the lock protects less there.
class LocalAuthPage : public QWidget
{
    Q_OBJECT
public:
    LocalAuthPage(int securityType, std::function<void(bool)> onResult = {}, QWidget *parent = nullptr);

    // Makes the page as the application shell's lock-page factory does.
    static QWidget *create(int securityType, std::function<void(bool)> onResult);

    int securityType() const { return m_type; }
    // The unlock panel (an empty view for a type without one).
    QWidget *panel() const { return m_panel; }
    // The page's own navigator, where its sheets open.
    Navigator *navigator() const { return m_navigator; }
    // The line saying the lock is weaker here; null where the lock is protected.
    QWidget *weakerNote() const { return m_weakerNote; }
    // The blurred picture of what lay beneath when it was last taken (at a reduced scale).
    QImage background() const { return m_background; }

    // The standard deviation, in logical pixels, of the blur over what lies beneath.
    static constexpr qreal kBlurSigma = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeBackground();

    int m_type;
    std::function<void(bool)> m_onResult;
    Navigator *m_navigator;
    QWidget *m_panel;
    QWidget *m_weakerNote = nullptr;
    QImage m_background;
    QTimer m_retake;
};

// A Gaussian blur of the image with the standard deviation in pixels (none for 0 or less).
QImage gaussianBlur(const QImage &image, qreal sigma);
