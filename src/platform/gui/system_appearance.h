#pragma once

#include <QObject>
#include <QPalette>

#include <memory>

// The system's look: whether it asks for dark colours and bold text. Emits changed()
// whenever one of the answers changes while the program runs.
class SystemAppearance : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isDark() const = 0;
    // The accessibility setting that asks for bold text.
    virtual bool boldText() const = 0;

    // The program's appearance source. Defaults to the desktop one, which must be made
    // before the program sets its own palette (instance() does that on first use).
    static SystemAppearance &instance();
    static void setInstance(std::unique_ptr<SystemAppearance> appearance);

Q_SIGNALS:
    void changed();
};

// Reads the desktop's choice: a GTK theme named with the ":dark" variant, else the
// platform palette (light text on a dark window means a dark look). Follows changes of
// the platform theme while the program runs. Desktops have no bold-text setting.
class DesktopSystemAppearance : public SystemAppearance
{
    Q_OBJECT
public:
    explicit DesktopSystemAppearance(QObject *parent = nullptr);
    bool isDark() const override { return m_dark; }
    bool boldText() const override { return false; }

    static bool isDarkPalette(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reprobe();
    static bool probe(const QPalette &platformPalette);

    bool m_dark = false;
    bool m_reprobeQueued = false;
};

// A fixed answer that tests change at will.
class FixedSystemAppearance : public SystemAppearance
{
    Q_OBJECT
public:
    explicit FixedSystemAppearance(bool dark = false, QObject *parent = nullptr)
        : SystemAppearance(parent), m_dark(dark)
    {}
    bool isDark() const override { return m_dark; }
    bool boldText() const override { return m_bold; }
    void setDark(bool dark);
    void setBoldText(bool bold);

private:
    bool m_dark;
    bool m_bold = false;
};
