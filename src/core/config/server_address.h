#pragma once

#include <QString>

#include <optional>

// The server this installation talks to: the build's own unless the user chose another on the
// login page. An address is https, or plain http only to this machine (loopback), where the
// local server proves it is the user's own. Each server keeps its data in a database file of
// its own, and the SHA-256 fingerprints of the self-signed certificates the user trusted are
// kept per address ("host:port").
class ServerAddress
{
public:
    // The build's server ("http://127.0.0.1:18725/" in a local build), ending with "/".
    static QString builtIn();
    // The chosen server, else the build's; ends with "/".
    static QString current();
    static bool isBuiltIn() { return current() == builtIn(); }

    // The address as it is kept ("https://books.example.org:8443/": scheme and host in lower
    // case, a path ending with "/"), or none with the reason in `message` (the user's words):
    // not an http(s) address with a host, or plain http to another machine.
    static std::optional<QString> normalize(const QString &text, QString *message = nullptr);
    // Whether the address may carry passwords and sessions: https, or http to loopback
    // (127.0.0.0/8, ::1, localhost).
    static bool isAllowed(const QString &address);

    // Keeps the choice; the build's address (or an empty text) returns to it. The caller logs
    // out and opens the server's database (AccountManager).
    static void choose(const QString &address);

    // A short mark of the current server for file names: empty for the build's server (its
    // files keep their names), else 12 hex digits of the address's SHA-256.
    static QString fileTag();

    // "host:port" of an address as certificates are pinned (the port of https is 443 unless
    // given).
    static QString pinKey(const QString &address);
    // The fingerprint the user trusted for the address ("AB:CD:…", SHA-256), or an empty text.
    static QString pinnedFingerprint(const QString &pinKey);
    static void pin(const QString &pinKey, const QString &fingerprint);
};
