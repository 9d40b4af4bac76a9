#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

// Whether a server on this machine may be talked to. Any account of the machine can take a
// port of the loopback address while the user's own local server is down; such a server must
// get no password digest, token or upload and plant no API host. The user's local server keeps
// a secret in a file that only the user reads (made at its first start); before every exchange
// with a plain-HTTP server on a loopback address the program sends it a challenge, and goes on
// only when the answer carries the proof of that secret for the address and port it asked.
//
// Every way the program reaches its server (the API calls, uploads, the API host file, the
// version check) asks here first: the API calls once per server (ensure), the others before each
// exchange (check). Addresses this check does not cover (https, verified by
// TLS) pass as not needing it.
class LocalServerProof
{
public:
    enum class Outcome {
        NotNeeded,   // not a plain-HTTP address on this machine
        Proven,      // the server proved the secret
        Refused,     // no key file, or an answer without the right proof: nothing may be sent
        Unreachable, // no answer (refused, reset, timed out): as any failed exchange
    };
    struct Result
    {
        Outcome outcome = Outcome::NotNeeded;
        bool timedOut = false; // for Unreachable: no answer within the time
        QString detail;        // for the log

        bool mayGoOn() const { return outcome == Outcome::NotNeeded || outcome == Outcome::Proven; }
    };

    // The request and answer headers of the check.
    static constexpr const char *kChallengeHeader = "Pennora-Challenge";
    static constexpr const char *kProofHeader = "Pennora-Proof";

    // Whether the address is plain HTTP to a loopback address ("127.0.0.1", "::1", "localhost").
    static bool isNeeded(const QUrl &url);
    // Asks the server of the address for its proof (GET "/" with a new challenge) through the
    // manager, within timeoutMs. Redirects are not followed.
    static QCoro::Task<Result> check(QNetworkAccessManager *manager, QUrl url, int timeoutMs);

    // The check of the request layer's calls, made once per server instead of before every call.
    // The server of the address proves the key over a connection of the program's own (GET "/"
    // with a new challenge, within timeoutMs), which then stays open: while it does, the process
    // that proved the key is alive and holds the port, and calls go out without another
    // exchange. Once that connection closes (the server stopped, or closed it after its idle
    // time-out), after forget (a failed exchange) and for another address, the server proves
    // the key again before the next call. Calls that come while a check is under way wait for
    // its outcome. On systems where a closed connection cannot be told at once, every call
    // proves the key anew.
    static QCoro::Task<Result> ensure(QUrl url, int timeoutMs);
    // The address a call that ensure cleared goes to: "localhost" is 127.0.0.1, the address the
    // key was proved at (the name could lead to another address).
    static QUrl connectionUrl(QUrl url);
    // An exchange with the server of the address failed: it proves the key again before the
    // next call.
    static void forget(const QUrl &url);
    // Ends the checks of ensure under way: their calls end unsent, as failed. For whoever
    // aborts the calls.
    static void abortChecks();
    // Closes every connection kept by ensure (the tests' world ends).
    static void resetForTests();

    // The proof a server with the key gives for a challenge when reached at the address
    // ("127.0.0.1:18725"): hex HMAC-SHA256 over "pennora-local-server\n" + address + "\n" +
    // challenge.
    static QByteArray proofFor(const QByteArray &key, const QString &address, const QByteArray &challenge);
    // "host:port" of an address as its proof names it; "localhost" is 127.0.0.1, an IPv6 host
    // is bracketed.
    static QString addressOf(const QUrl &url);

    // The file the local server keeps its secret in: "pennora-local-server/local-server.key"
    // in the user's data folder, where the server makes it by default.
    static QString keyFile();
    // The key of the file; none when it is missing or malformed, or (on systems with owners)
    // another user's, or readable by others.
    static std::optional<QByteArray> readKey(const QString &file);
    // Points keyFile() at another file (tests; an empty text returns to the default).
    static void setKeyFileForTests(const QString &file);

    // The message shown when a call was not sent because the server failed the check.
    static QString refusalText();
};
