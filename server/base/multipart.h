#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One field of a multipart form: its name, and for a file its file name and content type.
struct MultipartField
{
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// Reading "multipart/form-data" bodies (the object-store upload).
namespace Multipart {
// At most this many fields are read from one body.
inline constexpr int kMaxFields = 16;

// The boundary of a "multipart/form-data" content type; none for another type or a missing or
// over-long boundary.
std::optional<QByteArray> boundary(const QByteArray &contentType);
// The fields of the body in order; none when the body is not a well-formed form with that
// boundary (a part without a name, a missing end, too many parts).
std::optional<QList<MultipartField>> parse(const QByteArray &body, const QByteArray &boundary);
// The first field of the name, or null.
const MultipartField *find(const QList<MultipartField> &fields, const QString &name);
} // namespace Multipart
