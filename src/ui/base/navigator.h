#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <vector>

class Navigator;
class ModalBarrier;

// How a modal route is laid out and dismissed.
struct ModalOptions
{
    // The frame's geometry for the navigator's size; asked again on every resize of the
    // navigator and whenever the frame's size hint changes.
    std::function<QRect(const QSize &area, const QWidget *frame)> placement;
    // Whether a tap on the barrier or Esc dismisses the route.
    bool dismissible = true;
    // What a dismissal does; closing the route when not given.
    std::function<void()> onDismiss;
    // Colour of the barrier under the route; transparent for none.
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
};

// One entry of the navigator's stack: a page, or a modal layer (sheet, dialog, loading box)
// with its barrier. Closing is idempotent; closed() is emitted once, before the widgets go.
class Route : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Page, Modal };

    Kind kind() const { return m_kind; }
    bool isOpen() const { return m_open; }
    // The page, or the frame of a modal route.
    QWidget *widget() const { return m_widget; }
    bool isDismissible() const { return m_options.dismissible; }

    // Closes the route; a second call does nothing.
    void close();
    // What a tap on the barrier or Esc does: the route's dismissal when it is dismissible.
    void dismiss();

    // The route whose page or frame holds the widget, or null.
    static Route *of(const QWidget *inside);

Q_SIGNALS:
    void closed();

private:
    friend class Navigator;
    Route(Navigator *navigator, Kind kind, QWidget *widget, ModalOptions options);

    QPointer<Navigator> m_navigator;
    Kind m_kind;
    QPointer<QWidget> m_widget;
    QPointer<ModalBarrier> m_barrier;
    ModalOptions m_options;
    std::vector<QPointer<QWidget>> m_states; // widgets whose BaseState this route runs
    QPointer<QWidget> m_focusBefore;
    bool m_open = true;
};

// What every show… helper returns. close() may be called any number of times, also after
// the route closed by itself; waitClosed() completes when the route has closed.
class RouteHandle
{
public:
    RouteHandle() = default;
    explicit RouteHandle(Route *route) : m_route(route) {}

    void close() const;
    bool isOpen() const;
    Route *route() const { return m_route; }
    // The page, or the frame of a modal route; null once closed.
    QWidget *widget() const;
    QCoro::Task<> waitClosed() const;

private:
    QPointer<Route> m_route;
};

// The window's central widget: a stack of routes. Pages fill it; pages that others cover
// stay alive (hidden). Modal routes lie over what is below them behind a barrier that eats
// input; Esc dismisses the top route when it is modal. Keys, wheel and focus never reach a
// layer below the topmost modal route. A layer kept on top of everything (the toast overlay)
// can be installed with setOverlay(). A lock layer (the local lock's page) lies over every
// route, those pushed while it is up included: nothing below it takes input or focus, and Esc
// dismisses nothing, until it is removed.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds the widget; the root navigator for a widget outside any.
    static Navigator *of(const QWidget *context);
    // The first navigator made (the window's) while it lives.
    static Navigator *root();

    // Pushes a page; it fills the navigator and its state starts.
    RouteHandle push(QWidget *page);
    // Lays a modal frame over the stack. The states of the frame and of content (when given)
    // start with the route.
    RouteHandle showModal(QWidget *frame, ModalOptions options, QWidget *content = nullptr);

    // Closes the top route unless it is the last page.
    bool pop();
    bool canPop() const { return m_routes.size() > 1; }

    QList<Route *> routes() const;
    QList<QWidget *> pages() const;
    Route *topRoute() const { return m_routes.empty() ? nullptr : m_routes.back().data(); }
    // The topmost modal route, or null.
    Route *topModal() const;

    void setOverlay(QWidget *overlay);
    QWidget *overlay() const { return m_overlay; }

    // Lays the layer over every route (under the overlay), or removes the current one with
    // null. The layer is not deleted on removal.
    void setLockLayer(QWidget *layer);
    QWidget *lockLayer() const { return m_lockLayer; }

Q_SIGNALS:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Route;
    RouteHandle addRoute(Route *route);
    void closeRoute(Route *route, bool widgetGone = false);
    void place(Route *route);
    void updateLayers();
    int indexOf(const Route *route) const;
    // Whether input for the widget is held back by a modal route above it.
    bool isBlocked(const QWidget *widget) const;
    void onFocusChanged(QWidget *old, QWidget *now);
    // Focus into the layer unless the focus is already inside it.
    void focusInto(QWidget *layer);
    // Focus into the layer that takes input: the lock layer, else the topmost modal route.
    void focusTopLayer();

    std::vector<QPointer<Route>> m_routes;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_lockLayer;
    // Set while the navigator goes: what its widgets' destructors reach of it does nothing.
    bool m_destroying = false;
};
