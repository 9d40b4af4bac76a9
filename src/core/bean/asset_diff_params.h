#pragma once

#include "core/bean/json_map.h"

// The balance adjustment that goes with a submitted account whose balance was changed: the
// category and flag bits of the adjusting bill, and its remark.
class AssetDiffParams
{
public:
    std::optional<QString> remark;
    std::optional<int> billflag;
    std::optional<qint64> cateid;

    // {"cateid", "billflag"}, then "remark" only when it is a non-empty text.
    JsonMap toJson() const
    {
        JsonMap m;
        m.insert(QStringLiteral("cateid"), cateid);
        m.insert(QStringLiteral("billflag"), billflag);
        if (remark && !remark->isEmpty())
            m.insert(QStringLiteral("remark"), *remark);
        return m;
    }
};
