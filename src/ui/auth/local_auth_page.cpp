/*
 * Shows the unlock panel of a lock type over a blurred picture of the parent's other children. The
 * constructor picks the panel, pushes it into the page's own navigator and passes its results on
 * to the callback. The picture is taken when the page is shown and again shortly after a resize;
 * takeBackground renders, shrinks and blurs it, and paintEvent stretches it over the page beneath
 * a wash of card colour. The blur is a plain image function that runs on the calling thread, so
 * the picture is kept small.
 */
#include "ui/auth/local_auth_page.h"

#include "core/auth/local_auth.h"
#include "core/i18n/s.h"
#include "ui/auth/auth_panel_bio.h"
#include "ui/auth/auth_panel_code.h"
#include "ui/base/navigator.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace {
// The picture beneath is taken at half size: the blur hides the detail anyway.
constexpr qreal kPictureScale = 0.5;
constexpr int kRetakeDelayMs = 120;

// Types 2 and 3 share one panel class and differ only in its flag. Any other type gets an empty
// widget that drops the report, so such a page never gives a result.
QWidget *buildPanel(int type, std::function<void(bool)> report)
{
    switch (type) {
    case 1:
        return new AuthPanelBio(std::move(report));
    case 2:
        return new AuthPanelCode(false, std::move(report));
    case 3:
        return new AuthPanelCode(true, std::move(report));
    default:
        break;
    }
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("authPanelNone"));
    return empty;
}

// One pass of a normalised kernel along the rows (horizontal) or the columns.
QImage blurPass(const QImage &source, const std::vector<float> &kernel, bool horizontal)
{
    // The kernel has an odd length with its peak in the middle: 11 weights give radius 5, and
    // index k + radius runs from 0 to 10.
    const int radius = int(kernel.size() / 2);
    const int w = source.width();
    const int h = source.height();
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Beyond the edge the nearest edge pixel is read again: at x = 0, k = -2 still
                // reads column 0. The weights used thus still add up to 1 and the border does not
                // darken.
                const int sx = horizontal ? qBound(0, x + k, w - 1) : x;
                const int sy = horizontal ? y : qBound(0, y + k, h - 1);
                const QRgb px = reinterpret_cast<const QRgb *>(source.constScanLine(sy))[sx];
                const float f = kernel[size_t(k + radius)];
                a += f * float(qAlpha(px));
                r += f * float(qRed(px));
                g += f * float(qGreen(px));
                b += f * float(qBlue(px));
            }
            // The channels are premultiplied, so a transparent pixel adds no colour of its own to
            // its neighbours. Adding 0.5 before the cut to int rounds to the nearest value.
            dst[x] = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
        }
    }
    return out;
}
} // namespace

QImage gaussianBlur(const QImage &image, qreal sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three standard deviations on each side hold nearly all of the curve's weight. The page
    // passes 3 * 0.5 = 1.5, so the radius is ceil(4.5) = 5 and the kernel has 11 weights.
    const int radius = qMax(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float v = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[size_t(i + radius)] = v;
        sum += v;
    }
    // The sampled, cut-off curve does not add up to 1 by itself; without this division the blur
    // would change the brightness.
    for (float &v : kernel)
        v /= sum;
    // A Gaussian separates into a row pass and a column pass with the same result as the square
    // kernel: at radius 5 that is 22 reads a pixel instead of 121.
    return blurPass(blurPass(source, kernel, true), kernel, false);
}

LocalAuthPage::LocalAuthPage(int securityType, std::function<void(bool)> onResult, QWidget *parent)
    : QWidget(parent), m_type(securityType), m_onResult(std::move(onResult)), m_navigator(new Navigator(this))
{
    setObjectName(QStringLiteral("localAuthPage"));
    // paintEvent covers the whole rectangle, so Qt need not clear it first. A change there that
    // leaves pixels unpainted would break this promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_navigator->setObjectName(QStringLiteral("localAuthNavigator"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_type >= 1 && m_type <= 3 && !isLocalLockProtected()) {
        auto *note = new StyledLabel(S::security_lock_weaker(), [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodySmall.withSize(12).withColor(t.errorColor);
        });
        note->setObjectName(QStringLiteral("localAuthWeakerNote"));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        note->setContentsMargins(16, 12, 16, 0);
        m_weakerNote = note;
        layout->addWidget(note);
    }
    layout->addWidget(m_navigator, 1);

    // The panel keeps this callback, so it holds a guarded pointer and does nothing once the page
    // is gone.
    QPointer<LocalAuthPage> self(this);
    m_panel = buildPanel(m_type, [self](bool success) {
        if (self && self->m_onResult)
            self->m_onResult(success);
    });
    m_navigator->push(m_panel);
    // The panel shows the page's background through it.
    m_panel->setAutoFillBackground(false);
    // Focus given to the page goes on to the panel, where the unlocking takes place.
    setFocusProxy(m_panel);

    // Each resize restarts the timer, so dragging a window edge costs one blur, 120 ms after the
    // last change. Until then paintEvent stretches the old picture to the new size.
    m_retake.setSingleShot(true);
    m_retake.setInterval(kRetakeDelayMs);
    connect(&m_retake, &QTimer::timeout, this, [this] {
        takeBackground();
        update();
    });
}

QWidget *LocalAuthPage::create(int securityType, std::function<void(bool)> onResult)
{
    return new LocalAuthPage(securityType, std::move(onResult));
}

void LocalAuthPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeBackground();
}

void LocalAuthPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden page needs no new picture, since showEvent takes one anyway.
    if (isVisible())
        m_retake.start();
}

void LocalAuthPage::takeBackground()
{
    QWidget *under = parentWidget();
    if (!under || under->size().isEmpty()) {
        m_background = QImage();
        return;
    }
    QImage full(under->size(), QImage::Format_ARGB32_Premultiplied);
    // Places that no child covers keep the parent's window colour instead of uninitialised pixels.
    full.fill(under->palette().color(QPalette::Window));
    const auto *navigator = qobject_cast<Navigator *>(under);
    // Qt keeps child widgets in stacking order, so rendering them in list order puts the upper
    // ones over the lower.
    for (QObject *object : under->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // The page must leave itself out, or its own panel would show up in the blurred picture.
        // Separate windows and hidden children are not part of what lies beneath.
        if (!child || child == this || child->isWindow() || !child->isVisible())
            continue;
        if (navigator && child == navigator->overlay())
            continue;
        child->render(&full, child->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Sigma shrinks with the picture: 1.5 at half size looks like 3 once paintEvent has stretched
    // it back. The lower bound of 1 × 1 keeps the scaled image from being empty.
    const QSize small = (QSizeF(full.size()) * kPictureScale).toSize().expandedTo(QSize(1, 1));
    m_background = gaussianBlur(full.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                kBlurSigma * kPictureScale);
}

void LocalAuthPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &theme = ThemeManager::current();
    // There is no picture without a parent or with an empty one; the plain page colour stands in.
    if (m_background.isNull()) {
        p.fillRect(rect(), theme.scaffoldBackgroundColor);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), m_background);
    }
    p.fillRect(rect(), withOpacity(theme.cardColor, 0.9));
}
