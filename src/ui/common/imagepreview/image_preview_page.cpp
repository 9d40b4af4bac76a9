/*
 * Shows a list of pictures one at a time, with zooming, panning, paging and saving. The page owns
 * the list, the current index and the results per index, while the view only draws the picture or
 * text it is given and keeps zoom and offset in range. Each change of index goes through
 * showCurrent, which takes a stored result, decodes a local file on the spot, or starts a remote
 * load that calls showCurrent again when it ends. Mouse and wheel input on the view is caught by
 * the page's event filter, so gestures and keys end in the same methods.
 */
#include "ui/common/imagepreview/image_preview_page.h"

#include "core/bean/bill.h"
#include "core/i18n/s.h"
#include "core/network/image_cache.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "platform/gui/file_saver.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Pictures are decoded at most this large on their longer side: enough for the largest zoom
// of a large window, never a camera's full size.
constexpr int kMaxDecodedSide = 4096;
// A press that moves less than this is a tap.
constexpr qreal kTapSlop = 8;
// A sideways drag of at least this pages.
constexpr qreal kSwipeDistance = 60;
// Zooming in from 1 gives 1.25, 1.56, 1.95, 2.44 and then 2.5, where setZoom cuts off 3.05.
// Zooming out from there gives 2, 1.6, 1.28, 1.02 and 1, so the way back passes through other
// values.
constexpr qreal kZoomStep = 1.25;

// Takes the reader before anything has been read, since the scaled size must be set ahead of
// read(). Returns a null image when decoding fails, which the callers record as a failure.
QImage decodeBounded(QImageReader &reader)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An 8000x6000 picture is decoded at 4096x3072. The bounding box is square, so a picture that
    // is turned by its orientation data afterwards still fits. When the reader cannot tell the
    // size beforehand, the picture is decoded unscaled.
    if (size.isValid() && qMax(size.width(), size.height()) > kMaxDecodedSide)
        reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    return reader.read();
}

QImage decodeFile(const QString &path)
{
    QImageReader reader(path);
    return decodeBounded(reader);
}

QImage decodeBytes(const QByteArray &bytes)
{
    // QBuffer wants a pointer to a non-const array, hence the copy, which shares its data with the
    // original. Array and buffer are declared before the reader because it reads through both of
    // them.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeBounded(reader);
}

// Looked up on each call instead of being stored, so a style lambda gets the colour of the theme
// current when it runs.
QColor hintColor()
{
    return ThemeManager::current().hintColor;
}
} // namespace

// ---- ImagePreviewView ---------------------------------------------------------------------------

ImagePreviewView::ImagePreviewView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imagePreviewView"));
    m_spinner = new PNActivityIndicator(32, [] { return QColor(Qt::white); }, this);
    m_spinner->setObjectName(QStringLiteral("imagePreviewSpinner"));
    // Spinner and label let the mouse through, so a press on them lands on the view, where the
    // page's event filter sees it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("imagePreviewText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(m_text, [] { return ThemeManager::current().textTheme.bodyMedium.withColor(hintColor()); });
    m_text->hide();
}

QString ImagePreviewView::text() const
{
    // isVisibleTo asks whether the label is hidden within the view, so the answer is right even
    // before the view itself is on screen.
    return m_text->isVisibleTo(this) ? m_text->text() : QString();
}

void ImagePreviewView::showLoading()
{
    m_phase = Phase::Loading;
    m_image = QImage();
    m_text->hide();
    m_spinner->show();
    update();
}

void ImagePreviewView::showImage(const QImage &image)
{
    m_phase = Phase::Shown;
    m_image = image;
    m_spinner->hide();
    m_text->hide();
    update();
}

void ImagePreviewView::showFailed(const QString &reason)
{
    m_phase = Phase::Failed;
    m_image = QImage();
    m_spinner->hide();
    m_text->setText(QStringLiteral("加载失败 ") + reason);
    m_text->show();
    // The label's height depends on its text, so it is laid out again after each new text.
    // resizeEvent ignores its argument, which makes the null pointer harmless here.
    resizeEvent(nullptr);
    update();
}

void ImagePreviewView::showNone()
{
    m_phase = Phase::None;
    m_image = QImage();
    m_spinner->hide();
    m_text->setText(QStringLiteral("NONE"));
    m_text->show();
    resizeEvent(nullptr);
    update();
}

// Fits the picture to the view, multiplies by the zoom and centres it, shifted by the offset. In a
// 400x300 view an 800x400 picture fits as 400x200; at zoom 1.25 it is 500x250 with its corner at
// (-50, 25).
QRectF ImagePreviewView::imageRect() const
{
    if (m_image.isNull())
        return QRectF();
    const QSizeF picture = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const QSizeF fitted = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_zoom;
    const QPointF centre = QRectF(rect()).center() + m_offset;
    return QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

void ImagePreviewView::setZoom(qreal zoom)
{
    m_zoom = qBound(ImagePreviewPage::kMinZoom, zoom, ImagePreviewPage::kMaxZoom);
    // A smaller zoom leaves less room to move, so the old offset may now be out of range and has
    // to be clamped after the zoom is set.
    clampOffset();
    update();
}

void ImagePreviewView::moveBy(const QPointF &delta)
{
    m_offset += delta;
    clampOffset();
    update();
}

void ImagePreviewView::clampOffset()
{
    // The picture may move as far as its zoomed part reaches beyond the view, no further.
    if (m_image.isNull()) {
        m_offset = QPointF();
        return;
    }
    // The size must be worked out as in imageRect, or the limits would not match what is drawn. A
    // 500x250 result in a 400x300 view may move 50 either way sideways and not at all vertically.
    // At zoom 1 both limits are 0, which forces the picture back to the centre.
    const QSizeF picture = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const QSizeF fitted = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_zoom;
    const qreal maxX = qMax<qreal>(0, (fitted.width() - width()) / 2);
    const qreal maxY = qMax<qreal>(0, (fitted.height() - height()) / 2);
    m_offset = QPointF(qBound(-maxX, m_offset.x(), maxX), qBound(-maxY, m_offset.y(), maxY));
}

void ImagePreviewView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), m_image);
}

void ImagePreviewView::resizeEvent(QResizeEvent *)
{
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // Leaves 24 on each side of the text; the width stays at 0 in a view narrower than 48.
    const int textWidth = qMax(0, width() - 48);
    const int textHeight = m_text->heightForWidth(textWidth) > 0 ? m_text->heightForWidth(textWidth)
                                                                 : m_text->sizeHint().height();
    m_text->setGeometry(24, (height() - textHeight) / 2, textWidth, textHeight);
    clampOffset();
}

// ---- ImagePreviewPage ---------------------------------------------------------------------------

ImagePreviewPage::ImagePreviewPage(QList<FileItemPtr> images, int initialIndex, bool saveAllowed, QWidget *parent)
    : QWidget(parent), m_images(std::move(images)), m_saveAllowed(saveAllowed)
{
    setObjectName(QStringLiteral("imagePreviewPage"));
    setFocusPolicy(Qt::StrongFocus);
    // An index outside the list is moved to the nearest end: 7 in a list of three becomes 2. This
    // comes before the title is built, as titleText reads m_index.
    m_index = m_images.isEmpty() ? 0 : qBound(0, initialIndex, int(m_images.size()) - 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QList<QWidget *> actions;
    if (m_saveAllowed) {
        m_save = PNAppBar::buildSimpleBarAction(
            [this] { _saveImage(); },
            {.title = S::common_save(),
             .titleTextStyle = ThemeManager::current().textTheme.bodyMedium.withColor(hintColor()).withSize(16)});
        m_save->setObjectName(QStringLiteral("imagePreviewSave"));
        actions << m_save;
    }
    auto *title = m_title = new StyledLabel(titleText(), [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(hintColor()).withSize(17).withWeight(500);
    });
    title->setObjectName(QStringLiteral("imagePreviewTitle"));
    m_appBar = new PNAppBar({.leadingIcon = PNIcons::close(),
                             .titleWidget = title,
                             .actions = actions,
                             .backgroundColor = Qt::transparent,
                             .iconColor = hintColor(),
                             .withDivider = false,
                             .centerTitle = true});
    m_appBar->setObjectName(QStringLiteral("imagePreviewBar"));
    column->addWidget(m_appBar);

    m_view = new ImagePreviewView;
    // The view has no mouse handling of its own; the page handles its presses, moves and wheel
    // turns in eventFilter.
    m_view->installEventFilter(this);
    column->addWidget(m_view, 1);
    showCurrent();
}

RouteHandle ImagePreviewPage::open(const QWidget *context, const QList<FileItemPtr> &images, int initialIndex,
                                   bool saveAllowed)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        qWarning() << "========= ImagePreviewPage without a navigator";
        return {};
    }
    auto *page = new ImagePreviewPage(images, initialIndex, saveAllowed);
    ModalOptions options;
    // The barrier is transparent because the page paints its own black background.
    options.barrierColor = QColor(0, 0, 0, 0);
    RouteHandle handle = navigator->showModal(page, std::move(options));
    // Key events go to the focused widget, so without this the paging and zoom keys would not
    // reach the page on opening.
    page->setFocus();
    return handle;
}

QWidget *ImagePreviewPage::closeButton() const
{
    return m_appBar->leadingWidget();
}

QString ImagePreviewPage::titleText() const
{
    // The index counts from 0 and the title from 1: index 2 of five images reads "3/5", and an
    // empty list reads "0/0".
    return QStringLiteral("%1/%2").arg(m_images.isEmpty() ? 0 : m_index + 1).arg(m_images.size());
}

QString ImagePreviewPage::addressOf(const FileItem &item)
{
    if (!item.url.isEmpty())
        return item.url;
    if (!item.fileKey.isEmpty())
        return Bill::getImageUrls(item.fileKey, false);
    return QString();
}

void ImagePreviewPage::setCurrentIndex(int index)
{
    // Paging past either end lands here and does nothing, so nextPage and previousPage need no
    // checks and the list does not wrap round.
    if (index < 0 || index >= m_images.size() || index == m_index)
        return;
    // Must be set first, since titleText and showCurrent both read it.
    m_index = index;
    m_title->setText(titleText());
    showCurrent();
}

void ImagePreviewPage::zoomIn()
{
    m_view->setZoom(m_view->zoom() * kZoomStep);
}

void ImagePreviewPage::zoomOut()
{
    m_view->setZoom(m_view->zoom() / kZoomStep);
}

// Resets zoom and offset, then shows the current index from what is known of it. Results are kept
// by index for the life of the page, which works because the list does not change after
// construction. A failure is kept too, so paging back to it shows the text without another try.
void ImagePreviewPage::showCurrent()
{
    m_view->setZoom(kMinZoom);
    m_view->moveBy(-m_view->offset());
    if (m_images.isEmpty()) {
        m_view->showNone();
        return;
    }
    const int index = m_index;
    if (m_loaded.contains(index)) {
        m_view->showImage(m_loaded.value(index));
        return;
    }
    if (m_failed.contains(index)) {
        m_view->showFailed(m_failed.value(index));
        return;
    }
    const FileItem &item = *m_images.at(index);
    if (item.isLocal()) {
        const QImage image = decodeFile(item.path);
        if (image.isNull())
            m_failed.insert(index, QString());
        else
            m_loaded.insert(index, image);
        // The result is now in one of the two tables, so this second call ends at a lookup above
        // and goes no deeper.
        showCurrent();
        return;
    }
    if (item.isUrl()) {
        // The spinner goes up before the load starts, because a load that finishes without
        // suspending shows its own result, which the spinner would then replace. An index already
        // in m_loading only gets the spinner, so paging away and back does not fetch twice.
        m_view->showLoading();
        if (!m_loading.contains(index))
            loadRemote(index, addressOf(item));
        return;
    }
    m_view->showNone();
}

// Takes the address by value, as the coroutine may go on after the caller's string is gone. The
// guard tells whether the page still exists after the wait; no member may be touched before that
// check.
QCoro::Task<void> ImagePreviewPage::loadRemote(int index, QString address)
{
    QPointer guard(this);
    m_loading.insert(index);
    const std::optional<QByteArray> bytes = co_await ImageCache::instance().fetch(address);
    if (!guard)
        co_return; // the preview closed meanwhile
    m_loading.remove(index);
    const QImage image = bytes ? decodeBytes(*bytes) : QImage();
    if (image.isNull())
        m_failed.insert(index, QString());
    else
        m_loaded.insert(index, image);
    // The user may have paged on during the wait. The result is stored either way, but the view is
    // only touched when it still shows this index.
    if (index == m_index)
        showCurrent();
}

QCoro::Task<bool> ImagePreviewPage::_requestPermission()
{
    if (DeviceUtils::isPCDevice())
        co_return true;
    co_return co_await FileSaver::instance().requestStoragePermission();
}

// Asks for permission on phones and tablets, takes the bytes from the cache and hands them to the
// saver for the platform. Each way out after the loading dialog opens has to close it.
QCoro::Task<void> ImagePreviewPage::_saveImage()
{
    if (m_images.isEmpty())
        co_return;
    QPointer guard(this);
    const bool desktop = DeviceUtils::isPCDevice();
    if (!desktop) {
        const bool granted = co_await _requestPermission();
        if (!guard || !granted)
            co_return;
    }
    const RouteHandle loading = showLoadingDialog(this, false);
    // Read after the permission answer, so it is the picture shown at that moment. The bytes stay
    // in the coroutine's frame and so outlive the waits below.
    const std::optional<QByteArray> bytes = ImageCache::instance().lookup(addressOf(*m_images.at(m_index)));
    if (!bytes) {
        qWarning().noquote() << "========= save image: the picture is not in the cache";
        loading.close();
        co_return;
    }
    const QString name = QStringLiteral("PN") + QString::number(Clock::nowSeconds());
    if (desktop) {
        // After this wait, and the one for the gallery, only locals and free functions are used,
        // so the guard need not be checked again. An outcome other than Saved or Failed shows no
        // message.
        const FileSaveOutcome outcome = co_await FileSaver::instance().saveFile(window(), name, *bytes);
        if (outcome == FileSaveOutcome::Saved)
            toast(QStringLiteral("图片已保存！"));
        else if (outcome == FileSaveOutcome::Failed) {
            qWarning().noquote() << "========= save image: the file could not be written";
            toast(QStringLiteral("图片保存失败"));
        }
    } else {
        const QVariantMap answer = co_await FileSaver::instance().saveToGallery(*bytes, name);
        if (answer.contains(QStringLiteral("isSuccess")))
            toast(QStringLiteral("图片已保存！"));
    }
    loading.close();
}

void ImagePreviewPage::close()
{
    closeRoute(this);
}

void ImagePreviewPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void ImagePreviewPage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so the unshifted key zooms in as well.
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_0:
        m_view->setZoom(kMinZoom);
        break;
    default:
        // The base class ignores the event, so keys not used here can travel on to the parent.
        // Returning at once keeps the accept below from stopping them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImagePreviewPage::wheelEvent(QWheelEvent *event)
{
    // Only the sign counts: each event is one zoom step however far the wheel turned, and a purely
    // sideways turn changes nothing.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        zoomIn();
    else if (delta < 0)
        zoomOut();
    event->accept();
}

bool ImagePreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        // m_pressAt stays put to measure the whole gesture, while m_lastMove follows the pointer
        // to give the step between two moves.
        m_dragged = false;
        m_pressAt = m_lastMove = mouse->position();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Stays set until the next press, so dragging out and back to the start does not count as
        // a tap. A move of (5, 2) adds up to 7 and is still a tap; (5, 3) makes 8 and is a drag.
        if ((mouse->position() - m_pressAt).manhattanLength() >= kTapSlop)
            m_dragged = true;
        // A zoomed picture follows the pointer; at zoom 1 the drag is left for the release to
        // judge as a swipe.
        if (m_view->zoom() > kMinZoom)
            m_view->moveBy(mouse->position() - m_lastMove);
        m_lastMove = mouse->position();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        const QPointF moved = mouse->position() - m_pressAt;
        // A tap closes the preview at any zoom. A swipe counts only at the smallest zoom, where it
        // cannot be meant as panning, and must be more sideways than vertical: (-80, 20) pages,
        // (-80, 90) does not.
        if (!m_dragged && moved.manhattanLength() < kTapSlop) {
            close();
        } else if (m_view->zoom() <= kMinZoom && qAbs(moved.x()) >= kSwipeDistance && qAbs(moved.x()) > qAbs(moved.y())) {
            // Dragging to the left brings in the next picture, as if pulling it from the right.
            if (moved.x() < 0)
                nextPage();
            else
                previousPage();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
