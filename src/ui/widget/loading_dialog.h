#pragma once

#include "ui/base/navigator.h"

#include <QWidget>

#include <functional>

// The blocking loading box: covers the whole window with a transparent tap target and shows
// a spinner on a card of 100 × 100 in the middle. A tap (or Esc) closes it and runs the
// cancel action when it is cancelable; otherwise taps do nothing.
class LoadingDialog : public QWidget
{
    Q_OBJECT
public:
    LoadingDialog(bool cancelable, std::function<void()> onCancel, QWidget *parent = nullptr);

    bool isCancelable() const { return m_cancelable; }
    // What a tap does.
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_cancelable;
    std::function<void()> m_onCancel;
    int m_step = 0;
};

// Shows the loading box and returns at once. The caller closes it through the handle when
// its work ends; closing a box that a tap already closed does nothing.
RouteHandle showLoadingDialog(const QWidget *context, bool cancelable = false, std::function<void()> onCancel = {});
