#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

// One crash report handed to a transport: the JSON body {"logs": [log]} and, for a service
// that receives it, the credentials that travel beside it (never inside the body).
struct CrashReportDelivery
{
    QByteArray body;
    QString appSecret;
    QString installId;
};

// Where crash reports go: kept in a file on this device, or posted to the crash-report service.
class CrashReportTransport
{
public:
    virtual ~CrashReportTransport() = default;

    // Whether a delivered report leaves the device.
    virtual bool leavesDevice() const = 0;
    // Delivers one report; true when it was kept or accepted.
    virtual QCoro::Task<bool> deliver(CrashReportDelivery report) = 0;

    // The transport installed by the start or a test; null when none is.
    static CrashReportTransport *installed();
    // Pass nullptr to remove it.
    static void setInstance(std::unique_ptr<CrashReportTransport> transport);
};

// Keeps each report as one JSON file (the body alone) in a folder, written whole or not at
// all and readable by the user only; the newest `keep` files stay, older ones are removed.
// File names sort in the order the reports were kept.
class CrashReportFileTransport : public CrashReportTransport
{
public:
    static constexpr int kDefaultKeep = 20;

    explicit CrashReportFileTransport(QString folder, int keep = kDefaultKeep);

    bool leavesDevice() const override { return false; }
    QCoro::Task<bool> deliver(CrashReportDelivery report) override;

    const QString &folder() const { return m_folder; }
    // The report files, oldest first.
    QStringList reportFiles() const;

private:
    bool write(const QByteArray &body);
    void prune();

    QString m_folder;
    int m_keep;
};

// Posts each report to the crash-report service: POST <log address>/logs?Api-Version=1.0.0 with
// the JSON body and the headers "app-secret", "install-id" and "Content-Type"
// "application/json". One HTTP client serves the transport's life, made at its first post;
// connect and receive each time out after 15000 ms. Nothing is retried.
class CrashReportHttpTransport : public CrashReportTransport
{
public:
    static constexpr int kTimeoutMs = 15000;

    explicit CrashReportHttpTransport(QUrl logAddress);
    ~CrashReportHttpTransport() override;

    bool leavesDevice() const override { return true; }
    QCoro::Task<bool> deliver(CrashReportDelivery report) override;

    // Accepted only with HTTP status 200 and a JSON object whose "status" is "Success".
    static bool parseResponse(int httpStatus, const QByteArray &body);

private:
    QUrl m_logAddress;
    std::unique_ptr<QNetworkAccessManager> m_client;
};

// Records what it is given and answers with a fixed result.
class RecordingCrashReportTransport : public CrashReportTransport
{
public:
    explicit RecordingCrashReportTransport(bool leaves = true, bool result = true) : m_leaves(leaves), m_result(result)
    {}

    bool leavesDevice() const override { return m_leaves; }
    QCoro::Task<bool> deliver(CrashReportDelivery report) override;

    const QList<CrashReportDelivery> &delivered() const { return m_delivered; }

private:
    bool m_leaves;
    bool m_result;
    QList<CrashReportDelivery> m_delivered;
};
