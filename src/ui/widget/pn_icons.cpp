/*
 * Loads the program's SVG icons and pictures from the built-in resources and paints them at the
 * screen's pixel density. The icon functions share one path builder, which registers the resources
 * before a path is used. Recolouring runs through tintedPixmap(), which turns logical into device
 * pixels, and tintImage(), which swaps the colour but keeps the transparency. The icon widget
 * repeats that at every paint, while the picture widget keeps an SVG renderer and takes its fixed
 * size from the picture's proportions.
 */
#include "ui/widget/pn_icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resource macro requires.
static void initAssetResources()
{
    // The initialiser of a function's static variable runs once, on the first call, so later calls
    // cost only a check.
    static const bool done = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    Q_UNUSED(done)
}

QString PNIcons::assetResource(const QString &path)
{
    // Must come before the path is handed out: a ":/" path resolves only among registered
    // resources.
    initAssetResources();
    return QStringLiteral(":/") + path;
}

QIcon PNIcons::asset(const QString &path)
{
    return QIcon(assetResource(path));
}

QIcon PNIcons::back()
{
    return asset(QStringLiteral("assets/icons/back.svg"));
}

QIcon PNIcons::close()
{
    return asset(QStringLiteral("assets/icons/close.svg"));
}

QIcon PNIcons::refresh()
{
    return asset(QStringLiteral("assets/icons/refresh.svg"));
}

QIcon PNIcons::check()
{
    return asset(QStringLiteral("assets/icons/check.svg"));
}

QIcon PNIcons::arrowRight()
{
    return asset(QStringLiteral("assets/icons/arrow_right.svg"));
}

QIcon PNIcons::arrowDown()
{
    return asset(QStringLiteral("assets/icons/arrow_down.svg"));
}

QIcon PNIcons::add()
{
    return asset(QStringLiteral("assets/icons/add.svg"));
}

QIcon PNIcons::visibilityOff()
{
    return asset(QStringLiteral("assets/icons/visibility_off.svg"));
}

QIcon PNIcons::sort()
{
    return asset(QStringLiteral("assets/icons/sort.svg"));
}

// A flag on its pole: a bill's flags.
QIcon PNIcons::flag()
{
    return asset(QStringLiteral("assets/icons/flag.svg"));
}

QIcon PNIcons::help()
{
    return asset(QStringLiteral("assets/icons/help.svg"));
}

QIcon PNIcons::moreVert()
{
    return asset(QStringLiteral("assets/icons/more_vert.svg"));
}

QIcon PNIcons::moreHoriz()
{
    return asset(QStringLiteral("assets/icons/more_horiz.svg"));
}

QIcon PNIcons::checkCircle()
{
    return asset(QStringLiteral("assets/icons/check_circle.svg"));
}

QIcon PNIcons::selectAll()
{
    return asset(QStringLiteral("assets/icons/select_all.svg"));
}

QIcon PNIcons::doneAll()
{
    return asset(QStringLiteral("assets/icons/done_all.svg"));
}

QIcon PNIcons::statistics()
{
    return asset(QStringLiteral("assets/icons/statistics.svg"));
}

QIcon PNIcons::people()
{
    return asset(QStringLiteral("assets/icons/people.svg"));
}

QIcon PNIcons::dragHandle()
{
    return asset(QStringLiteral("assets/icons/drag_handle.svg"));
}

QIcon PNIcons::settings()
{
    return asset(QStringLiteral("assets/icons/settings.svg"));
}

QIcon PNIcons::search()
{
    return asset(QStringLiteral("assets/icons/search.svg"));
}

QImage tintImage(const QImage &source, const QSize &size, const QColor &color)
{
    // The result can be smaller than the size asked for: a 48x24 source for 24x24 becomes 24x12.
    // The format needs an alpha channel, because the tint below works on it.
    QImage out = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (color.isValid()) {
        QPainter p(&out);
        // SourceIn multiplies the fill by the alpha already in the image, so clear pixels stay
        // clear and smooth edges stay smooth.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), color);
    }
    return out;
}

QPixmap tintedPixmap(const QIcon &icon, const QSize &logicalSize, qreal dpr, const QColor &color)
{
    // A logical 24x24 at a ratio of 1.5 is 36x36 device pixels. QIcon may return another size than
    // asked, which tintImage() then scales to fit.
    const QSize px = (QSizeF(logicalSize) * dpr).toSize();
    QPixmap pixmap = QPixmap::fromImage(tintImage(icon.pixmap(px).toImage(), px, color));
    // Makes the 36 device pixels of the example cover 24 logical ones when drawn.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

PNIconView::PNIconView(const QIcon &icon, int size, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_color(std::move(color))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so an icon on a tappable surface does not
    // block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PNIconView::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void PNIconView::paintEvent(QPaintEvent *)
{
    if (m_icon.isNull())
        return;
    QPainter p(this);
    // Calling an empty std::function throws, hence the check; the invalid colour given instead
    // leaves the icon untinted.
    const QPixmap pixmap = tintedPixmap(m_icon, size(), devicePixelRatioF(), m_color ? m_color() : QColor());
    const QSizeF shown = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), pixmap);
}

// Returns a widget even when the asset cannot be opened or parsed; isValid() is then false and
// nothing is painted.
SvgPicture *SvgPicture::asset(const QString &path, QSize size, QWidget *parent)
{
    auto *picture = new SvgPicture(size, parent);
    QFile file(PNIcons::assetResource(path));
    if (file.open(QIODevice::ReadOnly))
        picture->load(file.readAll());
    return picture;
}

SvgPicture::SvgPicture(QSize size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applySize();
}

// Defined here because the unique_ptr needs the complete QSvgRenderer type to delete it, and the
// header only declares that class.
SvgPicture::~SvgPicture() = default;

bool SvgPicture::load(const QByteArray &data)
{
    auto renderer = std::make_unique<QSvgRenderer>(data);
    if (!renderer->isValid()) {
        // Unreadable data also drops the picture shown before; the widget keeps its present size.
        m_renderer.reset();
        update();
        return false;
    }
    m_renderer = std::move(renderer);
    // The proportions are known only now, so a free side is worked out again.
    applySize();
    update();
    return true;
}

bool SvgPicture::isValid() const
{
    return m_renderer && m_renderer->isValid();
}

QSize SvgPicture::sizeHint() const
{
    QSize s = m_size;
    const QSizeF natural = isValid() ? QSizeF(m_renderer->defaultSize()) : QSizeF(1, 1);
    // With a size of 0x60 and a natural size of 200x100 the width becomes 120. Before a picture is
    // loaded the ratio is 1:1, and two zero sides stay zero. The qMax keeps the division away from
    // zero.
    if (s.width() <= 0 && s.height() > 0)
        s.setWidth(qRound(s.height() * natural.width() / qMax<qreal>(1, natural.height())));
    else if (s.height() <= 0 && s.width() > 0)
        s.setHeight(qRound(s.width() * natural.height() / qMax<qreal>(1, natural.width())));
    return s;
}

void SvgPicture::applySize()
{
    setFixedSize(sizeHint());
}

void SvgPicture::paintEvent(QPaintEvent *)
{
    if (!isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF natural = m_renderer->defaultSize();
    QSizeF shown = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Where no proportionate size comes out, the picture fills the whole widget.
    if (shown.isEmpty())
        shown = size();
    m_renderer->render(&p, QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
}
