#pragma once

#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CropView;
class PNAppBar;

// Cuts a picked picture to the aspect ratio of an output size before it is uploaded: a black
// page with "取消" on the left of its bar (closes with no result), a done icon on the right
// (crops and closes with the file), the crop view and a hint under it. The cropped picture is
// a new file in the program's cache folder ("crop/"), which the caller deletes; its pixel
// size follows from the part chosen, at most the output size. A crop that fails shows
// "图片裁剪失败，请重试" and closes with no result. The page reports exactly once, also when it
// is closed in another way (no result then).
class ImageCropPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using Result = std::optional<QString>;

    ImageCropPage(QString path, int width, int height, std::function<void(const Result &)> onResult,
                  QWidget *parent = nullptr);
    ~ImageCropPage() override;

    // Pushes the page over the context and completes with what it closed with. A stand-in set
    // with setCropperForTests answers instead, without a page.
    static QCoro::Task<Result> crop(const QWidget *context, QString path, int width, int height);
    using Cropper = std::function<QCoro::Task<Result>(QString path, int width, int height)>;
    static void setCropperForTests(Cropper cropper);

    // Cuts the area (fractions of the upright picture) out of the picture file, sampled so
    // that it comes out at most the output size, into a new file in the folder (PNG for a
    // picture with transparency, else JPEG). None when the file cannot be read or written.
    static Result cropToFile(const QString &path, const QRectF &area, const QSize &output, const QString &folder);
    // Where cropped files go.
    static QString cropFolder();

    const QString &path() const { return m_path; }
    QSize outputSize() const { return QSize(m_width, m_height); }
    CropView *cropView() const { return m_view; }
    QWidget *cancelButton() const { return m_cancel; }
    QWidget *saveButton() const { return m_save; }

    // What the two bar buttons do.
    void cancel();
    void _onSaveImage();

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateEnded() override;

private:
    // Closes the page with the result; the result is reported once the page's state ends.
    void closeWith(const Result &result);
    void finish(const Result &result);

    QString m_path;
    int m_width;
    int m_height;
    std::function<void(const Result &)> m_onResult;
    Result m_result; // what the page closes with
    bool m_reported = false;
    CropView *m_view;
    QWidget *m_cancel;
    QWidget *m_save;
};
