/*
 * Shows a fixed list of bill types in a sheet and reports a TypesFilter through the callback. A
 * tap changes the sheet's own filter, then either reports it at once, when it covers all types, or
 * rebuilds the rows so that the marks follow. The confirm action reports the filter as it stands
 * at that moment. The load methods hand back the fixed rows, so the sheet needs neither database
 * nor network.
 */
#include "ui/export/export_bill_type_sheet.h"

#include "core/bean/bill.h"
#include "core/i18n/s.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>

const QList<int> &ExportBillTypeSheet::types()
{
    static const QList<int> list{
        -1, Bill::SPEND, Bill::INCOME, Bill::BAOXIAO, Bill::TRANSFER, Bill::CREDIT_REPAY, Bill::REFUND};
    return list;
}

ExportBillTypeSheet::ExportBillTypeSheet(Callback callback, const TypesFilter *pageFilter, QWidget *parent)
    : AbsListSheetState<int>({.title = S::export_bill_type(), .shrinkWrap = true, .data = types()}, parent),
      m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("exportBillTypeSheet"));
    // The copy keeps taps from altering the page's filter before a result is reported. Without a
    // page filter m_filter stays null, and confirming without a tap reports null.
    if (pageFilter) {
        m_filter = std::make_shared<TypesFilter>(false);
        m_filter->copy(pageFilter);
    }
}

QString ExportBillTypeSheet::typeTitle(int type)
{
    return type == -1 ? S::all() : Bill::getBillTitle(type, false);
}

QWidget *ExportBillTypeSheet::confirmAction() const
{
    // Relies on the confirm action being the first PNButtonBase found under the title row.
    return titleRow() ? titleRow()->findChild<PNButtonBase *>() : nullptr;
}

void ExportBillTypeSheet::onTypeTap(int type)
{
    if (!m_filter)
        m_filter = std::make_shared<TypesFilter>(false);
    m_filter->add(type);
    // The callback may close the sheet, as the export page's does, so this path returns without
    // rebuilding the rows.
    if (m_filter->isAll()) {
        if (m_callback)
            m_callback(m_filter);
        return;
    }
    rebuild();
}

QCoro::Task<std::optional<QList<int>>> ExportBillTypeSheet::loadFromDB()
{
    co_return m_items;
}

QCoro::Task<std::optional<QList<int>>> ExportBillTypeSheet::loadFromAPI()
{
    co_return std::nullopt;
}

QCoro::Task<bool> ExportBillTypeSheet::needRefresh(QList<int>)
{
    co_return false;
}

QWidget *ExportBillTypeSheet::buildItem(const int &type, int)
{
    auto *tile = new PNInkWell;
    tile->setObjectName(QStringLiteral("exportType_%1").arg(type));
    tile->setDividers(0.5, 0);
    tile->setMinimumHeight(48);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    row->addWidget(new StyledLabel(typeTitle(type), [] { return ThemeManager::current().textTheme.bodyMedium; }), 1);
    if (m_filter && m_filter->contains(type)) {
        auto *mark = new PNIconView(type == -1 ? PNIcons::doneAll() : PNIcons::check(), 24,
                                    [] { return ThemeManager::current().scheme.secondary; });
        mark->setObjectName(QStringLiteral("exportTypeMark"));
        row->addWidget(mark);
    }
    tile->setOnTap([this, type] { onTypeTap(type); });
    return tile;
}

QList<ActionItem> ExportBillTypeSheet::buildActions()
{
    return {ActionItem{S::common_confirm(), QIcon(), [this] {
                           if (m_callback)
                               m_callback(m_filter);
                       }}};
}
