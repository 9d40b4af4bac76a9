#pragma once

#include <QString>

class ApiCall;

// Addresses of the pictures this server serves (category icons, book covers). They are stored
// as "static/<folder>/<name>.svg" and handed out with the server's own address in front, so a
// change of port does not break what was stored; any other address is kept as it came.
namespace StaticUrls {
// "static/icons/<name>.svg" for an icon name.
QString iconPath(const QString &name);
QString coverPath(const QString &name);
// The address a client reads for a stored value.
QString expand(ApiCall &call, const QString &stored);
// What to store for an address a client sent: one of ours becomes its path; an http(s) address,
// "-", "--" and the empty text stay; anything else (or over 500 characters) is bad input.
QString toStored(const QString &address, const QString &what);
} // namespace StaticUrls
