/*
 * Finds the first widget with unsaved changes, root before its descendants, and lets it ask before
 * the action goes on; the later ones are not asked, and a null root counts as nothing to save.
 */
#include "ui/base/leave_guard.h"

#include <QWidget>

LeaveGuard *unsavedGuardIn(QWidget *root)
{
    if (!root)
        return nullptr;
    if (auto *guard = dynamic_cast<LeaveGuard *>(root); guard && guard->hasUnsavedChanges())
        return guard;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (auto *guard = dynamic_cast<LeaveGuard *>(child); guard && guard->hasUnsavedChanges())
            return guard;
    }
    return nullptr;
}

void leaveAfterAsking(QWidget *root, std::function<void()> proceed)
{
    if (LeaveGuard *guard = unsavedGuardIn(root))
        guard->askBeforeLeaving(std::move(proceed));
    else if (proceed)
        proceed();
}
