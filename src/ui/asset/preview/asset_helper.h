#pragma once

#include "core/bean/asset.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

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
};
