#pragma once

// What the debt forms share: the rows that open a chooser, the retiring of rebuilt parts, the
// sheets they open and the scrolling body.

#include "core/bean/asset.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/option_rows.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace DebtForm {

// The chosen value in the secondary colour, "请选择" and the like in the hint colour.
using FormParts::valueStyle;

// Drops a rebuilt part: hidden at once, deleted later, its names free for the new one.
using FormParts::retire;

// A row with a title (and a hint line under it) and a value at its end; its value part is
// named after the row followed by "Value".
QWidget *chooserRow(const char *name, const QString &title, const QString &hint, const QString &value, bool chosen,
                    std::function<void()> onTap);

// The account chooser sheet that may choose none; onChosen gets the choice after the sheet
// has closed.
void chooseOwnAccount(QWidget *page, const QString &title, const std::optional<Asset> &current,
                      std::function<void(const std::optional<Asset> &)> onChosen);

struct DateSheet
{
    QDateTime initial;
    bool showTime = false;
    std::optional<QDateTime> first;
    std::optional<QDateTime> last;
    const char *name = "debtDatePicker";
};
// The date picker sheet with its quick choices; onChosen after the sheet has closed.
void chooseDate(QWidget *page, const DateSheet &sheet, std::function<void(const QDateTime &)> onChosen);

// The page's body in a scroll area that follows the window's width.
QWidget *scrollingBody(QWidget *body);

} // namespace DebtForm
