/*
 * Builds tips sheets out of a header, tip rows or one message, and full-width buttons. A list
 * sheet first hands its title and buttons to the base class, which only stores them; its own
 * constructor then calls buildItems(), which makes one view per item through buildItem() and
 * passes them to build() for the layout. Colours and text styles travel as functions that read
 * ThemeManager::current() when they are called, not as values fixed at construction. The close
 * button in the header closes the route directly, while the confirm callback receives the sheet so
 * that it can decide about closing.
 */
#include "ui/widget/tips_sheets.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/dialog_card.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QLabel *wrappedLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setWordWrap(true);
    return label;
}

// Serves both as a style function handed to labels and as a plain call where just its colour is
// wanted.
TextStyle smallBody()
{
    return ThemeManager::current().textTheme.bodySmall;
}

// A list row: the leading view in an area at least 12 wide, 16 of gap, the title over the
// optional subtitle.
QWidget *tipRow(QWidget *leading, QLabel *title, QLabel *subtitle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    if (leading) {
        // qMax keeps a larger minimum the view already has: the badge, fixed at 24, stays at 24,
        // where a plain 12 would let the layout squeeze it.
        leading->setMinimumWidth(qMax(12, leading->minimumWidth()));
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    if (subtitle)
        texts->addWidget(subtitle);
    // The stretch gives the texts all the width left over, which is the width the labels wrap at.
    layout->addLayout(texts, 1);
    return row;
}

// The numbered circle of an index tip.
class IndexBadge : public QWidget
{
public:
    // The fixed square makes the ellipse drawn over the whole rect a circle.
    explicit IndexBadge(qsizetype number) : m_number(QString::number(number)) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read again in each paint, so a changed theme shows at the next repaint without
        // rebuilding the badge.
        const ThemeData &t = ThemeManager::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(t.textTheme.bodySmall.color, 0.8));
        p.drawEllipse(QRectF(rect()));
        p.setPen(t.scheme.onSecondary);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

void addDesktopGap(QVBoxLayout *column)
{
    if (DeviceUtils::isPCDevice())
        column->addSpacing(24);
}
} // namespace

SimpleSheetHeaderWidget::SimpleSheetHeaderWidget(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel =
        wrappedLabel(title, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    titleLabel->setObjectName(QStringLiteral("pnSheetTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(wrappedLabel(subtitle, smallBody));
    row->addLayout(texts, 1);

    auto *close = new PNButtonBase;
    close->setObjectName(QStringLiteral("pnSheetClose"));
    close->setSurface([] { return ThemeManager::current().canvasColor; }, 14);
    close->setPadding(QMargins(4, 4, 4, 4));
    close->addContent(new PNIconView(PNIcons::close(), 20, [] { return ThemeManager::current().hintColor; }));
    close->setToolTip(S::common_close());
    close->setAccessibleName(S::common_close());
    // The header passes itself rather than a sheet pointer, so it works in any sheet but has to
    // sit inside the route it is meant to close.
    close->setOnPressed([this] { closeRoute(this); });
    row->addWidget(close, 0, Qt::AlignVCenter);
    m_close = close;
}

void SimpleSheetHeaderWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The line takes the lowest pixel row, y 47 for a height of 48; the bottom margin of 12 keeps
    // the labels and the button clear of it.
    p.fillRect(QRectF(0, height() - 1, width(), 1), ThemeManager::current().dividerColor);
}

SimpleSheetConfirmButtonWidget::SimpleSheetConfirmButtonWidget(const QString &text, std::function<void()> onPressed,
                                                               std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_button(new PNButtonBase)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    // An empty function must be replaced before it is moved into the button below, since there is
    // no other fallback for the surface colour.
    if (!color)
        color = [] { return ThemeManager::current().elevatedButtonBackground; };
    m_button->setSurface(std::move(color), 8);
    m_button->setVeilColor([] { return ThemeManager::current().elevatedButtonForeground; });
    // No minimum width: the expanding policy stretches the button across the row, and only the
    // height of 40 is required.
    m_button->setMinimumButtonSize(QSize(0, 40));
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->addLabel(text, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.elevatedButtonForeground);
    });
    m_button->setAccessibleName(text);
    // Enabled also without an action: a tap then does nothing.
    m_button->setOnPressed(onPressed ? std::move(onPressed) : std::function<void()>([] {}));
    row->addWidget(m_button);
}

// The views cannot be built here: while a base constructor runs, virtual calls do not reach the
// derived buildItem().
BaseTipsListSheetBase::BaseTipsListSheetBase(const QString &title, TipsSheetButtons buttons, QWidget *parent)
    : QWidget(parent), m_title(title), m_buttons(std::move(buttons))
{}

// Installs the layout on the sheet and hands the item views over to it, so a second call would
// find a layout already in place.
void BaseTipsListSheetBase::build(const QList<QWidget *> &items)
{
    m_items = items;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SimpleSheetHeaderWidget(m_title));
    column->addSpacing(12);

    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (QWidget *item : items)
        list->addWidget(item);
    list->addSpacing(12);
    // Without a cancel text m_cancel stays null, which the spacing below relies on and
    // cancelButton() reports.
    if (!m_buttons.cancelText.isEmpty()) {
        auto *cancel = new SimpleSheetConfirmButtonWidget(m_buttons.cancelText, m_buttons.onCancel,
                                                          [] { return ThemeManager::current().hintColor; });
        cancel->setObjectName(QStringLiteral("pnTipsCancel"));
        list->addWidget(cancel);
        m_cancel = cancel;
    }
    if (m_buttons.confirmText) {
        // The gap of 8 belongs between two buttons; a confirm button alone follows the items by
        // just the 12 added above.
        if (m_cancel)
            list->addSpacing(8);
        // The callback is looked up in m_buttons at the tap and gets this sheet; when none was
        // given, the tap does nothing.
        auto *confirm = new SimpleSheetConfirmButtonWidget(*m_buttons.confirmText, [this] {
            if (m_buttons.onConfirm)
                m_buttons.onConfirm(this);
        });
        confirm->setObjectName(QStringLiteral("pnTipsConfirm"));
        markConfirmButton(confirm->button());
        list->addWidget(confirm);
        m_confirm = confirm;
    }
    addDesktopGap(list);
    // The header went into the outer column, so its close button stays in view while the items and
    // the buttons scroll.
    column->addWidget(new ContentScrollArea(content));
}

IndexTipsListSheet::IndexTipsListSheet(const QString &title, const QList<QVariant> &items, TipsSheetButtons buttons,
                                       QWidget *parent)
    : BaseTipsListSheet(title, items, std::move(buttons), parent)
{
    // Must run in this body, when the object is already an IndexTipsListSheet and buildItem()
    // resolves to the version below; an override in a further derived class would not be reached.
    buildItems();
}

namespace {
QList<QVariant> toVariants(const QStringList &texts)
{
    QList<QVariant> out;
    for (const QString &t : texts)
        out << t;
    return out;
}
} // namespace

// The constructor it delegates to already builds the items, so calling buildItems() here as well
// would lay the sheet out twice.
IndexTipsListSheet::IndexTipsListSheet(const QString &title, const QStringList &items, TipsSheetButtons buttons,
                                       QWidget *parent)
    : IndexTipsListSheet(title, toVariants(items), std::move(buttons), parent)
{}

// Index 0 shows as 1. A variant that does not convert to a string gives a badge with an empty
// text.
QWidget *IndexTipsListSheet::buildItem(qsizetype index, const QVariant &item)
{
    QLabel *text = wrappedLabel(
        item.toString(), [] { return ThemeManager::current().textTheme.bodyMedium.withColor(smallBody().color); });
    return tipRow(new IndexBadge(index + 1), text, nullptr);
}

TileTipsListSheet::TileTipsListSheet(const QString &title, const QList<TileItem> &items, TipsSheetButtons buttons,
                                     QWidget *parent)
    : BaseTipsListSheet(title, items, std::move(buttons), parent)
{
    buildItems();
}

QWidget *TileTipsListSheet::buildItem(qsizetype, const TileItem &item)
{
    // Only a null address leaves the icon out; tipRow() then adds no leading view and no gap, so
    // the title starts at the row's margin of 16.
    QWidget *icon = item.iconUrl.isNull() ? nullptr : new NetworkImage(item.iconUrl, QSize(32, 32));
    QLabel *title =
        wrappedLabel(item.title, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(500); });
    QLabel *subtitle = wrappedLabel(item.subtitle, smallBody);
    return tipRow(icon, title, subtitle);
}

SimpleTipsSheet::SimpleTipsSheet(const QString &title, const QString &message, const QString &confirmText,
                                 std::function<void(QWidget *sheet)> onConfirm, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SimpleSheetHeaderWidget(title));
    // The message is plain text; it is escaped into a paragraph only for its line height.
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("pnTipsMessage"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // Escaping has to come before the line breaks are put in, or the tags themselves would be
    // escaped: "a<b", a newline and "c" become "a&lt;b<br>c".
    text->setText(QStringLiteral("<div style=\"line-height:160%\">") +
                  message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                  QStringLiteral("</div>"));
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setContentsMargins(16, 12, 16, 12);
    applyTextStyle(text, smallBody);
    column->addWidget(text);
    // The sheet keeps no member for the callback; it lives in the button's function, which passes
    // the sheet on.
    auto *confirm = new SimpleSheetConfirmButtonWidget(confirmText, [this, onConfirm = std::move(onConfirm)] {
        if (onConfirm)
            onConfirm(this);
    });
    confirm->setObjectName(QStringLiteral("pnTipsConfirm"));
    column->addWidget(confirm);
    addDesktopGap(column);
}
