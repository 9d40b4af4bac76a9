#pragma once

#include "ui/base/base_state.h"
#include "ui/base/navigator.h"
#include "ui/common/upload/file_item.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QWidget>

class PNAppBar;
class QLabel;

// One page of the preview: the picture fitted into the view, zoomed about its centre and
// moved by the offset; while it loads a spinner, when it cannot be had a text.
class ImagePreviewView : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { Loading, Shown, Failed, None };

    explicit ImagePreviewView(QWidget *parent = nullptr);

    void showLoading();
    void showImage(const QImage &image);
    // "加载失败 " and the reason when there is one.
    void showFailed(const QString &reason);
    // An item with no picture at all: "NONE".
    void showNone();

    Phase phase() const { return m_phase; }
    const QImage &image() const { return m_image; }
    QString text() const;
    // Where the picture is drawn at the zoom and offset.
    QRectF imageRect() const;
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    QPointF offset() const { return m_offset; }
    void moveBy(const QPointF &delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clampOffset();

    Phase m_phase = Phase::Loading;
    QImage m_image;
    qreal m_zoom = 1;
    QPointF m_offset;
    QWidget *m_spinner;
    QLabel *m_text;
};

// The images of a list full screen, one at a time: a black page with a close icon, the title
// "<index>/<count>" and, when saving is allowed, "保存" in its bar. Left and right arrow keys
// (or a sideways drag) page, the wheel and the + and - keys zoom from 1 to 2.5, a tap on the
// picture or Esc closes it. Local items show their file, the others their address through the
// image cache; "NONE" for an item with neither. Saving hands the shown picture, as the cache
// holds it, to the file saver (desktops) or the gallery (phones and tablets) under "PN" and the
// time in seconds.
class ImagePreviewPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    static constexpr qreal kMinZoom = 1.0;
    static constexpr qreal kMaxZoom = 2.5;

    ImagePreviewPage(QList<FileItemPtr> images, int initialIndex, bool saveAllowed, QWidget *parent = nullptr);

    // Opens the preview over whatever the context is in (a page, a sheet or a dialog), at the
    // index, as a layer that lets nothing through.
    static RouteHandle open(const QWidget *context, const QList<FileItemPtr> &images, int initialIndex,
                            bool saveAllowed);

    int currentIndex() const { return m_index; }
    int count() const { return int(m_images.size()); }
    QString titleText() const;
    QLabel *titleLabel() const { return m_title; }
    bool saveAllowed() const { return m_saveAllowed; }
    PNAppBar *appBar() const { return m_appBar; }
    QWidget *closeButton() const;
    QWidget *saveButton() const { return m_save; }
    ImagePreviewView *view() const { return m_view; }

    void setCurrentIndex(int index);
    void nextPage() { setCurrentIndex(m_index + 1); }
    void previousPage() { setCurrentIndex(m_index - 1); }
    void zoomIn();
    void zoomOut();

    QCoro::Task<void> _saveImage();
    // Desktops need no permission; phones and tablets ask for the storage permission.
    QCoro::Task<bool> _requestPermission();
    // The address an item's picture is saved from and shown by: its url, else the full-size
    // address of its key; empty for neither.
    static QString addressOf(const FileItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCurrent();
    QCoro::Task<void> loadRemote(int index, QString address);
    void close();

    QList<FileItemPtr> m_images;
    int m_index = 0;
    bool m_saveAllowed;
    PNAppBar *m_appBar;
    QLabel *m_title;
    QWidget *m_save = nullptr;
    ImagePreviewView *m_view;
    // What each page has loaded: the picture, or a failure's text.
    QHash<int, QImage> m_loaded;
    QHash<int, QString> m_failed;
    QSet<int> m_loading;
    QPointF m_pressAt;
    QPointF m_lastMove;
    bool m_pressed = false;
    bool m_dragged = false;
};
