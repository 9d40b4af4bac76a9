#pragma once

#include "core/bean/bill.h"

#include <functional>

class QMenu;
class QPainter;
class QPoint;
class QRect;
class QWidget;

// The desktop form of a bill row's swipe: its context menu, and the keys of the row the
// keyboard stands on.

// The context menu of a bill row: "查看" (onView; left out when not given), "编辑", "复制金额"
// (the amount as a plain number, then "金额已复制") and "删除" (after its confirmation). The
// menu goes when it closes; the actions run on the row's context while it lives.
QMenu *buildBillMenu(QWidget *context, const Bill &bill, std::function<void()> onView = {});
// Opens that menu at the point of the screen (a popup: no nested event loop).
void showBillMenu(QWidget *context, const Bill &bill, const QPoint &globalPos, std::function<void()> onView = {});

// The keys of a bill row that has the keyboard: Delete deletes the bill the row stands for (after
// the confirmation), Enter opens it. bill gives that bill, or null where the row stands for none;
// canOpen whether Enter opens it now. Keys the row does not use go on as before.
void installBillRowKeys(QWidget *row, std::function<const Bill *()> bill, std::function<void()> open,
                        std::function<bool()> canOpen);

// The veil over the bill row the keyboard stands on.
void paintBillRowFocus(QPainter &painter, const QRect &rect);
