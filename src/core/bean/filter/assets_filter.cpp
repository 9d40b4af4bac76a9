/*
 * Holds at most one account and writes its id as text; an account without an id gives the same
 * empty text as no choice.
 */
#include "core/bean/filter/assets_filter.h"

QString AssetsFilter::getValue() const
{
    if (!m_asset || !m_asset->assetId)
        return QStringLiteral("");
    return QString::number(*m_asset->assetId);
}

bool AssetsFilter::add(const Asset *asset)
{
    if (!asset || (m_asset && m_asset->assetId == asset->assetId))
        return false;
    m_asset = *asset;
    return true;
}
