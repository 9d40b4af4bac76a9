/*
 * Provides the frame that the debt forms fill: builders for the shared rows, the parts that are
 * replaced on change, and the handling of focus, account, amount and time. A form calls
 * beginBody(), adds its rows in display order, and calls endBody(), after which it can build the
 * chooser rows, picture row and save button. Those three are snapshots of the members, so each
 * state change is followed by the matching rebuild. The bill form adds the time and reacts to the
 * outcome of a save.
 */
#include "ui/asset/debt/debt_form_page.h"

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
#include "ui/theme/theme_manager.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace DebtForm;

DebtFormPage::DebtFormPage(const char *prefix, QWidget *parent)
    : QWidget(parent), m_prefix(QString::fromLatin1(prefix))
{
}

DebtFormPage::~DebtFormPage()
{
    endState();
}

QString DebtFormPage::partName(const char *part) const
{
    return m_prefix + QString::fromLatin1(part);
}

QVBoxLayout *DebtFormPage::beginBody(const QString &title, const char *bodyName)
{
    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);
    m_pageLayout->addWidget(AppTheme::buildAppBar(title));

    // The body has no parent until endBody() wraps it in the scroll area, so a form that skips
    // endBody() never shows its rows.
    m_body = new QWidget;
    m_body->setObjectName(QString::fromLatin1(bodyName));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    return column;
}

PNTextField *DebtFormPage::addMoneyRow(QVBoxLayout *column, const QString &title, const char *part,
                                       PNTextField *const *next)
{
    QPointer<DebtFormPage> self(this);
    auto *field = new PNTextField;
    // The prefix "debt" with the part "Amount" gives "debtAmountField" here and "debtAmountRow"
    // for the row.
    field->setObjectName(partName(part) + QStringLiteral("Field"));
    auto *row = new OptionEditItem(title, field,
                                   {.focusNode = field,
                                    .lengthLimit = kMaxMoney,
                                    .isMoney = true,
                                    .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                    .onFieldSubmitted =
                                        [self, next](const QString &) {
                                            // Both pointers are followed at the moment of the
                                            // return key, so the target may be created after this
                                            // row. The member that next points to must live as
                                            // long as the page.
                                            if (self && *next)
                                                (*next)->setFocus(Qt::TabFocusReason);
                                        },
                                    .maxLine = 1});
    row->setObjectName(partName(part) + QStringLiteral("Row"));
    column->addWidget(row);
    return field;
}

PNTextField *DebtFormPage::addShownNameRow(QVBoxLayout *column)
{
    auto *name = new PNTextField;
    name->setObjectName(QStringLiteral("debtNameField"));
    auto *nameRow = new OptionEditItem(S::title_debtloan_name(), name, {.maxLine = 1, .isEnabled = false});
    nameRow->setObjectName(QStringLiteral("debtNameRow"));
    column->addWidget(nameRow);
    return name;
}

void DebtFormPage::addRemarkRow(QVBoxLayout *column)
{
    QPointer<DebtFormPage> self(this);
    m_remark = new PNTextField;
    m_remark->setObjectName(partName("RemarkField"));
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
    remarkRow->setObjectName(partName("RemarkRow"));
    column->addWidget(remarkRow);
}

void DebtFormPage::addImagePanel(QVBoxLayout *column, const QString &rowTitle, const QList<FileItemPtr> &images)
{
    m_imageTitle = rowTitle;
    // A layout of its own keeps the row's place in the column; a rebuilt row added straight to the
    // column would land at the bottom.
    m_imageRowBox = new QVBoxLayout;
    m_imageRowBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_imageRowBox);
    m_imagePanel = new ImagePanelWidget(images);
    m_imagePanel->setObjectName(partName("ImagePanel"));
    m_imagePanel->setVisible(m_imageOpen);
    // The indicator is made when the row is built, so a change of the pictures needs a new row.
    connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { rebuildImageRow(); });
    column->addWidget(m_imagePanel);
}

void DebtFormPage::addRowsBox(QVBoxLayout *column)
{
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);
}

void DebtFormPage::endBody(QVBoxLayout *column, const QString &saveText)
{
    m_saveText = saveText;
    m_buttonBox = new QVBoxLayout;
    m_buttonBox->setContentsMargins(12, 24, 12, 24);
    column->addLayout(m_buttonBox);
    column->addStretch(1);
    // The page layout gives the body all the height left under the title bar, and the stretch
    // above keeps the rows at the top when they are short.
    m_pageLayout->addWidget(scrollingBody(m_body), 1);
}

QWidget *DebtFormPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString DebtFormPage::rowValue(const char *name) const
{
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

void DebtFormPage::rebuildRows()
{
    // Rows take their texts when they are built, so a new m_own or m_time shows only after this
    // call. It needs the box from addRowsBox().
    retire(m_rows);
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    fillRows(column);
    m_rowsBox->addWidget(m_rows);
}

void DebtFormPage::rebuildImageRow()
{
    // Needs addImagePanel() first, for the box, the title and the panel that the indicator is made
    // from.
    retire(m_imageRow);
    auto *row = new ListTileWithLongTrailing(
        {.title = m_imageTitle,
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(partName("ImageRow"));
    m_imageRow = row;
    m_imageRowBox->addWidget(row);
}

void DebtFormPage::rebuildSaveButton()
{
    retire(m_save);
    // The spinner is read from m_busy here, so callers set the flag first and rebuild after. The
    // task of _onSave() is dropped and runs on by itself.
    m_save = new ProcessButton(m_saveText, [this] { _onSave(); }, {.loading = m_busy});
    m_save->setObjectName(partName("SaveButton"));
    m_buttonBox->addWidget(m_save);
}

QWidget *DebtFormPage::accountRow(const char *name, const QString &title, const QString &hint)
{
    // An account without a name still counts as chosen and shows an empty value, not the prompt to
    // select.
    return chooserRow(name, title, hint, m_own ? m_own->name.value_or(QString()) : S::common_to_select(),
                      m_own.has_value(), [this, title] {
                          dropFocus();
                          QPointer<DebtFormPage> self(this);
                          // m_own is read at the tap, so the sheet marks the account that is
                          // current then, not the one at the time the row was built.
                          chooseOwnAccount(this, title, m_own, [self](const std::optional<Asset> &asset) {
                              if (self)
                                  self->onAccountChosen(asset);
                          });
                      });
}

void DebtFormPage::onAccountChosen(const std::optional<Asset> &asset)
{
    // -1 stands for no account or one without an id. With account 7 chosen, picking 7 again
    // changes nothing, while picking none gives -1 and clears it.
    const qint64 current = m_own ? m_own->assetId.value_or(-1) : -1;
    const qint64 chosen = asset ? asset->assetId.value_or(-1) : -1;
    if (current == chosen)
        return;
    m_own = asset;
    rebuildRows();
}

std::optional<double> DebtFormPage::enteredAmount()
{
    const QString amountText = m_amount->text().trimmed();
    // The text is checked before it is converted; an empty error means it passed, with kMaxMoney
    // as the limit handed over.
    const QString amountError = validateInput(amountText, S::alert_no_money(), S::alert_money_to_large_12(), kMaxMoney);
    if (!amountError.isEmpty()) {
        m_amount->setFocus(Qt::OtherFocusReason);
        toast(amountError);
        return std::nullopt;
    }
    const double amount = string2Double(amountText);
    // Stops an entry such as -5 with the same message as a missing amount. This test itself lets
    // zero through.
    if (amount < 0) {
        m_amount->setFocus(Qt::OtherFocusReason);
        toast(S::alert_no_money());
        return std::nullopt;
    }
    return amount;
}

void DebtFormPage::dropFocus()
{
    // isAncestorOf() is false for the page itself, so only a widget inside it loses the focus.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void DebtFormPage::_toggleImagePanel()
{
    dropFocus();
    m_imageOpen = !m_imageOpen;
    // The panel is hidden and not rebuilt, so its pictures survive closing and reopening. The row
    // is rebuilt last to show the new state.
    m_imagePanel->setVisible(m_imageOpen);
    rebuildImageRow();
}

void DebtFormPage::mousePressEvent(QMouseEvent *event)
{
    // A press arrives here only when no child accepted it, which is how pressing beside a field
    // ends the input.
    dropFocus();
    QWidget::mousePressEvent(event);
}

void DebtFormPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// ---- the bill forms ----------------------------------------------------------------------------

DebtBillFormPage::DebtBillFormPage(const char *prefix, QWidget *parent)
    : DebtFormPage(prefix, parent), m_time(Clock::now()), m_showTime(UserApiConfigs::isBillTimeOpen())
{
}

QWidget *DebtBillFormPage::timeRow(const QString &title)
{
    const qint64 seconds = m_time.toSecsSinceEpoch();
    // The row always counts as chosen, which is why no hint is passed. The setting read in the
    // constructor decides between a date alone and a date with the time.
    return chooserRow("debtTimeRow", title, QString(), m_showTime ? time2DateTimeNoSecond(seconds) : time2Date(seconds),
                      true, [this] { _chooseTime(); });
}

qint64 DebtBillFormPage::billSeconds() const
{
    // An invalid time is replaced at the moment of the call, not when the page was opened.
    return (m_time.isValid() ? m_time : Clock::now()).toSecsSinceEpoch();
}

void DebtBillFormPage::_chooseTime()
{
    dropFocus();
    QPointer<DebtBillFormPage> self(this);
    chooseDate(this, {.initial = m_time, .showTime = m_showTime, .name = "debtTimePicker"},
               [self](const QDateTime &chosen) {
                   if (self)
                       self->onTimeChosen(chosen);
               });
}

void DebtBillFormPage::onTimeChosen(const QDateTime &time)
{
    m_time = time;
    rebuildRows();
}

void DebtBillFormPage::onFinished(DebtSaveOutcome outcome)
{
    // Only this outcome unlocks the form for another try. For the others m_busy stays true until
    // the page has gone, so a further press is turned away by the test in _onSave().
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
