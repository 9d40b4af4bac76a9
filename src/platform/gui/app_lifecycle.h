#pragma once

#include <QObject>

#include <memory>

// Whether the program is in front of the user.
enum class AppLifecycleState {
    Resumed, // in the foreground, taking input
    Paused   // left the foreground: another window has the focus, or the program is hidden
};

// Tells when the program moves between the foreground and the background. Only changes are
// reported: two moves to the background in a row are one.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppLifecycleState state() const = 0;

    // The program's source: the application's state unless a test installed another.
    static AppLifecycle &instance();
    // Pass nullptr to return to the application's state.
    static void setInstance(std::unique_ptr<AppLifecycle> lifecycle);

Q_SIGNALS:
    void stateChanged(AppLifecycleState state);
};

// Follows the application state of the windowing system: active is the foreground, any other
// state (inactive, hidden, suspended) the background.
class DesktopAppLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    explicit DesktopAppLifecycle(QObject *parent = nullptr);
    AppLifecycleState state() const override { return m_state; }

private:
    void onApplicationStateChanged(Qt::ApplicationState state);

    AppLifecycleState m_state;
};

// A state that tests set at will.
class ManualAppLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    using AppLifecycle::AppLifecycle;
    AppLifecycleState state() const override { return m_state; }
    void setState(AppLifecycleState state);

private:
    AppLifecycleState m_state = AppLifecycleState::Resumed;
};
