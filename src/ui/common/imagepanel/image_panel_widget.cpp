/*
 * Lays out images in rows of three with tiles for adding more, and hands new files to the upload
 * queue. ImagePanelState holds the list of items; after a change to it ImagePanelWidget::rebuild
 * makes the rows anew and imagesChanged is emitted. The camera, gallery and file pickers are
 * coroutines that end in _processImage, which appends, queues and rebuilds. Reports from the queue
 * come back through onStatus to the cell showing the item, which updates itself without a new
 * layout. Items are shared pointers, so panel, cells and queue see the same status and key.
 */
#include "ui/common/imagepanel/image_panel_widget.h"

#include "core/account/account_manager.h"
#include "core/bean/bill.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "platform/device_info.h"
#include "platform/gui/image_picker.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/common/imagepreview/image_preview_page.h"
#include "ui/common/upload/file_upload_processor.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_simple_dialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
ImagePickOptions pickOptions()
{
    return {.imageQuality = 70, .maxWidth = 1920, .maxHeight = 3400};
}

// The picture of the file covering a square of the pixel side, decoded no larger than needed.
QImage decodeCover(const QString &path, int pixelSide)
{
    QImageReader reader(path);
    // With auto transform read() returns the turned picture, but size() and setScaledSize() still
    // work in the stored orientation. Hence the size is transposed for the calculation and
    // transposed back for the reader.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // This bit is set in all quarter-turn transformations, the 270 degree and mirrored ones
    // included.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.isValid() && pixelSide > 0) {
        // A file stored as 4000x3000 with a quarter turn counts as 3000x4000; for side 144 the
        // cover is 144x192, and the reader is asked for 192x144.
        const QSize cover = size.scaled(pixelSide, pixelSide, Qt::KeepAspectRatioByExpanding);
        // The decoder is only used to shrink. A picture smaller than the square is read at full
        // size and enlarged below.
        if (cover.width() < size.width()) {
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            reader.setScaledSize(turned ? cover.transposed() : cover);
        }
    }
    const QImage image = reader.read();
    if (image.isNull() || pixelSide <= 0)
        return image;
    const QImage scaled = image.scaled(pixelSide, pixelSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Cuts the square from the middle: of 144x192 the rows 24 to 167 remain.
    return scaled.copy((scaled.width() - pixelSide) / 2, (scaled.height() - pixelSide) / 2, pixelSide, pixelSide);
}
} // namespace

// ---- ImagePanelState ----------------------------------------------------------------------------

std::optional<QStringList> ImagePanelState::getImageKeys() const
{
    // An empty panel gives nullopt, while a panel whose items have no key yet gives an empty list,
    // so callers can tell the two apart.
    if (m_items.isEmpty())
        return std::nullopt;
    QStringList keys;
    for (const FileItemPtr &item : m_items) {
        if (!item->fileKey.isEmpty())
            keys << item->fileKey;
    }
    return keys;
}

bool ImagePanelState::isImagePrepared() const
{
    // True for an empty panel as well, as there is nothing to wait for.
    for (const FileItemPtr &item : m_items) {
        if (!item->isPrepared())
            return false;
    }
    return true;
}

QList<ImageItem> ImagePanelState::buildCells(const QList<FileItemPtr> &items, bool supportVibrate)
{
    QList<ImageItem> cells;
    for (const FileItemPtr &item : items)
        cells.append(ImageItem{item});
    // Up to four images leave places for two tiles in two rows of three. With five there is one
    // place left, so with vibration support a single tile stands in for the two; from six on there
    // is none.
    const int count = int(items.size());
    if (count <= 4) {
        if (supportVibrate)
            cells.append(ImageItem{nullptr, true});
        cells.append(ImageItem{nullptr, false, true});
    } else if (count == 5) {
        if (supportVibrate)
            cells.append(ImageItem{nullptr, false, false, true});
        else
            cells.append(ImageItem{nullptr, false, true});
    }
    // Fills up the second row from four images on. Without the placeholders, 4 images and 1 tile
    // would leave two cells in that row, which the stretches would spread out of line with the
    // columns above.
    if (count >= 4) {
        while (cells.size() < kMaxImages)
            cells.append(ImageItem{});
    }
    return cells;
}

// ---- ImageItemWidget ----------------------------------------------------------------------------

ImageItemWidget::ImageItemWidget(FileItemPtr item, std::function<void(const FileItemPtr &)> onRemove,
                                 std::function<void(const FileItemPtr &)> onTap, int size, int corner,
                                 QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_onRemove(std::move(onRemove)), m_onTap(std::move(onTap)),
      m_size(size), m_corner(corner), m_status(m_item->status)
{
    // m_status starts as a copy of the item's status. The item is shared and changes on its own,
    // so this copy is what lets refreshState notice a change.
    setObjectName(QStringLiteral("imagePanelCell"));
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    rebuild();
}

bool ImageItemWidget::showsSpinner() const
{
    // isVisibleTo ignores hidden ancestors, so the answer also holds while the panel itself is not
    // on screen.
    return m_spinner && m_spinner->isVisibleTo(this);
}

bool ImageItemWidget::showsError() const
{
    // The same condition under which paintEvent draws "Error"; it covers a failed upload as well
    // as a file that could not be decoded.
    return m_local.isNull() && !m_network;
}

void ImageItemWidget::refreshState(int status, double percent)
{
    // Reports that only carry new progress end at the status comparison, so they cost no rebuild.
    Q_UNUSED(percent);
    if (status == m_status)
        return;
    m_status = status;
    rebuild();
}

void ImageItemWidget::rebuild()
{
    // Runs at construction and after each change of status. Child widgets are made once and
    // reused, so a repeated call only adjusts what is there.
    ++m_rebuilds;
    const bool desktop = DeviceUtils::isPCDevice();
    if (m_status == FileItem::Failed && !m_item->isUrl()) {
        // A failed image keeps no file: "Error" until the user removes it.
        m_local = QImage();
    } else if (m_item->isLocal()) {
        // Decoded once and kept; later status changes reuse the picture until a failure clears it.
        if (m_local.isNull())
            m_local = decodeCover(m_item->path, int(Responsive::getPixelSize(this, m_size)));
    } else if (m_item->isUrl() && !m_network && m_local.isNull()) {
        // Only made when no local picture is held: a cell that already shows its file keeps it
        // instead of loading the same image over the network.
        m_network = new NetworkCoverImage(Bill::getImageUrls(m_item->fileKey, false), m_corner, this);
        m_network->setObjectName(QStringLiteral("imagePanelNetworkImage"));
        // Lets clicks through to the cell, whose press and release handlers detect the tap.
        m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_network->setOverlay(FontConfigs::getImageOverlay());
        m_network->setGeometry(rect());
        // Keeps the image beneath the spinner and the remove button. The explicit show is needed
        // because a child added to a visible parent stays hidden otherwise.
        m_network->lower();
        m_network->show();
    }
    const bool spinning = !m_item->isUrl() && (m_status == FileItem::Waiting || m_status == FileItem::Uploading);
    if (spinning && !m_spinner) {
        m_spinner = new PNCircularProgressIndicator(16, 2, [] { return QColor(Qt::white); }, this);
        m_spinner->setObjectName(QStringLiteral("imagePanelSpinner"));
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->setFixedSize(16, 16);
        m_spinner->move((m_size - 16) / 2, (m_size - 16) / 2);
    }
    // Also shows a spinner created just above, and hides an earlier one once the upload has ended.
    if (m_spinner)
        m_spinner->setVisible(spinning);
    if (!m_remove) {
        const int iconSize = desktop ? 24 : 16;
        auto *remove = new PNInkWell(this);
        remove->setObjectName(QStringLiteral("imagePanelRemove"));
        // The 8 extra pixels are the margins of 4 on both sides, so the area to tap is 32 on a PC
        // and 24 elsewhere.
        remove->setFixedSize(iconSize + 8, iconSize + 8);
        auto *row = new QHBoxLayout(remove);
        row->setContentsMargins(4, 4, 4, 4);
        row->addWidget(new PNIconView(PNIcons::close(), iconSize, [] { return QColor(Qt::white); }));
        remove->setOnTap([this] {
            if (m_onRemove)
                m_onRemove(m_item);
        });
        remove->move(m_size - remove->width(), 0);
        m_remove = remove;
    }
    // Children created later lie on top, so the button is raised again to stay visible and
    // clickable.
    m_remove->raise();
    update();
}

void ImageItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QPainterPath clip = roundedPath(box, CornerRadii::all(m_corner));
    if (!m_local.isNull()) {
        painter.setClipPath(clip);
        painter.drawImage(box, m_local);
        // The overlay is painted under the same clip as the picture, so it keeps to the rounded
        // corners.
        painter.fillRect(box, FontConfigs::getImageOverlay());
    } else if (!m_network) {
        // Reached only without a network image, which is a child widget and paints itself over the
        // cell.
        painter.fillPath(clip, withOpacity(ThemeManager::current().hintColor, 0.2));
        painter.setPen(ThemeManager::current().textTheme.bodyMedium.color);
        painter.setFont(ThemeManager::current().textTheme.bodyMedium.font(font()));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Error"));
    }
}

void ImageItemWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press that began on this cell and a release still within it; dragging off
    // cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap && m_onTap)
        m_onTap(m_item);
}

// ---- ImagePanelWidget ---------------------------------------------------------------------------

ImagePanelWidget::ImagePanelWidget(const QList<FileItemPtr> &initial, QWidget *parent)
    : QWidget(parent), m_state(initial)
{
    setObjectName(QStringLiteral("imagePanel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 12);
    m_column->setSpacing(0);
    // The stretch stays the last entry of the column: rebuild inserts its rows by index before it,
    // which keeps them at the top.
    m_column->addStretch(1);
    rebuild();
    // The panel follows the queue while it lives; a report after it has gone changes nothing.
    FileUploadProcessor::instance().addCallback(this, [this](const FileItemPtr &item) { onStatus(item); });
}

ImagePanelWidget::~ImagePanelWidget()
{
    FileUploadProcessor::instance().removeCallback(this);
}

int ImagePanelWidget::getImageItemSize(const QWidget *context)
{
    return Responsive::isMobile(context) ? 72 : 120;
}

int ImagePanelWidget::getImageCorner(const QWidget *context)
{
    return Responsive::isMobile(context) ? 8 : 16;
}

QString ImagePanelWidget::imageCountText(const ImagePanelWidget *panel)
{
    // A null panel counts as one without images and gives an empty text.
    const int count = panel ? int(panel->items().size()) : 0;
    return count == 0 ? QString() : QString::number(count) + QStringLiteral("张");
}

QWidget *ImagePanelWidget::buildImageIndicator(const ImagePanelWidget *panel, bool open)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("imageIndicator"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!open) {
        // The count is read once while building, so the indicator has to be built again after
        // imagesChanged to show a new number.
        auto *count = new StyledLabel(imageCountText(panel), [] { return buildHintTextStyle(QColor(), 14); });
        count->setObjectName(QStringLiteral("imageIndicatorCount"));
        row->addWidget(count);
    }
    row->addWidget(new PNIconView(open ? PNIcons::arrowDown() : PNIcons::arrowRight(), 16,
                                  [] { return ThemeManager::current().hintColor; }));
    return box;
}

void ImagePanelWidget::clearImages()
{
    // Only the list is emptied here; uploads already handed to the queue are not cancelled.
    m_state.mutableItems().clear();
    rebuild();
    Q_EMIT imagesChanged();
}

void ImagePanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor's rebuild may have run before the panel had its final window, so the layout
    // is compared again on show.
    if (m_builtMobile != Responsive::isMobile(this))
        rebuild();
}

void ImagePanelWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing rebuilds only when the window crosses between the mobile and the wide layout, not
    // at each step of a drag. The first check guards the dereference of the optional.
    if (m_builtMobile && *m_builtMobile != Responsive::isMobile(this))
        rebuild();
}

void ImagePanelWidget::rebuild()
{
    m_builtMobile = Responsive::isMobile(this);
    // The old rows go later: a tap inside one of them may be what rebuilds.
    auto drop = [this](QWidget *widget) {
        m_column->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    };
    for (QWidget *row : std::as_const(m_rows))
        drop(row);
    // The lists must be emptied with the rows: onStatus walks m_cells and would otherwise reach
    // cells that are about to be deleted.
    m_rows.clear();
    m_cells.clear();
    m_tiles.clear();
    if (m_hint) {
        drop(m_hint);
        m_hint = nullptr;
    }

    const int size = getImageItemSize(this);
    const int corner = getImageCorner(this);
    const QList<ImageItem> cells = ImagePanelState::buildCells(m_state.items(), DeviceUtils::supportVibrate());
    int insertAt = 0;
    // A stretch before the first cell and one after each spread the row evenly: three cells get
    // equal gaps, a single cell stands in the middle.
    for (int start = 0; start < cells.size(); start += 3) {
        auto *rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("imagePanelRow"));
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 12, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        for (int i = start; i < qMin<int>(start + 3, cells.size()); ++i) {
            const ImageItem &cell = cells.at(i);
            QWidget *widget = nullptr;
            if (cell.item) {
                auto *image = new ImageItemWidget(
                    cell.item, [this](const FileItemPtr &item) { removeItem(item); },
                    [this](const FileItemPtr &item) { openPreview(item); }, size, corner);
                m_cells.append(image);
                widget = image;
            } else if (cell.isPlaceholder()) {
                widget = new QWidget;
                widget->setObjectName(QStringLiteral("imagePanelPlaceholder"));
                widget->setFixedSize(size, size);
            } else {
                widget = _buildAddItem(size, corner, cell);
                m_tiles.append(widget);
            }
            row->addWidget(widget, 0, Qt::AlignTop);
            row->addStretch(1);
        }
        // insertAt counts up from 0, so rows keep their order and the hint follows the last of
        // them, ahead of the closing stretch.
        m_column->insertWidget(insertAt++, rowWidget);
        m_rows.append(rowWidget);
    }
    if (m_state.items().size() >= 2) {
        m_hint = new StyledLabel(S::bill_image_max_count(), [] { return buildHintTextStyle(QColor(), 10); });
        m_hint->setObjectName(QStringLiteral("imagePanelMaxCount"));
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setContentsMargins(0, 12, 0, 0);
        m_column->insertWidget(insertAt++, m_hint);
    }
}

QWidget *ImagePanelWidget::_buildAddItem(int size, int corner, const ImageItem &cell)
{
    auto *tile = new PNInkWell;
    tile->setFixedSize(size, size);
    tile->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(corner));
    tile->setSurfaceShape({CornerRadii::all(corner), BorderSide{withOpacity(ThemeManager::current().hintColor, 0.2), 1}});
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addStretch(1);
    QIcon icon;
    QString label;
    // The tile's flags are tested in this order; a cell with neither camera nor gallery set
    // becomes the tile that asks for the source.
    if (cell.camera) {
        tile->setObjectName(QStringLiteral("imagePanelCamera"));
        icon = PNIcons::asset(QStringLiteral("assets/icons/camera.svg"));
        label = S::bill_image_by_camera();
        // The returned task is dropped and the coroutine runs on by itself, which is why it
        // watches over the panel's lifetime with its own guard.
        tile->setOnTap([this] { _startCamera(); });
    } else if (cell.gallery) {
        tile->setObjectName(QStringLiteral("imagePanelGallery"));
        icon = PNIcons::asset(QStringLiteral("assets/icons/image.svg"));
        label = S::bill_image_by_gallery();
        tile->setOnTap([this] {
            if (DeviceUtils::supportVibrate())
                _startChooseImage();
            else
                _startChooseImageForPC();
        });
    } else {
        tile->setObjectName(QStringLiteral("imagePanelAdd"));
        icon = PNIcons::add();
        label = S::bill_image_add();
        tile->setOnTap([this] { _chooseImageSource(); });
    }
    // The limit of 100 separates the two cell sizes: 120 gets the icon of 28 and text of 13, 72
    // gets 22 and 11.
    column->addWidget(new PNIconView(icon, size >= 100 ? 28 : 22, [] { return ThemeManager::current().hintColor; }),
                      0, Qt::AlignHCenter);
    auto *text = new StyledLabel(label, [size] { return buildHintTextStyle(QColor(), size >= 100 ? 13 : 11); });
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return tile;
}

void ImagePanelWidget::removeItem(const FileItemPtr &item)
{
    // Its upload, if any, runs on; the key it gets is in no list.
    m_state.mutableItems().removeOne(item);
    // item may refer to a member of the cell being removed. It stays valid here because rebuild
    // deletes old rows later, not at once.
    rebuild();
    Q_EMIT imagesChanged();
}

void ImagePanelWidget::openPreview(const FileItemPtr &item)
{
    // The item may have left the list since the cell was built; then indexOf gives -1 and no
    // preview opens.
    const int index = int(m_state.items().indexOf(item));
    if (index < 0)
        return;
    ImagePreviewPage::open(this, m_state.items(), index, false);
}

void ImagePanelWidget::onStatus(const FileItemPtr &item)
{
    // The cell is found by pointer identity. A report for an item removed from this panel, or
    // queued from elsewhere, matches no cell and is ignored.
    for (ImageItemWidget *cell : std::as_const(m_cells)) {
        if (cell->item() == item) {
            cell->refreshState(item->status, item->percent);
            return;
        }
    }
}

bool ImagePanelWidget::_beforeImage()
{
    // A false result ends the calling coroutine before a picker opens.
    return AccountManager::instance().checkLogin();
}

QCoro::Task<void> ImagePanelWidget::_startCamera()
{
    if (!_beforeImage())
        co_return;
    // The panel can be destroyed while the coroutine is suspended, so the guard is checked after
    // the wait before any member is touched.
    QPointer guard(this);
    const ImagePickResult photo = co_await ImagePicker::instance().takePhoto(this, pickOptions());
    if (!guard)
        co_return;
    // Any failure leads to the permission notice, whatever its cause; the error text goes to the
    // log. A result that is neither Failed nor Picked ends silently.
    if (photo.status == ImagePickResult::Status::Failed) {
        qWarning().noquote() << "========= camera failed:" << photo.error;
        onNoCameraPermission(this);
        co_return;
    }
    if (photo.status == ImagePickResult::Status::Picked)
        _processImage({photo.path});
}

QCoro::Task<void> ImagePanelWidget::_startChooseImage()
{
    if (!_beforeImage())
        co_return;
    QPointer guard(this);
    bool multiple = true;
    // On iOS several images can be chosen only from major version 14 on: 13 gives false, 14 true.
    // Other systems keep true and skip the wait.
    if (DeviceInfo::instance().os() == OsKind::IOS) {
        const int major = co_await getIosSystemVersionInt();
        // Each wait needs its own check, as the panel may disappear during the version query as
        // well as during the picking.
        if (!guard)
            co_return;
        multiple = major > 13;
    }
    const ImagesPickResult picked = co_await ImagePicker::instance().pickImages(this, multiple, pickOptions());
    if (!guard)
        co_return;
    if (picked.status == ImagePickResult::Status::Failed) {
        qWarning().noquote() << "========= gallery failed:" << picked.error;
        onNoImagePermission(this);
        co_return;
    }
    if (!picked.paths.isEmpty())
        _processImage(picked.paths);
}

QCoro::Task<void> ImagePanelWidget::_startChooseImageForPC()
{
    if (!_beforeImage())
        co_return;
    QPointer guard(this);
    // Unlike _startChooseImage this asks for multiple selection without looking at the system
    // version.
    const ImagesPickResult picked = co_await ImagePicker::instance().pickImages(this, true, pickOptions());
    if (!guard)
        co_return;
    if (picked.status == ImagePickResult::Status::Failed) {
        qWarning().noquote() << "========= file pick failed:" << picked.error;
        onNoImagePermission(this);
        co_return;
    }
    if (!picked.paths.isEmpty())
        _processImage(picked.paths);
}

void ImagePanelWidget::_chooseImageSource()
{
    // The options need the handle to close the dialog, but showSimpleDialog returns it only after
    // they exist. They share an empty handle that is filled in at the end.
    auto handle = std::make_shared<RouteHandle>();
    QPointer guard(this);
    auto *camera = new PNSimpleDialogOption(
        S::bill_image_by_camera(),
        [handle, guard] {
            // The dialog closes first, so the picker does not open on top of it.
            handle->close();
            if (guard)
                guard->_startCamera();
        },
        true);
    camera->setObjectName(QStringLiteral("imageSourceCamera"));
    auto *gallery = new PNSimpleDialogOption(
        S::bill_image_by_gallery(),
        [handle, guard] {
            handle->close();
            if (guard)
                guard->_startChooseImage();
        },
        true);
    gallery->setObjectName(QStringLiteral("imageSourceGallery"));
    auto *cancel = new PNSimpleDialogOptionCancel;
    cancel->setObjectName(QStringLiteral("imageSourceCancel"));
    *handle = showSimpleDialog(this, {new PNSimpleDialogTitle(S::common_option()), camera, gallery, cancel});
}

void ImagePanelWidget::_processImage(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const RouteHandle loading = showLoadingDialog(this, true);
    // Paths beyond the free places are dropped without notice: with room for two, the first two of
    // five are taken. qMax keeps the count from going negative, which mid would read as "all the
    // rest".
    const int room = qMax(0, ImagePanelState::kMaxImages - int(m_state.items().size()));
    QList<FileItemPtr> added;
    for (const QString &path : paths.mid(0, room)) {
        qDebug().noquote() << "========= picked image size" << QFileInfo(path).size();
        const FileItemPtr item = FileItem::picked(path);
        m_state.mutableItems().append(item);
        added.append(item);
    }
    // Queued before the cells exist. A report arriving in between finds no cell, but nothing is
    // lost, since the new cell reads the item's current status when built.
    if (!added.isEmpty())
        FileUploadProcessor::instance().addUploadFiles(added);
    rebuild();
    loading.close();
    // Emitted last, when list and cells agree, and only if a path was actually taken.
    if (!added.isEmpty())
        Q_EMIT imagesChanged();
}
