#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// The format of a phone's compressed picture.
enum class CompressFormat { Jpeg, WebP };

// Makes pictures smaller before they are uploaded; the caller awaits the bytes.
class ImageCompressor
{
public:
    virtual ~ImageCompressor() = default;

    // Desktops: decodes the bytes and re-encodes them as JPEG at the quality (1 to 100), PNG
    // input included. Bytes that are no picture come back unchanged; no bytes give none.
    virtual QCoro::Task<std::optional<QByteArray>> compressBytes(QByteArray bytes, int quality) = 0;
    // Phones and tablets: the file's picture, scaled down (never up) as far as both sides stay
    // at least the minimum, in the format at the quality. None when the file is no picture or
    // cannot be encoded.
    virtual QCoro::Task<std::optional<QByteArray>> compressFile(QString path, int quality, int minWidth,
                                                                int minHeight, CompressFormat format) = 0;

    // The program's compressor: the desktop's unless a test installed another.
    static ImageCompressor &instance();
    // Pass nullptr to return to the desktop compressor.
    static void setInstance(std::unique_ptr<ImageCompressor> compressor);

    // The work itself, on the calling thread.
    static std::optional<QByteArray> reencodeJpeg(const QByteArray &bytes, int quality);
    static std::optional<QByteArray> compressPicture(const QString &path, int quality, int minWidth, int minHeight,
                                                     CompressFormat format);
    // The size a picture is scaled down to: divided by the smaller of its ratios to the
    // minimum sides, when that is above 1.
    static QSize scaledSize(const QSize &picture, int minWidth, int minHeight);
};

// Decodes and encodes with the toolkit's image codecs.
class DesktopImageCompressor : public ImageCompressor
{
public:
    QCoro::Task<std::optional<QByteArray>> compressBytes(QByteArray bytes, int quality) override;
    QCoro::Task<std::optional<QByteArray>> compressFile(QString path, int quality, int minWidth, int minHeight,
                                                        CompressFormat format) override;
};

// A compressor for tests: records every call and does the work of the desktop's on the
// calling thread; while held, each call waits until release(). failNext makes calls give none.
class FakeImageCompressor : public QObject, public ImageCompressor
{
    Q_OBJECT
public:
    struct Call
    {
        QString kind; // "bytes" or "file"
        QString path; // the file of a file call
        int quality = 0;
        int minWidth = 0;
        int minHeight = 0;
        CompressFormat format = CompressFormat::Jpeg;
    };

    QList<Call> calls;
    bool hold = false;
    int failNext = 0;
    // Calls waiting for release().
    int waiting() const { return m_waiting; }
    void release();

    QCoro::Task<std::optional<QByteArray>> compressBytes(QByteArray bytes, int quality) override;
    QCoro::Task<std::optional<QByteArray>> compressFile(QString path, int quality, int minWidth, int minHeight,
                                                        CompressFormat format) override;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<bool> waitAndCheck();
    int m_waiting = 0;
};
