#pragma once

#include "ui/widget/pn_buttons.h"

// A flat text button of the lock's panels, 14 in size: in the accent colour, or underlined in
// the large body text colour for the link at the foot of the PIN panel.
class AuthTextButton : public PNButtonBase
{
    Q_OBJECT
public:
    AuthTextButton(const QString &text, std::function<void()> onPressed, bool underline = false,
                   QWidget *parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};
