#pragma once

#include "core/bean/ibean.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <any>
#include <optional>

// Turns the data object of a successful reply into the value the caller receives. The request
// layer sees only this interface; a parser never touches the network or storage.
class AbsParserBase
{
public:
    virtual ~AbsParserBase() = default;

    // When non-empty the request layer hands the parser this member of the data object
    // instead of the whole object.
    QString subKey;

    // input: the data object or its member named by subKey, as the reply held it (it may be
    // absent or null). A value the parser cannot read sets the error; the result is then
    // dropped.
    virtual std::any parseValue(const QJsonValue &input, ReadError *error) const = 0;
};

template <typename T> class AbsParser : public AbsParserBase
{
public:
    using Result = T;

    virtual T parseFromJson(const QJsonObject &data, ReadError *error) const = 0;

    std::any parseValue(const QJsonValue &input, ReadError *error) const override
    {
        if (input.isObject())
            return parseFromJson(input.toObject(), error);
        if (input.isNull() || input.isUndefined())
            return parseMissing(error);
        error->set(QStringLiteral("the reply's data is %1, not an object").arg(JsonValues::kindName(input)));
        return {};
    }

    // None gives none; otherwise every element goes through fn (an element that is not an
    // object is a read error) and the results that are not none are kept in order.
    template <typename E, typename Fn>
    static std::optional<QList<E>> parseList(const QJsonValue &list, Fn fn, ReadError *error)
    {
        if (list.isNull() || list.isUndefined())
            return std::nullopt;
        if (!list.isArray()) {
            error->set(QStringLiteral("a list was expected, not %1").arg(JsonValues::kindName(list)));
            return std::nullopt;
        }
        QList<E> out;
        for (const QJsonValue &item : list.toArray()) {
            if (!item.isObject()) {
                error->set(QStringLiteral("a list element is %1, not an object").arg(JsonValues::kindName(item)));
                return std::nullopt;
            }
            std::optional<E> value = fn(item.toObject(), error);
            if (error->isSet())
                return std::nullopt;
            if (value)
                out.append(std::move(*value));
        }
        return out;
    }

protected:
    // A reply without a data object (or without the member named by subKey). Most parsers
    // read members of it, so by default that is a read error.
    virtual T parseMissing(ReadError *error) const
    {
        error->set(QStringLiteral("the reply holds no data object"));
        return T();
    }
};

// Parsers of the rows under "list". Each element goes through parseItem; none drops it.
template <typename E> class AbsListParser : public AbsParser<QList<E>>
{
public:
    QList<E> parseFromJson(const QJsonObject &data, ReadError *error) const final
    {
        QList<E> out;
        const QJsonValue list = data.value(QStringLiteral("list"));
        if (list.isNull() || list.isUndefined())
            return out;
        if (!list.isArray()) {
            error->set(QStringLiteral("\"list\" is %1, not a list").arg(JsonValues::kindName(list)));
            return {};
        }
        const QJsonArray array = list.toArray();
        out.reserve(array.size());
        for (const QJsonValue &item : array) {
            std::optional<E> value = parseItem(item, error);
            if (error->isSet())
                return {};
            if (value)
                out.append(std::move(*value));
        }
        return out;
    }

    virtual std::optional<E> parseItem(const QJsonValue &element, ReadError *error) const = 0;
};

// A list of records read by R::fromJson; elements that hold no record are dropped.
template <typename R> class RecordListParser : public AbsListParser<R>
{
public:
    std::optional<R> parseItem(const QJsonValue &element, ReadError *error) const override
    {
        return readRecord<R>(element, error);
    }
};

// A record read from the data object itself.
template <typename R> class RecordParser : public AbsParser<std::optional<R>>
{
public:
    std::optional<R> parseFromJson(const QJsonObject &data, ReadError *error) const override
    {
        return R::fromJson(data, error);
    }
};

// Reads nothing; callers test only ec.
class EmptyParser : public AbsParserBase
{
public:
    std::any parseValue(const QJsonValue &, ReadError *) const override { return {}; }
};
