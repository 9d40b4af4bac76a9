#pragma once

#include "core/network/abs_request.h"

// The request every endpoint builds, with shorthand setters for the common parameters.
class CommonRequest : public AbsRequest
{
public:
    CommonRequest() = default;

    CommonRequest &path(const QString &ctrl, const QString &act)
    {
        AbsRequest::path(ctrl, act);
        return *this;
    }
    template <typename V> CommonRequest &param(const QString &key, V &&value)
    {
        AbsRequest::param(key, std::forward<V>(value));
        return *this;
    }
    CommonRequest &header(const QString &key, const QString &value)
    {
        AbsRequest::header(key, value);
        return *this;
    }
    CommonRequest &dataParser(std::shared_ptr<const AbsParserBase> parser)
    {
        AbsRequest::dataParser(std::move(parser));
        return *this;
    }
    CommonRequest &onRequestError(ErrorCallback callback)
    {
        AbsRequest::onRequestError(std::move(callback));
        return *this;
    }
    CommonRequest &onDeviceFailure(FailureCallback callback)
    {
        AbsRequest::onDeviceFailure(std::move(callback));
        return *this;
    }

    // "uid": the logged-in user's id, or "" when nobody is logged in.
    CommonRequest &userId(const QString &uid)
    {
        return param(QStringLiteral("uid"), uid.isNull() ? QStringLiteral("") : uid);
    }
    template <typename V> CommonRequest &bookId(V &&id) { return param(QStringLiteral("bookid"), std::forward<V>(id)); }
    // "v": the main value of the call.
    template <typename V> CommonRequest &value(V &&v) { return param(QStringLiteral("v"), std::forward<V>(v)); }
    // "t": a type or kind.
    template <typename V> CommonRequest &type(V &&t) { return param(QStringLiteral("t"), std::forward<V>(t)); }
    CommonRequest &pageIndex(int page) { return param(QStringLiteral("page"), page); }
    // "did": the id of the record the call is about.
    template <typename V> CommonRequest &dataId(V &&id) { return param(QStringLiteral("did"), std::forward<V>(id)); }

    // The time-zone header of the date-scoped calls: the local UTC offset in seconds at the
    // first day of the month (of the year when month <= 0); 28800 when year <= 0.
    CommonRequest &timeZone(int year, int month);
    static inline const QString kTimeZoneHeader = QStringLiteral("Tzoffset");
};
