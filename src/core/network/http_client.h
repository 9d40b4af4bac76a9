#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

// What happened to one HTTP exchange.
struct HttpOutcome
{
    enum class Kind {
        Ok,          // a status from 200 to 299; body holds the reply
        Timeout,     // detail names the kind of time-out
        BadResponse, // any other status; status holds it
        TooLarge,    // the reply was longer than the client takes; detail says so
        Failed,      // no answer: refused, unreachable, cancelled; detail holds the client's text
        Unproven,    // a server on this machine that did not prove it is the user's: nothing was sent
        Untrusted,   // a certificate neither the system nor the user trusts (or not the one the
                     // user trusted for the address): nothing was sent; detail tells the user
    };
    Kind kind = Kind::Failed;
    int status = 0;
    QByteArray body;
    QString detail;
};

// A network manager of a coroutine's own. It goes from the event loop, never at once: a reply
// that ends inside one of its own signals (aborted from a slot of "redirected", say) resumes the
// coroutine right there, and the coroutine's end must not take the reply away beneath that
// signal.
using OwnNetworkManager = QScopedPointer<QNetworkAccessManager, QScopedPointerDeleteLater>;

// An HTTP client with a base address and its own connect and receive time-outs. One shared
// client carries every ordinary call so connections are reused; it keeps the base address it
// was made with for the rest of the run. A call that needs another time-out makes its own.
//
// Besides the time-outs of silence, every exchange has an overall deadline and a largest reply:
// a server that drips its answer or never ends it cannot hold a call, and every call queued
// behind it, for longer than the deadline.
class HttpClient
{
public:
    static constexpr int kDefaultTimeoutMs = 15000;
    // The overall deadline of an exchange; a client whose receive time-out is longer gets that.
    static constexpr int kDeadlineMs = 60000;
    // The longest reply body taken.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    HttpClient(QUrl baseUrl, int connectTimeoutMs, int receiveTimeoutMs);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The shared client, made at the first call with the API host of that moment.
    static HttpClient &shared();
    static void resetForTests();
    // Ends the exchanges under way on the shared client, if there is one: each waiting call
    // completes as failed. For whoever ends the program's world while calls may still wait
    // (the tests' environment between cases), so that none stays suspended for a reply that
    // no event loop will deliver.
    static void abortShared();
    // Ends the shared client's exchanges and drops it: the next call makes it anew with the
    // API host of that moment (another server was chosen).
    static void dropShared();
    // Ends the exchanges under way on every client of this thread: the shared one and those
    // made for one call with a time-out of its own. For the same use as abortShared.
    static void abortEvery();

    // Ends this client's exchanges under way; each waiting call completes as failed.
    void abortAll();

    const QUrl &baseUrl() const { return m_baseUrl; }
    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    int receiveTimeoutMs() const { return m_receiveTimeoutMs; }
    int deadlineMs() const { return m_deadlineMs; }
    // Clients made from now on get this overall deadline instead of theirs (tests; none: back
    // to the rule above).
    static void setDeadlineForTests(std::optional<int> deadlineMs);
    // Whether this is the shared client.
    bool isShared() const;

    // Told of every exchange as it starts: the client that carries it and the path. Lets tests
    // see which client, with which time-outs, a call went through.
    using PostObserver = std::function<void(const HttpClient &client, const QString &path)>;
    static void setPostObserver(PostObserver observer);

    // Makes sure that the server of the path may be sent to, before a request to it is made
    // (and signed): a server on this machine that has not proved that it is the user's since its
    // connection last failed is asked to (LocalServerProof::ensure) within the connect time-out.
    // None when the call may go; else the outcome it ends with (Unproven, or the failure).
    QCoro::Task<std::optional<HttpOutcome>> clearToSend(QString path);

    // POSTs body to path (relative to the base address) with the headers in their order. A
    // server on this machine must have proved that it is the user's (LocalServerProof::ensure:
    // once, then again after its connection failed) within the connect time-out; one that does
    // not gets nothing (Unproven).
    // Redirects are not followed: a 3xx status is a bad response. The connect time-out runs
    // until the request starts going out and the receive time-out once it has gone; sending
    // has no time-out of its own, only an upload that stalls for the receive time-out is cut
    // off. The whole exchange ends at the deadline (a time-out) and as soon as the reply is
    // known to be longer than kMaxReplyBytes (TooLarge).
    QCoro::Task<HttpOutcome> post(QString path, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body);

private:
    // The outcome a call ends with when the server of the address may not be sent to; none when
    // it may.
    static QCoro::Task<std::optional<HttpOutcome>> proveServer(QUrl target, int timeoutMs);
    // One exchange through the manager; nothing of the client is used, which may go meanwhile.
    static QCoro::Task<HttpOutcome> exchange(QPointer<QNetworkAccessManager> manager, QUrl target,
                                             QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                                             int connectTimeoutMs, int receiveTimeoutMs, int deadlineMs);

    // Released with deleteLater: a client may end inside a signal of one of its replies.
    QNetworkAccessManager *m_nam;
    QUrl m_baseUrl;
    int m_connectTimeoutMs;
    int m_receiveTimeoutMs;
    int m_deadlineMs;
};
