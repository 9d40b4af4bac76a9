#pragma once

#include "ui/base/base_state.h"

#include <QWidget>

// The base of a tab's sub-page: it stays alive while another tab is shown, so its rows and
// scroll position survive tab switches. Its state (event handlers) starts when it is first
// shown and ends with it; it is not a route of its own.
class AbsPageViewSubState : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit AbsPageViewSubState(QWidget *parent = nullptr);
    ~AbsPageViewSubState() override;

    // Kept alive while hidden.
    bool wantKeepAlive() const { return true; }

protected:
    void showEvent(QShowEvent *event) override;
};
