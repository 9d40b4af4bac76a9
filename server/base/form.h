#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The fields of an application/x-www-form-urlencoded body, in body order. None when the body is
// malformed: a broken percent escape or bytes that are not UTF-8.
using FormFields = QList<QPair<QString, QString>>;
std::optional<FormFields> decodeForm(const QByteArray &body);
