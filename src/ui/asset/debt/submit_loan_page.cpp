/*
 * Builds the form for a new debt or loan and for editing one, and turns its entries into the asset
 * the presenter submits. The presence of m_debt decides the mode: an edit has neither amount,
 * remark and picture fields nor an account row, and the save skips them in the same way. Dates and
 * the counting choice live in members, and a chosen date rebuilds the rows to show it. The save
 * validates, marks the page busy and submits; onSubmit then closes the page or frees it for
 * another try.
 */
#include "ui/asset/debt/submit_loan_page.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/debt/debt_form_parts.h"
#include "ui/base/base.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace DebtForm;

SubmitLoanPage::SubmitLoanPage(int stype, std::optional<Asset> debt, QWidget *parent)
    : DebtFormPage("loan", parent), m_stype(stype), m_debt(std::move(debt)), m_presenter(new SubmitLoanPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("SubmitLoanPage"));
    // Today is the default; a stored start date replaces it below if it can be read.
    m_start = Clock::now().date();
    if (m_debt) {
        // The debt's own subtype wins over the argument, which serves when the debt has none.
        m_stype = m_debt->stype.value_or(stype);
        // Just the value 1 switches counting on; a new debt keeps the member's default, which is
        // on.
        m_inCount = m_debt->incount == 1;
        if (m_debt->loanInfo) {
            const QDate start =
                QDate::fromString(m_debt->loanInfo->startdate.value_or(QString()), QStringLiteral("yyyy-MM-dd"));
            // A missing or unreadable date parses to an invalid one. The start then stays today
            // and the end stays unset, so no invalid date gets into the form.
            if (start.isValid())
                m_start = start;
            const QDate end =
                QDate::fromString(m_debt->loanInfo->enddate.value_or(QString()), QStringLiteral("yyyy-MM-dd"));
            if (end.isValid())
                m_end = end;
        }
    }

    const QString title = isEdit() ? S::title_edit_debtloan() : isDebt() ? S::title_add_debt() : S::title_add_loan();
    QVBoxLayout *column = beginBody(title, "submitLoanBody");
    QPointer<SubmitLoanPage> self(this);

    m_name = new PNTextField;
    m_name->setObjectName(QStringLiteral("loanNameField"));
    auto *nameRow = new OptionEditItem(S::title_debtloan_name(), m_name,
                                       {.focusNode = m_name,
                                        .lengthLimit = kMaxName,
                                        .hintText = S::common_click_to_input(),
                                        .onFieldSubmitted =
                                            [self](const QString &) {
                                                // An edit has no amount field, so m_amount is
                                                // checked before the focus moves on.
                                                if (self && self->m_amount)
                                                    self->m_amount->setFocus(Qt::TabFocusReason);
                                            },
                                        .textInputType = KeyboardType::Text,
                                        .maxLine = 1});
    nameRow->setObjectName(QStringLiteral("loanNameRow"));
    column->addWidget(nameRow);
    if (m_debt)
        m_name->setText(m_debt->name.value_or(QString()));

    // In an edit m_amount, m_remark and the image panel are not set up here, so code that uses
    // them has to check isEdit first, as _onSave does.
    if (!isEdit()) {
        m_amount = addMoneyRow(column, S::title_debtloan_money(), "Amount", &m_remark);
        addRemarkRow(column);
        addImagePanel(column, S::title_debtloan_add_image());
    }
    addRowsBox(column);

    // The switch and a tap on its row both go through setInCount, which keeps the member and the
    // shown position equal.
    m_switch = new ExcludeSemanticsSwitch(m_inCount, [self](bool on) {
        if (self)
            self->setInCount(on);
    });
    m_switch->setObjectName(QStringLiteral("loanInCountSwitch"));
    auto *switchRow = new OptionItem(isDebt() ? S::title_debt_incount() : S::title_loan_incount(),
                                     {.subTitle = isDebt() ? S::hint_debt_incount() : S::hint_loan_incount(),
                                      .onTap =
                                          [self] {
                                              if (self)
                                                  self->setInCount(!self->m_inCount);
                                          },
                                      .trailingWidget = m_switch});
    switchRow->setObjectName(QStringLiteral("loanInCountRow"));
    column->addWidget(switchRow);

    endBody(column, S::save_debtloan());

    if (!isEdit())
        rebuildImageRow();
    // Runs after the stored dates are read, since fillRows shows m_start and m_end.
    rebuildRows();
    rebuildSaveButton();
}

void SubmitLoanPage::fillRows(QVBoxLayout *column)
{
    // The account the money went through is asked for a new debt alone; an edit submits none.
    if (!isEdit()) {
        column->addWidget(accountRow("loanAccountRow", isDebt() ? S::title_debt_account() : S::title_loan_account(),
                                     isDebt() ? S::hint_debt_account() : S::hint_loan_account()));
    }
    column->addWidget(chooserRow("loanStartRow", S::title_debtloan_date(), QString(), format2Date(m_start), true,
                                 [this] { _chooseDate(true); }));
    // Without an end date the row shows the prompt, and the false flag marks it as not chosen.
    column->addWidget(chooserRow("loanEndRow", S::title_pay_date(), QString(),
                                 m_end ? format2Date(*m_end) : S::common_to_select(), m_end.has_value(),
                                 [this] { _chooseDate(false); }));
}

void SubmitLoanPage::_chooseDate(bool start)
{
    dropFocus();
    const QDate today = Clock::now().date();
    // Going to the first of the month before adding one avoids short months: from 31 January this
    // gives 1 February.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    DateSheet sheet;
    const QDate shown = start ? m_start : m_end.value_or(today);
    // The picker works with date and time, but just the date of the answer is used; noon is a
    // placeholder within the day.
    sheet.initial = QDateTime(shown, QTime(12, 0), Clock::zone());
    // The two ranges meet at the first of next month. On 15 March 2025 a start may lie between 1
    // January 2017 and the end of 1 April 2025, an end date between 1 April 2025 and the end of 1
    // March 2030.
    if (start) {
        sheet.first = QDateTime(QDate(today.year() - 8, 1, 1), QTime(0, 0), Clock::zone());
        sheet.last = QDateTime(nextMonth, QTime(23, 59), Clock::zone());
        sheet.name = "loanStartPicker";
    } else {
        sheet.first = QDateTime(nextMonth, QTime(0, 0), Clock::zone());
        sheet.last = QDateTime(QDate(today.year() + 5, today.month(), 1), QTime(23, 59), Clock::zone());
        sheet.name = "loanEndPicker";
    }
    QPointer<SubmitLoanPage> self(this);
    chooseDate(this, sheet, [self, start](const QDateTime &chosen) {
        // The page may be gone by the time the sheet answers.
        if (!self)
            return;
        if (start)
            self->onStartChosen(chosen.date());
        else
            self->onEndChosen(chosen.date());
    });
}

void SubmitLoanPage::onStartChosen(const QDate &date)
{
    m_start = date;
    // The rows hold their text from when they were built, so a new date shows only after a
    // rebuild.
    rebuildRows();
}

void SubmitLoanPage::onEndChosen(const QDate &date)
{
    m_end = date;
    rebuildRows();
}

void SubmitLoanPage::setInCount(bool on)
{
    m_inCount = on;
    m_switch->setValue(on);
}

QCoro::Task<> SubmitLoanPage::_onSave()
{
    // A save under way swallows further taps, so a new debt isn't submitted twice.
    if (m_busy)
        co_return;
    SubmitLoanForm form;
    form.name = m_name->text().trimmed();
    const QString nameError =
        validateInput(form.name, S::alert_no_name(), S::alert_name_to_large_16(), kMaxName);
    // The checks run from name to amount to pictures and stop at the first failure. The page isn't
    // busy yet, so the user can correct the entry and save again.
    if (!nameError.isEmpty()) {
        m_name->setFocus(Qt::OtherFocusReason);
        toast(nameError);
        co_return;
    }
    form.stype = m_stype;
    form.startDate = m_start;
    form.endDate = m_end;
    form.incount = m_inCount;
    // Stays empty for an edit, which changes the debt itself and sends no details of a first
    // payment.
    JsonMap extra;
    if (!isEdit()) {
        const std::optional<double> amount = enteredAmount();
        // No usable amount ends the save before anything is sent.
        if (!amount)
            co_return;
        if (!m_imagePanel->isImagePrepared()) {
            toast(S::bill_image_is_uploading());
            co_return;
        }
        form.amount = *amount;
        form.remark = m_remark->text().trimmed();
        form.ownAccount = m_own;
        form.imageKeys = m_imagePanel->getImageKeys();
        extra = SubmitLoanPresenterImpl::buildExtra(form);
    }
    // For an edit the existing debt goes in along with the form; for a new one m_debt is empty and
    // the form is the sole source.
    const Asset debt = SubmitLoanPresenterImpl::buildDebt(m_debt, form);
    m_busy = true;
    rebuildSaveButton();
    const std::optional<Asset> own = isEdit() ? std::nullopt : m_own;
    QCoro::Task<bool> posting = m_presenter->submit(debt, extra, own);
    const bool ok = co_await std::move(posting);
    Q_UNUSED(ok); // the view hears the outcome
}

void SubmitLoanPage::onSubmit(bool success)
{
    if (success) {
        // The busy mark is left set while the page closes, so a late tap on the save button can't
        // submit again.
        closeRoute(this);
        return;
    }
    // After a failure the entries stay as typed and the button is freed for another try.
    m_busy = false;
    rebuildSaveButton();
}
