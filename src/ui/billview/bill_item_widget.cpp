/*
 * Turns bills into widgets for lists: a painted row, the header above a group, a square thumbnail,
 * and label-built rows for imported and instalment bills. A bill first becomes a BillRowContent,
 * which BillRowView measures and paints. Taps on that view go back through callbacks to
 * BillItemWidget, which opens the preview sheet or flips the check mark. The check state lives
 * both in the item's options and in the view's content, and the two change together. Edit and
 * delete go through the bill handlers, reached by swiping where the device supports vibration.
 */
#include "ui/billview/bill_item_widget.h"

#include "core/db/asset_dao.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/billview/bill_handler.h"
#include "ui/billview/bill_menu.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/billview/bill_routes.h"
#include "ui/billview/bill_thumbnail_cache.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_slidable_row.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Asks the shared cache for the image at the size the row needs in pixels on this widget. Rounding
// up keeps the image from being smaller than its place: 33.2 pixels ask for 34. An image that
// arrives later is fetched by the repaint that follows the cache's loaded signal.
QImage thumbnailFor(const QWidget *widget, const BillRowContent &content)
{
    if (content.thumbnailUrl.isEmpty())
        return QImage();
    const int side = int(std::ceil(Responsive::getPixelSize(widget, BillRowPainter::kThumbSize)));
    return BillThumbnailCache::instance().image(content.thumbnailUrl, side);
}

} // namespace

// ---- BillRowView ----------------------------------------------------------------------------------

BillRowView::BillRowView(BillRowContent content, QWidget *parent) : QWidget(parent), m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Measured once, here. setChecked does not measure again, so a new setter that can change the
    // height must also set it.
    setFixedHeight(BillRowPainter::height(m_content));
    // A click gives the row the keyboard (QWidget repaints it as the focus comes and goes).
    setFocusPolicy(Qt::ClickFocus);
    // The cache is shared by all rows and reports whichever address has loaded, so the row
    // compares it with its own before repainting. With this as context object, the connection ends
    // with the row.
    if (!m_content.thumbnailUrl.isEmpty()) {
        connect(&BillThumbnailCache::instance(), &BillThumbnailCache::loaded, this, [this](const QString &address) {
            if (address == m_content.thumbnailUrl)
                update();
        });
    }
}

// Changes the picture and calls no callback, so the check-tap handler can use it without looping
// back into itself.
void BillRowView::setChecked(bool checked)
{
    if (m_content.options.isChecked == checked)
        return;
    m_content.options.isChecked = checked;
    update();
}

QSize BillRowView::sizeHint() const
{
    return QSize(320, BillRowPainter::height(m_content));
}

QSize BillRowView::minimumSizeHint() const
{
    return QSize(120, BillRowPainter::height(m_content));
}

void BillRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The thumbnail is asked for at every paint and not kept in the row. The focus mark comes last
    // so that it lies over the row.
    BillRowPainter::paint(p, rect(), m_content, thumbnailFor(this, m_content));
    if (hasFocus())
        paintBillRowFocus(p, rect());
}

void BillRowView::mousePressEvent(QMouseEvent *event)
{
    // A press of any button is accepted and goes no further up, but only the left one arms a tap.
    // A right press while the left is held disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void BillRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared before any return or callback, so an abandoned press cannot count
    // towards the next release.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (!wasPressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The touch area of the check box reaches 8 beyond it on each side: a 20 by 20 box answers
    // within 36 by 36. A tap elsewhere, or with no check callback set, falls through to the row's
    // own tap.
    if (m_content.options.checkMode && m_onCheckTap &&
        BillRowPainter::checkboxRect(rect(), m_content).adjusted(-8, -8, 8, 8).contains(event->position().toPoint())) {
        m_onCheckTap();
        return;
    }
    if (m_onTap)
        m_onTap();
}

// ---- BillItemWidget -------------------------------------------------------------------------------

BillItemWidget::BillItemWidget(int index, std::optional<Bill> bill, qreal slideRatio, BillItemRowOptions options,
                               QWidget *parent)
    : QWidget(parent), m_index(index), m_bill(std::move(bill)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("billRow_%1").arg(index));
    BillRowOptions rowOptions;
    rowOptions.showDate = m_options.showDate;
    rowOptions.fullDate = m_options.fullDate;
    // There is no separate switch for check mode: passing onCheckChanged is what turns it on.
    rowOptions.checkMode = bool(m_options.onCheckChanged);
    rowOptions.isChecked = m_options.isChecked;
    rowOptions.withBookMark = m_options.asset.has_value();
    if (m_options.asset) {
        // An asset without an id is passed on as -1. The name lookup below reads the database at
        // each call and gives an empty string for an unknown asset or one without a name.
        rowOptions.accountId = m_options.asset->assetId.value_or(-1);
        rowOptions.accountName = [](qint64 id) {
            const std::optional<Asset> other = AssetDao().findById(QVariant(id));
            return other ? other->name.value_or(QString()) : QString();
        };
    }
    rowOptions.withDivider = m_options.withDivider;
    // A missing bill is passed as null, which still builds a row. The view has no parent yet; it
    // gets one when it is placed below.
    m_view = new BillRowView(BillRowContent::fromBill(m_bill ? &*m_bill : nullptr, rowOptions));
    m_view->setOnTap([this] { onTap(); });
    // The row flips its own state first and reports the new value afterwards: an unchecked row
    // becomes checked, then the callback gets true. The caller need not set the mark itself.
    m_view->setOnCheckTap([this] {
        m_options.isChecked = !m_options.isChecked;
        m_view->setChecked(m_options.isChecked);
        if (m_options.onCheckChanged)
            m_options.onCheckChanged(m_options.isChecked);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Vibration support serves as the test for a device where rows are swiped. A row without a
    // bill gets no actions either way.
    if (m_bill && DeviceUtils::supportVibrate()) {
        QList<SlideAction> actions;
        // The actions capture this copy, so they work on the bill as it was when the row was
        // built.
        const Bill b = *m_bill;
        if (b.canRefund())
            actions << SlideAction{S::refund_title(), QColor::fromRgba(0xAA000000),
                                   [this, b] { BillRoutes::openNewRefund(this, b); }};
        actions << SlideAction{S::common_edit(), QColor::fromRgba(0xFFFF9138), [this, b] { onEditBill(this, b); }};
        actions << SlideAction{S::common_delete(), ThemeManager::current().errorColor,
                               [this, b] { onDeleteBill(this, b); }};
        m_slidable = new PNSlidableRow(m_view, actions, slideRatio);
        layout->addWidget(m_slidable);
    } else {
        layout->addWidget(m_view);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!m_bill)
        return;
    // Without a swipe (desktops): a right click opens the bill's menu. With the keyboard on the
    // row, Delete deletes the bill and Enter opens it.
    if (!m_slidable) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            // Moves the keyboard to the row the menu belongs to, so that a later Delete or Enter
            // does not act on a row clicked earlier.
            m_view->setFocus(Qt::PopupFocusReason);
            std::function<void()> onView;
            // On a row that cannot be clicked, onView stays empty and the menu is given no way to
            // open the bill.
            if (m_options.canClick)
                onView = [this] { onTap(); };
            showBillMenu(this, *m_bill, mapToGlobal(at), std::move(onView));
        });
    }
    // Installed for swiped rows too, and on m_view, since that is the widget a click gives the
    // focus to. The last callback is false in check mode and on rows that cannot be clicked.
    installBillRowKeys(
        m_view, [this]() -> const Bill * { return m_bill ? &*m_bill : nullptr; }, [this] { onTap(); },
        [this] { return m_options.canClick && !m_options.onCheckChanged; });
}

// Reached from a tap, from the keys and from the menu, so the check for a clickable row with a
// bill stands here for all of them. In check mode a tap beside the check box comes here as well.
void BillItemWidget::onTap()
{
    if (!m_options.canClick || !m_bill)
        return;
    showSheet(this, new BillPreviewSheet(*m_bill), {.compatForPC = true});
}

// Looks for the surrounding scroll area when the row is shown, because at construction it may not
// yet have been put into one. An open swipe is then closed as soon as that area scrolls
// vertically.
void BillItemWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_slidable)
        return;
    QAbstractScrollArea *area = nullptr;
    // Climbs the parents and stops at the nearest scroll area; with none, nothing is watched.
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    // A row can be shown many times. Without this check each showing would add another connection
    // to the same bar.
    if (!bar || bar == m_watchedScroll)
        return;
    // The row has moved to another scroll area: the old bar must no longer close its swipe.
    if (m_watchedScroll)
        disconnect(m_watchedScroll, nullptr, this, nullptr);
    m_watchedScroll = bar;
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (m_slidable->isOpen())
            m_slidable->close();
    });
}

BillItemWidget *buildBillItemRow(int index, const Bill *bill, qreal slideRatio, BillItemRowOptions options)
{
    // The bill is copied, so the caller's pointer need only be valid during the call. Null gives a
    // row without a bill.
    return new BillItemWidget(index, bill ? std::optional<Bill>(*bill) : std::nullopt, slideRatio, std::move(options));
}

// ---- group headers --------------------------------------------------------------------------------

BillGroupHeader::BillGroupHeader(GroupHeaderContent content, std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), m_onClick(std::move(onClick))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(GroupHeaderPainter::height(m_content));
    // The hand cursor marks a header that reacts; without a callback, presses go to the base class
    // and no pressed look is painted.
    if (m_onClick)
        setCursor(Qt::PointingHandCursor);
}

QSize BillGroupHeader::sizeHint() const
{
    return QSize(320, GroupHeaderPainter::height(m_content));
}

QSize BillGroupHeader::minimumSizeHint() const
{
    return QSize(120, GroupHeaderPainter::height(m_content));
}

void BillGroupHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    GroupHeaderPainter::paint(p, rect(), m_content, m_pressed && m_onClick);
}

void BillGroupHeader::mousePressEvent(QMouseEvent *event)
{
    // A press counts only on the card, not on the margin around it. Others go to QWidget, which
    // ignores them so that the parent can have them.
    if (event->button() != Qt::LeftButton || !m_onClick ||
        !GroupHeaderPainter::cardRect(rect(), m_content).contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
}

void BillGroupHeader::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    // State and repaint are settled before the callback, which runs last, so no member is touched
    // after it.
    m_pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick();
}

BillGroupHeader *buildCommonGroup(const QString &title, const QString &total, CommonGroupOptions options)
{
    GroupHeaderContent content;
    content.title = title;
    content.total = total;
    content.hint = options.hint;
    content.titleTextStyle = options.titleTextStyle;
    content.topMargin = options.topMargin;
    return new BillGroupHeader(std::move(content), std::move(options.onClick));
}

BillGroupHeader *buildBillGroup(const AbsBillGroup &group, BillGroupOptions options)
{
    // The hint and title style are not set here and keep the defaults of CommonGroupOptions.
    return buildCommonGroup(group.getTitle(), group.getTotal(),
                            {.onClick = std::move(options.onClick), .topMargin = options.topMargin});
}

// ---- thumbnails -----------------------------------------------------------------------------------

namespace {

class BillImageItem : public QWidget
{
public:
    BillImageItem(const QString &key, int size, qreal radius, int marginRight, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setFixedSize(size + marginRight, size);
        setProperty("imageKey", key);
        auto *image = new NetworkCoverImage(Bill::getImageUrls(key, true), radius, this);
        image->setGeometry(0, 0, size, size);
        // The image covers the square and would otherwise receive the mouse events meant for this
        // widget.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image = image;
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image->isLoaded())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(ThemeManager::current().hintColor, 0.15));
        p.drawRect(m_image->geometry());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Armed only when there is a tap callback, which is why the release can call it unchecked.
        // Without one the press goes on to the parent, so the row beneath can react.
        m_pressed = event->button() == Qt::LeftButton && m_onTap;
        if (!m_pressed)
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool was = m_pressed;
        m_pressed = false;
        if (was && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    NetworkCoverImage *m_image;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// The detail line of preview rows: the day in local time, then a space and the remark, as in
// "2024-03-05 lunch". Without a remark the date stands alone.
QString dateAndRemark(const Bill &bill)
{
    QString text =
        bill.time ? QDateTime::fromSecsSinceEpoch(*bill.time).toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const QString remark = bill.remark.value_or(QString());
    if (!remark.isEmpty())
        text += QLatin1Char(' ') + remark;
    return text;
}

class Dot : public QWidget
{
public:
    Dot(int size, QColor color, QString text = QString()) : m_color(color), m_text(std::move(text))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
        if (!m_text.isEmpty()) {
            QFont f = font();
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, m_text);
        }
    }

private:
    QColor m_color;
    QString m_text;
};

// A row of a previewed bill: the leading mark, the title over the detail line (with the
// thumbnail of the first image), the money over the account text; a divider above.
QWidget *previewRow(QWidget *leading, int leadingGap, QWidget *title, const QString &detail, const Bill &bill,
                    int thumbSize, const QString &money, const TextStyle &descStyle)
{
    auto *row = new QWidget;
    // The style sheet below selects by this name, which keeps its background and border off the
    // labels inside the row.
    row->setObjectName(QStringLiteral("previewBillRow"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    const ThemeData &t = ThemeManager::current();
    // These colours are read once, while the row is built. HexArgb keeps their transparency, which
    // a plain hex name would drop.
    row->setStyleSheet(QStringLiteral("#previewBillRow { background: %1; border-top: 0.5px solid %2; }")
                           .arg(t.cardColor.name(QColor::HexArgb), t.dividerColor.name(QColor::HexArgb)));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(0);
    h->addWidget(leading, 0, Qt::AlignVCenter);
    h->addSpacing(leadingGap);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(title);
    auto *detailRow = new QHBoxLayout;
    detailRow->setSpacing(4);
    // images is optional and first() needs a non-empty list, so it is read only behind this check.
    if (bill.hasImages())
        detailRow->addWidget(buildBillImageItem(bill.images->first(), thumbSize, 2, 2));
    // The stretch gives this label the width that is left, so a long remark is shortened and the
    // money keeps its place.
    detailRow->addWidget(new ElidedLabel(detail, [] { return buildHintTextStyle(); }), 1);
    column->addLayout(detailRow);
    h->addLayout(column, 1);
    auto *end = new QVBoxLayout;
    end->setSpacing(2);
    const int type = bill.type.value_or(-1);
    // Captures the type alone, not the bill, which is a reference and may be gone when the label
    // asks for its style.
    auto *moneyLabel = new StyledLabel(money, [type] {
        return ThemeManager::current().textTheme.bodyLarge.withSize(16).withColor(getBillColor(type));
    });
    moneyLabel->setObjectName(QStringLiteral("previewMoney"));
    end->addWidget(moneyLabel, 0, Qt::AlignRight);
    const QString desc = bill.descinfo.value_or(QString());
    // descStyle is captured by value for the same reason: the instalment row passes a temporary.
    if (!desc.isEmpty())
        end->addWidget(new StyledLabel(desc, [descStyle] { return descStyle; }), 0, Qt::AlignRight);
    h->addSpacing(8);
    h->addLayout(end);
    return row;
}

} // namespace

QWidget *buildBillImageItem(const QString &imageKey, int size, qreal radius, int marginRight,
                            std::function<void()> onTap)
{
    return new BillImageItem(imageKey, size, radius, marginRight, std::move(onTap));
}

QWidget *buildImportBillItemRow(const ImportBill &bill)
{
    const int type = bill.type.value_or(-1);
    // A category name wins over the bill's own title; an empty name counts as none.
    const QString title = bill.catename && !bill.catename->isEmpty() ? *bill.catename : bill.getTitle();
    auto *label = new QLabel(title);
    // Names come from data, so text that looks like markup is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("previewTitle"));
    QFont f = label->font();
    f.setPixelSize(16);
    f.setStrikeOut(bill.hasBaoxiaoed());
    label->setFont(f);
    // Formatted with type -1 whatever the bill's type is; the type shows in the colours of the dot
    // and the money instead.
    const QString money = formatMoney(bill.money, MoneyFormat{.billType = -1});
    return previewRow(new Dot(5, getBillColor(type)), 12, label, dateAndRemark(bill), bill, 22, money,
                      ThemeManager::current().textTheme.bodySmall);
}

QWidget *buildInstallmentPlanBillItemRow(const Bill &bill, int index, bool future)
{
    const ThemeData &t = ThemeManager::current();
    // index counts from 0 and periods from 1, so index 0 shows "1". Future periods take the
    // secondary colour, the others the hint colour.
    auto *dot = new Dot(28, future ? t.scheme.secondary : t.hintColor, QString::number(index + 1));
    dot->setObjectName(QStringLiteral("planPeriodNumber"));
    dot->setProperty("dotColor", future ? t.scheme.secondary : t.hintColor);
    auto *label = new QLabel(bill.getTitle());
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("previewTitle"));
    const QString money = formatMoney(bill.money, MoneyFormat{.billType = bill.type.value_or(-1)});
    return previewRow(dot, 12, label, dateAndRemark(bill), bill, 12, money, buildHintTextStyle());
}
