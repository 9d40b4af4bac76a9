/*
 * Splits a multipart form body, held whole in memory, into its fields. The boundary taken from the
 * content type by boundary() is what parse() needs to walk the body from delimiter to delimiter,
 * with readHeaders filling in each part's name, file name and type. One malformed part refuses the
 * whole form, so a caller gets all fields or none. No state is kept between calls.
 */
#include "base/multipart.h"

namespace {
// "value", or value without quotes.
QByteArray unquote(QByteArray value)
{
    value = value.trimmed();
    // A lone quote both starts and ends with one; the size check leaves it as it is.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// Reads the part's headers into the field; false for a part that names no field.
bool readHeaders(const QByteArray &headers, MultipartField &field)
{
    bool named = false;
    for (const QByteArray &line : headers.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        // Skips lines without a header name, the empty one from empty headers included.
        if (colon <= 0)
            continue;
        const QByteArray key = trimmed.left(colon).trimmed().toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        if (key == "content-type") {
            field.contentType = value;
        } else if (key == "content-disposition") {
            const QList<QByteArray> parts = value.split(';');
            if (parts.value(0).trimmed().toLower() != "form-data")
                return false;
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QByteArray part = parts.at(i).trimmed();
                const qsizetype eq = part.indexOf('=');
                if (eq <= 0)
                    continue;
                const QByteArray name = part.left(eq).trimmed().toLower();
                const QByteArray text = unquote(part.mid(eq + 1));
                if (name == "name") {
                    field.name = QString::fromUtf8(text);
                    // An empty name counts as none, which makes parse refuse the form.
                    named = !field.name.isEmpty();
                } else if (name == "filename") {
                    field.fileName = QString::fromUtf8(text);
                }
            }
        }
    }
    return named;
}
} // namespace

std::optional<QByteArray> Multipart::boundary(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    if (parts.value(0).trimmed().toLower() != "multipart/form-data")
        return std::nullopt;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        // Only the nine characters of the parameter name are compared without case; the value
        // keeps its own, since parse looks for it byte for byte.
        if (part.left(9).toLower() == "boundary=") {
            const QByteArray value = unquote(part.mid(9));
            if (value.isEmpty() || value.size() > 70)
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QList<MultipartField>> Multipart::parse(const QByteArray &body, const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    // Whatever stands before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    pos += delimiter.size();
    QList<MultipartField> fields;
    // At the top of each pass pos stands just after a delimiter: "--" there ends the form, a line
    // break begins another part.
    while (true) {
        if (body.mid(pos, 2) == "--")
            return fields; // the closing delimiter
        // The closing mark was looked for first, so a form of exactly kMaxFields parts passes and
        // one more part refuses it.
        if (body.mid(pos, 2) != "\r\n" || fields.size() >= kMaxFields)
            return std::nullopt;
        pos += 2;
        qsizetype dataStart;
        QByteArray headers;
        if (body.mid(pos, 2) == "\r\n") { // a part without headers
            // headers stays empty here, so readHeaders finds no name and the form is refused.
            dataStart = pos + 2;
        } else {
            const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
            if (headersEnd < 0)
                return std::nullopt;
            headers = body.mid(pos, headersEnd - pos);
            dataStart = headersEnd + 4;
        }
        // The line break before a delimiter belongs to the delimiter, not to the data. With
        // boundary "x" and data "hi" at 50, dataEnd is 52 and pos moves on by 5 to 57; an empty
        // part has dataEnd equal to dataStart.
        const qsizetype dataEnd = body.indexOf(nextDelimiter, dataStart);
        if (dataEnd < 0)
            return std::nullopt;
        MultipartField field;
        if (!readHeaders(headers, field))
            return std::nullopt;
        field.data = body.mid(dataStart, dataEnd - dataStart);
        fields.append(field);
        pos = dataEnd + nextDelimiter.size();
    }
}

// The pointer leads into the caller's list: it holds only while that list lives and is not
// changed.
const MultipartField *Multipart::find(const QList<MultipartField> &fields, const QString &name)
{
    for (const MultipartField &field : fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}
