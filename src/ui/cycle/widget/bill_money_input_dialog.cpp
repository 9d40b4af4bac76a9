/*
 * Builds a dialog for a total and, depending on the type, a coupon field, a fee field or both, and
 * hands the result back as a pair. The second number of the pair carries fee and coupon by sign:
 * above zero is a fee, below zero a coupon, zero neither. The constructor splits an incoming pair
 * into the fields, and _onConfirm() checks the typed amounts and joins them again. A field the
 * type does not offer stays null, which the code in between has to allow for.
 */
#include "ui/cycle/widget/bill_money_input_dialog.h"

#include "core/config/api_configs.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// A null field reads as 0, so a caller need not know whether the field was built.
double readAmount(const PNTextField *field)
{
    return field ? PNMoneyFormatter::string2Double(field->text().trimmed()) : 0.0;
}

// Thousands separators are left out because the text goes into an editable field that readAmount()
// parses again on confirm.
QString amountText(double value)
{
    return formatMoney(value, {.keepInt = true, .withThousands = false});
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("moneyDialogDivider"));
    // The colour is set in the theme callback, so the line follows a theme change. A plain QWidget
    // does not paint its Window colour by itself, hence the auto-fill.
    onThemeChanged(line, [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, ThemeManager::current().dividerColor);
        line->setPalette(p);
        line->setAutoFillBackground(true);
    });
    return line;
}
} // namespace

BillMoneyInputDialog::BillMoneyInputDialog(int type, MoneyPair money, OnResult onResult, QWidget *parent)
    : QWidget(parent), m_type(type), m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("billMoneyInputDialog"));
    const bool withFee = offersFee(type);
    const bool withCoupon = offersCoupon(type);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new StyledLabel(S::money_input_dialog_title(),
                                  [] { return ThemeManager::current().textTheme.titleMedium.withWeight(700); });
    title->setObjectName(QStringLiteral("moneyDialogTitle"));
    titles->addWidget(title);
    // The subtitle appears only when both fields are offered, the one case in which the user has
    // to pick between them.
    if (withFee && withCoupon) {
        auto *sub = new StyledLabel(S::money_input_dialog_sub_title(),
                                    [] { return ThemeManager::current().textTheme.bodySmall; });
        sub->setObjectName(QStringLiteral("moneyDialogSubTitle"));
        sub->setWordWrap(true);
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    auto *help = new PNButtonBase;
    help->setObjectName(QStringLiteral("moneyDialogHelp"));
    help->setCursor(Qt::PointingHandCursor);
    help->addContent(new PNIconView(PNIcons::help(), 22, [] { return ThemeManager::current().hintColor; }));
    help->setOnPressed([this] { _showTips(); });
    m_help = help;
    header->addWidget(help, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(12);

    const QString hint = PNMoneyFormatter::format(0, false, false);
    // Adds a divider and a money row to the column and returns the field. The order of the calls
    // is therefore the order on screen, and the last row needs a closing divider of its own. Only
    // the total asks for the focus on opening.
    const auto addField = [&](const QString &label, const char *name, bool autoFocus = false) {
        column->addWidget(divider());
        auto *field = new PNTextField;
        field->setObjectName(QString::fromLatin1(name));
        auto *row = new OptionEditItem(label, field,
                                       {.focusNode = field,
                                        .lengthLimit = 12,
                                        .isMoney = true,
                                        .hintText = hint,
                                        .autoFocus = autoFocus,
                                        .maxLine = 1,
                                        .padding = QMargins(0, 0, 0, 0)});
        row->setObjectName(QString::fromLatin1(name) + QStringLiteral("Row"));
        column->addWidget(row);
        return field;
    };
    m_total = addField(S::total_amount(), "moneyDialogTotal", true);
    if (withCoupon)
        m_coupon = addField(S::coupon(), "moneyDialogCoupon");
    if (withFee)
        m_fee = addField(S::fee(), "moneyDialogFee");
    column->addWidget(divider());
    column->addSpacing(24);

    // The keyboard's action moves on to the next field, the last one ends the input.
    const QList<PNTextField *> order{m_total, m_coupon, m_fee};
    QList<PNTextField *> fields;
    for (PNTextField *field : order) {
        if (field)
            fields << field;
    }
    for (int i = 0; i < fields.size(); ++i) {
        PNTextField *next = i + 1 < fields.size() ? fields[i + 1] : nullptr;
        PNTextField *field = fields[i];
        connect(field, &PNTextField::submitted, this, [field, next] {
            if (next)
                next->setFocus(Qt::TabFocusReason);
            else
                field->clearFocus();
        });
    }

    // Fee and coupon exclude each other while the user types.
    if (m_fee && m_coupon) {
        connect(m_fee, &PNTextField::edited, this, [this](const QString &text) {
            if (PNMoneyFormatter::string2Double(text.trimmed()) > 0)
                m_coupon->setText(QString());
        });
        connect(m_coupon, &PNTextField::edited, this, [this](const QString &text) {
            if (PNMoneyFormatter::string2Double(text.trimmed()) > 0)
                m_fee->setText(QString());
        });
    }

    // The buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = PNDialogReact::buildCancelButton();
    cancel->setObjectName(QStringLiteral("pnDialogCancel"));
    buttons->addWidget(cancel, 1);
    m_confirm = new PNDialogButton(
        S::common_confirm(), [] { return withOpacity(ThemeManager::current().scheme.secondary, 0.2); },
        [] { return ThemeManager::current().scheme.secondary; });
    m_confirm->setObjectName(QStringLiteral("pnDialogConfirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { _onConfirm(); });
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);

    // The amounts it opens with.
    const auto [total, fee] = money;
    if (m_fee && fee > 0)
        m_fee->setText(amountText(fee));
    if (m_coupon && fee < 0)
        m_coupon->setText(amountText(-fee));
    if (total > 0)
        m_total->setText(amountText(total));
}

// The dialog is built without a parent and handed to the card as its child. The caller gets the
// content back, not the card around it.
BillMoneyInputDialog *BillMoneyInputDialog::show(const QWidget *context, int type, MoneyPair money, OnResult onResult)
{
    auto *content = new BillMoneyInputDialog(type, money, std::move(onResult));
    PNDialogReact::Options options;
    options.child = content;
    auto *card = new PNDialogReact(std::move(options));
    card->setObjectName(QStringLiteral("billMoneyInputCard"));
    showDialogCard(context, card, true, content);
    return content;
}

// Each failed check shows a toast and returns before the route is closed, so the dialog stays open
// with what was typed and the callback does not run.
void BillMoneyInputDialog::_onConfirm()
{
    const double total = readAmount(m_total);
    // Written as a negated comparison, so a NaN would be refused along with zero and negative
    // totals.
    if (!(total > 0)) {
        toast(S::alert_no_money());
        return;
    }
    double fee = 0;
    if (m_fee) {
        const double typed = readAmount(m_fee);
        // A fee equal to the total passes; only a larger one is refused, and the focus moves to
        // the field to correct.
        if (total < typed) {
            toast(S::bill_fee_can_not_than_total_money());
            m_fee->setFocus(Qt::OtherFocusReason);
            return;
        }
        fee = typed > 0 ? typed : 0;
    }
    if (m_coupon) {
        const double coupon = readAmount(m_coupon);
        if (total < coupon) {
            toast(S::bill_coupon_can_not_than_total_money());
            m_coupon->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A coupon above zero replaces whatever the fee branch set and is stored negated: total
        // 100 with coupon 15 gives {100, -15}.
        if (coupon > 0)
            fee = -coupon;
    }
    // Closing the route ends this dialog, so the callback is copied to a local first, and total
    // and fee are locals too. Nothing after closeRoute() may touch a member. Closing first also
    // means that whatever the callback opens does not meet this dialog.
    const OnResult onResult = m_onResult;
    closeRoute(this);
    if (onResult)
        onResult({total, fee});
}

// Both tiles are listed for every type, even when the dialog offers only one of the fields. Only
// the coupon's text and example change, with offersFee() deciding between the transfer and the
// spending wording.
void BillMoneyInputDialog::_showTips()
{
    const bool transfer = offersFee(m_type);
    const QList<TileItem> items{
        {S::fee(), S::fee_for_transfer_hint() + QLatin1Char('\n') + S::fee_for_transfer_eg(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_tips_fee.svg"))},
        {S::coupon(),
         transfer ? S::coupon_hint_transfer() + QLatin1Char('\n') + S::coupon_eg_2()
                  : S::coupon_hint_spend() + QLatin1Char('\n') + S::coupon_eg_1(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_tips_coupon.svg"))},
    };
    auto *sheet = new TileTipsListSheet(
        S::common_tips(), items,
        {.confirmText = S::common_i_see(), .onConfirm = [](QWidget *sheet) { closeRoute(sheet); }});
    sheet->setObjectName(QStringLiteral("moneyTipsSheet"));
    showSheet(this, sheet);
}
