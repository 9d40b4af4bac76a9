/*
 * Shows the covers a book can have as a two-column grid and reports the one tapped. The cover
 * addresses are kept as a JSON array in one key-value row; a successful fetch rewrites that row
 * and restarts the refresh interval. placeRows puts the fixed tiles, custom picture and plain
 * cover, ahead of the listed ones. A tap on a listed or plain cover only calls m_callback, which
 * has to close the sheet itself, whereas the custom path closes the sheet first and then calls
 * m_onCustomImage.
 */
#include "ui/book/choose_book_cover_sheet.h"

#include "core/config/api_configs.h"
#include "core/db/kv_dao.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/book/book_functions.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 8;

// The plain tile's face: the card colour inside a 2-pixel border in the divider colour.
class PlainCoverFace : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = ThemeManager::current();
        QPainter p(this);
        p.fillRect(rect(), t.cardColor);
        p.setPen(QPen(t.dividerColor, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the line it draws, so the rectangle is inset by half its width. On
        // a face 100 wide the edges lie at 1 and 99, and the strokes cover 0 to 2 and 98 to 100,
        // all inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A tappable tile that holds its face below a top margin.
PNInkWell *buildTile(QWidget *face, int topMargin, std::function<void()> onTap)
{
    auto *tile = new PNInkWell;
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, topMargin, 0, 0);
    layout->addWidget(face);
    tile->setOnTap(std::move(onTap));
    return tile;
}

// The face's text, centred over it.
QWidget *withCentredText(QWidget *face, const QString &text, std::function<QColor()> color)
{
    auto *stack = new QGridLayout(face);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *label = new StyledLabel(
        text, [color] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700).withColor(color()); });
    label->setAlignment(Qt::AlignCenter);
    // The label lies over the face and would otherwise take the clicks meant for the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(label, 0, 0, Qt::AlignCenter);
    return face;
}
} // namespace

// Without onCustomImage the grid leaves out the custom tile.
ChooseBookCoverSheet::ChooseBookCoverSheet(std::function<void(const QString &)> callback,
                                           std::function<void()> onCustomImage, QWidget *parent)
    : AbsListSheetState<QString>({}, parent), m_callback(std::move(callback)), m_onCustomImage(std::move(onCustomImage))
{
    setObjectName(QStringLiteral("chooseBookCoverSheet"));
}

QString ChooseBookCoverSheet::customSampleUrl()
{
    return ApiConfigs::getResourceUrl(QStringLiteral("custom_book_cover.jpg")) + QStringLiteral("!headerimages2");
}

// A missing row gives an empty list, not nullopt, and so does text that is not a JSON array;
// entries that are not strings are skipped. needRefresh then asks for a fetch because there are no
// items.
QCoro::Task<std::optional<QList<QString>>> ChooseBookCoverSheet::loadFromDB()
{
    QList<QString> covers;
    const std::optional<KeyValue> row = KVDao().findById(kCoversKey);
    if (row && row->value) {
        const QJsonArray array = QJsonDocument::fromJson(row->value->toUtf8()).array();
        for (const QJsonValue &value : array) {
            if (value.isString())
                covers << value.toString();
        }
    }
    co_return covers;
}

// Judges by the items the sheet holds, not by the argument. An empty sheet fetches even within the
// refresh interval.
QCoro::Task<bool> ChooseBookCoverSheet::needRefresh(QList<QString>)
{
    co_return items().isEmpty() || isExpired(ThrottleKeys::bookCover, kRefreshIntervalMs);
}

// A failed request returns before anything is written, so the stored covers and the refresh time
// stay as they were. A success without data stores an empty array, and the empty sheet makes
// needRefresh ask again despite the newly recorded time.
QCoro::Task<std::optional<QList<QString>>> ChooseBookCoverSheet::loadFromAPI()
{
    const APIResult result = co_await BookAPI::coverList();
    if (!result.isSuccess())
        co_return std::nullopt;
    const QList<QString> *received = result.dataAs<QList<QString>>();
    const QList<QString> covers = received ? *received : QList<QString>();
    const QJsonArray array = QJsonArray::fromStringList(covers);
    KVDao().insertOrReplace(
        KeyValue(kCoversKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))));
    recordExpire(ThrottleKeys::bookCover);
    co_return covers;
}

QWidget *ChooseBookCoverSheet::buildListWidget()
{
    m_grid = new PNGridView({.columns = 2,
                             .aspectRatio = BookUi::kHeaderRatio,
                             .mainAxisSpacing = kGap,
                             .crossAxisSpacing = kGap,
                             .padding = QMargins(kGap, 0, kGap, 0)});
    m_grid->setObjectName(QStringLiteral("bookCoverGrid"));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, kGap, 0, kGap);
    column->addWidget(m_grid);
    // Keeps a grid of few rows at the top rather than spread over the sheet's height.
    column->addStretch(1);
    auto *scroll = new ContentScrollArea(box, true);
    scroll->setProperty("pnPrimaryScroll", true);
    return scroll;
}

// Builds the fixed tiles anew on each call and hands the grid one joined list. With three listed
// covers and a custom callback that makes five cells, so three rows; without the callback it makes
// four cells in two rows.
void ChooseBookCoverSheet::placeRows(const QList<QWidget *> &rows)
{
    for (QWidget *tile : std::as_const(m_fixedTiles)) {
        // Hidden at once, because deleteLater removes the tile only when control is back in the
        // event loop, and the old tile must not show beside its replacement.
        tile->hide();
        tile->deleteLater();
    }
    m_fixedTiles.clear();
    // Without any listed cover there is nothing to choose, not even the plain cover.
    if (!rows.isEmpty()) {
        if (m_onCustomImage)
            m_fixedTiles << _buildCustomItem();
        m_fixedTiles << _buildEmptyCover();
    }
    // The grid is null until buildListWidget has run.
    if (m_grid)
        m_grid->setCells(m_fixedTiles + rows);
}

QWidget *ChooseBookCoverSheet::buildItem(const QString &cover, int)
{
    auto *image = new NetworkCoverImage(cover);
    image->setObjectName(QStringLiteral("bookCoverImage"));
    PNInkWell *tile = buildTile(image, 0, [this, cover] {
        if (m_callback) {
            // The callback may close the sheet and with it destroy m_callback, so a local copy
            // keeps the function alive while it runs.
            const auto callback = m_callback;
            callback(cover);
        }
    });
    tile->setObjectName(QStringLiteral("bookCoverTile"));
    tile->setAccessibleName(cover);
    return tile;
}

QWidget *ChooseBookCoverSheet::_buildEmptyCover()
{
    QWidget *face = withCentredText(new PlainCoverFace, S::book_cover_empty(),
                                    [] { return ThemeManager::current().scheme.onSurface; });
    PNInkWell *tile = buildTile(face, kGap, [this] {
        if (m_callback) {
            // Copied for the same reason as in buildItem.
            const auto callback = m_callback;
            callback(kPlainCover);
        }
    });
    tile->setObjectName(QStringLiteral("bookPlainCoverTile"));
    return tile;
}

QWidget *ChooseBookCoverSheet::_buildCustomItem()
{
    auto *image = new NetworkCoverImage(customSampleUrl());
    image->setObjectName(QStringLiteral("bookCoverImage"));
    // 0.6 * 255 is 153, a black layer of 60 per cent that keeps the white text readable on a
    // bright picture.
    image->setOverlay(QColor(0, 0, 0, qRound(0.6 * 255)));
    auto *face = new QWidget;
    auto *stack = new QGridLayout(face);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(image, 0, 0);
    auto *label = new StyledLabel(S::upload_image(), [] {
        return ThemeManager::current().textTheme.bodyMedium.withWeight(700).withColor(Qt::white);
    });
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Goes into the same cell as the image and is added after it, so it is drawn on top.
    stack->addWidget(label, 0, 0, Qt::AlignCenter);
    PNInkWell *tile = buildTile(face, kGap, [this] { chooseCustom(); });
    tile->setObjectName(QStringLiteral("bookCustomCoverTile"));
    return tile;
}

// Puts the upload tips over this sheet and goes on only when they call back. The QPointer covers
// the case that this sheet was destroyed in the meantime; nothing happens then.
void ChooseBookCoverSheet::chooseCustom()
{
    QPointer<ChooseBookCoverSheet> self(this);
    showSheet(this, new UploadImageTipsSheet([self] {
                  if (!self)
                      return;
                  // Must be copied before closeRoute, since the member may be gone afterwards.
                  // Closing first also means that the picture procedure starts with this sheet out
                  // of the way.
                  const auto onCustomImage = self->m_onCustomImage;
                  closeRoute(self);
                  if (onCustomImage)
                      onCustomImage();
              }));
}
