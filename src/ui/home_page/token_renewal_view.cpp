/*
 * Shows one of two panels, centred vertically on the card colour: a spinner with a hint, or a
 * picture with the failure text and two buttons. Both are built once and then only shown or
 * hidden. The view renews nothing itself; the buttons call the functions it was given, and its
 * owner reports the outcome through setFailed.
 */
#include "ui/home_page/token_renewal_view.h"

#include "core/i18n/s.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 24;
constexpr int kGap = 24;
constexpr int kSpinnerGap = 12;
constexpr int kPictureSize = 120;

// The style is passed as a function, as elsewhere in the interface, so that the theme is read when
// it is called and not fixed here.
QLabel *hintLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    applyTextStyle(label, [] { return buildHintTextStyle(); });
    return label;
}

// A button across the width.
template <typename Button> Button *wideButton(const QString &text, std::function<void()> onPressed, const char *name)
{
    auto *button = new Button(AbsPNButton{.text = text, .onPressed = std::move(onPressed)});
    button->setObjectName(QString::fromLatin1(name));
    // Expanding lets the button fill the width of its panel; the height stays at its size hint.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}
} // namespace

// The panels are made without a parent and get this view as theirs when the outer layout takes
// them in.
TokenRenewalView::TokenRenewalView(std::function<void()> onRetry, std::function<void()> onLogout, QWidget *parent)
    : QWidget(parent), m_running(new QWidget), m_failedPanel(new QWidget)
{
    setObjectName(QStringLiteral("tokenRenewalView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // Equal stretches above and below keep the visible panel in the middle; a hidden one takes no
    // room in the layout.
    outer->addStretch();
    outer->addWidget(m_running);
    outer->addWidget(m_failedPanel);
    outer->addStretch();

    m_running->setObjectName(QStringLiteral("tokenRenewalRunning"));
    auto *running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(kSpinnerGap);
    running->addWidget(new PNActivityIndicator, 0, Qt::AlignHCenter);
    running->addWidget(hintLabel(S::refresh_token_ing()));

    m_failedPanel->setObjectName(QStringLiteral("tokenRenewalFailed"));
    auto *failed = new QVBoxLayout(m_failedPanel);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(kGap);
    failed->addWidget(SvgPicture::asset(QStringLiteral("assets/guide/error.svg"), QSize(kPictureSize, kPictureSize)), 0,
                      Qt::AlignHCenter);
    failed->addWidget(hintLabel(S::refresh_token_failed()));
    failed->addWidget(wideButton<PNSecondaryButton>(S::refresh_token_retry(), std::move(onRetry), "tokenRenewalRetry"));
    failed->addWidget(wideButton<PNAlertButton>(S::refresh_token_logout(), std::move(onLogout), "tokenRenewalLogout"));

    // Without this call both panels would appear together when the view is first shown.
    setFailed(false);
}

// Exactly one panel is visible after each call. A press on retry does not come here by itself, so
// the owner has to pass false to bring the spinner back.
void TokenRenewalView::setFailed(bool failed)
{
    m_failed = failed;
    m_running->setVisible(!failed);
    m_failedPanel->setVisible(failed);
}

void TokenRenewalView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().cardColor);
}
