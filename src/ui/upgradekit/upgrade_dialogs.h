#pragma once

#include "ui/upgradekit/upgrade_kit.h"

#include <QWidget>

// The what-is-new sheet: the release notes of the running build. For now its title alone;
// the notes come with the settings and upgrade pages. The caller shows it with showSheet.
class UpgradeInfoDialog : public QWidget
{
    Q_OBJECT
public:
    explicit UpgradeInfoDialog(QWidget *parent = nullptr);
};

// The content of the dialog that offers an update: the title, the version and its change log,
// and the buttons to put it off or to update. The caller frames it. For now both buttons only
// close the dialog; the download comes with the upgrade pages.
class UpgradeVersionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit UpgradeVersionDialog(UpgradeVersionInfo info, QWidget *parent = nullptr);

    const UpgradeVersionInfo &info() const { return m_info; }

private:
    UpgradeVersionInfo m_info;
};
