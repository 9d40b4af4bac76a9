#pragma once

// The round trip that every record reader must survive, shared by the record tests and the
// record fuzz target: a record that was read writes a server form and a table form that read
// back to the same forms, and no number it writes is infinite or not a number.

#include "core/bean/ibean.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <cmath>
#include <type_traits>

namespace RecordRoundTrip {

// What one read gave, and what its written forms read back to.
struct Outcome
{
    bool record = false;
    bool error = false;
    QString problem; // empty when the written forms read back unchanged
};

// A plan template writes a missing image list as null, and null reads as an empty list: both
// mean no images.
inline QString sameImages(QString written)
{
    // In the table form the template is JSON text, with its quotes escaped.
    static const QRegularExpression missingList(QStringLiteral(R"((\\?"images\\?":)null)"));
    return written.replace(missingList, QStringLiteral("\\1[]"));
}

// The first key path (a.b.3) in a written value that holds a number that is not finite;
// empty when there is none.
inline QString nonFiniteNumber(const QVariant &value, const QString &path = QString())
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble()) ? QString() : (path.isEmpty() ? QStringLiteral("the value") : path);
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (QString found = nonFiniteNumber(list.at(i), path + u'.' + QString::number(i)); !found.isEmpty())
                return found;
        }
        return QString();
    }
    default:
        break;
    }
    if (value.typeId() == qMetaTypeId<JsonMap>()) {
        const JsonMap map = value.value<JsonMap>();
        for (const auto &[key, item] : map) {
            if (QString found = nonFiniteNumber(item, path.isEmpty() ? key : path + u'.' + key); !found.isEmpty())
                return found;
        }
    }
    return QString();
}

inline QString nonFiniteNumber(const JsonMap &map)
{
    return nonFiniteNumber(QVariant::fromValue(map));
}

// Reads the map with T::fromJson and checks the written forms of what it read.
template <typename T> Outcome readWith(const QJsonObject &map)
{
    Outcome out;
    ReadError error;
    const std::optional<T> record = T::fromJson(map, &error);
    out.record = record.has_value();
    out.error = error.isSet();
    if (!record)
        return out;
    if constexpr (requires(const T &t) { t.toJson().toJsonText(); }) {
        auto rereads = [&](const JsonMap &written, auto form, const char *name) {
            if (const QString where = nonFiniteNumber(written); !where.isEmpty()) {
                out.problem = QStringLiteral("the %1 form holds a number that is not finite at %2")
                                  .arg(QLatin1String(name), where);
                return;
            }
            ReadError again;
            const std::optional<T> back = T::fromJson(written.toJsonObject(), &again);
            if (!back) {
                out.problem = QStringLiteral("the %1 form %2 reads as no record (%3)")
                                  .arg(QLatin1String(name), written.toJsonText(), again.message());
            } else if (const QString text = form(*back).toJsonText();
                       sameImages(text) != sameImages(written.toJsonText())) {
                out.problem = QStringLiteral("the %1 form %2 reads back as %3")
                                  .arg(QLatin1String(name), written.toJsonText(), text);
            }
        };
        rereads(
            record->toJson(), [](const T &t) { return t.toJson(); }, "server");
        if constexpr (std::is_base_of_v<IBean, T>) {
            if (out.problem.isEmpty())
                rereads(
                    record->toDbJson(), [](const T &t) { return t.toDbJson(); }, "table");
        }
    }
    return out;
}

} // namespace RecordRoundTrip
