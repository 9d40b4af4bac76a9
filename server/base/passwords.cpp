/*
 * Makes and checks the stored password texts, with a PBKDF2 of its own underneath. hash() draws a
 * salt and writes scheme, iterations, salt and result into one text; verify() reads them back,
 * derives again with the same values and compares. Both go through derive(), so a change there
 * makes the texts already stored fail. pbkdf2Sha256 uses Qt's SHA-256 where the input length
 * varies and the block functions here in its long loop, so the two must give the same digests.
 */
#include "base/passwords.h"

#include "base/ids.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
// One SHA-256 digest, so the outer loop of pbkdf2Sha256 runs once for a password.
constexpr int kHashBytes = 32;

// The digest goes in as its text, not decoded from hex, so the same digits in upper case would
// give another hash.
QByteArray derive(const QString &clientDigest, const QByteArray &salt, int iterations)
{
    return Passwords::pbkdf2Sha256(clientDigest.toUtf8(), salt, iterations, kHashBytes);
}

// SHA-256 (FIPS 180-4), by blocks, for the loop of PBKDF2: the state after a block, and the
// digest of a state and a last block of fixed form.
using Words = std::array<quint32, 8>;

constexpr std::array<quint32, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr Words kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be from 1 to 31, as a shift by 32 is undefined; the calls here use 2 to 25.
constexpr quint32 rotr(quint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The state after one more block of 16 big-endian words.
void compress(Words &state, const std::array<quint32, 16> &block)
{
    std::array<quint32, 64> w;
    for (int i = 0; i < 16; ++i)
        w[i] = block[i];
    // Each further word is built from words 2, 7, 15 and 16 places back, so they are filled in
    // rising order. The sums wrap at 32 bits, as SHA-256 wants.
    for (int i = 16; i < 64; ++i) {
        const quint32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const quint32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies, because the old state is added to their result at the end.
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    quint32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const quint32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const quint32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down so that each variable takes its neighbour's old value; e
        // needs d before d is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Reads exactly 64 bytes, the highest byte first: 01 02 03 04 becomes 0x01020304. The caller must
// supply that many.
std::array<quint32, 16> blockOf(const uchar *bytes)
{
    std::array<quint32, 16> out;
    for (int i = 0; i < 16; ++i)
        out[i] = quint32(bytes[4 * i]) << 24 | quint32(bytes[4 * i + 1]) << 16 | quint32(bytes[4 * i + 2]) << 8 |
                 quint32(bytes[4 * i + 3]);
    return out;
}

// The digest of a state that has taken one block (64 bytes) and then the 32 bytes in words:
// the last block holds them, the end mark and the length (96 bytes).
Words finishAfterOneBlock(const Words &state, const Words &digest)
{
    std::array<quint32, 16> block{};
    for (int i = 0; i < 8; ++i)
        block[i] = digest[i];
    // The end mark follows the 32 data bytes directly, words 9 to 14 stay zero, and the last word
    // is the length in bits: 96 bytes give 768.
    block[8] = 0x80000000;
    block[15] = (64 + 32) * 8;
    Words out = state;
    compress(out, block);
    return out;
}

// The SHA-256 digest of bytes, as words.
Words sha256Words(const QByteArray &bytes)
{
    // Qt's hash does the padding for any length, which finishAfterOneBlock cannot. The words are
    // read highest byte first, as compress keeps its state, so they can go into the next block
    // unchanged.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const auto *b = reinterpret_cast<const uchar *>(digest.constData());
    Words out;
    for (int i = 0; i < 8; ++i)
        out[i] = quint32(b[4 * i]) << 24 | quint32(b[4 * i + 1]) << 16 | quint32(b[4 * i + 2]) << 8 | quint32(b[4 * i + 3]);
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits gather in diff with no early exit, so the loop's length does not depend on
    // where the first difference lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

QString Passwords::hash(const QString &clientDigest, int iterations)
{
    // A new salt for each call, so the same digest gives a different text each time. The
    // iterations must be at least 1, or verify refuses the text.
    const QByteArray salt = Ids::randomBytes(kSaltBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
           QString::fromLatin1(derive(clientDigest, salt, iterations).toHex());
}

bool Passwords::verify(const QString &clientDigest, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    // The count comes from the stored text, so texts made with another count than today's still
    // verify.
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    // A hash field that does not decode to 32 bytes fails on its size.
    return sameBytes(derive(clientDigest, salt, iterations), expected);
}

bool Passwords::isClientDigest(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

QByteArray Passwords::pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // HMAC: a key longer than a block is its digest; the pads' states are made once.
    QByteArray key = password.size() > 64 ? QCryptographicHash::hash(password, QCryptographicHash::Sha256) : password;
    key.resize(64, '\0');
    QByteArray innerPad(64, Qt::Uninitialized);
    QByteArray outerPad(64, Qt::Uninitialized);
    for (int i = 0; i < 64; ++i) {
        innerPad[i] = char(key.at(i) ^ 0x36);
        outerPad[i] = char(key.at(i) ^ 0x5c);
    }
    // Each pad fills one whole block, so the state after it depends on the password alone and
    // serves every iteration.
    Words inner = kInitial;
    compress(inner, blockOf(reinterpret_cast<const uchar *>(innerPad.constData())));
    Words outer = kInitial;
    compress(outer, blockOf(reinterpret_cast<const uchar *>(outerPad.constData())));

    QByteArray out;
    // Each pass yields 32 bytes, numbered from 1: a length of 40 takes two passes and is cut from
    // 64 bytes; a length of 0 gives an empty result.
    for (quint32 index = 1; out.size() < length; ++index) {
        // U1 = HMAC(password, salt || index), over the salt of any length.
        QByteArray first = innerPad + salt;
        // The block number goes in as four bytes, the highest first: 1 is 00 00 00 01.
        first.append(char(index >> 24)).append(char(index >> 16)).append(char(index >> 8)).append(char(index));
        const Words innerFirst = sha256Words(first);
        Words u = finishAfterOneBlock(outer, innerFirst);
        // The sum already holds U1, so the loop runs once less than iterations: 119999 times for
        // 120000, and not at all for 1.
        Words sum = u;
        // Ui = HMAC(password, Ui-1): two blocks each, from the pads' states.
        for (int i = 1; i < iterations; ++i) {
            // The inner hash must come first, as the outer one takes its digest.
            u = finishAfterOneBlock(outer, finishAfterOneBlock(inner, u));
            for (int k = 0; k < 8; ++k)
                sum[k] ^= u[k];
        }
        for (const quint32 word : sum)
            out.append(char(word >> 24)).append(char(word >> 16)).append(char(word >> 8)).append(char(word));
    }
    out.truncate(length);
    return out;
}

bool Passwords::isEmptyPassword(const QString &clientDigest)
{
    // The digest of no bytes in lowercase hex. QLatin1String only views the temporary's bytes,
    // which last until the end of this statement.
    return clientDigest == QLatin1String(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5).toHex());
}
