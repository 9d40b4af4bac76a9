#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads the members of a JSON object that a client sent. A member of the wrong kind throws
// ApiError (bad input) naming it; an absent member and null read the same way: the default.
class JsonIn
{
public:
    explicit JsonIn(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    // Present and not null.
    bool has(const QString &key) const;
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    // A text; a number is taken in its decimal form (ids and amounts that came as numbers).
    std::optional<QString> text(const QString &key) const;
    QString text(const QString &key, const QString &def) const { return text(key).value_or(def); }
    // An integer, or a text that holds a decimal integer.
    std::optional<qint64> integer(const QString &key) const;
    qint64 integer(const QString &key, qint64 def) const { return integer(key).value_or(def); }
    // Any number, or a text that holds one.
    std::optional<double> number(const QString &key) const;
    double number(const QString &key, double def) const { return number(key).value_or(def); }
    // An object, or JSON text of one; the text "null" reads as none.
    std::optional<QJsonObject> object(const QString &key) const;
    // A list, or JSON text of one.
    std::optional<QJsonArray> array(const QString &key) const;

private:
    QJsonObject m_object;
};

namespace Json {
// The JSON text of an object or list that a parameter holds; bad input otherwise. `what` names
// the parameter in the message.
QJsonObject parseObject(const QString &text, const QString &what);
QJsonArray parseArray(const QString &text, const QString &what);
// An integer (an exact JSON integer or a decimal text) read from a list element.
std::optional<qint64> toInteger(const QJsonValue &value);
QString compact(const QJsonObject &object);
QString compact(const QJsonArray &array);
} // namespace Json
