/*
 * Draws the lock's round keys, lays them out as a keypad and turns clicks and key presses into
 * callbacks. A key holds its own picture or digit and paints it from the current theme, while the
 * keypad wires the keys' clicks to the three functions it was given. Keyboard input reaches the
 * same functions without passing through the buttons, so a typed digit shows no pressed veil. The
 * keypad keeps no record of what was typed; counting and checking digits is left to whoever
 * supplies the callbacks.
 */
#include "ui/auth/auth_keypad.h"

#include "core/utils/device_utils.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_watcher.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kPictureSize = 24;
constexpr qreal kBorderWidth = 1.5;

// Read afresh at each paint, so a changed theme shows at the next repaint without the key storing
// a colour.
QColor largeBodyColor()
{
    return ThemeManager::current().textTheme.bodyLarge.color;
}
} // namespace

AuthKeyButton::AuthKeyButton(Content content, QWidget *parent) : QAbstractButton(parent), m_content(content)
{
    // Painting and hit testing both work from this fixed square, so the circle fills it exactly.
    setFixedSize(kDiameter, kDiameter);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

// The digit is kept as the button's text, which paintEvent() draws; the key for 7 is named
// "authKey7".
AuthKeyButton *AuthKeyButton::digit(QChar digit, QWidget *parent)
{
    auto *key = new AuthKeyButton(Content::Digit, parent);
    key->setText(QString(digit));
    key->setObjectName(QStringLiteral("authKey") + digit);
    return key;
}

AuthKeyButton *AuthKeyButton::picture(const QIcon &icon, QWidget *parent)
{
    auto *key = new AuthKeyButton(Content::Picture, parent);
    key->m_icon = icon;
    return key;
}

AuthKeyButton *AuthKeyButton::help(QWidget *parent)
{
    return new AuthKeyButton(Content::Help, parent);
}

// Limits clicks to the circle, since the default would take the whole square. The radius is 34
// around the centre (34, 34): a press at (10, 10) gives 24² + 24² = 1152, within 34² = 1156, while
// one at (5, 5) gives 1682 and misses.
bool AuthKeyButton::hitButton(const QPoint &pos) const
{
    // The centre comes from QRectF because QRect::center() works in whole pixels and would give
    // (33, 33) for a 68 wide key.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

void AuthKeyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = ThemeManager::current();
    // A pen is centred on the outline it draws, so the circle is drawn in by half the border, 0.75
    // on each side; otherwise the outer half of the line would be clipped at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2,
                                                  -kBorderWidth / 2);
    // The veil goes down before the border and the content so that it tints neither of them.
    if (isDown()) {
        QColor veil = theme.textTheme.bodyMedium.color;
        veil.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(veil);
        p.drawEllipse(circle);
    }
    p.setPen(QPen(withOpacity(theme.hintColor, 0.2), kBorderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);

    const QColor ink = largeBodyColor();
    // The middle 24 × 24 square, from 22 to 46 both ways in a key 68 wide.
    const QRectF centre(QRectF(rect()).center() - QPointF(kPictureSize / 2.0, kPictureSize / 2.0),
                        QSizeF(kPictureSize, kPictureSize));
    switch (m_content) {
    case Content::Digit: {
        QFont font = this->font();
        font.setPixelSize(24);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
        break;
    }
    case Content::Picture:
        p.drawPixmap(centre.topLeft(),
                     tintedPixmap(m_icon, QSize(kPictureSize, kPictureSize), devicePixelRatioF(), ink));
        break;
    // The brush is still empty from drawing the border, which keeps this ring hollow.
    case Content::Help: {
        // A question mark in a circle.
        const QRectF ring = centre.adjusted(2, 2, -2, -2);
        p.setPen(QPen(ink, 1.8));
        p.drawEllipse(ring);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.drawText(ring, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}

// The keys are made without a parent; adding them to the grid, which is already installed on this
// widget, makes the keypad their owner. That includes the extra key passed in, which must not be
// null.
AuthKeypad::AuthKeypad(AuthKeyButton *extraKey, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)), m_extra(extraKey),
      m_delete(AuthKeyButton::picture(PNIcons::asset(QStringLiteral("assets/icons/ic_calculator_delete.png")))),
      m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("authKeypad"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_grid->setContentsMargins(0, 0, 0, 0);
    // Starts at 0 so that a key's index in m_digits is its digit, which digitKey() and the grid
    // placement below rely on.
    for (int d = 0; d <= 9; ++d) {
        AuthKeyButton *key = AuthKeyButton::digit(QChar(u'0' + d));
        // An empty callback is skipped here and in the other handlers, because calling an empty
        // std::function throws.
        connect(key, &QAbstractButton::clicked, this, [this, d] {
            if (m_callbacks.onDigit)
                m_callbacks.onDigit(QChar(u'0' + d));
        });
        m_digits << key;
    }
    // Three keys to a row from 1 on: 6 gives row 5 / 3 = 1 and column 5 % 3 = 2. The 0 is placed
    // by itself in the fourth row.
    for (int d = 1; d <= 9; ++d)
        m_grid->addWidget(m_digits[d], (d - 1) / 3, (d - 1) % 3);
    m_extra->setObjectName(QStringLiteral("authKeyExtra"));
    m_delete->setObjectName(QStringLiteral("authKeyDelete"));
    m_grid->addWidget(m_extra, 3, 0);
    m_grid->addWidget(m_digits[0], 3, 1);
    m_grid->addWidget(m_delete, 3, 2);
    connect(m_extra, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onExtra)
            m_callbacks.onExtra();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onDelete)
            m_callbacks.onDelete();
    });

    new WindowSizeFollower(this, [this](const QSizeF &window) {
        const int gap = gapFor(window.width());
        m_grid->setHorizontalSpacing(gap);
        m_grid->setVerticalSpacing(gap);
    });
    // Sets the gaps once now, so they are right before the window changes size.
    const int gap = gapFor(Responsive::windowSize(this).width());
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
}

// Both spacings are set to the same number, so the vertical one stands for both.
int AuthKeypad::gap() const
{
    return m_grid->verticalSpacing();
}

int AuthKeypad::gapFor(qreal windowWidth)
{
    switch (Responsive::windowClass(windowWidth)) {
    case WindowClass::Desktop:
        return 32;
    case WindowClass::Tablet:
        return 24;
    case WindowClass::Phone:
        break;
    }
    return 16;
}

// Ignored events travel on to the parent widget, so keys the pad has no use for still work
// elsewhere.
void AuthKeypad::keyPressEvent(QKeyEvent *event)
{
    if (!DeviceUtils::isSupportRawKeyboard()) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (m_callbacks.onDelete)
            m_callbacks.onDelete();
        event->accept();
        return;
    }
    const QString text = event->text();
    // Compares the text rather than the key code, and with plain '0' to '9', so digits of other
    // scripts are not taken. The size test comes first because many keys carry no text.
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        if (m_callbacks.onDigit)
            m_callbacks.onDigit(text[0]);
        event->accept();
        return;
    }
    event->ignore();
}
