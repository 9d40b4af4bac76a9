/*
 * Prepares rows for dragging and builds the save bar under them. A row must already have its
 * layout and its content when it is fitted, since its margins and size hint are read from them.
 */
#include "ui/widget/reorder_page_parts.h"

#include "core/i18n/s.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_reorderable_list.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

void fitRowForReorder(QWidget *row)
{
    QMargins margins = row->layout()->contentsMargins();
    // This adds to the margin the row has, so a second call on the same row would widen it again.
    margins.setRight(margins.right() + PNReorderableList::kHandleSize + PNReorderableList::kHandleInset);
    row->layout()->setContentsMargins(margins);
    // The hint is read after the margin change; a minimum of 56 and a hint of 48 give 56.
    row->setFixedHeight(qMax(row->minimumHeight(), row->sizeHint().height()));
}

ProcessButton *addSaveOrdersBar(QVBoxLayout *column, const QString &objectPrefix, const QMargins &margins,
                                bool loading, std::function<void()> onSave)
{
    auto *bar = new PNInkWell;
    bar->setObjectName(objectPrefix + QStringLiteral("SaveBar"));
    bar->setSurface([] { return ThemeManager::current().cardColor; });
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(margins);
    auto *button = new ProcessButton(S::common_save_orders(), std::move(onSave), {.loading = loading});
    button->setObjectName(objectPrefix + QStringLiteral("Save"));
    row->addWidget(button);
    column->addWidget(bar);
    return button;
}
