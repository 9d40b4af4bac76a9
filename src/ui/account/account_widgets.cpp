/*
 * Builds the widgets the account pages share and paints the round image button. Text styles and
 * theme colours are passed on as functions that read the current theme when they are called. The
 * greeting creates its three labels once and afterwards only switches their visibility, driven by
 * the window size. The form page builder gives an existing page its layout and hands back the
 * scroll area.
 */
#include "ui/account/account_widgets.h"

#include "core/i18n/s.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/responsive/responsive_watcher.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The label has no parent yet; the greeting's layout adopts it. Plain text keeps markup characters
// in a translation literal, and the size is captured by value because the style function can
// outlive this call.
QLabel *greetingLabel(const QString &text, qreal size, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applyTextStyle(label,
                   [size] { return ThemeManager::current().textTheme.titleLarge.withSize(size).withWeight(700); });
    return label;
}
} // namespace

WelcomeGreeting::WelcomeGreeting(QWidget *parent)
    : QWidget(parent), m_single(greetingLabel(S::common_welcome_for_small(), 24, "greetingSingle")),
      m_hi(greetingLabel(S::common_hi(), 32, "greetingHi")),
      m_welcome(greetingLabel(S::common_welcome(), 24, "greetingWelcome"))
{
    setObjectName(QStringLiteral("welcomeGreeting"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_single);
    column->addWidget(m_hi);
    column->addWidget(m_welcome);
    // Has to follow the addWidget calls: setVisible(true) on a label without a parent would open
    // it as a window of its own.
    showFor(false);
    new WindowSizeFollower(this, [this](const QSizeF &window) { showFor(Responsive::isSmallPhone(window)); });
}

QStringList WelcomeGreeting::lines() const
{
    QStringList out;
    // isHidden asks for the label's own state, so the answer holds even while the page is not on
    // screen.
    for (const QLabel *label : {m_single, m_hi, m_welcome})
        if (!label->isHidden())
            out << label->text();
    return out;
}

void WelcomeGreeting::showFor(bool smallPhone)
{
    m_single->setVisible(smallPhone);
    m_hi->setVisible(!smallPhone);
    m_welcome->setVisible(!smallPhone);
}

PNTextLinkButton::PNTextLinkButton(const QString &text, std::function<void()> onPressed, bool underline,
                                   QWidget *parent)
    : PNButtonBase(parent), m_text(text)
{
    setSurface({}, 4);
    setVeilColor([] { return ThemeManager::current().scheme.secondary; });
    setPadding(QMargins(8, 6, 8, 6));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QLabel *label = addLabel(text, [underline] {
        const ThemeData &t = ThemeManager::current();
        return underline ? t.textTheme.bodySmall : t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
    if (underline) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
        // The underline is not part of the style function, so a theme change sets it again on the
        // font the label then has.
        onThemeChanged(label, [label] {
            QFont f = label->font();
            f.setUnderline(true);
            label->setFont(f);
        });
    }
    setOnPressed(std::move(onPressed));
    setCursor(Qt::PointingHandCursor);
}

// The page must not have a layout yet, since a widget takes only one. The stretch of 1 gives the
// scroll area the height the app bar leaves.
QWidget *buildAccountFormPage(QWidget *page, PNAppBar *appBar, QWidget *content)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    auto *frame = new WidthResponsiveFrame([content] { return content; });
    auto *scroll = new ContentScrollArea(frame, true);
    scroll->setObjectName(QStringLiteral("accountFormScroll"));
    scroll->setProperty("pnPrimaryScroll", true);
    column->addWidget(scroll, 1);
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    return scroll;
}

SocialLoginButton::SocialLoginButton(const QString &asset, QWidget *parent) : QAbstractButton(parent), m_asset(asset)
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SocialLoginButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    const QPixmap pixmap = PNIcons::asset(m_asset).pixmap(size(), devicePixelRatioF());
    p.drawPixmap(rect(), pixmap);
    // Black at alpha 40 of 255 darkens the pressed image by about 16 %.
    if (isDown())
        p.fillPath(circle, QColor(0, 0, 0, 40));
}
