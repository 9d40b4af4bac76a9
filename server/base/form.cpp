/*
 * Turns a URL-encoded form body into key and value pairs, keeping their order and any repeated
 * keys. decodeForm cuts the body at each '&' and each part at its first '='; decodeComponent then
 * undoes the escapes of both halves. One bad half rejects the whole body.
 */
#include "base/form.h"

#include <QStringDecoder>

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QString> decodeComponent(const QByteArray &raw)
{
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // Both digits must lie inside raw: in "a%4" the escape is at 1, and 1 + 2 reaches the
            // size 3, so it is refused.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int high = hexValue(raw.at(i + 1));
            const int low = hexValue(raw.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Runs after all escapes are undone, as one character may span several (%C3%A9). Stateless
    // makes a sequence cut off at the end an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

std::optional<FormFields> decodeForm(const QByteArray &body, QString *error)
{
    FormFields fields;
    // One part at a time: the body is not split into a list of its parts first.
    for (qsizetype start = 0; start < body.size();) {
        qsizetype end = body.indexOf('&', start);
        if (end < 0)
            end = body.size();
        const QByteArray part = body.mid(start, end - start);
        start = end + 1;
        if (part.isEmpty())
            continue;
        if (fields.size() >= kMaxFormFields) {
            if (error)
                *error = QStringLiteral("表单字段过多（最多 %1 个）").arg(kMaxFormFields);
            return std::nullopt;
        }
        // Split before decoding, so an escaped %3D stays data; "a=b=c" gives "a" and "b=c".
        const qsizetype eq = part.indexOf('=');
        const std::optional<QString> key = decodeComponent(eq < 0 ? part : part.left(eq));
        const std::optional<QString> value = decodeComponent(eq < 0 ? QByteArray() : part.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        fields.append({*key, *value});
    }
    return fields;
}
