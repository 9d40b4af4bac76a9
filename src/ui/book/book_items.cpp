/*
 * Builds the widgets with which books and members are picked: a chooser row, a cover card and a
 * member cell. The card stacks its picture, tints, name, button and check mark as overlapping
 * children without a layout, so creation order decides what lies on top and placeLayers sets the
 * geometry at each resize. Card and cell recognise a tap themselves, from a left press and a
 * release inside their bounds. A callback is copied to a local before it is called, since it may
 * destroy the widget that stores it.
 */
#include "ui/book/book_items.h"

#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/book/book_functions.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr QRgb kPlainGrey = 0xFFE0E0E0;
// The top byte is the alpha: 0x50 is 80 of 255, about 31% black, while the 0x10 of the plain tint
// is 16 of 255, about 6%.
constexpr QRgb kImageTint = 0x50000000;
constexpr QRgb kPlainTint = 0x10000000;
constexpr QRgb kMemberSelectedVeil = 0xA0000000;

// A rounded rectangle of one colour (asked for at every paint) over the whole widget.
class RoundedFill : public QWidget
{
public:
    RoundedFill(std::function<QColor()> color, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent), m_color(std::move(color)), m_radius(radius)
    {
        // The fill lies over other parts of a card, so the mouse has to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Asking for the colour here, instead of storing one, lets a change of theme show at the
        // next repaint.
        p.setBrush(m_color());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    std::function<QColor()> m_color;
    qreal m_radius;
};

// The tint of a card: dark over a picture; on a plain cover a light shade of black, or in the
// dark look of white, so that the card stands out from the page either way.
QColor cardTint(bool pure)
{
    if (!pure)
        return QColor::fromRgba(kImageTint);
    return isDarkTheme() ? QColor(255, 255, 255, 0x10) : QColor::fromRgba(kPlainTint);
}

// The darkened circle with a white check over a selected member's avatar.
class MemberSelectedVeil : public QWidget
{
public:
    explicit MemberSelectedVeil(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kMemberSelectedVeil));
        p.drawEllipse(QRectF(rect()));
        // The 24 is in logical pixels; the device pixel ratio goes along so that the check stays
        // sharp on a dense screen. Its offset follows the widget's size: (64 - 24) / 2 = 20 on a
        // full avatar, 13 on one shrunk to 50.
        const QPixmap check = tintedPixmap(PNIcons::check(), QSize(24, 24), devicePixelRatioF(), Qt::white);
        p.drawPixmap(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), check);
    }
};

// The name (and member count) of a cover card. Over a picture it stands on a dark scrim of its
// own: with the card's tint the scrim darkens even a white picture enough that the white text
// keeps a contrast of more than 4.5:1 (the tint alone leaves a light picture at about 3.5:1).
class CoverNameView : public QWidget
{
public:
    // The alpha is 96 of 255. A white picture pixel falls from 255 to 175 under the card's tint,
    // and then to 175 * 159 / 255 = 109 under this scrim.
    static constexpr QRgb kScrim = 0x60000000;

    explicit CoverNameView(bool scrim) : m_scrim(scrim) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setName(QLabel *name) { m_name = name; }
    void setMembers(QWidget *members) { m_members = members; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_scrim || !m_name)
            return;
        // The label can be wider than its text, so the text's own size is aligned inside the
        // label's contents and then moved from the label's coordinates to this view's.
        QRect content = QStyle::alignedRect(layoutDirection(), m_name->alignment(),
                                            m_name->fontMetrics().size(0, m_name->text()), m_name->contentsRect())
                            .translated(m_name->pos());
        if (m_members) {
            // The members row is stretched over the column's width. Uniting its direct children
            // instead of the row itself keeps the scrim as narrow as the icon and the number.
            for (const QWidget *part : m_members->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                content |= QRect(part->mapTo(this, QPoint(0, 0)), part->size());
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kScrim));
        // A text area of 100 by 20 gets a scrim of 120 by 28, cut off where it would leave the
        // view, as with a name wider than the card.
        const QRectF scrim = QRectF(content.adjusted(-10, -4, 10, 4)).intersected(QRectF(rect()));
        p.drawRoundedRect(scrim, 6, 6);
    }

private:
    bool m_scrim;
    // These pointers clear themselves when the widgets go, which is why paintEvent tests them each
    // time.
    QPointer<QLabel> m_name;
    QPointer<QWidget> m_members;
};

// Both kinds of cover get the same 42 by 42 size and corner radius of 6, so that the rows line up.
// The widget is returned without a parent.
QWidget *buildChooseCover(const Book &book)
{
    if (book.isPureCover()) {
        auto *square = new RoundedFill([] { return QColor::fromRgba(kPlainGrey); }, 6);
        square->setFixedSize(42, 42);
        square->setObjectName(QStringLiteral("bookPlainCover"));
        return square;
    }
    auto *image = new NetworkCoverImage(book.getCover(), 6);
    image->setFixedSize(42, 42);
    image->setObjectName(QStringLiteral("bookCoverImage"));
    return image;
}
} // namespace

BookItemForChooseWidget::BookItemForChooseWidget(Book book, bool selected, std::function<void(const Book &)> onChoose,
                                                 QWidget *parent)
    : QWidget(parent), m_book(std::move(book)), m_selected(selected), m_onChoose(std::move(onChoose))
{
    // The cover and the radio must exist before the tile, whose options take both pointers. The
    // book is read from m_book because the parameter has already been moved from.
    m_cover = buildChooseCover(m_book);
    m_radio = new PNRadio(m_selected, [this] { _onChoose(m_book); });
    m_tile = new PNListTile({.leading = m_cover,
                             .title = m_book.name.value_or(QString()),
                             .subtitle = BookUi::chooseRowSubtitle(m_book),
                             .trailing = m_radio,
                             .onTap = [this] {
                                 if (!m_selected)
                                     _onChoose(m_book);
                             }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tile);
}

void BookItemForChooseWidget::_onChoose(const Book &book)
{
    // Calling an empty std::function would throw, so a row without a callback does nothing.
    if (m_onChoose) {
        const auto onChoose = m_onChoose; // the callback may close the sheet and this row with it
        onChoose(book);
    }
}

// m_pure is worked out from m_book, which works because m_book is declared, and therefore
// initialised, before it. The body adds the layers from back to front, and resizeEvent gives them
// their places later.
BookItemWidget::BookItemWidget(Book book, BookItemOptions options, QWidget *parent)
    : QWidget(parent), m_book(std::move(book)), m_options(std::move(options)), m_pure(m_book.isPureCover())
{
    const int radius = BookUi::cardRadius(m_options.largeCorners);
    // 1. The picture, in its own layer.
    if (!m_pure) {
        m_coverImage = new NetworkCoverImage(m_book.getCover(), radius, this);
        m_coverImage->setObjectName(QStringLiteral("bookCoverImage"));
    }
    // 2. The tint over the whole card.
    m_tint = new RoundedFill([pure = m_pure] { return cardTint(pure); }, radius, this);
    // 3. The name.
    m_nameView = _buildNameView();
    // Taking its parent here, after the tint was made, stacks the name above it: a newly added
    // child goes on top.
    m_nameView->setParent(this);
    // 4. Selected: a second tint, under the name (over it, it turned the white name grey).
    if (m_options.selected) {
        // Two equal tints add up: a white picture pixel goes from 255 to 175 under the first and
        // to 120 under the second.
        m_selectedTint = new RoundedFill([pure = m_pure] { return cardTint(pure); }, radius, this);
        m_nameView->raise();
    }
    const int padding = BookUi::cardIconPadding(DeviceUtils::isIpad());
    // 5. The more button at the top right.
    if (m_options.onMore) {
        // The button, like the check mark further down, is created after the name view was raised,
        // so it lies above that view, which fills the whole card.
        m_more = new PNButtonBase(this);
        m_more->setObjectName(QStringLiteral("bookMoreButton"));
        m_more->setPadding(QMargins(padding, padding, padding, padding));
        m_more->addContent(new PNIconView(PNIcons::moreVert(), 24, [this] { return withOpacity(textColor(), 0.8); }));
        m_more->setOnPressed([this] {
            if (m_options.onMore) {
                // The copy keeps the callback alive while it runs, even if it destroys this card
                // and m_options with it.
                const auto onMore = m_options.onMore;
                onMore(m_book);
            }
        });
    }
    // 6. Selected: the check mark.
    if (m_options.selected) {
        m_check = new QWidget(this);
        m_check->setObjectName(QStringLiteral("bookCheckMark"));
        m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *box = new QHBoxLayout(m_check);
        box->setContentsMargins(padding, padding, padding, padding);
        box->addWidget(new PNIconView(PNIcons::checkCircle(), 24, [this] { return textColor(); }));
    }
    // Tab can reach the card, while a click does not move the focus to it. Focus is what brings
    // key presses to keyPressEvent.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_book.name.value_or(QString()));
    setMinimumSize(120, 48);
}

QColor BookItemWidget::textColor() const
{
    if (!m_pure)
        return Qt::white;
    return ThemeManager::current().textTheme.bodyLarge.color;
}

// Reads m_book and m_pure, so both must be set before the call. The stretches at the two ends
// centre the name and the count vertically. The text colours are functions that ask textColor(),
// not colours fixed at this point.
QWidget *BookItemWidget::_buildNameView()
{
    auto *view = new CoverNameView(!m_pure);
    view->setObjectName(QStringLiteral("bookNameView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(0);
    column->addStretch(1);
    auto *name = new StyledLabel(m_book.name.value_or(QString()), [this] {
        return ThemeManager::current().textTheme.bodyMedium.withSize(16).withWeight(700).withColor(textColor());
    });
    name->setObjectName(QStringLiteral("bookName"));
    name->setAlignment(Qt::AlignCenter);
    view->setName(name);
    column->addWidget(name);
    // A count of 0 or 1 adds no row; 2 is the smallest number shown.
    if (m_book.membercount >= 2) {
        auto *members = new QWidget;
        members->setObjectName(QStringLiteral("bookMembers"));
        auto *row = new QHBoxLayout(members);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addStretch(1);
        row->addWidget(new PNIconView(PNIcons::people(), 16, [this] { return textColor(); }));
        auto *count = new StyledLabel(QString::number(m_book.membercount), [this] {
            return ThemeManager::current().textTheme.bodyMedium.withSize(12).withColor(textColor());
        });
        count->setObjectName(QStringLiteral("bookMemberCount"));
        row->addWidget(count);
        row->addStretch(1);
        // The view needs the row to stretch its scrim over the icon and the number as well as the
        // name.
        view->setMembers(members);
        column->addWidget(members);
    }
    column->addStretch(1);
    return view;
}

void BookItemWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void BookItemWidget::placeLayers()
{
    const QRect all = rect();
    // The cast gives the list a single element type. The picture is null on a plain cover and the
    // second tint is null unless the card is selected, hence the test.
    for (QWidget *layer : {static_cast<QWidget *>(m_coverImage), m_tint, m_nameView, m_selectedTint}) {
        if (layer)
            layer->setGeometry(all);
    }
    if (m_more) {
        const QSize size = m_more->sizeHint();
        // QRect::right() is left + width - 1, which the + 1 makes up for: a button 48 wide on a
        // card 200 wide starts at 199 - 48 + 1 = 152 and ends flush at 199.
        m_more->setGeometry(QRect(QPoint(all.right() - size.width() + 1, 0), size));
    }
    if (m_check) {
        const QSize size = m_check->sizeHint();
        // On a card 100 high, a check mark 40 high gets y = 30 when centred and y = 60 at the
        // bottom.
        const int y = m_options.checkAtCenterRight ? (height() - size.height()) / 2 : height() - size.height();
        m_check->setGeometry(QRect(QPoint(all.right() - size.width() + 1, y), size));
    }
}

// Mouse and keyboard both end here, so the guards apply to either. A book without an id is
// compared as -1.
void BookItemWidget::onCardTap()
{
    switch (BookUi::checkTap(m_book, BookManager::instance().isCurrentBook(m_book.bookid.value_or(-1)),
                             m_options.freeSelection)) {
    case BookUi::TapGuard::Hidden:
        toast(S::book_hide_can_not_select());
        return;
    // The current book is ignored silently, while a hidden one explains itself with a toast.
    case BookUi::TapGuard::Current:
        return;
    case BookUi::TapGuard::Allowed:
        break;
    }
    if (m_options.onTap) {
        const auto onTap = m_options.onTap; // the callback may close the page and this card with it
        onTap(m_book);
    }
}

void BookItemWidget::mousePressEvent(QMouseEvent *event)
{
    // Set anew by every press: pressing another button while the left one is held clears it, and
    // the later left release is then no tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void BookItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the tap.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The flag is reset and the event accepted before the tap runs, because the tap may destroy
    // this card.
    m_pressed = false;
    event->accept();
    if (tapped)
        onCardTap();
}

void BookItemWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        onCardTap();
        return;
    }
    // Other keys go on to the base class, so that they can still be handled further up.
    QWidget::keyPressEvent(event);
}

BookMemberForChoose::BookMemberForChoose(BookMember member, bool selected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_member(std::move(member)), m_selected(selected), m_onTap(std::move(onTap))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_avatar = new CircleImage(64, QColor::fromRgba(kPlainGrey), m_member.avatar.value_or(QString()), QColor());
    m_avatar->setAvatar(true);
    m_avatar->setFixedSize(64, 64);
    // Avatar and name let the mouse through, so press and release reach the cell itself. The veil
    // is covered too, being a child of the avatar.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_selected) {
        // The veil moves with the avatar as its child but is in no layout, so resizeEvent has to
        // resize it by hand.
        m_veil = new MemberSelectedVeil(m_avatar);
        m_veil->setObjectName(QStringLiteral("memberSelectedVeil"));
        m_veil->setGeometry(0, 0, 64, 64);
    }
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(2);
    auto *name = new ElidedLabel(
        m_member.name.value_or(QString()), [] { return ThemeManager::current().textTheme.bodySmall.withWeight(700); },
        Qt::AlignHCenter);
    name->setObjectName(QStringLiteral("memberName"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    // A tall cell (the grid's cells are twice as high as wide) keeps the name under its avatar.
    column->addStretch(1);
    setCursor(Qt::PointingHandCursor);
}

void BookMemberForChoose::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Five cells a row in a side column or on a phone are narrower than the avatar: it shrinks
    // with the cell, still round and centred, instead of being cut on its right side.
    const int side = std::clamp(width(), 1, 64);
    // A new fixed size sets off another layout pass; stopping when the size already fits avoids
    // needless rounds.
    if (m_avatar->width() == side)
        return;
    m_avatar->setFixedSize(side, side);
    if (m_veil)
        m_veil->setGeometry(0, 0, side, side);
}

void BookMemberForChoose::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// The same tap rule as on the book card, but without tap guards: a tap on a selected member calls
// onTap too.
void BookMemberForChoose::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped && m_onTap) {
        // The copy outlives the cell if the callback destroys it.
        const auto onTap = m_onTap;
        onTap();
    }
}
