#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Percent-encoding of form bodies and header values. QUrlQuery leaves "+" (and a few other
// characters) unescaped, so a "+" in a remark would reach the server as a blank.
namespace FormEncoder {
// One key or value of an application/x-www-form-urlencoded body: letters, digits and "*-._"
// stay, a blank becomes "+", every other character becomes the percent escapes of its UTF-8
// bytes.
QByteArray encodeComponent(const QString &text);
// "key=value" pairs joined by "&", in the given order.
QByteArray encode(const QList<QPair<QString, QString>> &fields);
// A URI component: letters, digits and "-_.!~*'()" stay, every other character becomes the
// percent escapes of its UTF-8 bytes (a blank is "%20").
QByteArray encodeUriComponent(const QString &text);
} // namespace FormEncoder
