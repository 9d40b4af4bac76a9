/*
 * Offers two ways to refresh a page, each with a spinner. A button click goes through
 * callbackOnClick() and the time gate to the page's action, while the button's spinner is switched
 * separately by updateRefreshState(), so a click alone does not start it. PNRefreshIndicator
 * instead ties its spinner to the work: showRefresh() starts a coroutine that shows the card,
 * awaits the page's task and hides the card again.
 */
#include "ui/widget/refresh_buttons.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

// With the default interval of 2500, after a click accepted at 10000 one at 12000 is refused and
// one at 12500 accepted, because the refusal did not move the stamp.
bool RefreshClickGate::accept(qint64 nowMs)
{
    // No accepted click yet (stamp 0): accepted whatever the clock says.
    if (lastClickTime != 0 && nowMs - lastClickTime < clickInterval)
        return false;
    lastClickTime = nowMs;
    return true;
}

PNRefreshButtonStateBase::PNRefreshButtonStateBase(std::function<void()> onPressed, QWidget *parent)
    : PNButtonBase(parent), m_onPressed(std::move(onPressed))
{
    setToolTip(S::common_refresh());
    setAccessibleName(S::common_refresh());
    // Every click comes to callbackOnClick, also without an action (it may toast).
    setOnPressed([this] { callbackOnClick(); });
}

// Called by the subclasses' constructors, as each has its own icon colour. Until then m_icon and
// m_spinner are both null.
void PNRefreshButtonStateBase::buildContent(std::function<QColor()> iconColor)
{
    m_icon = new PNIconView(PNIcons::refresh(), 24, std::move(iconColor));
    m_spinner = new PNActivityIndicator(20, [] { return ThemeManager::current().scheme.onSurface; });
    addContent(m_icon);
    addContent(m_spinner);
    m_spinner->setVisible(false);
}

void PNRefreshButtonStateBase::updateRefreshState(bool refreshing)
{
    // An unchanged value stops here, so refreshingChanged fires only on real changes.
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    // Both pointers are set together in buildContent(), so testing one covers the other.
    if (m_icon) {
        m_icon->setVisible(!refreshing);
        m_spinner->setVisible(refreshing);
    }
    update();
    Q_EMIT refreshingChanged(refreshing);
}

void PNRefreshButtonStateBase::callbackOnClick()
{
    if (!m_gate.accept(Clock::nowMs())) {
        toast(S::common_refresh_too_quick());
        return;
    }
    if (m_onPressed) {
        // The action may destroy this button, and m_onPressed with it; the local copy keeps the
        // running function alive.
        const auto onPressed = m_onPressed;
        onPressed();
    }
}

PNRefreshAppBarButton::PNRefreshAppBarButton(std::function<void()> onPressed, QWidget *parent)
    : PNRefreshButtonStateBase(std::move(onPressed), parent)
{
    setSurface({}, 20);
    setPadding(QMargins(8, 8, 8, 8));
    // The 24 px icon with 8 px of padding on each side gives 40.
    setMinimumButtonSize(QSize(40, 40));
    buildContent([] { return ThemeManager::current().scheme.onSurface; });
}

PNRefreshFloatingActionButton::PNRefreshFloatingActionButton(std::function<void()> onPressed, QWidget *parent)
    : PNRefreshButtonStateBase(std::move(onPressed), parent)
{
    setFixedSize(40, 40);
    setPadding(QMargins(0, 0, 0, 0));
    setVeilColor([] { return ThemeManager::current().scheme.onSecondary; });
    buildContent([] { return ThemeManager::current().scheme.onSecondary; });
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 80));
    setGraphicsEffect(shadow);
}

void PNRefreshFloatingActionButton::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class paints, since Qt allows one
        // active painter per widget. The disc comes first so that the base class draws over it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeManager::current().scheme.secondary);
        p.drawEllipse(QRectF(rect()));
    }
    PNRefreshButtonStateBase::paintEvent(event);
}

namespace {
// The round card that carries the indicator's spinner.
class RefreshSpinnerCard : public QWidget
{
public:
    RefreshSpinnerCard()
    {
        setFixedSize(40, 40);
        auto *layout = new QVBoxLayout(this);
        // 40 less 8 on both sides leaves the 24 px of the spinner.
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(new PNCircularProgressIndicator(24, 2.5, &PNRefreshIndicator::spinnerColor));
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeManager::current().cardColor);
        p.drawEllipse(QRectF(rect()));
    }
};
} // namespace

PNRefreshIndicator::PNRefreshIndicator(QWidget *child, OnRefresh onRefresh, QWidget *parent)
    : QWidget(parent), m_child(child), m_onRefresh(std::move(onRefresh)), m_spinner(new RefreshSpinnerCard)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child)
        layout->addWidget(m_child);
    // The card is a child but not in the layout, so it floats over the list and takes no room from
    // it.
    m_spinner->setParent(this);
    // Without an explicit hide the card would appear together with the indicator when that is
    // shown.
    m_spinner->hide();
}

QColor PNRefreshIndicator::spinnerColor()
{
    const ThemeData &t = ThemeManager::current();
    return t.primaryColor == QColor(Qt::white) ? t.scheme.secondary : t.scheme.primary;
}

void PNRefreshIndicator::showRefresh()
{
    if (m_running)
        return;
    run(); // runs to its end; the indicator guards itself
}

QCoro::Task<> PNRefreshIndicator::run()
{
    // Set before the first wait, so that a second showRefresh() during the refresh returns at
    // once.
    m_running = true;
    placeSpinner();
    m_spinner->show();
    m_spinner->raise();
    // The page may be closed while the task is awaited. After the co_await no member may be
    // touched until the guard has shown that the indicator still exists.
    QPointer guard(this);
    if (m_onRefresh)
        co_await m_onRefresh();
    if (!guard)
        co_return;
    m_spinner->hide();
    m_running = false;
}

void PNRefreshIndicator::placeSpinner()
{
    // In a width of 400 the 40 px card goes to x = 180, 16 px below the top.
    m_spinner->move((width() - m_spinner->width()) / 2, 16);
}

void PNRefreshIndicator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the card, so each resize has to centre it again.
    placeSpinner();
}
