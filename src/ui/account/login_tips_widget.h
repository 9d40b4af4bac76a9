#pragma once

#include <QWidget>

class ProcessButton;
class PNSecondaryButton;

// The card the home page shows a user who is not logged in: the greeting, four things an
// account offers, a button that opens the login page and one that opens bill entry to try the
// program first, and the hint that bills can be kept without an account.
class LoginTipsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LoginTipsWidget(QWidget *parent = nullptr);

    // The four tip rows, in order.
    QList<QWidget *> tipRows() const { return m_rows; }
    ProcessButton *loginButton() const { return m_login; }
    PNSecondaryButton *tryButton() const { return m_try; }

private:
    QList<QWidget *> m_rows;
    ProcessButton *m_login = nullptr;
    PNSecondaryButton *m_try = nullptr;
};

// The one-line prompt the home page's month list shows a user who is not logged in: the hint
// and an arrow; a tap opens the login page.
QWidget *buildLoginTips(const QWidget *context);
