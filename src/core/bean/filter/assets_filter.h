#pragma once

#include "core/bean/asset.h"
#include "core/bean/filter/base_filter.h"

#include <optional>

// The chosen account; none chosen means all accounts.
class AssetsFilter : public BaseFilter
{
public:
    // "assets": the chosen account's id; empty when none is chosen.
    QString getKey() const override { return QStringLiteral("assets"); }
    QString getValue() const override;

    // Makes the account the choice; false for none and for the account already chosen.
    bool add(const Asset *asset);
    bool isAll() const { return !m_asset; }
    const std::optional<Asset> &asset() const { return m_asset; }

private:
    std::optional<Asset> m_asset;
};
