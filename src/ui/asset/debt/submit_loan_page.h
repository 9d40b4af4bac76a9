#pragma once

#include "core/bean/asset.h"
#include "core/debt/debt_presenters.h"
#include "ui/asset/debt/debt_form_page.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class ExcludeSemanticsSwitch;

// The debt form: a new debt (money borrowed, 51) or loan (money lent, 52) with its amount,
// remark, receipt pictures and the own account the money went through, or the edit of an
// existing one's name, dates and counting. Debts are made on the server: the page posts the
// debt and the presenter stores what comes back.
class SubmitLoanPage : public DebtFormPage, public SubmitLoanView
{
    Q_OBJECT
public:
    static constexpr int kMaxName = 16;

    static SubmitLoanPage *newLoan(int stype) { return new SubmitLoanPage(stype, std::nullopt); }
    static SubmitLoanPage *editLoan(const Asset &debt) { return new SubmitLoanPage(debt.stype.value_or(51), debt); }

    SubmitLoanPage(int stype, std::optional<Asset> debt, QWidget *parent = nullptr);

    bool isEdit() const { return m_debt.has_value(); }
    bool isDebt() const { return m_stype == 51; }
    QDate startDate() const { return m_start; }
    const std::optional<QDate> &endDate() const { return m_end; }
    bool inCount() const { return m_inCount; }

    PNTextField *nameField() const { return m_name; }

    void onStartChosen(const QDate &date);
    void onEndChosen(const QDate &date);
    void setInCount(bool on);
    QCoro::Task<> _onSave() override;
    void onSubmit(bool success) override;

protected:
    void fillRows(QVBoxLayout *rows) override;

private:
    void _chooseDate(bool start);

    int m_stype;
    std::optional<Asset> m_debt;
    QDate m_start;
    std::optional<QDate> m_end;
    bool m_inCount = true;
    SubmitLoanPresenterImpl *m_presenter;

    PNTextField *m_name = nullptr;
    ExcludeSemanticsSwitch *m_switch = nullptr;
};
