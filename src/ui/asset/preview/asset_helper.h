#pragma once

#include "core/bean/asset.h"

#include "ui/asset/widget/asset_item.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

// The account actions that the account list, the hidden accounts and the detail pages share.
class AssetHelper
{
public:
    // Asks twice (the warning, then a typed four-digit code), deletes the account on the
    // server and then on the device (its row, its debt and transfer bills, its link from the
    // other bills). Only when the device is done are "bill.main_refresh_local",
    // "asset.refresh_local" and "asset.delete" (with the account) sent, in this order; then
    // successCallback runs. A failed request changes nothing.
    static void deleteAsset(const QWidget *context, const Asset &asset, std::function<void()> successCallback = {});
    // What the code dialog's right code runs (without the questions).
    static QCoro::Task<bool> doDeleteAsset(Asset asset);

    // Opens the account form for types 1 to 4, the debt form for type 5, nothing otherwise.
    static void gotoEdit(const QWidget *context, const Asset &asset);
    // Opens the detail page of a credit card (type 2) or of an account of type 1, 3 or 4,
    // nothing otherwise.
    static void gotoDetail(const QWidget *context, const Asset &asset);

    // The row of an account in the account list and the hidden accounts: a tap opens its
    // detail, "删除" and "修改" ask to delete it and open its form; "隐藏" (or "取消隐藏") and
    // "排序" hand it to onHide and onSort. Nothing runs once the page is gone.
    static QWidget *buildListRow(QWidget *page, const Asset &asset, AssetCallback onHide, AssetCallback onSort);
    // Adds to the column the card ("assetGroupCard") that holds a group's header and rows,
    // the header first; returns the card's column for the rows.
    static QVBoxLayout *addGroupCard(QBoxLayout *column, QWidget *header);
};
