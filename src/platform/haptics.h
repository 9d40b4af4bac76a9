#pragma once

#include <QList>

#include <memory>

// The kinds of haptic feedback the program gives.
enum class HapticKind {
    LightImpact,  // a tap on a control
    MediumImpact, // a plain impact
    Error         // the error pattern
};

// The system's haptic device (phones and tablets).
class Haptics
{
public:
    virtual ~Haptics() = default;

    virtual void perform(HapticKind kind) = 0;

    // The program's service: the desktop's unless a test installed another.
    static Haptics &instance();
    // Pass nullptr to return to the desktop service.
    static void setInstance(std::unique_ptr<Haptics> haptics);
};

// Desktops have no haptic device.
class DesktopHaptics : public Haptics
{
public:
    void perform(HapticKind) override {}
};

// Records every feedback asked for, in order.
class FakeHaptics : public Haptics
{
public:
    QList<HapticKind> performed;

    void perform(HapticKind kind) override { performed.append(kind); }
};
