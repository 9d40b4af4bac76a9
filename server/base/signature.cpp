#include "base/signature.h"

#include "pennora/build_settings.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {
// Around the arrival, the ids of clients with a right clock are searched one by one.
constexpr qint64 kNearMs = 1000;
// The fingerprints of a call: one per millisecond, in a ring that holds the whole window.
constexpr qint64 kRingMs = 131072;
static_assert((kRingMs & (kRingMs - 1)) == 0, "the ring's size is a power of two");
static_assert(kRingMs > Signature::kPastWindowMs + Signature::kFutureWindowMs, "the ring holds the window");
// Version codes are small numbers; the bound keeps the sum with the time exact.
constexpr qint64 kMaxVersionCode = 1000000000000000LL;

using Digest = std::array<uchar, 16>;

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

bool isLowerHex32(const QByteArray &text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

quint16 fingerprintOf(const Digest &digest)
{
    return quint16(digest[0] | (digest[1] << 8));
}

// The ids of one call (package id, version code, controller, action) at any time, worked out
// without allocating: MD5 of the package id, the decimal stamp and the rest.
class IdDigester
{
public:
    IdDigester(QByteArray head, qint64 base, QByteArray tail)
        : m_head(std::move(head)), m_tail(std::move(tail)), m_base(base)
    {}

    Digest at(qint64 ms)
    {
        char digits[24];
        const int length = decimal(ms + m_base, digits);
        m_hash.reset();
        m_hash.addData(m_head);
        m_hash.addData(QByteArrayView(digits, length));
        m_hash.addData(m_tail);
        Digest out;
        std::memcpy(out.data(), m_hash.resultView().data(), out.size());
        ++m_count;
        return out;
    }
    // Digests worked out since the last call.
    qint64 takeCount() { return std::exchange(m_count, 0); }

private:
    static int decimal(qint64 value, char *out)
    {
        char reversed[24];
        int n = 0;
        const bool negative = value < 0;
        quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
        do {
            reversed[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        int length = 0;
        if (negative)
            out[length++] = '-';
        while (n)
            out[length++] = reversed[--n];
        return length;
    }

    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_base;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
    qint64 m_count = 0;
};
} // namespace

SigningKeys SigningKeys::fromBuildSettings()
{
    return {QByteArray(BuildSettings::requestIdOffset).toLongLong(), QByteArray(BuildSettings::requestIdSalt),
            QByteArray(BuildSettings::requestTokenSalt), QByteArray(BuildSettings::requestTokenInnerSalt)};
}

QByteArray Signature::requestToken(const QByteArray &requestId, const QByteArray &ctrl, const QByteArray &act,
                                   const SigningKeys &keys)
{
    return md5Hex(requestId + keys.tokenSalt + ctrl + md5Hex(requestId + keys.tokenInnerSalt) + act);
}

QByteArray Signature::requestId(const QByteArray &packageId, const QByteArray &versionCode, const QByteArray &ctrl,
                                const QByteArray &act, qint64 atMs, const SigningKeys &keys)
{
    const qint64 stamp = atMs + versionCode.toLongLong() + keys.requestIdOffset;
    return md5Hex(packageId + QByteArray::number(stamp) + ctrl + act + keys.requestIdSalt);
}

// The fingerprints of one call's ids, one per millisecond of the window and a little more,
// kept for the milliseconds [from, to]; the ring's slot of a millisecond is its time modulo the
// ring's size.
struct SignatureCheck::Table
{
    Table(QByteArray head, qint64 base, QByteArray tail)
        : digester(std::move(head), base, std::move(tail)), ring(std::size_t(kRingMs))
    {}

    QMutex mutex; // guards what follows
    IdDigester digester;
    std::vector<quint16> ring;
    qint64 from = 0;
    qint64 to = -1;       // nothing kept while to < from
    qint64 lastUseMs = 0; // guarded by the check's mutex

    void fill(qint64 first, qint64 last)
    {
        for (qint64 t = first; t <= last; ++t)
            ring[std::size_t(t & (kRingMs - 1))] = fingerprintOf(digester.at(t));
    }

    // Makes the ring hold [first, last] (shorter than the ring), working out only what it lacks.
    void cover(qint64 first, qint64 last)
    {
        if (to < from) {
            fill(first, last);
            from = first;
            to = last;
            return;
        }
        if (last > to) { // time went on: the newest go where the oldest were
            fill(std::max(to + 1, last - kRingMs + 1), last);
            from = std::max(from, last - kRingMs + 1);
            to = last;
        }
        if (first < from) { // an earlier arrival than the last one's: older ids, fewer of the newest
            if (from - first >= kRingMs) {
                fill(first, last);
                from = first;
                to = last;
                return;
            }
            fill(first, from - 1);
            from = first;
            to = std::min(to, first + kRingMs - 1);
        }
    }

    // The millisecond of [first, last] whose id is the digest; none when there is none.
    std::optional<qint64> find(const Digest &id, qint64 first, qint64 last)
    {
        const quint16 wanted = fingerprintOf(id);
        qint64 t = first;
        while (t <= last) {
            const qint64 slot = t & (kRingMs - 1);
            const qint64 run = std::min(last - t + 1, kRingMs - slot);
            const quint16 *begin = ring.data() + slot;
            const quint16 *end = begin + run;
            for (const quint16 *hit = std::find(begin, end, wanted); hit != end;
                 hit = std::find(hit + 1, end, wanted)) {
                const qint64 at = t + (hit - begin);
                if (digester.at(at) == id)
                    return at;
            }
            t += run;
        }
        return std::nullopt;
    }
};

SignatureCheck::SignatureCheck(SigningKeys keys) : m_keys(std::move(keys))
{}

SignatureCheck::~SignatureCheck() = default;

std::optional<qint64> SignatureCheck::timeOf(const SignedHeaders &headers, const QByteArray &ctrl,
                                             const QByteArray &act, qint64 arrivedMs)
{
    if (headers.ctrl != ctrl || headers.act != act || !isLowerHex32(headers.requestId) ||
        headers.packageId.size() > Signature::kMaxPackageIdBytes)
        return std::nullopt;
    bool versionOk = false;
    const qint64 version = headers.versionCode.toLongLong(&versionOk);
    if (!versionOk || version > kMaxVersionCode || version < -kMaxVersionCode)
        return std::nullopt;
    m_digests.fetch_add(2, std::memory_order_relaxed);
    if (headers.token != Signature::requestToken(headers.requestId, ctrl, act, m_keys))
        return std::nullopt;

    Digest id;
    const QByteArray raw = QByteArray::fromHex(headers.requestId);
    std::memcpy(id.data(), raw.constData(), id.size());
    const qint64 base = version + m_keys.requestIdOffset;
    const QByteArray tail = ctrl + act + m_keys.requestIdSalt;
    const qint64 first = arrivedMs - Signature::kPastWindowMs;
    const qint64 last = arrivedMs + Signature::kFutureWindowMs;
    const QByteArray sender = QByteArray::number(version) + '\n' + headers.packageId;
    const QByteArray call = sender + '\n' + ctrl + '/' + act;

    const auto lookUp = [&](Table &table) {
        QMutexLocker lock(&table.mutex);
        table.cover(first, last);
        const std::optional<qint64> found = table.find(id, first, last);
        m_digests.fetch_add(table.digester.takeCount(), std::memory_order_relaxed);
        return found;
    };
    // A call whose fingerprints are kept: any id is found or refused at once.
    if (const std::shared_ptr<Table> table = tableOf(call, arrivedMs))
        return lookUp(*table);

    // Near the arrival, from it outwards.
    IdDigester digester(headers.packageId, base, tail);
    const auto searchOutwards = [&](qint64 nearest, qint64 furthest) -> std::optional<qint64> {
        for (qint64 d = nearest; d <= furthest; ++d) {
            if (d <= Signature::kPastWindowMs && digester.at(arrivedMs - d) == id)
                return arrivedMs - d;
            if (d > 0 && d <= Signature::kFutureWindowMs && digester.at(arrivedMs + d) == id)
                return arrivedMs + d;
        }
        return std::nullopt;
    };
    std::optional<qint64> found = searchOutwards(0, kNearMs);
    m_digests.fetch_add(digester.takeCount(), std::memory_order_relaxed);
    if (found) {
        knowSender(sender, arrivedMs);
        return found;
    }
    // Further off, for a known sender: the call's fingerprints are worked out (one call's at a
    // time) and kept for the ids to come.
    if (isKnownSender(sender, arrivedMs)) {
        std::shared_ptr<Table> table;
        {
            QMutexLocker gate(&m_tableGate);
            table = tableOf(call, arrivedMs);
            if (!table)
                table = makeTable(call, headers.packageId, base, tail, first, last);
        }
        return lookUp(*table);
    }
    // An unknown sender's id far from the arrival: the whole window, one such search at a time.
    QMutexLocker gate(&m_searchGate);
    m_wholeSearches.fetch_add(1, std::memory_order_relaxed);
    found = searchOutwards(kNearMs + 1, std::max(Signature::kPastWindowMs, Signature::kFutureWindowMs));
    m_digests.fetch_add(digester.takeCount(), std::memory_order_relaxed);
    if (found)
        knowSender(sender, arrivedMs);
    return found;
}

SignatureCheck::Counts SignatureCheck::counts() const
{
    QMutexLocker lock(&m_mutex);
    return {m_digests.load(), m_tablesBuilt.load(), m_wholeSearches.load(), int(m_tables.size())};
}

std::shared_ptr<SignatureCheck::Table> SignatureCheck::tableOf(const QByteArray &call, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_tables.constFind(call);
    if (it == m_tables.constEnd())
        return nullptr;
    (*it)->lastUseMs = std::max((*it)->lastUseMs, nowMs);
    return *it;
}

std::shared_ptr<SignatureCheck::Table> SignatureCheck::makeTable(const QByteArray &call, const QByteArray &head,
                                                                 qint64 base, const QByteArray &tail, qint64 first,
                                                                 qint64 last)
{
    // Worked out whole before anyone else may find it.
    auto table = std::make_shared<Table>(head, base, tail);
    table->cover(first, last);
    m_digests.fetch_add(table->digester.takeCount(), std::memory_order_relaxed);
    const qint64 nowMs = last - Signature::kFutureWindowMs;
    table->lastUseMs = nowMs;
    QMutexLocker lock(&m_mutex);
    // Tables unused for a whole window would be worked out anew anyway; past the cap the one
    // unused longest goes.
    m_tables.removeIf([nowMs](const auto &entry) { return entry.value()->lastUseMs + kRingMs < nowMs; });
    if (m_tables.size() >= kMaxTables) {
        auto oldest = m_tables.begin();
        for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
            if (it.value()->lastUseMs < oldest.value()->lastUseMs)
                oldest = it;
        }
        m_tables.erase(oldest);
    }
    m_tables.insert(call, table);
    m_tablesBuilt.fetch_add(1, std::memory_order_relaxed);
    return table;
}

bool SignatureCheck::isKnownSender(const QByteArray &sender, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_knownSenders.find(sender);
    if (it == m_knownSenders.end())
        return false;
    it.value() = std::max(it.value(), nowMs);
    return true;
}

void SignatureCheck::knowSender(const QByteArray &sender, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_knownSenders.find(sender); it != m_knownSenders.end()) {
        it.value() = std::max(it.value(), nowMs);
        return;
    }
    if (m_knownSenders.size() >= kMaxKnownSenders) {
        auto oldest = m_knownSenders.begin();
        for (auto it = m_knownSenders.begin(); it != m_knownSenders.end(); ++it) {
            if (it.value() < oldest.value())
                oldest = it;
        }
        m_knownSenders.erase(oldest);
    }
    m_knownSenders.insert(sender, nowMs);
}
