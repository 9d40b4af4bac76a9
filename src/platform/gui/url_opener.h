#pragma once

#include <QList>
#include <QUrl>

#include <memory>

// Hands addresses to the system's browser or handler. Callers check the address first
// (only http and https are ever opened); the opener itself opens what it is given.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Whether the system took the address.
    virtual bool open(const QUrl &url) = 0;

    // The program's opener. Defaults to the desktop one; tests install a recording one.
    static UrlOpener &instance();
    static void setInstance(std::unique_ptr<UrlOpener> opener);
};

// Opens through the desktop services of the platform.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};

// Records what it is asked to open and answers with a fixed result.
class RecordingUrlOpener : public UrlOpener
{
public:
    explicit RecordingUrlOpener(bool result = true) : m_result(result) {}
    bool open(const QUrl &url) override
    {
        m_opened.append(url);
        return m_result;
    }
    const QList<QUrl> &opened() const { return m_opened; }

private:
    bool m_result;
    QList<QUrl> m_opened;
};
