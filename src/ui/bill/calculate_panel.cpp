/*
 * Shows a keypad of 4 by 4 keys and passes their taps to a CalculatePanelState, which the caller
 * owns and must keep alive. A key's index is its identity: it selects the label and look, the
 * place in the grid and the value given to onCellTap. After a tap or a long press has reached the
 * state, m_onChanged tells the owner to read it again. The size runs from width to height, with
 * margin and key proportions taken from the state's static functions, so heightForWidth and
 * placeKeys must keep to the same formula.
 */
#include "ui/bill/calculate_panel.h"

#include "ui/base/decorations.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

CalculatePanelState::Layout layoutOf(const QWidget *context)
{
    if (Responsive::isMobile(context))
        return CalculatePanelState::Layout::Mobile;
    if (Responsive::isTablet(context))
        return CalculatePanelState::Layout::Tablet;
    return CalculatePanelState::Layout::Desktop;
}

bool isLandscape(const QWidget *context)
{
    const QSizeF size = Responsive::windowSize(context);
    // The window decides, not the panel's own shape; an exactly square window counts as portrait.
    return size.width() > size.height();
}

} // namespace

CalculateKey::CalculateKey(int index, QWidget *parent) : QAbstractButton(parent), m_index(index)
{
    setObjectName(QStringLiteral("calcKey%1").arg(index));
    setFocusPolicy(Qt::NoFocus); // the page hands hardware keys to the keypad itself
    setCursor(Qt::PointingHandCursor);
    // These three keys are drawn as symbols in paintEvent, so assistive technology gets a name set
    // here.
    switch (index) {
    case CalculatePanelState::KEY_DELETE:
        setAccessibleName(QStringLiteral("删除"));
        break;
    case CalculatePanelState::KEY_MINUS:
        setAccessibleName(QStringLiteral("-"));
        break;
    case CalculatePanelState::KEY_PLUS:
        setAccessibleName(QStringLiteral("+"));
        break;
    default:
        setAccessibleName(CalculatePanelState::keyLabel(index));
    }
    setText(CalculatePanelState::keyLabel(index));
}

void CalculateKey::setBillType(int billType)
{
    if (m_billType == billType)
        return;
    m_billType = billType;
    update();
}

void CalculateKey::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxDecoration bg = buildCardBg();
    paintBox(p, QRectF(rect()), bg);
    if (isDown()) {
        QColor shade = theme.hintColor;
        shade.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // A theme may leave this colour unset; the palette's text colour then steps in for the invalid
    // one.
    const QColor textColor = theme.textTheme.bodyLarge.color.isValid() ? theme.textTheme.bodyLarge.color
                                                                         : palette().color(QPalette::WindowText);
    QFont font = this->font();
    QColor color = textColor;
    // The symbols below replace the label for drawing only; text() keeps what the state gave.
    QString label = text();
    switch (m_index) {
    case CalculatePanelState::KEY_AGAIN:
        font.setPixelSize(16);
        color = isEnabled() ? textColor : theme.hintColor;
        break;
    case CalculatePanelState::KEY_SAVE:
        font.setPixelSize(16);
        font.setBold(true);
        color = getBillColor(m_billType, theme.dark);
        break;
    case CalculatePanelState::KEY_DELETE:
        label = QStringLiteral("⌫");
        font.setPixelSize(24);
        break;
    case CalculatePanelState::KEY_MINUS:
        label = QStringLiteral("−");
        font.setPixelSize(24);
        break;
    case CalculatePanelState::KEY_PLUS:
        label = QStringLiteral("+");
        font.setPixelSize(24);
        break;
    default:
        font.setPixelSize(18);
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, label);
}

CalculatePanel::CalculatePanel(CalculatePanelState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("calculatePanel"));
    // Fires once per hold, so keeping the delete key down runs the long press a single time.
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    for (int i = 0; i < 16; ++i) {
        auto *key = new CalculateKey(i, this);
        // Added in index order, so m_keys[i] is the key with index i; setBillType and placeKeys
        // rely on it.
        m_keys << key;
        if (i == CalculatePanelState::KEY_AGAIN)
            key->setEnabled(state.againEnabled());
        if (i == CalculatePanelState::KEY_DELETE) {
            connect(key, &QAbstractButton::pressed, this, [this] {
                // A hold that ends off the key gives no click to clear the flag. Clearing it at
                // each press keeps it from swallowing the next tap.
                m_longPressed = false;
                m_longPress.start();
            });
            // Qt also emits released when the pointer slides off the key, so that cancels a
            // pending long press too.
            connect(key, &QAbstractButton::released, this, [this] { m_longPress.stop(); });
        }
        connect(key, &QAbstractButton::clicked, this, [this, i] {
            // Letting go after a long press still gives a click; without this test an ordinary
            // delete would follow the long one.
            if (i == CalculatePanelState::KEY_DELETE && m_longPressed) {
                m_longPressed = false;
                return;
            }
            m_state.onCellTap(i);
            if (m_onChanged)
                m_onChanged();
        });
    }
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        m_state.onCellLongPress(CalculatePanelState::KEY_DELETE);
        if (m_onChanged)
            m_onChanged();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CalculatePanel::setBillType(int billType)
{
    // Only the save key is painted in the bill type's colour, so the others need not know the
    // type.
    m_keys[CalculatePanelState::KEY_SAVE]->setBillType(billType);
}

int CalculatePanel::buttonMargin() const
{
    return int(std::lround(CalculatePanelState::getButtonMargin(layoutOf(this), isLandscape(this))));
}

double CalculatePanel::aspectRatio() const
{
    return CalculatePanelState::keyAspectRatio(layoutOf(this), isLandscape(this));
}

int CalculatePanel::heightForWidth(int width) const
{
    const int m = buttonMargin();
    // Four columns have five margins: a width of 380 with a margin of 4 gives keys 90 wide. At an
    // aspect ratio of 2 they are 45 high, and the panel is 4 * 45 + 4 * 4 = 196, with one margin
    // under each row and none on top.
    const double keyWidth = (width - 5.0 * m) / 4.0;
    const double keyHeight = keyWidth / aspectRatio();
    return int(std::ceil(4 * keyHeight + 4 * m));
}

QSize CalculatePanel::sizeHint() const
{
    const int w = qMax(width(), 320);
    return {w, heightForWidth(w)};
}

QSize CalculatePanel::minimumSizeHint() const
{
    // The height belongs to the present width, not to 160, so a layout cannot squeeze the rows;
    // 320 is used while the width is still 0.
    return {160, heightForWidth(width() > 0 ? width() : 320)};
}

void CalculatePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeKeys();
    // The height wanted depends on the width alone. Asking again after a change of height would
    // only answer the layout's own adjustment.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void CalculatePanel::placeKeys()
{
    const int m = buttonMargin();
    const double keyWidth = (width() - 5.0 * m) / 4.0;
    const double keyHeight = keyWidth / aspectRatio();
    for (int i = 0; i < m_keys.size(); ++i) {
        const int row = i / 4;
        const int col = i % 4;
        const int x = int(std::lround(m + col * (keyWidth + m)));
        const int y = int(std::lround(row * (keyHeight + m)));
        // Each edge is rounded from its exact position, so errors do not add up. At a width of 341
        // with a margin of 4 a key is 80.25 wide: the second column runs from 88 to 169, and the
        // last still ends at 337, leaving the margin of 4.
        const int x2 = int(std::lround(m + col * (keyWidth + m) + keyWidth));
        const int y2 = int(std::lround(row * (keyHeight + m) + keyHeight));
        m_keys[i]->setGeometry(x, y, x2 - x, y2 - y);
    }
}
