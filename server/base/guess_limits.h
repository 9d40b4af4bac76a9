#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <optional>

// Tries at a secret (a password, an invitation code) and lookups that tell whether an address
// is registered, counted per account and per client address. Past a number of free failures
// each further try waits a delay that doubles with every failure, up to a cap; failures are
// forgotten after a quiet time. Refused tries cost no hash.
class GuessLimits
{
public:
    struct Rule
    {
        int freeTries;
        qint64 firstDelayMs;
        qint64 maxDelayMs;
        qint64 forgetMs;
        bool successForgets; // a right answer forgets the failures (an account's, not an address's)
        // Whether tries under way count as failures until they end. An account's do: guesses
        // sent side by side do not slip past its free tries. An address's do not: the devices
        // of a household behind one address may all sign in at once.
        bool countsUnderWay;
    };
    // Wrong passwords and invitation codes of one account.
    static const Rule kAccount;
    // Wrong passwords and invitation codes from one client address, whatever the account.
    static const Rule kAddress;
    // Lookups that found a registered address (verification codes asked for), from one client
    // address: what a list of addresses tried one by one would find.
    static const Rule kLookups;
    // Wrong passwords of one account from one device that logged in to it before (it shows the
    // key it got then), or from one client address that failed at no other account: their own
    // count, so that a stranger's guesses at the account do not keep its owner out.
    static const Rule kOwnCount;
    // Wrong passwords of one account from addresses with their own count: past its free tries
    // (guesses from many addresses, also at once) only the account's known devices keep their
    // own count. A right password does not forget these.
    static const Rule kAccountCeiling;

    struct Key
    {
        QString name;
        const Rule *rule;
        // Whether the key holds a try back; one that does not still counts its failures, and a
        // right answer does not forget them.
        bool blocks = true;
    };

    // One try under way for some keys. It counts as a failure unless succeeded() is called.
    class Try
    {
    public:
        Try(GuessLimits &limits, QList<Key> keys, qint64 nowMs);
        Try(Try &&other) noexcept;
        Try(const Try &) = delete;
        Try &operator=(const Try &) = delete;
        Try &operator=(Try &&) = delete;
        ~Try();
        void succeeded();

    private:
        GuessLimits *m_limits;
        QList<Key> m_keys;
        qint64 m_nowMs;
    };

    // Starts a try; none when one of the keys must wait, with the wait in waitMs.
    std::optional<Try> begin(const QList<Key> &keys, qint64 nowMs, qint64 *waitMs = nullptr);
    // Like begin(), but a try held back only by tries under way (not by a delay that failures
    // earned) waits for them to end, up to maxWaitMs of real time, and is judged again by their
    // outcome: a burst of right passwords all get in, a burst of guesses gets no more than the
    // free tries. `now` reads the limits' clock after each wait.
    std::optional<Try> beginWhenFree(const QList<Key> &keys, const std::function<qint64()> &now, qint64 maxWaitMs,
                                     qint64 *waitMs = nullptr);
    // The failures counted for a key now (tests).
    int failures(const QString &key) const;

private:
    struct Entry
    {
        int failures = 0;
        int inFlight = 0;
        qint64 lastFailureMs = 0;
    };
    void end(const QList<Key> &keys, qint64 nowMs, bool success);
    // The wait before a try at the keys now (0: it may start); heldByUnderWay tells whether only
    // tries under way hold it back. Called with the mutex held.
    qint64 waitFor(const QList<Key> &keys, qint64 nowMs, bool *heldByUnderWay);
    static qint64 delayAfter(const Rule &rule, int failures);
    void forgetOld(qint64 nowMs);

    mutable QMutex m_mutex;
    QWaitCondition m_tryEnded;
    QHash<QString, Entry> m_entries;
    qint64 m_lastSweepMs = 0;
};
