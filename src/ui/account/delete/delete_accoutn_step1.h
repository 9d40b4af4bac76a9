#pragma once

#include <QWidget>

// The first step of deleting the user account: the risks, and a button that leads on to the
// proof of identity (the password for phone and e-mail logins, else the social login's
// authorisation) in place of this page.
class DeleteAccoutnStep1 : public QWidget
{
    Q_OBJECT
public:
    explicit DeleteAccoutnStep1(QWidget *parent = nullptr);

    QWidget *nextButton() const { return m_next; }
    // Closes this page and opens the next step for the user's login kind.
    void _next();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_next;
};
