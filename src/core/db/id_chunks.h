#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <algorithm>

// Rows looked up by a list of ids are read a bounded number of ids per statement: one
// statement takes at most so many values.
namespace IdChunks {

// Ids per statement.
constexpr qsizetype kPerQuery = 500;

// "?, ?, ?" for n values.
inline QString placeholders(qsizetype n)
{
    QString marks;
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return marks;
}

// Calls read(condition, values) for each run of at most perQuery ids, in the order of the ids:
// condition is "<column> IN (?, …)" and values the run's ids. Stops at the first call that
// answers false and answers false then; true when every run was read (no ids: no call).
template <typename Read>
bool forEach(const QList<qint64> &ids, Read &&read, const QString &column = QStringLiteral("id"),
             qsizetype perQuery = kPerQuery)
{
    for (qsizetype from = 0; from < ids.size(); from += perQuery) {
        const qsizetype n = std::min(perQuery, ids.size() - from);
        QVariantList values;
        values.reserve(n);
        for (qsizetype i = from; i < from + n; ++i)
            values << ids.at(i);
        if (!read(column + QStringLiteral(" IN (") + placeholders(n) + u')', values))
            return false;
    }
    return true;
}

} // namespace IdChunks
