#pragma once

#include "ui/widget/pn_buttons.h"

#include <QWidget>

#include <functional>

class QLabel;
class PNAppBar;

// The greeting of the login page, the registration and the login tips: on a small phone one
// line "嗨！欢迎使用Pennora", otherwise "嗨！" over "欢迎使用Pennora". It follows the window.
class WelcomeGreeting : public QWidget
{
    Q_OBJECT
public:
    explicit WelcomeGreeting(QWidget *parent = nullptr);
    // The lines shown.
    QStringList lines() const;

private:
    void showFor(bool smallPhone);

    QLabel *m_single;
    QLabel *m_hi;
    QLabel *m_welcome;
};

// A flat text button in the accent colour (the links of the account forms).
class PNTextLinkButton : public PNButtonBase
{
    Q_OBJECT
public:
    PNTextLinkButton(const QString &text, std::function<void()> onPressed, bool underline = false,
                     QWidget *parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A page of the account forms: the app bar over a scrolling body whose content is built once
// and centred by WidthResponsiveFrame. The content fills at least the visible height, so a
// stretch in it puts what follows at the bottom.
QWidget *buildAccountFormPage(QWidget *page, PNAppBar *appBar, QWidget *content);

// A round button showing an image asset: the social logins.
class SocialLoginButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    SocialLoginButton(const QString &asset, QWidget *parent = nullptr);
    QString asset() const { return m_asset; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_asset;
};
