/*
 * Stores secrets by key in the system keyring, or in memory once the keyring has proved unusable.
 * Each keyring operation runs as one asynchronous job that is awaited to its end, and its error
 * decides what follows. The first unusable answer to a read, or any failed write, sets a flag that
 * is not cleared again; from then on reads and writes go to the memory store alone.
 */
#include "platform/credential_store.h"

#include "platform/service_instance.h"

#include <QCoroSignal>
#include <QDebug>

#include <qt6keychain/keychain.h>

namespace {
bool isMissingEntry(QKeychain::Error e)
{
    return e == QKeychain::EntryNotFound;
}

// Errors that mean "no usable keyring here", as opposed to "this entry is absent".
bool isUnavailable(QKeychain::Error e)
{
    // A refusal by the user counts as well, so one denied read moves the store to memory for the
    // rest of the run.
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
           e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser || e == QKeychain::CouldNotDeleteEntry;
}

// Starts a prepared keychain job for the key and waits for its end. Plain-text fallbacks stay
// off. The job is deleted by the event loop afterwards, so its outcome can still be read.
QCoro::Task<void> runJob(QKeychain::Job *job, const QString &key)
{
    // By default a job deletes itself after finishing, which would leave the caller reading its
    // error from freed memory.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Deletion waits for the event loop, so callers must take the error and the text from the job
    // before they suspend again.
    job->deleteLater();
}
} // namespace

CredentialStore &CredentialStore::instance()
{
    return serviceInstance<CredentialStore, KeychainCredentialStore>(QStringLiteral("Pennora"));
}

void CredentialStore::setInstance(std::unique_ptr<CredentialStore> store)
{
    serviceSlot<CredentialStore>() = std::move(store);
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return it.value();
}

QCoro::Task<bool> MemoryCredentialStore::write(QString key, QString secret)
{
    m_values.insert(key, secret);
    co_return true;
}

QCoro::Task<bool> MemoryCredentialStore::remove(QString key)
{
    m_values.remove(key);
    co_return true;
}

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service))
{}

void KeychainCredentialStore::switchToFallback(const QString &reason)
{
    // Only the first reason is logged; operations that were already waiting on the keyring may
    // arrive here later.
    if (m_fallbackActive)
        return;
    m_fallbackActive = true;
    qWarning().noquote() << "========= no protected credential store answered (" + reason +
                                "); secrets are kept in memory for this run only";
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    if (m_fallbackActive)
        co_return co_await m_fallback.read(key);
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    co_await runJob(job, key);
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // An absent entry is a normal answer from a working keyring and must not trigger the switch to
    // memory.
    if (isMissingEntry(job->error()))
        co_return std::nullopt;
    if (isUnavailable(job->error()))
        switchToFallback(job->errorString());
    // Errors in neither group also end here, but without setting the flag, so the next read asks
    // the keyring again.
    co_return co_await m_fallback.read(key);
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString secret)
{
    if (m_fallbackActive)
        co_return co_await m_fallback.write(key, secret);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    co_await runJob(job, key);
    if (job->error() == QKeychain::NoError)
        co_return true;
    // Unlike read, write switches on any error: the secret has to be held somewhere, and later
    // reads must look where it went.
    switchToFallback(job->errorString());
    co_return co_await m_fallback.write(key, secret);
}

QCoro::Task<bool> KeychainCredentialStore::remove(QString key)
{
    // The memory copy goes first in either mode, so a removed secret cannot come back from there
    // even if the keyring job fails.
    co_await m_fallback.remove(key);
    if (m_fallbackActive)
        co_return true;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    co_await runJob(job, key);
    // An entry that was not there counts as removed, so removing twice succeeds. Other errors give
    // false and do not switch to memory.
    co_return job->error() == QKeychain::NoError || isMissingEntry(job->error());
}
