#pragma once

#include "core/bill/submit_bill_form.h"

#include <QAbstractButton>
#include <QIcon>
#include <QScrollArea>

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

// What every chip of the entry page's chip row shares: a one-line label (cut with an ellipsis
// past 150) on a rounded surface, an optional trailing icon with its own tooltip, and a tap
// that gives a light haptic click before its action. Space opens a focused chip; every other
// key (the keypad's digits and Enter) goes on to the page. A chip that is not visible takes no
// space.
class AddBillChipBase : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kMaxLabelWidth = 150;

    void setLabel(const QString &label);
    QString label() const { return text(); }
    // The spoken label (assistive technology reads the chip as a button with it).
    void setSemanticsLabel(const QString &label);
    // The look: the surface, the label's colour and weight.
    void setColors(std::function<QColor()> surface, std::function<QColor()> labelColor, bool bold = false);
    // A trailing icon (the fee and coupon chips' closing mark); a null icon removes it.
    void setTrailingIcon(const QIcon &icon, const QString &tooltip = QString());
    bool hasTrailingIcon() const { return !m_trailing.isNull(); }
    // A leading icon in its own colour (none: the label's); a chip without a label shows the
    // icon alone, centred in a round chip.
    void setLeadingIcon(const QIcon &icon, std::function<QColor()> color = {});
    QColor leadingIconColor() const;
    QRect trailingIconRect() const;
    bool isBold() const { return m_bold; }
    QColor labelColor() const;
    QColor surfaceColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Shows or hides the chip in its row; a chip not yet in a row takes the state when it is
    // put there (it never shows as a window of its own).
    void setChipVisible(bool visible);

protected:
    explicit AddBillChipBase(QWidget *parent = nullptr);
    // What a tap does after the haptic click.
    virtual void onTapped() = 0;

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont labelFont() const;

    std::function<QColor()> m_surface;
    std::function<QColor()> m_labelColor;
    bool m_bold = false;
    QIcon m_trailing;
    QString m_trailingTooltip;
    QIcon m_leading;
    std::function<QColor()> m_leadingColor;
    bool m_chipVisible = true;
};

// A chip that runs an action.
class AddBillActionChip : public AddBillChipBase
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<void()> onTap;
        QString semanticsLabel; // empty: the label
        QString label;
        QString tooltip;
        bool visible = true;
    };
    explicit AddBillActionChip(Options options, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

protected:
    void onTapped() override;

private:
    std::function<void()> m_onTap;
};

// A chip that is on or off: the secondary colour with the label in the colour drawn on it
// while selected, else the card colour. Read as the label and "已开启" or "未开启". A tap
// reports the opposite selection; the owner decides and calls setSelected.
class AddBillChoiceChip : public AddBillChipBase
{
    Q_OBJECT
public:
    struct Options
    {
        bool visible = true;
        QString label;
        QString tooltip;
        bool selected = false;
        std::function<void(bool selected)> onSelected;
    };
    explicit AddBillChoiceChip(Options options, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void onTapped() override;

private:
    void refreshSemantics();

    bool m_selected = false;
    std::function<void(bool)> m_onSelected;
};

// The account chip: "无账户" or the account's name (with its currency code when several
// currencies are on); hidden for transfers, whose form holds its own accounts, and when the
// page does not show accounts. A tap runs the page's account chooser.
class SubmitBillAssetWidget : public AddBillActionChip
{
    Q_OBJECT
public:
    SubmitBillAssetWidget(SubmitBillForm &form, bool shown, std::function<void()> onTap, QWidget *parent = nullptr);
    static QString labelFor(const std::optional<Asset> &asset, bool multiCurrency, const QString &baseCurrency);

private:
    void refresh();
    SubmitBillForm &m_form;
    bool m_shown;
};

// The book chip of a logged-in user: the chosen book's name ("账本" for a book without one).
// A tap opens the book chooser (shown books only, the chosen one checked); another book
// becomes the page's book.
class SubmitBillBookWidget : public AddBillActionChip
{
    Q_OBJECT
public:
    // showSheet shows the chooser over the page (which takes the keys back when it closes).
    SubmitBillBookWidget(SubmitBillForm &form, std::function<void(QWidget *sheet)> showSheet,
                         QWidget *parent = nullptr);

private:
    void refresh();
    void _showChooseBook();
    void _selectBook(const Book &book);
    SubmitBillForm &m_form;
    std::function<void(QWidget *)> m_showSheet;
};

// The reimbursement chip "报销": offered only when, as it is made, a user is logged in with
// reimbursements on; visible for spending kinds, selected for reimbursement-kind spending.
// Its tap hands the new selection to the page.
class SubmitBaoXaioWidget : public AddBillChoiceChip
{
    Q_OBJECT
public:
    SubmitBaoXaioWidget(SubmitBillForm &form, std::function<void(bool)> onSelected, QWidget *parent = nullptr);
    bool isOffered() const { return m_offered; }

private:
    void refresh();
    SubmitBillForm &m_form;
    bool m_offered;
};

// The fee chip of transfers and repayments, and the coupon chip of every type but income:
// open, the name in bold in the fee's (spending) or coupon's (income) colour on that colour at
// 0.2 with a closing mark; closed, the name on the card colour followed by the value in
// brackets when it is above 0. A tap flips the input (through the page's callback).
class FeeChipWidget : public AddBillActionChip
{
    Q_OBJECT
public:
    FeeChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent = nullptr);
    // The closed chip's label: the name and, for a value above 0, "(value)" with 2 decimals.
    static QString closedLabel(const QString &name, const QString &valueText);

protected:
    FeeChipWidget(SubmitBillForm &form, bool coupon, std::function<void()> onTap, QWidget *parent);

private:
    void refresh();
    SubmitBillForm &m_form;
    bool m_coupon;
};

class CouponChipWidget : public FeeChipWidget
{
    Q_OBJECT
public:
    CouponChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent = nullptr);
};

// The flag chip: a flag, in the accent colour while the bill has a flag bit, else in the hint
// colour; read as "账单标记". A tap opens the flag dialog through the page.
class SubmitBillFlagChip : public AddBillActionChip
{
    Q_OBJECT
public:
    SubmitBillFlagChip(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent = nullptr);
    bool isMarked() const { return m_form.billFlagNotifier.value() != 0; }

private:
    SubmitBillForm &m_form;
};

// The chip row under the amount: the chips in the order they were appended, a space as wide
// as the keypad's key gap before the first and after each one, twice that at the end. It
// scrolls sideways; a tap on its free space runs onFreeTap.
class SubmitBillChipRow : public QScrollArea
{
    Q_OBJECT
public:
    explicit SubmitBillChipRow(QWidget *parent = nullptr);

    // The parent of the chips: make them on it, then append them in their order.
    QWidget *content() const { return m_content; }
    void appendChip(QWidget *chip);
    // Takes the chip out of the row (the caller deletes it).
    void removeChip(QWidget *chip);
    QList<QWidget *> chips() const { return m_chips; }
    void setMargin(int margin);
    int margin() const { return m_margin; }
    void setOnFreeTap(std::function<void()> onTap) { m_onFreeTap = std::move(onTap); }
    // Scrolls the row (200 ms) so that the chip's right edge, plus 28 when it is being opened,
    // meets the row's right edge when it lies beyond it; nothing for a chip not shown.
    void scrollChipIntoView(QWidget *chip, bool opening);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_content;
    QHBoxLayout *m_layout;
    QList<QWidget *> m_chips;
    int m_margin = 8;
    std::function<void()> m_onFreeTap;
    QVariantAnimation *m_scroll = nullptr;
};
