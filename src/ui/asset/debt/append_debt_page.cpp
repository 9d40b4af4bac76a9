#include "ui/asset/debt/append_debt_page.h"

#include "core/account/account_manager.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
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

using namespace DebtForm;

AppendDebtPage::AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent)
    : QWidget(parent), m_debt(std::move(debtAsset)), m_editBill(std::move(editBill)),
      m_presenter(new AppendDebtPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("appendDebtPage"));
    m_time = Clock::now();
    m_showTime = UserApiConfigs::isBillTimeOpen();
    QList<FileItemPtr> images;
    if (m_editBill) {
        if (m_editBill->time)
            m_time = QDateTime::fromSecsSinceEpoch(*m_editBill->time, Clock::zone());
        for (const QString &key : m_editBill->images.value_or(QStringList()))
            images << FileItem::stored(key);
    }
    m_imageOpen = !images.isEmpty();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString title =
        isEdit() ? S::title_edit_debtloan_bill() : isDebt() ? S::title_append_debt() : S::title_append_loan();
    layout->addWidget(AppTheme::buildAppBar(title));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("appendDebtBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    QPointer<AppendDebtPage> self(this);

    m_name = new PNTextField;
    m_name->setObjectName(QStringLiteral("debtNameField"));
    auto *nameRow = new OptionEditItem(S::title_debtloan_name(), m_name, {.maxLine = 1, .isEnabled = false});
    nameRow->setObjectName(QStringLiteral("debtNameRow"));
    column->addWidget(nameRow);
    if (m_debt)
        m_name->setText(m_debt->name.value_or(QString()));

    m_amount = new PNTextField;
    m_amount->setObjectName(QStringLiteral("debtAmountField"));
    auto *amountRow = new OptionEditItem(S::title_debtloan_money(), m_amount,
                                         {.focusNode = m_amount,
                                          .lengthLimit = kMaxMoney,
                                          .isMoney = true,
                                          .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                          .onFieldSubmitted =
                                              [self](const QString &) {
                                                  if (self)
                                                      self->m_remark->setFocus(Qt::TabFocusReason);
                                              },
                                          .maxLine = 1});
    amountRow->setObjectName(QStringLiteral("debtAmountRow"));
    column->addWidget(amountRow);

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
    m_imagePanel = new ImagePanelWidget(images);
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

    if (m_editBill) {
        // 100 shows as 100.0.
        const double money = m_editBill->money.value_or(0.0);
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

AppendDebtPage::~AppendDebtPage()
{
    endState();
}

bool AppendDebtPage::isDebt() const
{
    if (m_editBill)
        return m_editBill->type == Bill::DEBT_BORROW;
    return m_debt && m_debt->stype == 51;
}

QWidget *AppendDebtPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString AppendDebtPage::rowValue(const char *name) const
{
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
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
    if (!debt)
        return;
    m_debt = debt;
    m_own = own;
    m_name->setText(m_debt->name.value_or(QString()));
    rebuildRows();
}

void AppendDebtPage::rebuildRows()
{
    retire(m_rows);
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(chooserRow("debtAccountRow", isDebt() ? S::title_debt_account() : S::title_loan_account(),
                                 isDebt() ? S::hint_debt_account() : S::hint_loan_account(),
                                 m_own ? m_own->name.value_or(QString()) : S::common_to_select(), m_own.has_value(),
                                 [this] { _chooseAccount(); }));
    const qint64 seconds = m_time.toSecsSinceEpoch();
    column->addWidget(chooserRow("debtTimeRow", S::title_debtloan_date(), QString(),
                                 m_showTime ? time2DateTimeNoSecond(seconds) : time2Date(seconds), true,
                                 [this] { _chooseTime(); }));
    m_rowsBox->addWidget(m_rows);
}

void AppendDebtPage::rebuildImageRow()
{
    retire(m_imageRow);
    auto *row = new ListTileWithLongTrailing(
        {.title = S::bill_image_title(),
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(QStringLiteral("debtImageRow"));
    m_imageRow = row;
    m_imageRowBox->addWidget(row);
}

void AppendDebtPage::rebuildSaveButton()
{
    retire(m_save);
    m_save = new ProcessButton(S::save_debtloan(), [this] { _onSave(); }, {.loading = m_busy});
    m_save->setObjectName(QStringLiteral("debtSaveButton"));
    m_buttonBox->addWidget(m_save);
}

void AppendDebtPage::dropFocus()
{
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void AppendDebtPage::mousePressEvent(QMouseEvent *event)
{
    dropFocus();
    QWidget::mousePressEvent(event);
}

void AppendDebtPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void AppendDebtPage::_toggleImagePanel()
{
    dropFocus();
    m_imageOpen = !m_imageOpen;
    m_imagePanel->setVisible(m_imageOpen);
    rebuildImageRow();
}

void AppendDebtPage::_chooseAccount()
{
    dropFocus();
    QPointer<AppendDebtPage> self(this);
    chooseOwnAccount(this, isDebt() ? S::title_debt_account() : S::title_loan_account(), m_own,
                     [self](const std::optional<Asset> &asset) {
                         if (self)
                             self->onAccountChosen(asset);
                     });
}

void AppendDebtPage::onAccountChosen(const std::optional<Asset> &asset)
{
    const qint64 current = m_own ? m_own->assetId.value_or(-1) : -1;
    const qint64 chosen = asset ? asset->assetId.value_or(-1) : -1;
    if (current == chosen)
        return;
    m_own = asset;
    rebuildRows();
}

void AppendDebtPage::_chooseTime()
{
    dropFocus();
    QPointer<AppendDebtPage> self(this);
    chooseDate(this, {.initial = m_time, .showTime = m_showTime, .name = "debtTimePicker"},
               [self](const QDateTime &chosen) {
                   if (self)
                       self->onTimeChosen(chosen);
               });
}

void AppendDebtPage::onTimeChosen(const QDateTime &time)
{
    m_time = time;
    rebuildRows();
}

QCoro::Task<> AppendDebtPage::_onSave()
{
    if (m_busy)
        co_return;
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        co_return;
    }
    const QString amountText = m_amount->text().trimmed();
    const QString amountError = validateInput(amountText, S::alert_no_money(), S::alert_money_to_large_12(), kMaxMoney);
    if (!amountError.isEmpty()) {
        m_amount->setFocus(Qt::OtherFocusReason);
        toast(amountError);
        co_return;
    }
    const double amount = string2Double(amountText);
    if (amount < 0) {
        m_amount->setFocus(Qt::OtherFocusReason);
        toast(S::alert_no_money());
        co_return;
    }
    if (!m_editBill && !m_debt)
        co_return;
    const QString remark = m_remark->text().trimmed();
    const qint64 seconds = (m_time.isValid() ? m_time : Clock::now()).toSecsSinceEpoch();
    m_busy = true;
    rebuildSaveButton();
    const std::optional<QStringList> keys = m_imagePanel->getImageKeys();
    QCoro::Task<DebtSaveOutcome> saving =
        m_editBill ? m_presenter->saveEditBill(*m_editBill, m_debt, m_own, amount, remark, seconds, keys)
                   : m_presenter->saveAppendBill(*m_debt, m_own, amount, isDebt() ? Bill::DEBT_BORROW : Bill::DEBT_LEND,
                                                 remark, seconds, keys);
    const DebtSaveOutcome outcome = co_await std::move(saving);
    Q_UNUSED(outcome); // the view hears the outcome
}

void AppendDebtPage::onFinished(DebtSaveOutcome outcome)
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
