/*
 * Carries out the deletion of an account and the navigation from one, and builds the rows and
 * cards that offer these actions. deleteAsset() leads through two dialogs to deleteAndReport(),
 * which awaits doDeleteAsset() and then runs the caller's callback. The class keeps no state:
 * pages are passed in and followed through QPointer, because a dialog, a request or a row callback
 * can outlast them. Screens that did not start a deletion learn of it from the event bus.
 */
#include "ui/asset/preview/asset_helper.h"

#include "core/account/account_manager.h"
#include "core/asset/asset_data_helper.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/asset_api.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/confirm_code_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
// A coroutine of its own with parameters by value: they live in its frame, whereas the captures of
// the dialog's lambda could be gone by the time the server answers.
QCoro::Task<> deleteAndReport(QPointer<const QWidget> context, Asset asset, std::function<void()> successCallback)
{
    const bool deleted = co_await AssetHelper::doDeleteAsset(asset);
    // The deletion stands even if the page closed meanwhile; just the callback, which may use that
    // page, is skipped.
    if (deleted && successCallback && context)
        successCallback();
}
} // namespace

void AssetHelper::deleteAsset(const QWidget *context, const Asset &asset, std::function<void()> successCallback)
{
    // The page can close while the warning is open; the confirm step then stops before the code
    // dialog. A null context ends there too.
    QPointer<const QWidget> guard(context);
    showDialogReact(context, S::asset_delete_title2(), S::asset_delete_msg(),
                    {.confirmCallback =
                         [guard, asset, successCallback] {
                             if (!guard)
                                 return;
                             showConfirmCodeDialog(guard, [guard, asset, successCallback] {
                                 deleteAndReport(guard, asset, successCallback);
                             });
                         },
                     .confirmText = S::asset_delete_confirm(),
                     .themeColor = ThemeManager::current().scheme.error});
}

QCoro::Task<bool> AssetHelper::doDeleteAsset(Asset asset)
{
    // Without an id there is nothing to name to the server: no request, no event, and the caller
    // gets false.
    if (!asset.assetId)
        co_return false;
    // Read once before the wait, so that the local delete concerns the same user as the request
    // even if another one logs in meanwhile.
    const QString userId = AccountManager::instance().userId();
    const APIResult result = co_await AssetAPI::deleteById(userId, *asset.assetId);
    if (!result.isSuccess())
        co_return false;
    // The listeners read the accounts and bills afresh: they see them only once the device is
    // done with them.
    AssetDataHelper().deleteAsset(userId, *asset.assetId);
    eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
    eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
    eventBus().sendEvent(QString::fromLatin1(Events::assetDelete), QVariant::fromValue(asset));
    co_return true;
}

void AssetHelper::gotoEdit(const QWidget *context, const Asset &asset)
{
    // A missing type becomes 0, which neither branch takes.
    const int type = asset.type.value_or(0);
    if (type >= 1 && type <= 4)
        gotoPage(context, AssetRoutes::editAssetPage(asset));
    else if (type == 5)
        gotoPage(context, AssetRoutes::submitLoanPage(asset));
}

void AssetHelper::gotoDetail(const QWidget *context, const Asset &asset)
{
    const int type = asset.type.value_or(0);
    if (type == 2)
        gotoPage(context, AssetRoutes::creditAssetDetailPage(asset));
    else if (type == 1 || type == 3 || type == 4)
        gotoPage(context, AssetRoutes::commonAssetDetailPage(asset));
}

QWidget *AssetHelper::buildListRow(QWidget *page, const Asset &asset, AssetCallback onHide, AssetCallback onSort)
{
    // The callbacks hold the page weakly and act on the account that the row passes them. onHide
    // and onSort are called without a null test, so callers must supply both.
    QPointer<QWidget> self(page);
    return buildAssetItem(page, asset,
                          [self](const Asset &asset) {
                              if (self)
                                  gotoDetail(self, asset);
                          },
                          {.deleteCallback =
                               [self](const Asset &asset) {
                                   if (self)
                                       deleteAsset(self, asset);
                               },
                           .editCallback =
                               [self](const Asset &asset) {
                                   if (self)
                                       gotoEdit(self, asset);
                               },
                           .hideCallback =
                               [self, onHide](const Asset &asset) {
                                   if (self)
                                       onHide(asset);
                               },
                           .sortCallback =
                               [self, onSort](const Asset &asset) {
                                   if (self)
                                       onSort(asset);
                               }});
}

QVBoxLayout *AssetHelper::addGroupCard(QBoxLayout *column, QWidget *header)
{
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("assetGroupCard"));
    column->addWidget(group);
    // Installed as the layout of group, so the card owns the returned column and widgets added to
    // it become the card's children.
    auto *groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(0);
    groupColumn->addWidget(header);
    return groupColumn;
}
