/*
 * Hands the modules that open pages a factory for each page, so they can show it without knowing
 * its class. registerPageEntries runs straight through and stores callables; no page is built
 * until a module calls its factory. Factories that return a widget leave showing it to the caller,
 * while the bill editor and the image preview open their page themselves and return nothing. The
 * statistics sheet factory also chooses among several classes by the kind of the request.
 */
#include "app/page_entries.h"

#include "ui/asset/debt/append_debt_page.h"
#include "ui/asset/debt/debt_loan_home_page.h"
#include "ui/asset/debt/submit_loan_page.h"
#include "ui/asset/detail/asset_detail_pages.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billlist/bill_list_by_filter_sheet.h"
#include "ui/billview/bill_routes.h"
#include "ui/catstat/bill_list_sheets.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/catstat/sub_cate_stat_list_sheet.h"
#include "ui/common/imagepreview/image_preview_page.h"
#include "ui/export/export_page.h"
#include "ui/home_page/home_cards.h"
#include "ui/import/import_page.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_routes.h"
#include "ui/statistics/stat_routes.h"
#include "ui/webview/tu_cao_page.h"
#include "ui/webview/web_view_page.h"

void registerPageEntries()
{
    // Where an entry returns a newly built page, no parent is passed to the constructor, so the
    // caller that receives the raw pointer has to take care of its lifetime.
    setWebViewPage([](const QString &title, const QString &address) { return new WebViewPage(title, address); });
    SettingsRoutes::setExportPage([] { return new ExportPage; });
    SettingsRoutes::setImportPage([] { return new ImportPage; });
    // The site comes before the title here, while the web page entry takes the title first. All of
    // them are QString, so the compiler would not notice a swap.
    ChooseBankSheetWidget::setFeedbackPage([](const QString &site, const QString &title, const QString &post) {
        return new TuCaoPage(site, title, post);
    });
    AssetRoutes::setRepeatTaskTabPage([](int initialTab) { return new RepeatTaskTabPage(initialTab); });
    ChooseAssetTypeSheetWidget::setInstallmentSubmitPage([] { return new InstallmentSubmitPage(); });

    // The account form: a new account from the type sheet, an edit from the account actions.
    ChooseAssetTypeSheetWidget::setSubmitAssetPage([](const AssetType &type, const std::optional<Bank> &bank) {
        return SubmitAssetCommonWidget::newAsset(type, bank);
    });
    AssetRoutes::setEditAssetPage([](const Asset &asset) { return SubmitAssetCommonWidget::editAsset(asset); });
    SubmitAssetCommonWidget::setSettingsPage([] { return new SettingsPage; });
    AssetRoutes::setCommonAssetDetailPage([](const Asset &asset) { return new CommonAssetDetailPage(asset); });
    AssetRoutes::setCreditAssetDetailPage([](const Asset &asset) { return new CreditAssetDetailPage(asset); });
    // The debts and loans: the overviews the account list opens and the form its edit action opens.
    AssetRoutes::setDebtLoanHomePage([](int stype, int status) { return new DebtLoanHomePage(stype, status); });
    AssetRoutes::setSubmitLoanPage([](const Asset &asset) { return SubmitLoanPage::editLoan(asset); });

    // What bill rows, the bill detail sheet and the bill actions open.
    BillRoutes::setEditBillPage(
        [](const QWidget *context, const Bill &bill) { SubmitBillPage::open(context, {.editBill = bill}); });
    // Only the bill is known on this path, so the page's first, optional argument stays empty.
    BillRoutes::setAppendDebtPage([](const Bill &bill) { return new AppendDebtPage(std::nullopt, bill); });
    // The two functions are told apart by position alone: new first, then edit.
    BillRoutes::setRefundPages(&RefundSubmitPage::newRefund, &RefundSubmitPage::editRefund);
    BillRoutes::setCategoryStatPage([](const Category &category) { return new CategoryStatPage(category); });
    BillRoutes::setRepeatTaskTabPage([](int initialTab) { return new RepeatTaskTabPage(initialTab); });
    BillRoutes::setImagePreviewPage(
        [](const QWidget *context, const QStringList &addresses, int index, bool withSave) {
            // Items keep the order and number of the addresses, so index needs no adjustment: for
            // addresses a, b, c and index 1, items[1] is made from b.
            QList<FileItemPtr> items;
            for (const QString &address : addresses)
                items << FileItem::remote(address);
            ImagePreviewPage::open(context, items, index, withSave);
        });
    StatRoutes::setBxManagePage([](int initialTab) { return new BxManagePage(initialTab); });
    // The return type is spelled out because the cases return pointers to different classes, from
    // which a lambda cannot deduce one type.
    StatRoutes::setBillSheet([](const StatBillSheetRequest &request) -> QWidget * {
        // Takes the addresses of the request's date, books and members, so these pointers are
        // valid only while the caller's request lives.
        const AbsBillListByFilterSheet fields{request.title, request.hint, &request.date, &request.books,
                                              &request.members};
        using Kind = StatBillSheetRequest::Kind;
        // There is no default label, so a compiler that checks enum switches can point out a new
        // Kind without a case.
        switch (request.kind) {
        // Beside the shared fields, a case reads just what its kind needs: billType here, the fee
        // for ByTransfee, memberId and bookConfig for ByMember.
        case Kind::ByType: return new BillListByTypeSheet(request.billType, fields);
        case Kind::ByTransfee: return new BillListByTransfeeSheet(request.fee, fields);
        case Kind::ByBillFlag: return new BillListByBillFlag(fields);
        case Kind::ByRefundIncome: return new BillListByRefundIncome(fields);
        case Kind::ByDay: return new BillListByDay(fields);
        // This sheet does not take the shared fields: it gets its values one by one, and the
        // request's hint and books are not passed to it.
        case Kind::ByCategory: {
            auto *sheet = new BillListByCategorySheet(request.title, request.bookConfig, request.category,
                                                      request.includeSub, request.date, &request.members);
            sheet->setColorPositions(request.colorPositions);
            return sheet;
        }
        case Kind::ByMember: return new BillListByMemberSheet(request.memberId, request.bookConfig, fields);
        }
        // Reached only for a kind that no case handles; the caller then gets a null pointer
        // instead of a sheet.
        return nullptr;
    });
    // The unnamed third number is accepted to fit the entry's signature and is not used.
    StatRoutes::setSubCateStatSheet([](const CategoryStat &row, int index, int,
                                       std::function<void(const CategoryStat &, int)> onPick) -> QWidget * {
        // onPick is copied into the inner lambda because the sheet can call it after this factory
        // has returned. The sheet always receives a callable, so the test for an empty onPick sits
        // inside: calling an empty std::function would throw.
        return new SubCateStatListSheet(row, index, [onPick](const CategoryStat &picked, int position) {
            if (onPick)
                onPick(picked, position);
        });
    });

    // The phone month list's budget and weekly cards.
    registerHomeCards();
}
