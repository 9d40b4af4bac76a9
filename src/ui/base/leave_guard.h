#pragma once

#include <functional>

class QWidget;

// A page that may hold changes not saved yet. Every way of leaving it (its back button, Esc, the
// side navigation and its shortcuts, closing the window) asks through it first.
class LeaveGuard
{
public:
    virtual ~LeaveGuard() = default;
    // Whether the page holds changes that were not saved.
    virtual bool hasUnsavedChanges() const = 0;
    // Asks what becomes of the changes: proceed runs after "不保存" (the changes are then let
    // go) or once a save went through; staying on the page runs nothing. Only one question
    // at a time.
    virtual void askBeforeLeaving(std::function<void()> proceed) = 0;
};

// The guard holding unsaved changes in root (itself or a widget inside it), or null.
LeaveGuard *unsavedGuardIn(QWidget *root);

// Runs proceed at once when nothing in root holds unsaved changes, else after its question.
void leaveAfterAsking(QWidget *root, std::function<void()> proceed);
