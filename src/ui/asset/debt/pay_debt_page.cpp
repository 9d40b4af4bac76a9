#include "ui/asset/debt/pay_debt_page.h"

#include "core/account/account_manager.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/debt/debt_form_parts.h"
#include "ui/base/base.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace DebtForm;

PayDebtPage::PayDebtPage(const Asset &debt, QWidget *parent)
    : QWidget(parent), m_debt(debt), m_presenter(new PayDebtPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("payDebtPage"));
    m_time = Clock::now();
    m_showTime = UserApiConfigs::isBillTimeOpen();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(isDebt() ? S::title_pay_debt() : S::title_pay_loan()));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("payDebtBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    QPointer<PayDebtPage> self(this);

    auto *name = new PNTextField;
    name->setObjectName(QStringLiteral("debtNameField"));
    auto *nameRow = new OptionEditItem(S::title_debtloan_name(), name, {.maxLine = 1, .isEnabled = false});
    nameRow->setObjectName(QStringLiteral("debtNameRow"));
    column->addWidget(nameRow);
    name->setText(m_debt.name.value_or(QString()));

    m_amount = new PNTextField;
    m_amount->setObjectName(QStringLiteral("debtAmountField"));
    auto *amountRow = new OptionEditItem(S::title_pay_money(), m_amount,
                                         {.focusNode = m_amount,
                                          .lengthLimit = kMaxMoney,
                                          .isMoney = true,
                                          .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                          .onFieldSubmitted =
                                              [self](const QString &) {
                                                  if (self)
                                                      self->m_interest->setFocus(Qt::TabFocusReason);
                                              },
                                          .maxLine = 1});
    amountRow->setObjectName(QStringLiteral("debtAmountRow"));
    column->addWidget(amountRow);

    m_interest = new PNTextField;
    m_interest->setObjectName(QStringLiteral("debtInterestField"));
    auto *interestRow =
        new OptionEditItem(isDebt() ? S::title_lixi_outcome_money() : S::title_lixi_income_money(), m_interest,
                           {.focusNode = m_interest,
                            .lengthLimit = kMaxMoney,
                            .isMoney = true,
                            .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                            .onFieldSubmitted =
                                [self](const QString &) {
                                    if (self)
                                        self->m_remark->setFocus(Qt::TabFocusReason);
                                },
                            .maxLine = 1});
    interestRow->setObjectName(QStringLiteral("debtInterestRow"));
    column->addWidget(interestRow);

    m_remark = new PNTextField;
    m_remark->setObjectName(QStringLiteral("debtRemarkField"));
    auto *remarkRow = new OptionEditItem(S::bill_remark_title(), m_remark,
                                         {.focusNode = m_remark,
                                          .lengthLimit = kMaxRemark,
                                          .hintText = S::common_click_to_input(),
                                          .onFieldSubmitted =
                                              [self](const QString &) {
                                                  if (self)
                                                      self->dropFocus();
                                              },
                                          .textInputType = KeyboardType::Text,
                                          .maxLine = 1});
    remarkRow->setObjectName(QStringLiteral("debtRemarkRow"));
    column->addWidget(remarkRow);

    m_imageRowBox = new QVBoxLayout;
    m_imageRowBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_imageRowBox);
    m_imagePanel = new ImagePanelWidget();
    m_imagePanel->setObjectName(QStringLiteral("debtImagePanel"));
    m_imagePanel->setVisible(m_imageOpen);
    connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { rebuildImageRow(); });
    column->addWidget(m_imagePanel);

    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);
    m_buttonBox = new QVBoxLayout;
    m_buttonBox->setContentsMargins(12, 24, 12, 24);
    column->addLayout(m_buttonBox);
    column->addStretch(1);
    layout->addWidget(scrollingBody(body), 1);

    rebuildImageRow();
    rebuildRows();
    rebuildSaveButton();
}

PayDebtPage::~PayDebtPage()
{
    endState();
}

QWidget *PayDebtPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString PayDebtPage::rowValue(const char *name) const
{
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

void PayDebtPage::rebuildRows()
{
    retire(m_rows);
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(chooserRow("debtAccountRow", isDebt() ? S::title_pay_debt_account() : S::title_pay_loa_account(),
                                 isDebt() ? S::hint_pay_debt_account() : S::hint_pay_loan_account(),
                                 m_own ? m_own->name.value_or(QString()) : S::common_to_select(), m_own.has_value(),
                                 [this] { _chooseAccount(); }));
    const qint64 seconds = m_time.toSecsSinceEpoch();
    column->addWidget(chooserRow("debtTimeRow", isDebt() ? S::title_pay_debt_date() : S::title_pay_loan_date(), QString(),
                                 m_showTime ? time2DateTimeNoSecond(seconds) : time2Date(seconds), true,
                                 [this] { _chooseTime(); }));
    m_rowsBox->addWidget(m_rows);
}

void PayDebtPage::rebuildImageRow()
{
    retire(m_imageRow);
    auto *row = new ListTileWithLongTrailing(
        {.title = isDebt() ? S::title_debt_pay_image() : S::title_loan_pay_image(),
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(QStringLiteral("debtImageRow"));
    m_imageRow = row;
    m_imageRowBox->addWidget(row);
}

void PayDebtPage::rebuildSaveButton()
{
    retire(m_save);
    m_save = new ProcessButton(S::common_save(), [this] { _onSave(); }, {.loading = m_busy});
    m_save->setObjectName(QStringLiteral("debtSaveButton"));
    m_buttonBox->addWidget(m_save);
}

void PayDebtPage::dropFocus()
{
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void PayDebtPage::mousePressEvent(QMouseEvent *event)
{
    dropFocus();
    QWidget::mousePressEvent(event);
}

void PayDebtPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void PayDebtPage::_toggleImagePanel()
{
    dropFocus();
    m_imageOpen = !m_imageOpen;
    m_imagePanel->setVisible(m_imageOpen);
    rebuildImageRow();
}

void PayDebtPage::_chooseAccount()
{
    dropFocus();
    QPointer<PayDebtPage> self(this);
    chooseOwnAccount(this, isDebt() ? S::title_pay_debt_account() : S::title_pay_loa_account(), m_own,
                     [self](const std::optional<Asset> &asset) {
                         if (self)
                             self->onAccountChosen(asset);
                     });
}

void PayDebtPage::onAccountChosen(const std::optional<Asset> &asset)
{
    const qint64 current = m_own ? m_own->assetId.value_or(-1) : -1;
    const qint64 chosen = asset ? asset->assetId.value_or(-1) : -1;
    if (current == chosen)
        return;
    m_own = asset;
    rebuildRows();
}

void PayDebtPage::_chooseTime()
{
    dropFocus();
    QPointer<PayDebtPage> self(this);
    chooseDate(this, {.initial = m_time, .showTime = m_showTime, .name = "debtTimePicker"},
               [self](const QDateTime &chosen) {
                   if (self)
                       self->onTimeChosen(chosen);
               });
}

void PayDebtPage::onTimeChosen(const QDateTime &time)
{
    m_time = time;
    rebuildRows();
}

QCoro::Task<> PayDebtPage::_onSave()
{
    if (m_busy)
        co_return;
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        co_return;
    }
    const double amount = std::abs(string2Double(m_amount->text().trimmed()));
    const double interest = std::abs(string2Double(m_interest->text().trimmed()));
    if (!(amount > 0) && !(interest > 0)) {
        toast(S::alert_no_money());
        m_amount->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const QString remark = m_remark->text().trimmed();
    const qint64 seconds = (m_time.isValid() ? m_time : Clock::now()).toSecsSinceEpoch();
    m_busy = true;
    rebuildSaveButton();
    const std::optional<QStringList> keys = m_imagePanel->getImageKeys();
    const int type = isDebt() ? Bill::DEBT_REPAY : Bill::DEBT_COLLECT;
    QCoro::Task<DebtSaveOutcome> saving =
        m_presenter->savePayBill(m_debt, m_own, amount, interest, type, remark, seconds, keys);
    const DebtSaveOutcome outcome = co_await std::move(saving);
    Q_UNUSED(outcome); // the view hears the outcome
}

void PayDebtPage::onFinished(DebtSaveOutcome outcome)
{
    if (outcome == DebtSaveOutcome::NotStored) {
        toast(QStringLiteral("保存失败"));
        m_busy = false;
        rebuildSaveButton();
        return;
    }
    // Stored: the bill waits for the next upload when this one failed; a second save would
    // write it twice.
    closeRoute(this);
}
