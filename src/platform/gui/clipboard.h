#pragma once

#include <QString>

#include <memory>

// The system clipboard, text only.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;

    // The program's clipboard. Defaults to the system one; tests install a memory one.
    static Clipboard &instance();
    static void setInstance(std::unique_ptr<Clipboard> clipboard);
};

class SystemClipboard : public Clipboard
{
public:
    void setText(const QString &text) override;
    QString text() const override;
};

// Keeps the text in memory; nothing reaches the system.
class MemoryClipboard : public Clipboard
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};
