#pragma once

#include <QString>
#include <QWidget>

// The icon of a settings row: the SVG asset "assets/settings/<name>.svg", or its "_acc"
// variant when it has one and the accessibility look is on (UserApiConfigs::isAcceOn); 24 in
// the mobile layout and 28 otherwise.
class SettingsItemIcons : public QWidget
{
    Q_OBJECT
public:
    SettingsItemIcons(const QString &name, bool hasAccessibilityVariant, bool isMobile, QWidget *parent = nullptr);

    // The asset path drawn.
    QString assetPath() const { return m_path; }
    static QString assetPathOf(const QString &name, bool hasAccessibilityVariant);

private:
    QString m_path;
};
