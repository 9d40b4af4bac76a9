#pragma once

#include "core/mvp/notifier.h"

// The accounts feature switch of the home page (the user configuration "asseton2", on by
// default): the phone's accounts page and tab bar, and the side's accounts item. Made on
// first use; read again from the stored user configuration on "account.change" and
// "account.refresh", so one user's switch never shows for another. The settings page sets it
// when the user turns the feature on or off.
VNotifier<bool> &assetSwitchProvider();
// The reimbursement feature switch ("baoxiaoon", off by default): the side's reimbursement
// item. Made and kept like assetSwitchProvider.
VNotifier<bool> &baoxiaoSwitchProvider();
