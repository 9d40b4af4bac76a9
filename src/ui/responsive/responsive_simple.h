#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

// Shows the mobile child below tablet widths and the other child on tablet and desktop
// widths. Takes ownership of the children.
class ResponsiveSimple : public QWidget
{
    Q_OBJECT
public:
    ResponsiveSimple(QWidget *mobile, QWidget *tabletAndDesktop, QWidget *parent = nullptr);

private:
    QStackedLayout *m_stack;
    QPointer<QWidget> m_mobile;
    QPointer<QWidget> m_large;
};

// The empty spacer after a list's last row: 64 high below tablet widths; on tablet and
// desktop widths 150 high when large, else 64.
class ResponsiveListFooter : public QWidget
{
    Q_OBJECT
public:
    explicit ResponsiveListFooter(bool large = false, QWidget *parent = nullptr);
};

// Builds its content once and shows it full width below tablet widths, centred at 0.8 of
// the width on tablet widths (0.6 in landscape), at 0.6 on desktop widths (0.4 in landscape).
// It asks for the height its content needs at that width, so a resizable scroll area around it
// scrolls instead of squeezing the content.
class WidthResponsiveFrame : public QWidget
{
    Q_OBJECT
public:
    explicit WidthResponsiveFrame(const std::function<QWidget *()> &builder, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_content;
    qreal m_factor = 1.0;
};
