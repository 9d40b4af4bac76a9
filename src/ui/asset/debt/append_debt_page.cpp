/*
 * Runs the form that adds money to a debt or loan, or edits such a bill. The constructor stacks
 * the rows through the base class builders, prefills them from the bill, then builds the parts
 * that are replaced on change. In an edit the debt and the own account are looked up by the bill's
 * ids only after the state has started. A save gathers the fields and hands them to the presenter,
 * whose outcome comes back through onFinished.
 */
#include "ui/asset/debt/append_debt_page.h"

#include "core/db/asset_dao.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/widget/pn_text_field.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AppendDebtPage::AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent)
    : DebtBillFormPage("debt", parent), m_debt(std::move(debtAsset)), m_editBill(std::move(editBill)),
      m_presenter(new AppendDebtPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("appendDebtPage"));
    QList<FileItemPtr> images;
    if (m_editBill) {
        // A bill without a time keeps the current time that the base constructor put in m_time.
        if (m_editBill->time)
            m_time = QDateTime::fromSecsSinceEpoch(*m_editBill->time, Clock::zone());
        for (const QString &key : m_editBill->images.value_or(QStringList()))
            images << FileItem::stored(key);
    }
    // Must be set before addImagePanel(), which takes the panel's first visibility from it; a bill
    // with pictures opens with the panel shown.
    m_imageOpen = !images.isEmpty();

    const QString title =
        isEdit() ? S::title_edit_debtloan_bill() : isDebt() ? S::title_append_debt() : S::title_append_loan();
    QVBoxLayout *column = beginBody(title, "appendDebtBody");
    m_name = addShownNameRow(column);
    if (m_debt)
        m_name->setText(m_debt->name.value_or(QString()));
    // The remark field is created only by the next call, so its member's address is passed and
    // read when return is pressed.
    m_amount = addMoneyRow(column, S::title_debtloan_money(), "Amount", &m_remark);
    addRemarkRow(column);
    addImagePanel(column, S::bill_image_title(), images);
    addRowsBox(column);
    endBody(column, S::save_debtloan());

    if (m_editBill) {
        // 100 shows as 100.0.
        const double money = m_editBill->money.value_or(0.0);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. Text with an
        // exponent, such as 1e+15, gets no suffix.
        QString text = QString::number(money, 'g', 15);
        if (!text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        m_amount->setText(text);
        m_remark->setText(m_editBill->remark.value_or(QString()));
    }
    rebuildImageRow();
    rebuildRows();
    rebuildSaveButton();
}

bool AppendDebtPage::isDebt() const
{
    // The bill's type decides in an edit, because m_debt can still be empty until
    // _loadEditAssets() has run.
    if (m_editBill)
        return m_editBill->type == Bill::DEBT_BORROW;
    return m_debt && m_debt->stype == 51;
}

void AppendDebtPage::onStateStarted()
{
    if (!m_editBill)
        return;
    // After the first frame.
    QPointer<AppendDebtPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isStateStarted())
            self->_loadEditAssets();
    });
}

void AppendDebtPage::_loadEditAssets()
{
    const qint64 ownId = m_editBill->getDebtAboutAssetId();
    const std::optional<Asset> own = ownId > 0 ? AssetDao().findById(ownId) : std::nullopt;
    const qint64 debtId = m_editBill->getDebtCurrentAssetId();
    const std::optional<Asset> debt = debtId > 0 ? AssetDao().findById(debtId) : std::nullopt;
    // Both members are assigned only once the debt is found; otherwise the account found for the
    // bill is dropped too and the rows stay as built.
    if (!debt)
        return;
    m_debt = debt;
    m_own = own;
    m_name->setText(m_debt->name.value_or(QString()));
    rebuildRows();
}

void AppendDebtPage::fillRows(QVBoxLayout *column)
{
    column->addWidget(accountRow("debtAccountRow", isDebt() ? S::title_debt_account() : S::title_loan_account(),
                                 isDebt() ? S::hint_debt_account() : S::hint_loan_account()));
    column->addWidget(timeRow(S::title_debtloan_date()));
}

QCoro::Task<> AppendDebtPage::_onSave()
{
    if (m_busy)
        co_return;
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        co_return;
    }
    const std::optional<double> amount = enteredAmount();
    if (!amount)
        co_return;
    if (!m_editBill && !m_debt)
        co_return;
    const QString remark = m_remark->text().trimmed();
    const qint64 seconds = billSeconds();
    // Set before the first suspension, so a second press during the save returns at the top. Only
    // onFinished() clears it again.
    m_busy = true;
    rebuildSaveButton();
    const std::optional<QStringList> keys = m_imagePanel->getImageKeys();
    QCoro::Task<DebtSaveOutcome> saving =
        m_editBill ? m_presenter->saveEditBill(*m_editBill, m_debt, m_own, *amount, remark, seconds, keys)
                   : m_presenter->saveAppendBill(*m_debt, m_own, *amount,
                                                 isDebt() ? Bill::DEBT_BORROW : Bill::DEBT_LEND, remark, seconds, keys);
    // Nothing after this await touches a member, since onFinished() may already have closed the
    // page.
    const DebtSaveOutcome outcome = co_await std::move(saving);
    Q_UNUSED(outcome); // the view hears the outcome
}
