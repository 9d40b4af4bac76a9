#include "ui/settings/settings_item_icons.h"

#include "core/config/user_api_configs.h"
#include "ui/widget/pn_icons.h"

#include <QVBoxLayout>

QString SettingsItemIcons::assetPathOf(const QString &name, bool hasAccessibilityVariant)
{
    const bool acc = hasAccessibilityVariant && UserApiConfigs::isAcceOn();
    return QStringLiteral("assets/settings/") + name + (acc ? QStringLiteral("_acc.svg") : QStringLiteral(".svg"));
}

SettingsItemIcons::SettingsItemIcons(const QString &name, bool hasAccessibilityVariant, bool isMobile, QWidget *parent)
    : QWidget(parent), m_path(assetPathOf(name, hasAccessibilityVariant))
{
    setObjectName(QStringLiteral("settingsItemIcon"));
    const int size = isMobile ? 24 : 28;
    setFixedSize(size, size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SvgPicture::asset(m_path, QSize(size, size)));
}
