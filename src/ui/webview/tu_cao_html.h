#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The page that hands feedback to the hosted feedback service: it posts the fields as a form
// to the post address as soon as it loads.
namespace TuCaoHTML {
using Fields = QList<QPair<QString, QString>>;

// One HTML document: the title "打小报告", an empty body, the object Tucao with request(),
// the fields as the object `data` (in their order) and the call that posts them.
QString buildWebContent(const QString &postUrl, const QString &productId, const Fields &fields);

// The text as a double-quoted string literal of the page's script that no text can end early:
// besides quotes, backslashes and line breaks, every control character, "<", ">", "&", U+2028
// and U+2029 are written as \uXXXX. The literal is valid JSON too.
QString jsString(const QString &text);
} // namespace TuCaoHTML
