/*
 * Escapes text by letting Qt percent-encode its UTF-8 bytes, with different exceptions for form
 * bodies and URI components.
 */
#include "core/network/form_encoder.h"

QByteArray FormEncoder::encodeComponent(const QString &text)
{
    // toPercentEncoding keeps letters, digits and "-._~"; a form body escapes "~" and keeps "*".
    QByteArray out = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" *"), QByteArrayLiteral("~"));
    // Blanks were kept unescaped for this step, while a literal plus is already "%2B": "a b+c"
    // becomes "a+b%2Bc".
    out.replace(' ', '+');
    return out;
}

QByteArray FormEncoder::encode(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        // Empty only before the first pair, as each pair adds at least "=".
        if (!out.isEmpty())
            out += '&';
        out += encodeComponent(key);
        out += '=';
        out += encodeComponent(value);
    }
    return out;
}

QByteArray FormEncoder::encodeUriComponent(const QString &text)
{
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()"));
}
