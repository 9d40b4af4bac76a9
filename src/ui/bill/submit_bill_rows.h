#pragma once

#include "core/bill/submit_bill_form.h"

#include <QWidget>

#include <functional>

class CurrencyChooseWidget;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class SubmitBillState;

// The currency chip of the amount row (several currencies on): the source currency of the
// page's conversion values, or the base currency; a tap runs the page's callback.
class CurrencyChipWidget : public QWidget
{
    Q_OBJECT
public:
    CurrencyChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent = nullptr);
    CurrencyChooseWidget *chooser() const { return m_chooser; }
    static QString codeFor(const std::optional<CurrencyValues> &values, const QString &baseCurrency);

private:
    SubmitBillForm &m_form;
    CurrencyChooseWidget *m_chooser;
};

// The remark and amount row: the remark field (hint "点此输入备注..."), the amount expression at
// size 24 in the colour of the bill type, and the currency chip when several currencies are
// on. A tap on the amount runs onAmountTap.
class SubmitRemarkAndMoneyWidget : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void()> onAmountTap;
        std::function<void()> onCurrencyTap;
    };
    SubmitRemarkAndMoneyWidget(SubmitBillForm &form, Callbacks callbacks, QWidget *parent = nullptr);

    QLineEdit *remarkField() const { return m_remark; }
    QLabel *amountLabel() const { return m_amount; }
    CurrencyChipWidget *currencyChip() const { return m_currency; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshColor();
    SubmitBillForm &m_form;
    Callbacks m_callbacks;
    QLineEdit *m_remark;
    QLabel *m_amount;
    CurrencyChipWidget *m_currency = nullptr;
};

// The fee or coupon input line that lies over the remark row while the fee or the coupon is
// typed on the keypad: the title ("手续费" or "优惠券") in bold with the live hint under it,
// and on the right the value's expression at size 24 in the fee's or coupon's colour. Nothing
// for income. showLine slides it in from two heights below its place in 300 ms, hideLine
// slides it back out and then hides it.
class SubmitTransFeeLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    explicit SubmitTransFeeLayout(SubmitBillState &state, QWidget *parent = nullptr);

    void showLine();
    void hideLine();
    // In view (or on its way in).
    bool isShown() const { return m_shown; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *valueLabel() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

public:
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

private:
    void refresh();
    void slide(bool in);

    SubmitBillState &m_state;
    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_value;
    QPropertyAnimation *m_anim;
    bool m_shown = false;
    std::function<void()> m_onTap;
};

// Where the remark row and the input line take turns: the row while neither the fee nor the
// coupon input is open, the line over it otherwise. At least 56 high.
class SubmitInputArea : public QWidget
{
    Q_OBJECT
public:
    explicit SubmitInputArea(SubmitBillForm &form, QWidget *parent = nullptr);
    // The row and the line, both made on this area.
    void setRows(SubmitRemarkAndMoneyWidget *row, SubmitTransFeeLayout *line);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    SubmitBillForm &m_form;
    SubmitRemarkAndMoneyWidget *m_row = nullptr;
    SubmitTransFeeLayout *m_line = nullptr;
};
