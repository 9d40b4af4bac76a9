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
    // Whether what is written now is kept by a protected store across runs; false where no
    // such store answered and secrets live in memory for the run only.
    virtual bool isProtected() const { return true; }

    // The program's store. Defaults to the system keyring; tests install an in-memory one.
    static CredentialStore &instance();
    static void setInstance(std::unique_ptr<CredentialStore> store);
};

// Keeps secrets in memory for the run only. Tests use it in place of the system's keyring: it
// then reports itself protected, or, set so, as a keyring that does not answer.
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;
    bool isProtected() const override { return m_protected; }
    void setProtected(bool value) { m_protected = value; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    int size() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
    bool m_protected = true;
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
    bool isProtected() const override { return !m_fallbackActive; }

    bool usingMemoryFallback() const { return m_fallbackActive; }

private:
    void switchToFallback(const QString &reason);

    QString m_service;
    bool m_fallbackActive = false;
    MemoryCredentialStore m_fallback;
};
