#pragma once

#include <QWidget>

// Joining another user's book with an invitation code. For now an empty page with its title;
// the code form comes with the page itself.
class JoinBookPage : public QWidget
{
    Q_OBJECT
public:
    explicit JoinBookPage(QWidget *parent = nullptr);
};
