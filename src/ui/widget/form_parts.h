#pragma once

// What the forms share: the style of a chosen value and the row that shows one, the retiring of
// parts that are rebuilt, and the sheets that close themselves.

#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/option_rows.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace FormParts {

// The chosen value in the secondary colour, "请选择" and the like in the hint colour.
TextStyle valueStyle(bool chosen);

// A row with a title (and a subtitle under it) and a value at its end in valueStyle(chosen);
// the row is named name, its value part name followed by "Value".
ListTileWithLongTrailing *valueRow(const char *name, const QString &title, const QString &subtitle,
                                   const QString &value, bool chosen, std::function<void()> onTap);

// Drops a rebuilt part: hidden at once, deleted later, its names (and its children's) free for
// the new one. Nothing for no part.
void retire(QWidget *part);

// A path that wraps after its separators when the row is narrow (zero-width spaces).
QString breakablePath(const QString &path);

// A sheet that closes itself: its callbacks hold a copy of this, and every copy shares one
// pointer to the sheet, kept from show() on and cleared when the sheet's widget is gone, so a
// callback closes the sheet while it is open and does nothing after.
class SelfClosingSheet
{
public:
    SelfClosingSheet();

    // Keeps the content and shows it as a sheet over the context (see showSheet).
    RouteHandle show(const QWidget *context, QWidget *content, SheetOptions options = {}) const;
    // Closes the sheet when it is still there.
    void close() const;
    // The sheet's content; null before show() and once it is gone.
    QWidget *content() const;

private:
    std::shared_ptr<QPointer<QWidget>> m_content;
};

} // namespace FormParts
