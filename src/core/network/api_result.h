#pragma once

#include <QJsonObject>

#include <any>
#include <optional>

// The outcome of one server call. ec is 200 on success, -1 when the call failed on the device
// (network, time-out, a reply that could not be read), any other value is the server's code.
class APIResult
{
public:
    static constexpr int kSuccess = 200;
    static constexpr int kDeviceFailure = -1;
    // The server's code whose message em is itself the JSON text of {"code": integer, "msg": text}.
    static constexpr int kCodeMessageInJson = 8888;

    APIResult() = default;
    // hasMore is taken from json ("hasmore" equal to 1).
    APIResult(std::any data, int ec, std::optional<QJsonObject> json);
    static APIResult failure() { return APIResult(std::any(), kDeviceFailure, std::nullopt); }

    int ec = kDeviceFailure;
    bool hasMore = false;
    // The reply's data object after a success; none after a failure or a server error.
    std::optional<QJsonObject> json;
    // After a success what the parser made of the data object (empty without a parser); after
    // a server error an empty QJsonObject; after a failure on the device empty.
    std::any data;
    // After a failure on the device: the HTTP status of an answer that was no success (413:
    // the server does not take a body that large), 0 when no answer came.
    int httpStatus = 0;
    // After a failure on the device: whether the exchange ran out of time.
    bool timedOut = false;

    bool isSuccess() const { return ec == kSuccess; }
    // The parser's result when it is of type T, else null.
    template <typename T> const T *dataAs() const { return std::any_cast<T>(&data); }
    template <typename T> T *dataAs() { return std::any_cast<T>(&data); }
};
