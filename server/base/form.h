#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The fields of an application/x-www-form-urlencoded body, in body order. None when the body is
// malformed (a broken percent escape or bytes that are not UTF-8) or holds more fields than
// kMaxFormFields, with a message for the client in `error` for the latter. Empty parts ("&&")
// are no fields and cost nothing.
using FormFields = QList<QPair<QString, QString>>;
// The most fields a form may hold (the program's calls send a few dozen at most): each costs
// memory and the lookups of its call.
inline constexpr qsizetype kMaxFormFields = 1000;
std::optional<FormFields> decodeForm(const QByteArray &body, QString *error = nullptr);
