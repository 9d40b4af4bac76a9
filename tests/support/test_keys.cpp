/*
 * Keeps one local server key for the whole test process and answers the program's challenge with
 * it. localServerKey() reads the key file or makes it at first need, so the program's check and
 * challengeAnswer() work from the same key.
 */
#include "test_keys.h"

#include "core/network/local_server_proof.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

QString TestKeys::localServerKeyFile()
{
    // Static, so every call gives the same path and the folder lasts until the process ends.
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("local-server.key"));
}

QString TestKeys::installLocalServerKeyFile()
{
    const QString file = localServerKeyFile();
    LocalServerProof::setKeyFileForTests(file);
    localServerKey(); // as the user's server made it at its first start
    return file;
}

QByteArray TestKeys::challengeAnswer(const QByteArray &request, quint16 port)
{
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (!request.startsWith("GET / ") || headEnd < 0)
        return QByteArray();
    // The colon is part of the match, so a longer header name with the same beginning does not
    // pass.
    const QByteArray name = QByteArray(LocalServerProof::kChallengeHeader).toLower() + ':';
    for (const QByteArray &line : request.left(headEnd).split('\n')) {
        if (!line.toLower().startsWith(name))
            continue;
        const QByteArray proof = LocalServerProof::proofFor(
            localServerKey(), QStringLiteral("127.0.0.1:%1").arg(port), line.mid(name.size()).trimmed());
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n" +
               QByteArray(LocalServerProof::kProofHeader) + ": " + proof + "\r\n\r\n";
    }
    return QByteArray();
}

QByteArray TestKeys::localServerKey()
{
    const QString file = localServerKeyFile();
    if (const std::optional<QByteArray> key = LocalServerProof::readKey(file))
        return *key;
    QByteArray key(32, Qt::Uninitialized);
    // Eight 32-bit numbers fill the 32 bytes exactly.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner))
        out.write(key.toHex() + '\n');
    return key;
}
