#pragma once

#include <QString>

class ApiCall;

// Addresses of the pictures this server serves (account and category icons, book covers,
// built-in avatars, currency flags). They are stored as "static/<folder>/<name>" and handed out
// with the server's own address in front, so a change of port does not break what was stored;
// any other address is kept as it came.
namespace StaticUrls {
// "static/icons/<name>.svg": an account icon (a coloured disc with a white sign).
QString iconPath(const QString &name);
// "static/category/<name>.svg": a category icon (one sign on a transparent ground, which the
// program tints).
QString categoryIconPath(const QString &name);
QString coverPath(const QString &name);
// "static/avatar/randv1_<n>.png": built-in avatar n (1 to 748).
QString avatarPath(int n);
// "static/flags/<code>.svg" for a currency code, or an empty text when no flag is drawn for it.
QString flagPath(const QString &currencyCode);
// The address a client reads for a stored value.
QString expand(ApiCall &call, const QString &stored);
// What to store for an address a client sent: one of ours becomes its path; an http(s) address,
// "-", "--" and the empty text stay; anything else (or over 500 characters) is bad input.
QString toStored(const QString &address, const QString &what);
// The same for a free text field that may hold one of our addresses (an avatar): one of ours
// becomes its path, anything else is kept as it came.
QString ourPathOrText(const QString &text);

// The server's resource file (":/server/...", always an SVG picture) that answers a request
// path under "/static/", or an empty text. Besides the stored paths above it serves the
// pictures a local build of the program asks for by name: "/static/res/<name>.<svg|png|jpg>",
// optionally with a "!<style>" suffix, answers the SVG drawn under that name.
QString resourceFor(const QString &requestPath);
inline constexpr int kAvatarCount = 748;
} // namespace StaticUrls
