/*
 * Keeps pages and modals as a stack of child widgets, and filters the application's events so that
 * keys and wheel turns meant for a covered layer do not reach it. push() and showModal() build a
 * Route and pass it to addRoute(), which places it, stacks it and starts its states; closeRoute()
 * ends the states, removes the layer and puts the focus back. m_routes runs from bottom to top,
 * and updateLayers() and isBlocked() work out visibility and blocking from that order. A lock
 * layer lies above the routes, and the overlay above both.
 */
#include "ui/base/navigator.h"

#include "ui/base/base_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// The layer under a modal route: paints its colour, eats every pointer event and
// dismisses the route on a tap.
class ModalBarrier : public QWidget
{
public:
    ModalBarrier(Route *route, const QColor &color, QWidget *parent) : QWidget(parent), m_route(route), m_color(color)
    {
        // Mouse events on the barrier end here and do not go on to the navigator, its parent.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_color.alpha() == 0)
            return;
        QPainter p(this);
        p.fillRect(rect(), m_color);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A tap needs both the left press and its release on the barrier. A press dragged off it
        // closes nothing.
        const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (tap && m_route)
            m_route->dismiss();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    // Turns null when the route is deleted, which may happen before the barrier itself is gone.
    QPointer<Route> m_route;
    QColor m_color;
    bool m_pressed = false;
};

namespace {
// The first navigator built, used as the fallback of Navigator::of(). It turns null when that one
// is destroyed, and the next one built then takes its place.
QPointer<Navigator> g_root;

void startStateOf(QWidget *widget)
{
    // BaseState is a mix-in and no QObject, hence dynamic_cast. A null widget gives null, so
    // content that is already gone is skipped.
    if (auto *state = dynamic_cast<BaseState *>(widget))
        state->startState();
}

void endStateOf(QWidget *widget)
{
    if (auto *state = dynamic_cast<BaseState *>(widget))
        state->endState();
}

// Whether the widget is the layer or lies inside it.
bool holds(const QWidget *layer, const QWidget *widget)
{
    // isAncestorOf() is false for the widget itself, so the layer is compared first.
    return widget && (widget == layer || layer->isAncestorOf(widget));
}

// The page's own way back: the visible back (or close) button of its app bar, which asks
// first where the page would lose an edit.
QAbstractButton *backButtonOf(const QWidget *page)
{
    for (const char *name : {"pnAppBarBack", "pnAppBarClose"}) {
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>(QString::fromLatin1(name))) {
            if (button->isVisible() && button->isEnabled())
                return button;
        }
    }
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Route

Route::Route(Navigator *navigator, Kind kind, QWidget *widget, ModalOptions options)
    : QObject(navigator), m_navigator(navigator), m_kind(kind), m_widget(widget), m_options(std::move(options))
{}

void Route::close()
{
    if (!m_open)
        return;
    if (m_navigator)
        m_navigator->closeRoute(this);
}

void Route::dismiss()
{
    if (!m_open || !m_options.dismissible)
        return;
    // With a callback set, dismiss() closes nothing itself: the route stays open until the
    // callback or someone else closes it.
    if (m_options.onDismiss)
        m_options.onDismiss();
    else
        close();
}

// Climbs to the widget that is a direct child of a navigator and looks it up among that
// navigator's routes. A child that is no route, such as the lock layer, matches none, and the
// climb goes on to an outer navigator if there is one.
Route *Route::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        auto *navigator = qobject_cast<Navigator *>(w->parentWidget());
        if (!navigator)
            continue;
        for (Route *route : navigator->routes()) {
            if (route->widget() == w)
                return route;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// RouteHandle

void RouteHandle::close() const
{
    if (m_route)
        m_route->close();
}

bool RouteHandle::isOpen() const
{
    return m_route && m_route->isOpen();
}

QWidget *RouteHandle::widget() const
{
    return isOpen() ? m_route->widget() : nullptr;
}

QCoro::Task<> RouteHandle::waitClosed() const
{
    // The local copy lives in the coroutine, which may outlast the handle it was called on. A
    // route already closed returns at once, since closed() would not come again.
    QPointer<Route> route = m_route;
    if (!route || !route->isOpen())
        co_return;
    co_await qCoro(route.data(), &Route::closed);
}

// ---------------------------------------------------------------------------------------------
// Navigator

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    if (!g_root)
        g_root = this;
    // Installed on the application, the filter sees the events of all objects in this thread,
    // other windows included, so eventFilter() has to narrow them down itself.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
}

Navigator::~Navigator()
{
    // From here on closeRoute() and the focus functions return at once, so nothing is restacked or
    // refocused during the teardown.
    m_destroying = true;
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The widgets go with this one; end the states and tell the waiting callers.
    const auto routes = m_routes;
    // The stack is emptied before any state ends, so code that runs from onStateEnded() or
    // closed() finds no routes here. The copy is then walked from top to bottom.
    m_routes.clear();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        Route *route = it->data();
        if (!route || !route->m_open)
            continue;
        route->m_open = false;
        for (const auto &state : route->m_states)
            endStateOf(state.data());
        Q_EMIT route->closed();
    }
    // The widgets go while this is still a navigator: their destructors reach it (a route
    // watches each one go, a focused field hands the focus on), which QWidget's destructor,
    // deleting them after this one, would let them do on a navigator no more.
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

Navigator *Navigator::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    // A null context, or one outside any navigator, gets the root navigator, which is null when
    // none exists.
    return g_root;
}

Navigator *Navigator::root()
{
    return g_root;
}

RouteHandle Navigator::push(QWidget *page)
{
    if (!page)
        return {};
    // A page already on a stack keeps its route, as two routes would both try to delete the
    // widget. The second test is needed because Route::of() also finds the route around a widget
    // that merely lies inside a page.
    if (Route *existing = Route::of(page); existing && existing->widget() == page)
        return RouteHandle(existing);
    page->setParent(this);
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    auto *route = new Route(this, Route::Kind::Page, page, {});
    route->m_states.emplace_back(page);
    return addRoute(route);
}

RouteHandle Navigator::showModal(QWidget *frame, ModalOptions options, QWidget *content)
{
    if (!frame)
        return {};
    // Read out first, because options is moved into the route on the next line.
    const QColor barrierColor = options.barrierColor;
    auto *route = new Route(this, Route::Kind::Modal, frame, std::move(options));
    route->m_barrier = new ModalBarrier(route, barrierColor, this);
    frame->setParent(this);
    // With ClickFocus, a click on an empty part of the frame keeps the keyboard focus inside the
    // modal. A policy the frame already has is left as it is.
    if (frame->focusPolicy() == Qt::NoFocus)
        frame->setFocusPolicy(Qt::ClickFocus);
    // The order here is the order in which the states start and end: the frame first, then its
    // content.
    route->m_states.emplace_back(frame);
    if (content && content != frame)
        route->m_states.emplace_back(content);
    // Kept so that closeRoute() can give the focus back. A focused widget outside this navigator
    // is not remembered.
    if (QWidget *focused = QApplication::focusWidget(); holds(this, focused))
        route->m_focusBefore = focused;
    return addRoute(route);
}

// The route joins the stack before its states start, so a state that closes its own page or dialog
// while starting finds the route in place.
RouteHandle Navigator::addRoute(Route *route)
{
    m_routes.emplace_back(route);
    QWidget *widget = route->widget();
    // A widget deleted from elsewhere takes its route along. Passing true keeps closeRoute() from
    // touching the dying widget and lets even the last page go.
    connect(widget, &QObject::destroyed, route, [this, route] { closeRoute(route, true); });
    place(route);
    updateLayers();
    for (const auto &state : route->m_states)
        startStateOf(state.data());
    if (route->m_open && !m_lockLayer) { // a state may have closed its route while starting
        // focusInto() leaves the focus alone when a child of the modal took it while starting,
        // whereas a page takes it in any case.
        if (route->kind() == Route::Kind::Modal)
            focusInto(widget);
        else if (isVisible())
            widget->setFocus();
    }
    Q_EMIT routesChanged();
    return RouteHandle(route);
}

void Navigator::closeRoute(Route *route, bool widgetGone)
{
    if (!route || !route->m_open || m_destroying)
        return;
    // The first page stays: without it the window would be empty, with nothing to go back to.
    if (!widgetGone && route->kind() == Route::Kind::Page && pages().size() == 1 &&
        pages().first() == route->widget()) {
        qWarning() << "========= the last page of the window is not closed";
        return;
    }
    // Cleared before the states end, so a close() called from onStateEnded() returns at once and
    // does not run all this a second time.
    route->m_open = false;
    for (const auto &state : route->m_states)
        endStateOf(state.data());
    m_routes.erase(std::remove(m_routes.begin(), m_routes.end(), route), m_routes.end());
    if (route->m_barrier) {
        // Hidden now but deleted later, since the call may come from the barrier's own mouse
        // release, or from a button inside the widget below.
        route->m_barrier->hide();
        route->m_barrier->deleteLater();
    }
    if (QWidget *widget = route->widget(); widget && !widgetGone) {
        widget->hide();
        widget->deleteLater();
    }
    updateLayers();
    // The focus returns to where it was before the modal opened, unless that widget is gone or
    // still lies under another modal or the lock.
    if (route->m_focusBefore && !isBlocked(route->m_focusBefore))
        route->m_focusBefore->setFocus();
    else
        focusTopLayer();
    // Sent after the restacking, so listeners and waitClosed() callers see the stack without this
    // route.
    Q_EMIT route->closed();
    Q_EMIT routesChanged();
    // Deferred, because addRoute() or the route's own close() may still be using the route further
    // up the call stack.
    route->deleteLater();
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    // Goes through close() and not dismiss(), so a modal that is not dismissible closes too and
    // onDismiss does not run.
    topRoute()->close();
    return true;
}

QList<Route *> Navigator::routes() const
{
    QList<Route *> out;
    for (const auto &route : m_routes) {
        if (route)
            out.append(route.data());
    }
    return out;
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> out;
    for (const auto &route : m_routes) {
        if (route && route->kind() == Route::Kind::Page && route->widget())
            out.append(route->widget());
    }
    return out;
}

// The highest modal, even when a page was pushed over it, so it need not be the top route.
Route *Navigator::topModal() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (*it && (*it)->kind() == Route::Kind::Modal)
            return it->data();
    }
    return nullptr;
}

void Navigator::setOverlay(QWidget *overlay)
{
    m_overlay = overlay;
    if (overlay) {
        overlay->setParent(this);
        // Clicks pass through the overlay to whatever lies beneath it.
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->setGeometry(rect());
        overlay->raise();
    }
}

void Navigator::setLockLayer(QWidget *layer)
{
    if (m_lockLayer == layer)
        return;
    m_lockLayer = layer;
    if (layer) {
        layer->setParent(this);
        if (layer->focusPolicy() == Qt::NoFocus)
            layer->setFocusPolicy(Qt::ClickFocus);
        layer->setGeometry(rect());
        layer->show();
        // Settles the stacking order: the lock goes above the routes, and the overlay above the
        // lock.
        updateLayers();
        focusTopLayer();
        return;
    }
    // Back to the routes: focus where it would be without the lock.
    if (topModal())
        focusTopLayer();
    else if (Route *top = topRoute(); top && top->widget() && isVisible())
        top->widget()->setFocus();
}

int Navigator::indexOf(const Route *route) const
{
    for (size_t i = 0; i < m_routes.size(); ++i) {
        if (m_routes[i] == route)
            return int(i);
    }
    // isBlocked() relies on this value: a route no longer on the stack ranks below every modal.
    return -1;
}

void Navigator::place(Route *route)
{
    QWidget *widget = route->widget();
    if (!widget)
        return;
    if (route->m_barrier)
        route->m_barrier->setGeometry(rect());
    if (route->kind() == Route::Kind::Modal && route->m_options.placement) {
        // Polishing applies style and font first, so the placement callback measures the frame as
        // it will be shown.
        widget->ensurePolished();
        widget->setGeometry(route->m_options.placement(size(), widget));
    } else
        widget->setGeometry(rect());
}

void Navigator::updateLayers()
{
    // Stack the layers in route order and hide whatever a page covers completely.
    bool covered = false;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        Route *route = it->data();
        if (!route || !route->widget())
            continue;
        // The walk goes from the top down, and the first page met hides all below it, modals and
        // their barriers too. With page, modal, page, modal from the bottom up, only the upper two
        // stay visible.
        const bool visible = !covered;
        // isVisibleTo() answers as if the navigator were shown, so the comparison also works
        // before the window is on screen.
        if (route->widget()->isVisibleTo(this) != visible)
            route->widget()->setVisible(visible);
        if (route->m_barrier && route->m_barrier->isVisibleTo(this) != visible)
            route->m_barrier->setVisible(visible);
        if (route->kind() == Route::Kind::Page)
            covered = true;
    }
    // Raising from the bottom up leaves each route above the one before it, with its barrier
    // directly under its widget.
    for (const auto &route : m_routes) {
        if (!route)
            continue;
        if (route->m_barrier)
            route->m_barrier->raise();
        if (route->widget())
            route->widget()->raise();
    }
    if (m_lockLayer)
        m_lockLayer->raise();
    if (m_overlay)
        m_overlay->raise();
}

// Tells whether a lock or modal keeps input from the widget. Widgets of the overlay are exempt;
// under a lock everything outside the lock is blocked; otherwise what lies below the topmost modal
// is. With a page at 0 and modals at 1 and 2, a widget in 1 is blocked, while one in 2 or in a
// page pushed as 3 is not.
bool Navigator::isBlocked(const QWidget *widget) const
{
    if (!widget)
        return false;
    if (m_overlay && holds(m_overlay, widget))
        return false;
    if (m_lockLayer)
        return !holds(m_lockLayer, widget);
    const Route *modal = topModal();
    if (!modal)
        return false;
    const Route *route = Route::of(widget);
    if (!route || route->m_navigator != this)
        return true; // the navigator itself or the window around it
    return indexOf(route) < indexOf(modal);
}

void Navigator::focusInto(QWidget *layer)
{
    // Focus already inside the layer stays, so a field being typed in does not lose it to the
    // frame.
    if (!isVisible() || !layer || holds(layer, QApplication::focusWidget()))
        return;
    layer->setFocus(Qt::OtherFocusReason);
}

void Navigator::focusTopLayer()
{
    if (m_destroying)
        return;
    if (m_lockLayer)
        focusInto(m_lockLayer);
    else if (Route *modal = topModal())
        focusInto(modal->widget());
}

// Sends back focus that lands under a modal or the lock, for example through Tab. The focus set in
// answer is not blocked itself, so the signal it causes stops at the test below.
void Navigator::onFocusChanged(QWidget *, QWidget *now)
{
    if (m_destroying || !now || now->window() != window() || !isBlocked(now))
        return;
    focusTopLayer();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden routes are placed too, so a page has the right size when it is uncovered.
    for (const auto &route : m_routes) {
        if (route)
            place(route.data());
    }
    if (m_overlay)
        m_overlay->setGeometry(rect());
    if (m_lockLayer)
        m_lockLayer->setGeometry(rect());
}

// Returning true swallows the event. Only the key, input method, shortcut and wheel events listed
// here get as far as the blocking test at the end; mouse presses are not filtered, as the barrier
// on top catches those.
bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A modal frame's size hint changed: lay it out again.
        for (const auto &route : m_routes) {
            if (route && route->widget() == watched && route->kind() == Route::Kind::Modal) {
                place(route.data());
                break;
            }
        }
        return false;
    case QEvent::KeyPress:
        // Esc that reaches the navigator itself was taken by no widget of the top page: the
        // page goes back as its back button does (the first page stays).
        if (watched == this && !m_lockLayer && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            Route *top = topRoute();
            if (top && top->kind() == Route::Kind::Page && canPop() && top->widget()) {
                // A held Esc is swallowed but goes back one page only.
                if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
                    if (QAbstractButton *back = backButtonOf(top->widget()))
                        back->click();
                    else
                        top->close();
                }
                return true;
            }
        }
        break;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        break;
    default:
        return false;
    }
    if (!topModal() && !m_lockLayer)
        return false;
    const QWidget *target = qobject_cast<QWidget *>(watched);
    if (!target && watched->parent()) // a shortcut: judge by the widget that owns it
        target = qobject_cast<QWidget *>(watched->parent());
    // Popups and other windows, such as the list of a combo box, keep their keys even while a
    // modal is open here.
    if (!target || target->window() != window())
        return false;
    if (!m_lockLayer && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Route *top = topRoute();
        if (top && top->kind() == Route::Kind::Modal) {
            // Esc ends here before any field of the modal sees it, also when the modal is not
            // dismissible and dismiss() does nothing.
            top->dismiss();
            return true;
        }
    }
    return isBlocked(target);
}
