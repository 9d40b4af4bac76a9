/*
 * Hashes text over its UTF-8 bytes; encodePwd gives exactly what md5_encode gives.
 */
#include "core/utils/digest.h"

#include <QCryptographicHash>

QString md5_encode(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString encodePwd(const QString &password)
{
    return md5_encode(password);
}
