/*
 * Provides widgets that adapt to the size of the whole window: a switch between two children at
 * the tablet width, a list footer with a varying height, and a frame that centres its content at a
 * share of its own width. Each creates a WindowSizeFollower whose callback asks Responsive for the
 * decision. In the frame, window changes and its own resizes both end in place(), which uses the
 * factor stored last.
 */
#include "ui/responsive/responsive_simple.h"

#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_watcher.h"

#include <QStackedLayout>

ResponsiveSimple::ResponsiveSimple(QWidget *mobile, QWidget *tabletAndDesktop, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_mobile(mobile), m_large(tabletAndDesktop)
{
    m_stack->addWidget(mobile);
    m_stack->addWidget(tabletAndDesktop);
    new WindowSizeFollower(this, [this](const QSizeF &window) {
        QWidget *child =
            Responsive::isDesktop(window) || Responsive::isTablet(window) ? m_large.data() : m_mobile.data();
        if (m_stack->currentWidget() != child)
            m_stack->setCurrentWidget(child);
    });
}

ResponsiveListFooter::ResponsiveListFooter(bool large, QWidget *parent) : QWidget(parent)
{
    // Holds until the follower reports a window size.
    setFixedHeight(64);
    new WindowSizeFollower(
        this, [this, large](const QSizeF &window) { setFixedHeight(Responsive::listFooterHeight(window, large)); });
}

WidthResponsiveFrame::WidthResponsiveFrame(const std::function<QWidget *()> &builder, QWidget *parent)
    : QWidget(parent), m_content(builder ? builder() : nullptr)
{
    if (m_content) {
        m_content->setParent(this);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(m_content->hasHeightForWidth());
        setSizePolicy(policy);
    }
    new WindowSizeFollower(this, [this](const QSizeF &window) {
        const qreal factor = Responsive::widthFrameFactor(window);
        // The content's height can depend on its width, so a new factor has to make the parent
        // layout ask for the size again.
        if (!qFuzzyCompare(factor, m_factor)) {
            m_factor = factor;
            updateGeometry();
        }
        place();
    });
}

QSize WidthResponsiveFrame::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize();
}

QSize WidthResponsiveFrame::minimumSizeHint() const
{
    // A minimum width of 0 lets the frame become narrower than its content's minimum; only the
    // height is passed on.
    return m_content ? QSize(0, m_content->minimumSizeHint().height()) : QSize(0, 0);
}

bool WidthResponsiveFrame::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

int WidthResponsiveFrame::heightForWidth(int width) const
{
    // Asks for the height at the width the content will really get: a frame 1000 wide at factor
    // 0.6 asks for 600. Without content, -1 tells Qt that height does not depend on width.
    return m_content ? m_content->heightForWidth(qRound(width * m_factor)) : -1;
}

void WidthResponsiveFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void WidthResponsiveFrame::place()
{
    if (!m_content)
        return;
    // Uses the same rounding as heightForWidth, so the height asked for matches the width set. At
    // 1000 wide and factor 0.6 the content is 600 wide and starts at x = 200.
    const int w = qRound(width() * m_factor);
    m_content->setGeometry((width() - w) / 2, 0, w, height());
}
