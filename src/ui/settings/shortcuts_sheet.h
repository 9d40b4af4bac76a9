#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// One line of the "快捷键" sheet: the keys as they are pressed and what they do.
struct ShortcutLine
{
    QString keys;
    QString action;
};

// The program's keys in the order the sheet lists them: the window's shortcuts, then the keys
// of lists and dialogs.
QList<ShortcutLine> shortcutLines();

// The "快捷键" sheet of the settings page: the header and one row per line, the keys on a chip
// beside what they do.
class ShortcutsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutsSheet(QWidget *parent = nullptr);
    // The rows in order, each holding its key chip (shortcutKeys) and its text (shortcutAction).
    const QList<QWidget *> &rows() const { return m_rows; }

private:
    QList<QWidget *> m_rows;
};
