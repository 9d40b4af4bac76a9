/*
 * Holds three replaceable factories, each in a function-local static that is constructed on first
 * use, so registering does not depend on the initialisation order of other static objects. A build
 * call forwards its arguments to the matching factory and returns null while that factory is
 * empty.
 */
#include "ui/statistics/stat_routes.h"

namespace {
StatRoutes::BillSheetFactory &billSheet()
{
    static StatRoutes::BillSheetFactory factory;
    return factory;
}
StatRoutes::BxManagePageFactory &bxPage()
{
    static StatRoutes::BxManagePageFactory factory;
    return factory;
}
StatRoutes::SubCateSheetFactory &subCateSheet()
{
    static StatRoutes::SubCateSheetFactory factory;
    return factory;
}
} // namespace

void StatRoutes::setSubCateStatSheet(SubCateSheetFactory factory)
{
    subCateSheet() = std::move(factory);
}

QWidget *StatRoutes::buildSubCateStatSheet(const CategoryStat &row, int index, int kind,
                                           std::function<void(const CategoryStat &, int)> onPick)
{
    // The test comes first because calling an empty std::function throws; onPick is moved from
    // only when a factory takes it.
    return subCateSheet() ? subCateSheet()(row, index, kind, std::move(onPick)) : nullptr;
}

void StatRoutes::setBillSheet(BillSheetFactory factory)
{
    billSheet() = std::move(factory);
}

QWidget *StatRoutes::buildBillSheet(const StatBillSheetRequest &request)
{
    return billSheet() ? billSheet()(request) : nullptr;
}

void StatRoutes::setBxManagePage(BxManagePageFactory factory)
{
    bxPage() = std::move(factory);
}

QWidget *StatRoutes::buildBxManagePage(int initialTab)
{
    return bxPage() ? bxPage()(initialTab) : nullptr;
}
