/*
 * Builds, as a single string, an HTML page whose script turns the given fields into a form and
 * submits it on loading. buildWebContent() sets the fields, the post address and the product id
 * between fixed pieces of script, and each of these values passes through jsString() first.
 * Nothing is kept between calls.
 */
#include "ui/webview/tu_cao_html.h"

namespace {
QString unicodeEscape(char16_t c)
{
    return QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString TuCaoHTML::jsString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // Works on UTF-16 units. Both halves of a surrogate pair fall to the default branch and are
    // copied in order, so an emoji comes through whole.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'<':
        case u'>':
        case u'&':
        // Older JavaScript engines take U+2028 and U+2029 for line ends, which may not stand raw
        // inside a string literal.
        case 0x2028:
        case 0x2029:
            out += unicodeEscape(c);
            break;
        default:
            // JSON forbids raw characters below 0x20 in strings; the common three already got
            // their short forms above.
            if (c < 0x20 || c == 0x7f)
                out += unicodeEscape(c);
            else
                out += ch;
        }
    }
    out += u'"';
    return out;
}

QString TuCaoHTML::buildWebContent(const QString &postUrl, const QString &productId, const Fields &fields)
{
    QString data = QStringLiteral("var data = {\n");
    // The comma goes after each field but the last, and an empty list still gives a valid empty
    // object. The names become properties of one object, so a name that occurs twice is posted
    // once, with the later value.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        data += QStringLiteral("    ") + jsString(fields.at(i).first) + QStringLiteral(": ") +
                jsString(fields.at(i).second) + (i + 1 < fields.size() ? QStringLiteral(",\n") : QStringLiteral("\n"));
    }
    data += QStringLiteral("};\n");

    // The order of the pieces matters: `data` must be assigned before handleOnclick() is called at
    // the end, and the script stands inside the body so that document.body exists when the form is
    // appended. The values are joined with + and not filled in with arg(), so a "%1" in a user's
    // name stays plain text.
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html>\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\">\n"
                          "<title>打小报告</title>\n"
                          "</head>\n"
                          "<body>\n"
                          "<script>\n"
                          "(function (root, factory) {\n"
                          "    if (typeof define === 'function' && define.amd) {\n"
                          "        define([], factory);\n"
                          "    } else {\n"
                          "        root.Tucao = factory();\n"
                          "    }\n"
                          "})(this, function () {\n"
                          "    return {\n"
                          "        request: function (productId, data) {\n"
                          "            var form = document.createElement('form');\n"
                          "            form.id = 'form';\n"
                          "            form.name = 'form';\n"
                          "            document.body.appendChild(form);\n"
                          "            for (var key in data) {\n"
                          "                if (Object.prototype.hasOwnProperty.call(data, key)) {\n"
                          "                    var input = document.createElement('input');\n"
                          "                    input.type = 'text';\n"
                          "                    input.name = key;\n"
                          "                    input.value = data[key];\n"
                          "                    form.appendChild(input);\n"
                          "                }\n"
                          "            }\n"
                          "            form.method = 'POST';\n"
                          "            form.action = ") +
           jsString(postUrl) +
           QStringLiteral(";\n"
                          "            form.submit();\n"
                          "            document.body.removeChild(form);\n"
                          "        }\n"
                          "    };\n"
                          "});\n") +
           data +
           QStringLiteral("function handleOnclick() {\n"
                          "    Tucao.request(") +
           jsString(productId) +
           QStringLiteral(", data);\n"
                          "}\n"
                          "handleOnclick();\n"
                          "</script>\n"
                          "</body>\n"
                          "</html>\n");
}
