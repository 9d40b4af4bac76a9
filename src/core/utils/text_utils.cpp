/*
 * Small stateless helpers that compare, shorten and check texts and addresses. Lengths count
 * UTF-16 units, so a character outside the basic plane counts as two.
 */
#include "core/utils/text_utils.h"

#include <algorithm>

#include <QDebug>
#include <QUrl>

bool strEquals(const QString &a, const QString &b)
{
    // QString's == takes a null and an empty text as equal, so nulls are ruled out first; two
    // nulls are unequal here.
    if (a.isNull() || b.isNull())
        return false;
    return a == b;
}

QString getCategoryFirstChar(const QString &name)
{
    if (name.isEmpty()) {
        qDebug() << "========= getCategoryFirstChar: no name";
        return QStringLiteral("-");
    }
    if (name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate())
        return name.left(2);
    return name.left(1);
}

QString getFileName(const QString &path)
{
    // Either separator: a Windows path names no folder either.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // A path ending in a separator gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString validateInput(const QString &value, const QString &emptyError, const QString &tooLongError, int maxLength)
{
    const qsizetype length = value.trimmed().size();
    if (length == 0)
        return emptyError;
    if (length > maxLength)
        return tooLongError;
    return QString();
}

bool isWebUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString clipDisplayText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = qMax<qsizetype>(0, maxChars);
    // With maxChars 5 and a pair at indices 4 and 5, the cut moves back to 4 and the whole pair is
    // dropped.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + u'…';
}
