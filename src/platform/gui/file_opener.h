#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

// Hands a file the program wrote to the system: opened with the system's default application
// for its kind (desktops), or offered through the system's share sheet (phones and tablets).
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Desktops: opens the local file with its default application; whether the system took it.
    virtual bool openFile(const QString &path) = 0;
    // Phones and tablets: the share sheet for the file with its MIME type and a subject, placed
    // by the anchor (the rectangle, in window coordinates, it points at on tablets); whether the
    // sheet was shown. Desktops have no share sheet: false.
    virtual bool shareFile(const QString &path, const QString &mimeType, const QString &subject,
                           const QRect &anchor) = 0;

    // The program's opener: the desktop's unless a test installed another.
    static FileOpener &instance();
    // Pass nullptr to return to the desktop opener.
    static void setInstance(std::unique_ptr<FileOpener> opener);
};

// Opens through the desktop services of the platform; shares nothing.
class DesktopFileOpener : public FileOpener
{
public:
    bool openFile(const QString &path) override;
    bool shareFile(const QString &path, const QString &mimeType, const QString &subject, const QRect &anchor) override;
};

// Records every open and share and answers with a fixed result.
class RecordingFileOpener : public FileOpener
{
public:
    struct Share
    {
        QString path;
        QString mimeType;
        QString subject;
        QRect anchor;
    };

    explicit RecordingFileOpener(bool result = true) : m_result(result) {}
    bool openFile(const QString &path) override
    {
        m_opened.append(path);
        return m_result;
    }
    bool shareFile(const QString &path, const QString &mimeType, const QString &subject, const QRect &anchor) override
    {
        m_shared.append({path, mimeType, subject, anchor});
        return m_result;
    }
    const QList<QString> &opened() const { return m_opened; }
    const QList<Share> &shared() const { return m_shared; }

private:
    bool m_result;
    QList<QString> m_opened;
    QList<Share> m_shared;
};
