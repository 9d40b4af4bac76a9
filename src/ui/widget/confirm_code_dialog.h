#pragma once

#include "ui/base/navigator.h"

#include <QRandomGenerator>
#include <QString>

#include <functional>

struct ConfirmCodeOptions
{
    QString msgPrefix; // put in front of the message
    QString title;     // empty: "提示"
};

// Guards a destructive action: the user has to type a random four-digit code shown in the
// message. The right code closes the dialog and runs the action; a wrong one shows
// "确认码错误！", empties the field and keeps the dialog for another try. Cancelling runs nothing.
RouteHandle showConfirmCodeDialog(const QWidget *context, std::function<void()> action,
                                  ConfirmCodeOptions options = {});

// A code from 1000 to 9999 as decimal text.
QString drawConfirmCode(QRandomGenerator &generator);
