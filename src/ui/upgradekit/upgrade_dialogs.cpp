#include "ui/upgradekit/upgrade_dialogs.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

UpgradeInfoDialog::UpgradeInfoDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("upgradeInfoDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->addWidget(buildSheetTitle(S::app_version_history()));
}

UpgradeVersionDialog::UpgradeVersionDialog(UpgradeVersionInfo info, QWidget *parent)
    : QWidget(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("upgradeVersionDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(m_info.title.isEmpty() ? S::upgrade_title() : m_info.title);
    title->setObjectName(QStringLiteral("upgradeTitle"));
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.titleMedium.withWeight(700); });
    column->addWidget(title);
    auto *version = new QLabel(m_info.versionName);
    version->setObjectName(QStringLiteral("upgradeVersionName"));
    version->setTextFormat(Qt::PlainText);
    applyTextStyle(version, [] { return ThemeManager::current().textTheme.bodySmall; });
    column->addWidget(version);
    for (const QString &line : m_info.changeLogs) {
        auto *label = new QLabel(line);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodyMedium; });
        column->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *later = new PNButtonCommon(S::upgrade_ignore(), [this] { closeRoute(this); });
    later->setObjectName(QStringLiteral("upgradeIgnore"));
    auto *now = new ProcessButton(S::upgrade_download(), [this] { closeRoute(this); });
    now->setObjectName(QStringLiteral("upgradeDownload"));
    buttons->addWidget(later, 1);
    buttons->addWidget(now, 1);
    column->addLayout(buttons);
}
