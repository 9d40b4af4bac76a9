/*
 * Sets, swaps and preselects the two accounts of a transfer through the form's providers, which
 * hold them; the class itself keeps only its options and two mark flags. Loading goes through
 * _onSetAsset, while a swap writes both providers directly. Only a change of the receiving side
 * recomputes the flags, and the page is told the mark only as both flags together.
 */
#include "core/bill/transfer_state.h"

#include "core/bill/submit_bill_form.h"
#include "core/config/vibrate.h"
#include "core/db/asset_dao.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/utils/toast.h"

namespace {

std::optional<qint64> idOf(const std::optional<Asset> &asset)
{
    return asset ? asset->assetId : std::nullopt;
}

} // namespace

TransferState::TransferState(SubmitBillForm &form, Options options, QObject *parent)
    : QObject(parent), m_form(form), m_options(std::move(options))
{}

void TransferState::_loadInitAsset()
{
    const AssetDao dao;
    if (!m_options.bill) {
        if (m_options.initInAssetId > 0) {
            if (const auto found = dao.findById(m_options.initInAssetId))
                _onSetAsset(found, false);
        }
        return;
    }
    const qint64 from = m_options.bill->fromid.value_or(-1);
    if (from > 0) {
        if (const auto found = dao.findById(from))
            _onSetAsset(found, true);
    }
    const qint64 target = m_options.bill->targetid.value_or(-1);
    if (target > 0) {
        if (const auto found = dao.findById(target))
            _onSetAsset(found, false);
    }
}

bool TransferState::_onSetAsset(const std::optional<Asset> &asset, bool isOut)
{
    // An empty asset skips the comparison, so a side can be cleared whatever the other side holds.
    const std::optional<Asset> &other = isOut ? m_form.inAssetProvider.value() : m_form.outAssetProvider.value();
    if (asset && asset->assetId && idOf(other) == asset->assetId) {
        toast(S::transfer_asset_can_not_same());
        return false;
    }
    if (isOut) {
        m_form.outAssetProvider.set(asset);
    } else {
        m_form.inAssetProvider.set(asset);
        updateMark(asset);
    }
    if (m_canHuanKuan && m_isHuanKuan)
        offerTips();
    callback();
    return true;
}

void TransferState::_switchAsset()
{
    vibrate_click();
    const std::optional<Asset> from = m_form.outAssetProvider.value();
    const std::optional<Asset> to = m_form.inAssetProvider.value();
    // Written directly because _onSetAsset would refuse: with A paying and B receiving, setting B
    // as paying matches the receiving side. Both values were copied before the first write.
    m_form.outAssetProvider.set(to);
    m_form.inAssetProvider.set(from);
    // The paying side first, then the receiving side, as when each is set.
    if (m_canHuanKuan && m_isHuanKuan)
        offerTips();
    callback();
    // The callback above still carried the mark of the former receiving account; the one after
    // this update is the mark that stands.
    updateMark(from);
    if (m_canHuanKuan && m_isHuanKuan)
        offerTips();
    callback();
}

void TransferState::_toggleIsHunaKuan()
{
    m_isHuanKuan = !m_isHuanKuan;
    callback();
}

void TransferState::updateMark(const std::optional<Asset> &target)
{
    // An edited bill's type decides, whatever account is now receiving.
    if (m_options.bill)
        m_canHuanKuan = m_options.bill->type == Bill::CREDIT_REPAY;
    else
        m_canHuanKuan = target && target->type == AssetDao::TYPE_CREDIT;
    // A mark switched off by hand comes back on here if repayment is possible.
    m_isHuanKuan = m_canHuanKuan;
}

void TransferState::offerTips()
{
    if (m_options.bill || KV::getSysBool(KEY_HUANKUAN_TIPS))
        return;
    // Stored before the dialog opens, so the second offer of a swap finds the key set.
    KV::saveSysBool(KEY_HUANKUAN_TIPS, true);
    if (m_options.showHuanKuanTips)
        m_options.showHuanKuanTips();
}

void TransferState::callback()
{
    if (m_options.onHuanKuanChanged)
        m_options.onHuanKuanChanged(m_canHuanKuan && m_isHuanKuan);
}
