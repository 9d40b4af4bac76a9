#pragma once

#include "core/utils/toast.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

class MemoryCredentialStore;

struct RecordedToast
{
    QString text;
    ToastKind kind;
    int durationMs;
    ToastPosition position;
};

// Records every toast so a test can check exact texts.
class RecordingToastSink : public ToastSink
{
public:
    void showToast(const QString &text, ToastKind kind, int durationMs, ToastPosition position) override
    {
        m_toasts.append({text, kind, durationMs, position});
    }
    const QList<RecordedToast> &toasts() const { return m_toasts; }
    QStringList texts() const;
    void clear() { m_toasts.clear(); }

private:
    QList<RecordedToast> m_toasts;
};

// One test's world: its own settings file and database folder, an in-memory credential
// store, a recording toast sink, the real clock, the desktop's device information, host channel,
// biometrics and haptics, and every shared instance reset.
// Create one in init() and destroy it in cleanup().
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    QString settingsPath() const;
    QString dataDir() const;
    QString cacheDir() const;
    // Where exported files go (the export folder of every platform that has one).
    QString exportDir() const;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    RecordingToastSink &toasts() { return m_toasts; }
    MemoryCredentialStore &credentials();

    // Reopens the settings file, as a new start of the program would.
    void reopenSettings();

    // Ends the reads, calls and image loads still under way, as the world's end does: for a
    // test that resets the shared instances (another device started) while they may run.
    static void endPendingWork();

private:
    QTemporaryDir m_dir;
    RecordingToastSink m_toasts;
    MemoryCredentialStore *m_credentials = nullptr;
};
