#pragma once

#include "core/bean/currency.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_ink_well.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

// A currency's logo by address, covering a box of w × 2w/3 with corners of 4, where w is 42
// in a mobile-sized window and 56 otherwise. A light box until the picture has been had; without
// an address, or when the picture cannot be had, the box shows the stand-in text (the
// currency's code).
class CurrencyLogoView : public QWidget
{
    Q_OBJECT
public:
    explicit CurrencyLogoView(const QString &address, const QString &standIn = QString(), QWidget *parent = nullptr);
    const QImage &image() const { return m_picture.image(); }
    bool isFailed() const { return m_picture.isFailed(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_address;
    QString m_standIn;
    ViewPicture m_picture;
    bool m_requested = false;
};

// The second line of a currency row: the code, "(", the sign, ") ≈" and the price written as
// the shortest decimal text ("USD($) ≈7.1").
QString currencyPriceLine(const Currency &currency);

// A row of the currency management page: logo, name over the price line, and a check box
// ticked for a ticked currency. A tap on the row or on the box asks the callback for the
// opposite state; the page decides and calls setCurrency.
class CurrencyManageItemWidget : public PNInkWell
{
    Q_OBJECT
public:
    CurrencyManageItemWidget(const Currency &currency, std::function<void(bool selected)> onChanged,
                             QWidget *parent = nullptr);

    const Currency &currency() const { return m_currency; }
    // Shows the currency's state again.
    void setCurrency(const Currency &currency);
    QCheckBox *checkBox() const { return m_check; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *priceLabel() const { return m_price; }

private:
    Currency m_currency;
    QLabel *m_name;
    QLabel *m_price;
    QCheckBox *m_check;
};

// A row of the currency choosers: logo, name over the price line, a divider at the bottom;
// the whole row is tappable.
class CurrencySimpleItemWidget : public PNInkWell
{
    Q_OBJECT
public:
    CurrencySimpleItemWidget(const Currency &currency, std::function<void()> onTap, QWidget *parent = nullptr);
    const Currency &currency() const { return m_currency; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *priceLabel() const { return m_price; }

private:
    Currency m_currency;
    QLabel *m_name;
    QLabel *m_price;
};

// The tappable currency code with an arrow after it, both in one colour: the small body
// text's when disabled, the accent while pressed, the default text colour otherwise. Only
// an enabled one reacts: a tap gives click feedback and runs onTap. Assistive technology
// reads it as the button "转换汇率".
class CurrencyChooseWidget : public QAbstractButton
{
    Q_OBJECT
public:
    CurrencyChooseWidget(const QString &text, std::function<void()> onTap, bool enabled = true,
                         QWidget *parent = nullptr);

    void setCode(const QString &text);
    QString code() const { return text(); }
    bool isChoosable() const { return m_enabled; }
    void setChoosable(bool enabled);
    // The colour drawn now.
    QColor currentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_enabled;
};
