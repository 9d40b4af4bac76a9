/*
 * Builds the form for paying back a debt or collecting a loan and hands its entries to the
 * presenter. The constructor lays the fixed fields into the body and then fills the parts that can
 * be rebuilt; fillRows supplies the account and time rows. Saving checks pictures and amounts
 * first, then marks the page busy and waits for the presenter.
 */
#include "ui/asset/debt/pay_debt_page.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/text_utils.h"
#include "core/utils/toast.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/widget/pn_text_field.h"

#include <QVBoxLayout>

#include <cmath>

PayDebtPage::PayDebtPage(const Asset &debt, QWidget *parent)
    : DebtBillFormPage("debt", parent), m_debt(debt), m_presenter(new PayDebtPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("payDebtPage"));

    QVBoxLayout *column = beginBody(isDebt() ? S::title_pay_debt() : S::title_pay_loan(), "payDebtBody");
    addShownNameRow(column)->setText(m_debt.name.value_or(QString()));
    // The address of the member is passed, because the interest field is only made by the next
    // call.
    m_amount = addMoneyRow(column, S::title_pay_money(), "Amount", &m_interest);
    m_interest = addMoneyRow(column, isDebt() ? S::title_lixi_outcome_money() : S::title_lixi_income_money(),
                             "Interest", &m_remark);
    addRemarkRow(column);
    addImagePanel(column, isDebt() ? S::title_debt_pay_image() : S::title_loan_pay_image());
    addRowsBox(column);
    endBody(column, S::common_save());

    // The parts are filled last, once the fields and the rows box they belong to exist.
    rebuildImageRow();
    rebuildRows();
    rebuildSaveButton();
}

void PayDebtPage::fillRows(QVBoxLayout *column)
{
    column->addWidget(accountRow("debtAccountRow", isDebt() ? S::title_pay_debt_account() : S::title_pay_loa_account(),
                                 isDebt() ? S::hint_pay_debt_account() : S::hint_pay_loan_account()));
    column->addWidget(timeRow(isDebt() ? S::title_pay_debt_date() : S::title_pay_loan_date()));
}

QCoro::Task<> PayDebtPage::_onSave()
{
    if (m_busy)
        co_return;
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        co_return;
    }
    // A typed minus sign is dropped, so "-50" is saved as 50; the bill type below carries the
    // direction.
    const double amount = std::abs(string2Double(m_amount->text().trimmed()));
    const double interest = std::abs(string2Double(m_interest->text().trimmed()));
    // One of the two is enough: 0 with an interest of 5 goes through. Written as a negated
    // comparison, the test also turns away a NaN.
    if (!(amount > 0) && !(interest > 0)) {
        toast(S::alert_no_money());
        m_amount->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const QString remark = m_remark->text().trimmed();
    const qint64 seconds = billSeconds();
    // Set before the await, so a second tap returns at the top instead of saving the payment
    // twice.
    m_busy = true;
    rebuildSaveButton();
    const std::optional<QStringList> keys = m_imagePanel->getImageKeys();
    const int type = isDebt() ? Bill::DEBT_REPAY : Bill::DEBT_COLLECT;
    QCoro::Task<DebtSaveOutcome> saving =
        m_presenter->savePayBill(m_debt, m_own, amount, interest, type, remark, seconds, keys);
    const DebtSaveOutcome outcome = co_await std::move(saving);
    Q_UNUSED(outcome); // the view hears the outcome
}
