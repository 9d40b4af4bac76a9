#pragma once

#include "core/bean/asset_type.h"
#include "core/db/base_dao.h"

// The account-type catalogue (table asset_type). Its rows have no key: a saved list is always
// inserted, so the catalogue is replaced with replaceAll (every row deleted, then the list saved).
class AssetTypeDao : public BaseDao<AssetTypeWrapper>
{
public:
    QString getTableName() const override { return QStringLiteral("asset_type"); }
};
