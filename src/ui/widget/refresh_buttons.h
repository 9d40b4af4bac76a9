#pragma once

#include "ui/widget/pn_buttons.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

// The rule of the refresh buttons: a click is accepted when at least clickInterval ms have
// passed since the last accepted click (the first click always is). A refused click leaves
// the stamp as it was.
struct RefreshClickGate
{
    qint64 lastClickTime = 0;
    qint64 clickInterval = 2500;

    // Records and accepts the click at nowMs, or refuses it.
    bool accept(qint64 nowMs);
};

// The shared state of the refresh buttons: the refresh icon, or a spinner while the page
// refreshes, and the click gate. The page drives the spinner through startRefresh(),
// stopRefresh() or updateRefreshState(); the button never learns by itself when a refresh
// ends. A click too soon after the last accepted one only shows "请勿频繁操作"; an accepted
// click runs onPressed, also while the spinner shows.
class PNRefreshButtonStateBase : public PNButtonBase
{
    Q_OBJECT
public:
    bool isRefreshing() const { return m_refreshing; }
    // Stores the value and redraws when it differs from the current one.
    void updateRefreshState(bool refreshing);
    void startRefresh() { updateRefreshState(true); }
    void stopRefresh() { updateRefreshState(false); }
    // What a click does.
    void callbackOnClick();

    const RefreshClickGate &gate() const { return m_gate; }

Q_SIGNALS:
    void refreshingChanged(bool refreshing);

protected:
    PNRefreshButtonStateBase(std::function<void()> onPressed, QWidget *parent);
    // The face: the refresh icon in the colour, or the spinner in the on-surface colour.
    void buildContent(std::function<QColor()> iconColor);

private:
    std::function<void()> m_onPressed;
    RefreshClickGate m_gate;
    bool m_refreshing = false;
    QWidget *m_icon = nullptr;
    QWidget *m_spinner = nullptr;
};

// The refresh button among a page's app-bar actions (on systems without pull to refresh).
class PNRefreshAppBarButton : public PNRefreshButtonStateBase
{
    Q_OBJECT
public:
    explicit PNRefreshAppBarButton(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// The small floating refresh button of the desktop home page.
class PNRefreshFloatingActionButton : public PNRefreshButtonStateBase
{
    Q_OBJECT
public:
    explicit PNRefreshFloatingActionButton(std::function<void()> onPressed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The refresh wrapper of a page's list. The page starts it from code (showRefresh): a
// spinner shows at the top of the list and onRefresh runs; the spinner ends when onRefresh
// completes. A start while a refresh runs does nothing. (There is no pull gesture on desktops.)
class PNRefreshIndicator : public QWidget
{
    Q_OBJECT
public:
    using OnRefresh = std::function<QCoro::Task<>()>;

    PNRefreshIndicator(QWidget *child, OnRefresh onRefresh, QWidget *parent = nullptr);

    void showRefresh();
    bool isRefreshing() const { return m_running; }
    QWidget *child() const { return m_child; }
    // The spinner's colour: the secondary colour in the light look, the default otherwise.
    static QColor spinnerColor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> run();
    void placeSpinner();

    QWidget *m_child;
    OnRefresh m_onRefresh;
    QWidget *m_spinner;
    bool m_running = false;
};
