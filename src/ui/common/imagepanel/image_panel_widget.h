#pragma once

#include "ui/base/base_state.h"
#include "ui/common/upload/file_item.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class NetworkCoverImage;
class QLabel;
class QVBoxLayout;

// One cell record of the panel's grid: an image, or one of the tiles (camera, gallery, add),
// or, with neither, an empty placeholder.
struct ImageItem
{
    FileItemPtr item;
    bool camera = false;
    bool gallery = false;
    bool add = false;

    bool isPlaceholder() const { return !item && !camera && !gallery && !add; }
};

// The images of a panel and what the entry pages ask of them, without widgets.
class ImagePanelState
{
public:
    static constexpr int kMaxImages = 6;

    explicit ImagePanelState(const QList<FileItemPtr> &initial = {}) : m_items(initial) {}

    const QList<FileItemPtr> &items() const { return m_items; }
    QList<FileItemPtr> &mutableItems() { return m_items; }
    // None for an empty panel; otherwise the key of every image that has one, in order.
    std::optional<QStringList> getImageKeys() const;
    // True when every image is in the store or done (an empty panel included).
    bool isImagePrepared() const;

    // The grid's cells for the images: the images, then the tiles (up to 4 images: camera and
    // gallery on phones and tablets, the gallery alone on desktops; 5 images: add on phones and
    // tablets, gallery on desktops; 6: none), padded with placeholders up to 6 from 4 images on.
    static QList<ImageItem> buildCells(const QList<FileItemPtr> &items, bool supportVibrate);

private:
    QList<FileItemPtr> m_items;
};

// One image of the panel: the picture covering a rounded square (the local file, else the
// stored picture through the image cache, else "Error"), a veil whose tap opens the preview, a
// close icon at the top right that removes it, and a spinner while it waits or uploads.
class ImageItemWidget : public QWidget
{
    Q_OBJECT
public:
    ImageItemWidget(FileItemPtr item, std::function<void(const FileItemPtr &)> onRemove,
                    std::function<void(const FileItemPtr &)> onTap, int size, int corner, QWidget *parent = nullptr);

    const FileItemPtr &item() const { return m_item; }
    // The status the cell shows.
    int shownStatus() const { return m_status; }
    int rebuildCount() const { return m_rebuilds; }
    bool showsSpinner() const;
    bool showsError() const;
    bool showsLocalImage() const { return !m_local.isNull(); }
    NetworkCoverImage *networkImage() const { return m_network; }
    QWidget *removeButton() const { return m_remove; }

    // A status report of the queue: rebuilds only when the status differs from the one shown.
    void refreshState(int status, double percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuild();

    FileItemPtr m_item;
    std::function<void(const FileItemPtr &)> m_onRemove;
    std::function<void(const FileItemPtr &)> m_onTap;
    int m_size;
    int m_corner;
    int m_status;
    int m_rebuilds = 0;
    QImage m_local;
    NetworkCoverImage *m_network = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_remove = nullptr;
    bool m_pressed = false;
};

// The image panel of entry pages: a grid of the images with the tiles that pick more, up to
// 6. A picked image is queued for upload at once (FileUploadProcessor); the cells follow the
// queue's reports while the panel lives.
class ImagePanelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePanelWidget(const QList<FileItemPtr> &initial = {}, QWidget *parent = nullptr);
    ~ImagePanelWidget() override;

    ImagePanelState &state() { return m_state; }
    const ImagePanelState &state() const { return m_state; }
    const QList<FileItemPtr> &items() const { return m_state.items(); }
    std::optional<QStringList> getImageKeys() const { return m_state.getImageKeys(); }
    bool isImagePrepared() const { return m_state.isImagePrepared(); }
    void clearImages();

    // 72 on a mobile window, else 120; corners 8 and 16.
    static int getImageItemSize(const QWidget *context);
    static int getImageCorner(const QWidget *context);
    // The end of an entry page's image row: a down arrow while the panel is open; else the
    // panel's count and "张" (nothing for none) and a right arrow.
    static QWidget *buildImageIndicator(const ImagePanelWidget *panel, bool open);
    static QString imageCountText(const ImagePanelWidget *panel);

    // The cells as built (tests).
    QList<ImageItemWidget *> cells() const { return m_cells; }
    QList<QWidget *> tiles() const { return m_tiles; }
    QLabel *maxCountHint() const { return m_hint; }

    // The ways to pick: every one asks for a login first.
    bool _beforeImage();
    QCoro::Task<void> _startCamera();
    QCoro::Task<void> _startChooseImage();
    QCoro::Task<void> _startChooseImageForPC();
    void _chooseImageSource();
    // Adds the picked files (as many as fit) and queues them.
    void _processImage(const QStringList &paths);

Q_SIGNALS:
    // The panel's images changed (added, removed or cleared).
    void imagesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void removeItem(const FileItemPtr &item);
    void openPreview(const FileItemPtr &item);
    void onStatus(const FileItemPtr &item);
    QWidget *_buildAddItem(int size, int corner, const ImageItem &cell);

    ImagePanelState m_state;
    QVBoxLayout *m_column;
    QList<ImageItemWidget *> m_cells;
    QList<QWidget *> m_tiles;
    QList<QWidget *> m_rows;
    QLabel *m_hint = nullptr;
    std::optional<bool> m_builtMobile;
};
