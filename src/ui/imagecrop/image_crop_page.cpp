/*
 * Puts a CropView on a black page, cuts the chosen area into a new file and reports the outcome to
 * the caller once. Both bar buttons end in closeWith(), which stores the result and closes the
 * route. The report itself comes from finish(), reached when the page's state ends, from the
 * destructor, or at once where there is no route to close. crop() wraps this in a coroutine that
 * waits on an object shared with the page's callback.
 */
#include "ui/imagecrop/image_crop_page.h"

#include "core/i18n/s.h"
#include "core/mvp/notifier.h"
#include "core/utils/app_paths.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/imagecrop/crop_view.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

namespace {
ImageCropPage::Cropper &cropperForTests()
{
    static ImageCropPage::Cropper cropper;
    return cropper;
}

// What the awaiting caller and the page share.
struct CropWait
{
    // Both the waiting coroutine and the page's callback hold this object through a shared_ptr, so
    // neither depends on the other living longer.
    ChangeNotifier done;
    ImageCropPage::Result result;
    bool finished = false;
};
} // namespace

ImageCropPage::ImageCropPage(QString path, int width, int height, std::function<void(const Result &)> onResult,
                             QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_width(width), m_height(height), m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("imageCropPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_cancel = PNAppBar::buildSimpleBarAction(
        [this] { cancel(); }, {.title = S::common_cancel(),
                               .titleTextStyle = ThemeManager::current().textTheme.bodyMedium.withColor(Qt::white)
                                                     .withSize(15)
                                                     .withWeight(400)});
    m_cancel->setObjectName(QStringLiteral("imageCropCancel"));
    m_save = PNAppBar::buildSimpleBarAction(
        [this] { _onSaveImage(); }, {.icon = PNIcons::check(), .iconColor = Qt::white, .tooltips = S::common_save()});
    m_save->setObjectName(QStringLiteral("imageCropSave"));
    column->addWidget(new PNAppBar({.leading = m_cancel,
                                    .automaticallyImplyLeading = false,
                                    .actions = {m_save},
                                    .backgroundColor = Qt::black,
                                    .iconColor = Qt::white,
                                    .withDivider = false}));

    auto *body = new QWidget;
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(16, 16, 16, 16);
    // A height of 0 or less falls back to a square frame instead of dividing by zero.
    const qreal ratio = m_height > 0 ? qreal(m_width) / m_height : 1.0;
    m_view = new CropView(m_path, ratio);
    stack->addWidget(m_view, 0, 0);
    auto *hint = new StyledLabel(S::crop_image_tips(), [] { return buildHintTextStyle(Qt::white); });
    hint->setObjectName(QStringLiteral("imageCropHint"));
    // The hint shares the grid cell with the crop view and lies over it; without this, a drag or
    // wheel turn starting on the text would not reach the view.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setContentsMargins(0, 0, 0, 32 - 16);
    stack->addWidget(hint, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(body, 1);
}

ImageCropPage::~ImageCropPage()
{
    // Last resort for a page destroyed without its state ending; after an earlier report this does
    // nothing.
    finish(m_result);
}

void ImageCropPage::setCropperForTests(Cropper cropper)
{
    cropperForTests() = std::move(cropper);
}

QCoro::Task<ImageCropPage::Result> ImageCropPage::crop(const QWidget *context, QString path, int width, int height)
{
    if (const Cropper cropper = cropperForTests())
        co_return co_await cropper(path, width, height);
    auto wait = std::make_shared<CropWait>();
    auto *page = new ImageCropPage(path, width, height, [wait](const Result &result) {
        wait->result = result;
        wait->finished = true;
        // The caller goes on from the event loop, not from inside the closing page.
        QMetaObject::invokeMethod(
            &wait->done, [wait] { wait->done.notifyListeners(); }, Qt::QueuedConnection);
    });
    gotoPage(context, page);
    // A page that has already reported needs no wait. Otherwise the notification cannot slip in
    // between this check and the wait, because it is queued and runs only once control is back in
    // the event loop.
    if (!wait->finished)
        co_await qCoro(&wait->done, &ChangeNotifier::changed);
    co_return wait->result;
}

QString ImageCropPage::cropFolder()
{
    return QDir(AppPaths::cacheDir()).filePath(QStringLiteral("crop"));
}

ImageCropPage::Result ImageCropPage::cropToFile(const QString &path, const QRectF &area, const QSize &output,
                                                const QString &folder)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The area is given in fractions of the upright picture, so sizes are reckoned upright and
    // turned back only for the reader.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? reader.size().transposed() : reader.size();
    if (!upright.isValid() || upright.isEmpty() || area.isEmpty()) {
        qWarning().noquote() << "========= crop: the picture cannot be read:" << reader.errorString();
        return std::nullopt;
    }
    // An upright 3000 x 4000 picture with an area 0.5 wide and an output 600 wide needs a factor
    // of 600 / 1500 = 0.4. It is decoded at 1200 x 1600, requested as 1600 x 1200 if turned, and
    // the cut is 600 wide.
    const QSize sample = CropGeometry::sampleSize(upright, area, output);
    if (sample != upright)
        reader.setScaledSize(turned ? sample.transposed() : sample);
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << "========= crop: the picture cannot be decoded:" << reader.errorString();
        return std::nullopt;
    }
    // The fractions are applied to the size that was really decoded, not to the one requested.
    const QImage cut = image.copy(CropGeometry::areaInPixels(area, image.size()));
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "========= crop: the folder cannot be made";
        return std::nullopt;
    }
    // JPEG cannot hold transparency. The test looks at the image format, not the pixels, so a
    // fully opaque picture with an alpha channel also becomes a PNG.
    const bool png = cut.hasAlphaChannel();
    const QString file = QDir(folder).filePath(QStringLiteral("crop_") + QUuid::createUuid().toString(QUuid::Id128) +
                                               (png ? QStringLiteral(".png") : QStringLiteral(".jpg")));
    QImageWriter writer(file, png ? "png" : "jpeg");
    if (!png)
        writer.setQuality(90);
    if (!writer.write(cut)) {
        qWarning().noquote() << "========= crop: the file cannot be written:" << writer.errorString();
        // A failed write may leave a partial file, and the caller gets no path by which to delete
        // it.
        QFile::remove(file);
        return std::nullopt;
    }
    return file;
}

void ImageCropPage::cancel()
{
    closeWith(std::nullopt);
}

void ImageCropPage::_onSaveImage()
{
    // Stays empty both when there is no area and when cropping fails, so the two cases share the
    // message and the closing below.
    Result result;
    if (const std::optional<QRectF> area = m_view->area())
        result = cropToFile(m_path, *area, outputSize(), cropFolder());
    else
        qWarning().noquote() << "========= crop: no crop area yet";
    if (!result)
        toast(QStringLiteral("图片裁剪失败，请重试"));
    closeWith(result);
}

void ImageCropPage::closeWith(const Result &result)
{
    // Stored before the route is closed, because the state may end during that call and finish()
    // then reads it from here.
    m_result = result;
    if (!closeRoute(this)) // outside a navigator: report at once
        finish(m_result);
}

void ImageCropPage::finish(const Result &result)
{
    if (m_reported)
        return;
    // Set before the callback runs, so a callback that brings the page to its end cannot cause a
    // second report.
    m_reported = true;
    if (m_onResult) {
        // Moved to a local so that the callback and what it captured are released after this one
        // call, not with the page.
        const auto onResult = std::move(m_onResult);
        m_onResult = nullptr;
        onResult(result);
    }
}

void ImageCropPage::onStateEnded()
{
    // Also reached when the page is closed without its buttons; m_result is then still empty and
    // the caller gets no file.
    finish(m_result);
}

void ImageCropPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
