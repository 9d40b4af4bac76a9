#pragma once

#include <QWidget>

// The settings page. For now an app bar alone; its content comes with its own page.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);
};
