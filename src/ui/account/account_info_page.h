#pragma once

#include <QWidget>

// The logged-in user's profile. For now an empty page; the rows come with the page itself.
class AccountInfoPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountInfoPage(QWidget *parent = nullptr);
};
