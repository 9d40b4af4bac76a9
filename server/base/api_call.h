#pragma once

#include "base/api_reply.h"
#include "base/form.h"
#include "base/json_in.h"
#include "base/server_context.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One API call as a handler sees it: its form fields, its headers, the session's user and the
// server's shared context. The readers throw ApiError (bad input) with a plain message when a
// parameter is missing or malformed, so a handler reads what it needs and never checks twice.
class ApiCall
{
public:
    ApiCall(ServerContext &context, QString ctrl, QString act, FormFields form, HeaderList headers);

    ServerContext &context() { return m_context; }
    Database &db() { return m_context.db(); }
    qint64 nowMs() const { return m_context.nowMs(); }
    qint64 nowSec() const { return m_context.nowSec(); }
    const QString &ctrl() const { return m_ctrl; }
    const QString &act() const { return m_act; }

    // --- form fields -----------------------------------------------------------------------
    const FormFields &form() const { return m_form; }
    bool has(const QString &key) const;
    // The first value; a null text when the field is absent.
    QString text(const QString &key) const;
    // Present and not empty after trimming; bad input otherwise.
    QString requireText(const QString &key) const;
    // A decimal integer; none when absent or empty, bad input when malformed.
    std::optional<qint64> optInt(const QString &key) const;
    qint64 requireInt(const QString &key) const;
    qint64 intOr(const QString &key, qint64 def) const { return optInt(key).value_or(def); }
    // JSON text of an object or a list.
    JsonIn requireObject(const QString &key) const;
    QJsonArray requireArray(const QString &key) const;
    // JSON list of distinct integer ids, in the order given; bad input for anything else.
    QList<qint64> requireIdList(const QString &key) const;

    // --- headers ---------------------------------------------------------------------------
    // Case-insensitive; null when absent.
    QByteArray header(const QByteArray &name) const;
    // A header the client percent-encoded ("Devname", "osvs"), decoded.
    QString decodedHeader(const QByteArray &name) const;

    // --- client ----------------------------------------------------------------------------
    // The address the request came from ("127.0.0.1"); empty for a call made without a socket.
    const QString &clientAddress() const { return m_client; }
    void setClientAddress(const QString &address) { m_client = address; }
    // Starts a try at a secret (or a lookup) counted under the keys; a call that must wait is
    // refused with ec 429 and the design's text, before any hash is worked out.
    GuessLimits::Try beginGuess(const QList<GuessLimits::Key> &keys);

    // --- transaction -----------------------------------------------------------------------
    // Runs slow work that needs no database (a password hash) with the call's transaction
    // ended, so that other calls go on meanwhile; a new transaction of the call begins after
    // it. Only while the handler has changed nothing (else the work runs inside the
    // transaction): the call stays one transaction of changes. What the handler read before may
    // have changed meanwhile: it reads again what it relies on.
    template <typename Work> auto outsideTransaction(Work work) -> decltype(work())
    {
        if (!suspendTransaction())
            return work();
        std::optional<decltype(work())> result;
        try {
            result.emplace(work());
        } catch (...) {
            resumeTransaction();
            throw;
        }
        resumeTransaction();
        return std::move(*result);
    }
    // Marks the start of the handler's own changes (the dispatcher's session check comes before).
    void markHandlerStart();

    // --- session ---------------------------------------------------------------------------
    // The user of the session token; empty without one.
    const QString &userId() const { return m_userId; }
    bool hasUser() const { return !m_userId.isEmpty(); }
    // The session (login) the token belongs to; 0 without one.
    qint64 sessionId() const { return m_sessionId; }
    void setSession(const QString &userId, qint64 sessionId);

private:
    bool suspendTransaction();
    void resumeTransaction();

    ServerContext &m_context;
    QString m_ctrl;
    QString m_act;
    FormFields m_form;
    HeaderList m_headers;
    QString m_client;
    QString m_userId;
    qint64 m_sessionId = 0;
    qint64 m_changesAtStart = -1;
    Database::Mode m_suspendedMode = Database::Mode::Write;
};
