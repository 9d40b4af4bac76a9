/*
 * Delivers crash reports in one of three ways: into numbered files in a folder, by an HTTP post,
 * or into a list in memory. The file transport derives each new number from the files already
 * there and prunes only after a successful write. The HTTP transport creates its client at the
 * first post and waits for the reply in a coroutine; its destructor ends posts still under way so
 * that those coroutines can finish.
 */
#include "platform/crash_report_transport.h"

#include "platform/service_instance.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>

#include <algorithm>

namespace {
// "report-0000000042.json": the number orders the reports.
const QRegularExpression &reportName()
{
    static const QRegularExpression re(QStringLiteral("^report-(\\d{10})\\.json$"));
    return re;
}

qint64 reportNumber(const QString &name)
{
    const QRegularExpressionMatch m = reportName().match(name);
    // -1 marks a name that is not a report's; real numbers are never negative, so callers can test
    // for >= 0.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
} // namespace

CrashReportTransport *CrashReportTransport::installed()
{
    return serviceSlot<CrashReportTransport>().get();
}

void CrashReportTransport::setInstance(std::unique_ptr<CrashReportTransport> transport)
{
    serviceSlot<CrashReportTransport>() = std::move(transport);
}

// ---- the report file ---------------------------------------------------------------------------

CrashReportFileTransport::CrashReportFileTransport(QString folder, int keep) : m_folder(std::move(folder)), m_keep(keep)
{}

QStringList CrashReportFileTransport::reportFiles() const
{
    QStringList names;
    // The wildcard also lets through names such as "report-old.json"; the stricter pattern below
    // drops them, so pruning never touches such files.
    const QStringList entries = QDir(m_folder).entryList({QStringLiteral("report-*.json")}, QDir::Files);
    for (const QString &name : entries) {
        if (reportNumber(name) >= 0)
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return reportNumber(a) < reportNumber(b); });
    return names;
}

QCoro::Task<bool> CrashReportFileTransport::deliver(CrashReportDelivery report)
{
    // Kept on this device: the credentials of the service are not written.
    const bool kept = write(report.body);
    // Old reports are removed only once the new one is stored, so a failed write costs no earlier
    // report.
    if (kept)
        prune();
    co_return kept;
}

bool CrashReportFileTransport::write(const QByteArray &body)
{
    if (!QDir().mkpath(m_folder)) {
        qWarning().noquote() << "=========crash report: the folder cannot be made:" << m_folder;
        return false;
    }
    const QStringList existing = reportFiles();
    // Counts on from the highest number present, not from the number of files: with reports 5 to
    // 24 on disk the next is 25, so pruning old files never leads to a name being reused while
    // newer ones remain.
    const qint64 next = existing.isEmpty() ? 1 : reportNumber(existing.last()) + 1;
    // Padded to ten digits, which the name pattern requires: 43 gives "report-0000000043.json".
    const QString name = QStringLiteral("report-%1.json").arg(next, 10, 10, QLatin1Char('0'));
    // QSaveFile writes to a temporary file and puts it under the final name only at commit, so a
    // failure part way leaves no broken report.
    QSaveFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "=========crash report: cannot write" << file.fileName() << file.errorString();
        return false;
    }
    // Narrowed before the body is written, so the contents are not there yet under wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(body) != body.size() || !file.commit()) {
        qWarning().noquote() << "=========crash report: writing failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void CrashReportFileTransport::prune()
{
    const QStringList names = reportFiles();
    QDir dir(m_folder);
    // The list is oldest first, so the surplus is at the front: 23 files with 20 to keep removes
    // indices 0 to 2. The size is signed, so with fewer files than the limit the bound is negative
    // and the loop does not run.
    for (qsizetype i = 0; i < names.size() - m_keep; ++i) {
        if (!dir.remove(names.at(i)))
            qWarning().noquote() << "=========crash report: an old report cannot be removed:" << names.at(i);
    }
}

// ---- the service -------------------------------------------------------------------------------

CrashReportHttpTransport::CrashReportHttpTransport(QUrl logAddress) : m_logAddress(std::move(logAddress))
{}

// A post still under way ends as not delivered. Its reply is aborted and kept past the client
// until the delivery waiting on it has seen the end, which reaches it through the event loop;
// gone with the client, the reply would leave that delivery waiting for ever.
CrashReportHttpTransport::~CrashReportHttpTransport()
{
    // No client means that nothing was ever posted.
    if (!m_client)
        return;
    const QList<QNetworkReply *> replies = m_client->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        reply->abort();
        reply->setParent(nullptr);
        reply->deleteLater();
    }
}

bool CrashReportHttpTransport::parseResponse(int httpStatus, const QByteArray &body)
{
    if (httpStatus != 200)
        return false;
    // A body that does not parse gives a null document, which is not an object and so counts as
    // not accepted.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() && doc.object().value(QStringLiteral("status")).toString() == QLatin1String("Success");
}

QCoro::Task<bool> CrashReportHttpTransport::deliver(CrashReportDelivery report)
{
    if (!m_client) {
        m_client = std::make_unique<QNetworkAccessManager>();
        m_client->setTransferTimeout(kTimeoutMs);
    }
    QUrl url = m_logAddress;
    // Avoids a doubled slash: "/in" and "/in/" both become "/in/logs".
    url.setPath(url.path().endsWith(u'/') ? url.path() + QStringLiteral("logs") : url.path() + QStringLiteral("/logs"));
    url.setQuery(QStringLiteral("Api-Version=1.0.0"));
    QNetworkRequest request(url);
    request.setRawHeader("app-secret", report.appSecret.toUtf8());
    request.setRawHeader("install-id", report.installId.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kTimeoutMs);

    QPointer<QNetworkReply> reply = m_client->post(request, report.body);
    // The transport may be destroyed during this wait, so the code after it uses only the reply,
    // locals and the static parseResponse, no members.
    co_await qCoro(reply.data(), &QNetworkReply::finished);
    // The guarded pointer turns null if the reply was deleted meanwhile; that counts as not
    // delivered.
    if (!reply)
        co_return false;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer came, as after a timeout or a refused connection. An
    // answer such as 500 also sets an error on the reply, but it has a status and goes on to
    // parseResponse, which rejects it.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        qWarning().noquote() << "=========crash report: the post failed:" << reply->errorString();
        co_return false;
    }
    co_return parseResponse(status, reply->readAll());
}

// ---- the recorder ------------------------------------------------------------------------------

QCoro::Task<bool> RecordingCrashReportTransport::deliver(CrashReportDelivery report)
{
    // Recorded even when the fixed result is false, so refused deliveries show up in the list too.
    m_delivered.append(std::move(report));
    co_return m_result;
}
