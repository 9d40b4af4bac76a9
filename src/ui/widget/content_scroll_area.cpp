/*
 * Provides a scroll area whose size hints follow its content, and two builders for a page's
 * primary scroll area. heightForWidth does the measuring for ContentScrollArea and sizeHint builds
 * on it; a layout request from the content makes the surrounding layout ask for both again.
 */
#include "ui/widget/content_scroll_area.h"

#include "ui/responsive/compat_scroll_controller.h"

#include <QEvent>

namespace {
constexpr int kExpandedHeight = 4000;
} // namespace

ContentScrollArea::ContentScrollArea(QWidget *content, bool expand, QWidget *parent)
    : QScrollArea(parent), m_expand(expand)
{
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the content's background filling on, so it is switched off
    // after that call.
    content->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, expand ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    CompatScrollController::adaptive(this);
}

int ContentScrollArea::heightForWidth(int width) const
{
    if (m_expand)
        return kExpandedHeight;
    const QWidget *content = widget();
    if (!content)
        return 0;
    const int h = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return h + 2 * frameWidth();
}

// QScrollArea::setWidget installs the area as an event filter on its content, which is how the
// content's events arrive here.
bool ContentScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_expand && watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize ContentScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    const int w = content ? content->sizeHint().width() : 0;
    // The height depends on the width, so the present width is used and the content's hinted width
    // only when that is 0.
    return QSize(w, m_expand ? kExpandedHeight : heightForWidth(width() > 0 ? width() : w));
}

QSize ContentScrollArea::minimumSizeHint() const
{
    // A zero minimum lets a layout make the area smaller than its content, which then scrolls.
    return QSize(0, 0);
}

QScrollArea *buildPrimaryScrollArea(const QString &objectName)
{
    auto *area = new QScrollArea;
    area->setObjectName(objectName);
    area->setProperty("pnPrimaryScroll", true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QScrollArea *buildPrimaryScrollArea(QWidget *body, const QString &objectName)
{
    QScrollArea *area = buildPrimaryScrollArea(objectName);
    body->setAutoFillBackground(false);
    area->setWidget(body);
    return area;
}
