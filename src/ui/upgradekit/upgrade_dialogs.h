#pragma once

#include "ui/upgradekit/upgrade_kit.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

// The groups of the what-is-new sheet, in the order they are shown.
enum class ChangeLogGroup { newlog, optlog, fixlog };

// One entry of the what-is-new sheet: a group's heading, or a line (of a group, or the
// description, which has none).
struct ChangeLogEntry
{
    std::optional<ChangeLogGroup> group;
    QString text;
    bool isHeading = false;
    bool operator==(const ChangeLogEntry &) const = default;
};

// The what-is-new sheet: the release notes of the running build, built into the program. Its
// title row opens the version introduction page; a tap elsewhere on it closes the sheet. The
// caller shows it with showSheet.
class UpgradeInfoDialog : public QWidget
{
    Q_OBJECT
public:
    explicit UpgradeInfoDialog(QWidget *parent = nullptr);

    // The entries of this build on the running system, in their order: the description (on
    // Windows), then each group that has lines, its heading first.
    static QList<ChangeLogEntry> entries();
    static QString groupTitle(ChangeLogGroup group);
    static QColor groupColor(ChangeLogGroup group);
};

// The content of the dialog that offers an update: the title, the version and its change log,
// and the buttons to put it off or to update. The caller frames it. The update button closes
// the dialog and hands the address to the browser only when it is an https address (http on
// this machine); nothing is downloaded or run by the program.
class UpgradeVersionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit UpgradeVersionDialog(UpgradeVersionInfo info, QWidget *parent = nullptr);

    const UpgradeVersionInfo &info() const { return m_info; }

private:
    UpgradeVersionInfo m_info;
};
