#pragma once

#include "ui/theme/text_style.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class StyledLabel;

// The parts the cards of the plan lists share (an installment plan's, a repeat task's).
namespace CycleItem {

// A plain-text label in the style, named.
StyledLabel *label(const QString &text, std::function<TextStyle()> style, const char *name);

// A plan's status on its badge: running (1), finished (-1), failed (-3), suspended (0) where
// the plan can be suspended, else not started.
QString statusText(std::optional<int> status, bool suspendable);
// The badge's colour of the status: green running, orange suspended (where the plan can be),
// grey finished, else red.
QColor statusColor(std::optional<int> status, bool suspendable);

// A thin line in the divider colour.
class DividerLine : public QWidget
{
public:
    DividerLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace CycleItem
