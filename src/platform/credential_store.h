#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// The system's protected credential store (the session token lives here and nowhere else).
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    // The stored secret, or nothing when none is stored or the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // The program's store. Defaults to the system keyring; tests install an in-memory one.
    static CredentialStore &instance();
    static void setInstance(std::unique_ptr<CredentialStore> store);
};

// Keeps secrets in memory for the run only.
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }
    int size() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
};

// The system keyring (libsecret, Keychain, Credential Manager). Never falls back to plain
// text: when no keyring answers, secrets are kept in memory for the run and one warning
// (without the secret) is logged.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

    bool usingMemoryFallback() const { return m_fallbackActive; }

private:
    void switchToFallback(const QString &reason);

    QString m_service;
    bool m_fallbackActive = false;
    MemoryCredentialStore m_fallback;
};
