/*
 * Re-encodes pictures at a given quality, from bytes in memory or from a file that may also be
 * scaled down. The static functions do the decoding, scaling and encoding synchronously, and the
 * desktop coroutines only wrap them. The fake runs the same functions after a gate that can hold
 * calls back or make them fail.
 */
#include "platform/gui/image_compressor.h"

#include "platform/service_instance.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {
std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // An encoder that reports success but leaves no bytes is treated as a failure, so callers
    // never get an empty result.
    if (!writer.write(image) || out.isEmpty())
        return std::nullopt;
    return out;
}
} // namespace

ImageCompressor &ImageCompressor::instance()
{
    return serviceInstance<ImageCompressor, DesktopImageCompressor>();
}

void ImageCompressor::setInstance(std::unique_ptr<ImageCompressor> compressor)
{
    serviceSlot<ImageCompressor>() = std::move(compressor);
}

std::optional<QByteArray> ImageCompressor::reencodeJpeg(const QByteArray &bytes, int quality)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image = QImage::fromData(bytes);
    // Undecodable input is handed back as it came, so a result here does not prove that the bytes
    // are JPEG.
    if (image.isNull())
        return bytes;
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: what was see-through becomes white, not black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // drawImage() sizes a picture by its pixel ratio. With a ratio of 2 on the picture alone
        // it would cover only a quarter of the canvas, so both must match.
        flat.setDevicePixelRatio(image.devicePixelRatio());
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    return encode(image, "jpeg", quality);
}

QSize ImageCompressor::scaledSize(const QSize &picture, int minWidth, int minHeight)
{
    if (picture.isEmpty() || minWidth <= 0 || minHeight <= 0)
        return picture;
    // The smaller ratio keeps both sides at or above their minimum. For 4000x3000 with minimums
    // 1920 and 1080 the ratios are about 2.08 and 2.78; dividing by 2.08 gives 1920x1440. A
    // 4000x100 picture has a ratio below 1 and keeps its size.
    const qreal ratio = qMin(qreal(picture.width()) / minWidth, qreal(picture.height()) / minHeight);
    if (ratio <= 1)
        return picture;
    return QSize(qMax(1, int(std::lround(picture.width() / ratio))), qMax(1, int(std::lround(picture.height() / ratio))));
}

std::optional<QByteArray> ImageCompressor::compressPicture(const QString &path, int quality, int minWidth,
                                                           int minHeight, CompressFormat format)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file while reading, so the size measured below is that
    // of the upright picture, with width and height already swapped where needed.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize target = scaledSize(image.size(), minWidth, minHeight);
    // The target already has the right proportions, so the aspect ratio is ignored to get exactly
    // that size.
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // WebP depends on an installed image plugin. Without it the picture falls through to JPEG, so
    // a caller asking for WebP can receive JPEG.
    if (format == CompressFormat::WebP && QImageWriter::supportedImageFormats().contains("webp"))
        return encode(image, "webp", quality);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    return encode(image, "jpeg", quality);
}

QCoro::Task<std::optional<QByteArray>> DesktopImageCompressor::compressBytes(QByteArray bytes, int quality)
{
    co_return reencodeJpeg(bytes, quality);
}

QCoro::Task<std::optional<QByteArray>> DesktopImageCompressor::compressFile(QString path, int quality, int minWidth,
                                                                            int minHeight, CompressFormat format)
{
    co_return compressPicture(path, quality, minWidth, minHeight, format);
}

void FakeImageCompressor::release()
{
    // Cleared before the signal, so calls made by code that resumes from it are not held again.
    hold = false;
    Q_EMIT released();
}

QCoro::Task<bool> FakeImageCompressor::waitAndCheck()
{
    if (hold) {
        ++m_waiting;
        co_await qCoro(this, &FakeImageCompressor::released);
        --m_waiting;
    }
    // Checked after the wait, so failures can still be set while calls are held. Each failing call
    // uses up one: with 2, two calls fail and the third goes through.
    if (failNext > 0) {
        --failNext;
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QByteArray>> FakeImageCompressor::compressBytes(QByteArray bytes, int quality)
{
    // Recorded before the wait, so a test can see a held call; the zeros mark that bytes are not
    // scaled.
    calls.append({QStringLiteral("bytes"), QString(), quality, 0, 0, CompressFormat::Jpeg});
    const bool go = co_await waitAndCheck();
    if (!go)
        co_return std::nullopt;
    co_return reencodeJpeg(bytes, quality);
}

QCoro::Task<std::optional<QByteArray>> FakeImageCompressor::compressFile(QString path, int quality, int minWidth,
                                                                         int minHeight, CompressFormat format)
{
    calls.append({QStringLiteral("file"), path, quality, minWidth, minHeight, format});
    const bool go = co_await waitAndCheck();
    if (!go)
        co_return std::nullopt;
    co_return compressPicture(path, quality, minWidth, minHeight, format);
}
