/*
 * Turns a plan's status code into badge text and colour through two parallel switches, and
 * supplies the small widgets around them. A new status code needs a case in both switches.
 */
#include "ui/cycle/widget/cycle_item_parts.h"

#include "core/i18n/s.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QPainter>

namespace CycleItem {

StyledLabel *label(const QString &text, std::function<TextStyle()> style, const char *name)
{
    auto *l = new StyledLabel(text, std::move(style));
    l->setObjectName(QString::fromLatin1(name));
    // Without this Qt guesses the format, and a name containing tags would be rendered as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString statusText(std::optional<int> status, bool suspendable)
{
    // No case matches -99, so a missing status reads the same as an unknown one.
    switch (status.value_or(-99)) {
    case 1:
        return S::status_ing();
    case 0:
        return suspendable ? S::status_suspend() : S::status_none();
    case -1:
        return S::status_done();
    case -3:
        return S::status_error();
    default:
        return S::status_none();
    }
}

QColor statusColor(std::optional<int> status, bool suspendable)
{
    switch (status.value_or(-99)) {
    case 1:
        return QColor::fromRgba(0xFF25B87A);
    case 0:
        return suspendable ? QColor::fromRgba(0xFFFF9138) : QColor::fromRgba(0xFFEB595E);
    case -1:
        return QColor::fromRgba(0xFF9E9E9E);
    // Also takes -3, so a failed plan is red like one not started.
    default:
        return QColor::fromRgba(0xFFEB595E);
    }
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().dividerColor);
}

} // namespace CycleItem
