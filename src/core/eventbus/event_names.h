#pragma once

// Every event name of the program. Payloads are given beside each name.
namespace Events {
inline constexpr char accountChange[] = "account.change";             // bool: logged in now
inline constexpr char accountRefresh[] = "account.refresh";           // bool: logged in
inline constexpr char accountSetpwdSuccess[] = "account.setpwd.success"; // none
inline constexpr char assetSubmit[] = "asset.submit";                 // Asset
inline constexpr char assetDelete[] = "asset.delete";                 // Asset
inline constexpr char assetDetailChangeSingle[] = "asset.detail_change_single"; // Asset
inline constexpr char assetRefreshLocal[] = "asset.refresh_local";    // none
inline constexpr char assetRefreshForce[] = "asset.refresh_force";    // none
inline constexpr char assetRefreshDebtLocal[] = "asset.refresh_debt_local"; // int: debt sub-type
inline constexpr char billAdd[] = "bill.add";                         // Bill
inline constexpr char billEdit[] = "bill.edit";                       // Bill
inline constexpr char billDelete[] = "bill.delete";                   // Bill
inline constexpr char billOnSyncSuccess[] = "bill.on_sync_success";   // QList<qint64>: the bills sent; none: read all again
inline constexpr char billReplacedElsewhere[] = "bill.replaced_elsewhere"; // int: bills changed elsewhere
inline constexpr char billMainRefreshLocal[] = "bill.main_refresh_local"; // none
inline constexpr char billMainRefreshForce[] = "bill.main_refresh_force"; // none
inline constexpr char billMainRefreshUi[] = "bill.main_refresh_ui";   // none
inline constexpr char billBaoxiaoChange[] = "bill.baoxiao_change";    // none
inline constexpr char bookSwitch[] = "book.switch";                   // none
inline constexpr char bookSubmit[] = "book.submit";                   // Book (the current book)
inline constexpr char bookRangeChanged[] = "book.rangechanged";       // none
inline constexpr char bookDelete[] = "book.delete";                   // QVariantList{book id}
inline constexpr char bookRefreshLocal[] = "book_refresh_local";      // none, or QVariantList{visibility}
inline constexpr char cardSubmit[] = "card.submit";                   // none
inline constexpr char categoryUpdate[] = "category.update";           // int: category type
inline constexpr char categoryDelete[] = "category.delete";           // QVariantList{id, type}
inline constexpr char categoryReorder[] = "category.reorder";         // int: category type
inline constexpr char currencySelectChange[] = "currency.select_change"; // none
inline constexpr char homePageSwitch[] = "home_page_switch";          // QVariantList{tab name}
inline constexpr char installRefreshLoc[] = "install_refresh_loc";    // none
inline constexpr char repeattaskRefreshLoc[] = "repeattask_refresh_loc"; // none
inline constexpr char moneyColorSwitch[] = "money_color_switch";      // bool
} // namespace Events
