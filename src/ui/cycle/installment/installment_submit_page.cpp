/*
 * Creates an installment plan in three steps and submits it. InstallmentSubmitPage owns the plan
 * and shows one step page at a time; the first two check their input and pass it to a callback
 * that writes it into the plan and opens the next step. The third works on its own copy, offers a
 * preview, reveals the save button a moment later and hands the finished copy back after a
 * confirmation. _doSave then sends it, stores the returned plan and bills on the device, announces
 * the change by events and closes the page.
 */
#include "ui/cycle/installment/installment_submit_page.h"

#include "core/bill/refresh_widget_kit.h"
#include "core/config/user_api_configs.h"
#include "core/cycle/installment_form.h"
#include "core/db/bill_dao.h"
#include "core/db/installment_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/network/api/installment_api.h"
#include "core/network/parser/installment_parsers.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/cycle/installment/installment_plan_bills_sheet.h"
#include "ui/cycle/widget/bill_flag_setting_widget.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int kMaxName = 20;
constexpr int kMaxRemark = 100;
constexpr int kMaxAmount = 12;
// Four digits, so the period fields take at most 9999.
constexpr int kMaxCount = 4;

QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

QWidget *gap(int height)
{
    auto *space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

using FormParts::valueRow;

// Swaps the widget in the box for a new one; the old one leaves without its name.
void replaceIn(QVBoxLayout *box, QWidget *&current, QWidget *next)
{
    FormParts::retire(current);
    // The parameter refers to the caller's member, so that member now points to the widget on show
    // and the next call retires the right one.
    current = next;
    box->addWidget(next);
}

// An input row of step 3: the title (with its subtitle), the field at the end.
OptionEditItem *inputRow(const char *name, const QString &title, const QString &subtitle, PNTextField *field,
                         const QString &hint, bool money, int limit)
{
    // The field is named after its row: "installmentMoneyRow" gives "installmentMoneyRowField".
    field->setObjectName(QString::fromLatin1(name) + QStringLiteral("Field"));
    auto *row = new OptionEditItem(title, field,
                                   {.subTitleText = subtitle,
                                    .focusNode = field,
                                    .lengthLimit = limit,
                                    .isMoney = money,
                                    .hintText = hint,
                                    .textInputType = money ? KeyboardType::Decimal : KeyboardType::Number,
                                    .maxLine = 1});
    row->setObjectName(QString::fromLatin1(name));
    // Only the period counts get these rules: digits alone, cut at the limit, so neither a minus
    // sign nor a decimal point gets in. Amounts need the point and are left to the row's own
    // handling through isMoney.
    if (!money) {
        TextInputFormatters rules;
        rules << std::make_shared<DigitsOnlyFormatter>() << std::make_shared<LengthLimitingTextInputFormatter>(limit);
        field->setInputFormatters(rules);
    }
    return row;
}

// The step indicator's painted row.
class StepIndicator : public QWidget
{
public:
    explicit StepIndicator(int step) : m_step(step)
    {
        setObjectName(QStringLiteral("installmentStepIndicator"));
        setProperty("step", step);
        // Padding 16, circle 24, gap 4, caption 18, padding 16: 78 in all. paintEvent uses the
        // same figures, with the caption starting at 16 + 28 = 44, so a change here must be made
        // there too.
        setFixedHeight(16 + 24 + 4 + 18 + 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = ThemeManager::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        const QStringList labels = {S::installment_step_1(), S::repeattast_sort_type(), S::installment_step_3()};
        // Three equal slots: at a width of 360 each is 120 wide and the circles are centred at 60,
        // 180 and 300.
        const qreal slot = width() / 3.0;
        const qreal top = 16;
        for (int i = 0; i < 3; ++i) {
            const qreal cx = slot * i + slot / 2;
            // Steps already done and steps still to come look alike; only the current one stands
            // out, the others being in the hint colour at 80 percent.
            QColor color = i == m_step ? t.scheme.secondary : t.hintColor;
            if (i != m_step)
                color.setAlphaF(0.8);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(cx - 12, top, 24, 24));
            QFont number = font();
            number.setPixelSize(13);
            number.setBold(true);
            p.setFont(number);
            p.setPen(Qt::white);
            p.drawText(QRectF(cx - 12, top, 24, 24), Qt::AlignCenter, QString::number(i + 1));
            QFont caption = font();
            caption.setPixelSize(12);
            p.setFont(caption);
            p.setPen(color);
            p.drawText(QRectF(slot * i, top + 28, slot, 18), Qt::AlignCenter, labels.at(i));
            // The line to the next circle leaves 8 pixels free at each end, as it starts 20 from
            // the centre and the radius is 12. At a width of 360 the first runs from 80 to 160.
            // The last step has none after it.
            if (i < 2) {
                p.setPen(QPen(t.dividerColor, 1));
                p.drawLine(QPointF(cx + 20, top + 12), QPointF(cx + slot - 20, top + 12));
            }
        }
    }

private:
    int m_step;
};

// A row with its explanation under it, wrapped, in the hint style, on the card colour.
class CardBox : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeManager::current().cardColor);
    }
};

// Puts the row and its hint into one box on the card colour, so that the hint reads as part of the
// row. The name goes to the hint label, not to the box, and the row keeps its own.
QWidget *withHint(QWidget *row, const QString &hint, const char *name)
{
    auto *box = new CardBox;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(row);
    auto *label = new StyledLabel(hint, [] { return buildHintTextStyle(); });
    label->setObjectName(QString::fromLatin1(name));
    // Plain text keeps the label from reading characters such as < as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(16, 0, 16, 0);
    column->addWidget(label);
    return box;
}

QWidget *nextButton(std::function<void()> onPressed)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 24, 12, 24);
    auto *button = new ProcessButton(S::common_next(), std::move(onPressed));
    button->setObjectName(QStringLiteral("installmentNextButton"));
    row->addWidget(button);
    return box;
}
} // namespace

// ---- BaseInstallmentSubmitPage -----------------------------------------------------------------

BaseInstallmentSubmitPage::BaseInstallmentSubmitPage(int step, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildPageIndicator(step));
    auto *body = new QWidget;
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(body);
    // The rows of a step go into the body above this stretch, which takes the spare height, so a
    // short step stays at the top instead of spreading over the page.
    columnLayout->addStretch(1);
    // The builder returns the one column made above instead of a new one, so the fields and what
    // was typed in them stay the same widgets however often it is called.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([column] { return column; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
}

QWidget *BaseInstallmentSubmitPage::buildPageIndicator(int step)
{
    return new StepIndicator(step);
}

QWidget *BaseInstallmentSubmitPage::row(const char *name) const
{
    // The search goes by object name through all descendants. A replaced row that is still waiting
    // to be deleted could be found too, which is why it has to give up its name when it is
    // replaced.
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString BaseInstallmentSubmitPage::rowValue(const char *name) const
{
    // The value label is found by the row's name with a suffix: "installmentStartRow" leads to
    // "installmentStartRowValue".
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

void BaseInstallmentSubmitPage::dropFocus()
{
    // focusWidget() gives the child that has, or last had, the focus in this page, and null if
    // there was none. The choosers call this before they open, so that no text field keeps the
    // keyboard behind a sheet.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

// ---- Step 1 -----------------------------------------------------------------------------------

InstallmentSubmitPage0::InstallmentSubmitPage0(std::function<void(const Values &)> onNext, QWidget *parent)
    : BaseInstallmentSubmitPage(0, parent), m_onNext(std::move(onNext))
{
    setObjectName(QStringLiteral("installmentSubmitPage0"));
    // Read once when the step is built and used for both the picker and the row's text, so the two
    // agree on whether the start has a time of day.
    m_timeOn = CurrentUser::isLogin() && UserApiConfigs::isBillTimeOpen();
    content()->addWidget(gap(12));
    m_name = new PNTextField;
    m_name->setObjectName(QStringLiteral("installmentNameField"));
    auto *nameRow = new OptionEditItem(S::installment_title(), m_name,
                                       {.focusNode = m_name,
                                        .lengthLimit = kMaxName,
                                        .hintText = S::installment_title_hint(),
                                        .textInputType = KeyboardType::Text,
                                        .maxLine = 1});
    nameRow->setObjectName(QStringLiteral("installmentNameRow"));
    content()->addWidget(nameRow);
    // Only the rows that change with a choice live in this box. The name field stays outside, so
    // rebuilding the rows does not touch the text typed there.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    content()->addLayout(m_rowsBox);
    content()->addWidget(nextButton([this] { _onNext(); }));
    rebuildRows();
    startState();
}

void InstallmentSubmitPage0::rebuildRows()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(valueRow("installmentAccountRow", S::installment_from_account(), QString(),
                               m_asset ? m_asset->name.value_or(QString()) : S::common_to_select(), m_asset.has_value(),
                               [this] { _chooseAccount(); }));
    QString start = S::common_to_select();
    // The row shows the time down to the minute when times are on, else the day alone; m_start
    // holds the chosen moment as the picker gave it in both cases.
    if (m_start)
        start = m_timeOn ? time2DateTimeNoSecond(m_start->toSecsSinceEpoch()) : format2Date(m_start->date());
    column->addWidget(valueRow("installmentStartRow", S::installment_start_date(), S::installment_start_date_hint(),
                               start, m_start.has_value(), [this] { _chooseStart(); }));
    replaceIn(m_rowsBox, m_rows, box);
}

void InstallmentSubmitPage0::_chooseAccount()
{
    dropFocus();
    // The handle is made before the widget, because the widget's callback needs it to close the
    // sheet; show() brings the two together last.
    FormParts::SelfClosingSheet sheet;
    QPointer<InstallmentSubmitPage0> guard(this);
    auto *assets = new ChooseAssetSheetWidget(
        [guard, sheet](const std::optional<Asset> &asset) {
            sheet.close();
            // The sheet is closed by now in any case. Without an asset the earlier choice stands.
            if (!guard || !asset)
                return;
            guard->m_asset = asset;
            guard->rebuildRows();
        },
        {.assetType = 2,
         .canChooseNull = false,
         .choosedAssetId = m_asset ? m_asset->assetId.value_or(-1) : -1,
         .emptyHint = S::no_credit_asset_hint(),
         .title = S::choose_asset_for_credit()});
    sheet.show(this, assets);
}

void InstallmentSubmitPage0::_chooseStart()
{
    dropFocus();
    FormParts::SelfClosingSheet sheet;
    QPointer<InstallmentSubmitPage0> guard(this);
    auto *picker = new DatePickerWidget({.initialDate = m_start,
                                         .showTime = m_timeOn,
                                         .showQuickDays = true,
                                         .onConfirm =
                                             [guard, sheet](const QDateTime &chosen) {
                                                 sheet.close();
                                                 if (!guard)
                                                     return;
                                                 guard->m_start = chosen;
                                                 guard->rebuildRows();
                                             },
                                         .onCancel = [sheet] { sheet.close(); }});
    picker->setObjectName(QStringLiteral("installmentStartPicker"));
    sheet.show(this, picker, {.compatForPC = true});
}

void InstallmentSubmitPage0::_onNext()
{
    // A name of spaces alone counts as empty, and it is the trimmed name that goes into the plan.
    const QString name = m_name->text().trimmed();
    // The checks follow the order of the rows and stop at the first gap, so the user gets one
    // message at a time. The values passed on at the end are therefore complete, and the two
    // optionals can be read without a further test.
    if (name.isEmpty()) {
        toast(QStringLiteral("请输入名称"));
        m_name->setFocus();
        return;
    }
    if (!m_asset) {
        toast(QStringLiteral("请选择扣款账户"));
        return;
    }
    if (!m_start) {
        toast(QStringLiteral("请选择开始日期"));
        return;
    }
    if (m_onNext)
        m_onNext({name, *m_asset, *m_start});
}

// ---- Step 2 -----------------------------------------------------------------------------------

InstallmentSubmitPage1::InstallmentSubmitPage1(const QString &initialRemark, std::function<void(const Values &)> onNext,
                                               QWidget *parent)
    : BaseInstallmentSubmitPage(1, parent), m_onNext(std::move(onNext))
{
    setObjectName(QStringLiteral("installmentSubmitPage1"));
    content()->addWidget(gap(12));
    m_categoryBox = new QVBoxLayout;
    m_categoryBox->setContentsMargins(0, 0, 0, 0);
    content()->addLayout(m_categoryBox);
    rebuildCategoryRow();
    // With the setting off the row is not built, and m_billFlag keeps its initial value.
    if (UserApiConfigs::isBillFlagOpen()) {
        m_flagRow = new BillFlagSettingWidget(0, 0, [this](bool, int flag) { m_billFlag = flag; });
        content()->addWidget(m_flagRow);
    }
    m_remark = new PNTextField;
    m_remark->setObjectName(QStringLiteral("installmentRemarkField"));
    auto *remarkRow = new OptionEditItem(S::bill_remark_title(), m_remark,
                                         {.focusNode = m_remark,
                                          .lengthLimit = kMaxRemark,
                                          .hintText = S::common_click_to_input(),
                                          .textInputType = KeyboardType::Text,
                                          .maxLine = 1});
    remarkRow->setObjectName(QStringLiteral("installmentRemarkRow"));
    content()->addWidget(remarkRow);
    if (!initialRemark.isEmpty())
        m_remark->setText(initialRemark);

    m_imageRowBox = new QVBoxLayout;
    m_imageRowBox->setContentsMargins(0, 0, 0, 0);
    content()->addLayout(m_imageRowBox);
    m_imagePanel = new ImagePanelWidget;
    m_imagePanel->setObjectName(QStringLiteral("installmentImagePanel"));
    m_imagePanel->setVisible(false);
    // The row above the panel shows an indicator made from the panel's state, so it is rebuilt
    // whenever the images change.
    connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { rebuildImageRow(); });
    content()->addWidget(m_imagePanel);
    // The first call has to wait until the panel exists, since the indicator is built from it. The
    // row still stands above the panel, because its box was added to the layout earlier.
    rebuildImageRow();
    content()->addWidget(nextButton([this] { _onNext(); }));
    startState();
}

void InstallmentSubmitPage1::rebuildCategoryRow()
{
    replaceIn(m_categoryBox, m_categoryRow,
              valueRow("installmentCategoryRow", S::installment_bill_type(), QString(),
                       m_category ? m_category->name.value_or(QString()) : S::common_to_select(),
                       m_category.has_value(), [this] { _chooseCategory(); }));
}

void InstallmentSubmitPage1::rebuildImageRow()
{
    QWidget *row = new ListTileWithLongTrailing(
        {.title = S::bill_image_title(),
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(QStringLiteral("installmentImageRow"));
    replaceIn(m_imageRowBox, m_imageRow, row);
}

void InstallmentSubmitPage1::_toggleImagePanel()
{
    dropFocus();
    m_imageOpen = !m_imageOpen;
    m_imagePanel->setVisible(m_imageOpen);
    // The indicator gets the open state when it is built, so the row is made anew after
    // m_imageOpen has changed and not before.
    rebuildImageRow();
}

// Asks in two sheets, one after the other: first a book, then a category of that book. Only the
// second choice is kept; leaving either sheet without choosing changes nothing in this step.
void InstallmentSubmitPage1::_chooseCategory()
{
    dropFocus();
    FormParts::SelfClosingSheet sheet;
    QPointer<InstallmentSubmitPage1> guard(this);
    auto *books = new ChooseBookSheet(
        [guard, sheet](const Book &book) {
            sheet.close();
            if (!guard)
                return;
            // The first sheet is already closed here, so the category sheet gets a handle of its
            // own. A book without an id falls back to the default book.
            FormParts::SelfClosingSheet categorySheet;
            auto *categories = new ChooseCategorySheetWidget(
                S::choose_category(), book.bookid.value_or(Book::DEFAULT_BOOK_ID), 2, 0,
                [guard, categorySheet](const Category &category, const std::optional<Book> &) {
                    categorySheet.close();
                    if (guard)
                        guard->onCategoryChosen(category);
                });
            // The page is known to exist at this point, as the guard was checked earlier in the
            // same call; it is needed as the place to show the sheet.
            categorySheet.show(guard, categories);
        },
        S::title_choose_book(), -1);
    sheet.show(this, books);
}

void InstallmentSubmitPage1::onCategoryChosen(const Category &category)
{
    m_category = category;
    rebuildCategoryRow();
}

void InstallmentSubmitPage1::_onNext()
{
    if (!m_category) {
        toast(QStringLiteral("请选择账单分类"));
        return;
    }
    // The image keys are collected just below, so the step does not move on while the panel still
    // has images to prepare.
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        return;
    }
    if (m_onNext)
        m_onNext({*m_category, m_remark->text(), m_billFlag, m_imagePanel->getImageKeys()});
}

// ---- Step 3 -----------------------------------------------------------------------------------

InstallmentSubmitPage2::InstallmentSubmitPage2(Installment installment,
                                               std::function<void(const Installment &, bool)> save, QWidget *parent)
    : BaseInstallmentSubmitPage(2, parent), m_installment(std::move(installment)), m_save(std::move(save))
{
    setObjectName(QStringLiteral("installmentSubmitPage2"));
    content()->addWidget(gap(12));

    m_inCount = new PNSwitchWidget(true, [this](bool on) { m_inCountOn = on; });
    m_inCount->setObjectName(QStringLiteral("installmentInCountSwitch"));
    // A tap on the row clicks the switch instead of setting m_inCountOn itself, so both ways run
    // through the switch's callback and its look cannot differ from the value.
    auto *inCountRow = new PNListTile(
        {.title = S::installment_incount(), .trailing = m_inCount, .onTap = [this] { m_inCount->click(); }});
    inCountRow->setObjectName(QStringLiteral("installmentInCountRow"));
    content()->addWidget(withHint(inCountRow, S::installment_incount_tips(), "installmentInCountTips"));
    content()->addWidget(gap(12));

    m_money = new PNTextField;
    content()->addWidget(inputRow("installmentMoneyRow", S::installment_total_money(), QString(), m_money,
                                  QStringLiteral("0.00"), true, kMaxAmount));
    m_count = new PNTextField;
    content()->addWidget(inputRow("installmentCountRow", S::installment_total_count(), QString(), m_count,
                                  S::installment_count_hint(), false, kMaxCount));
    m_executed = new PNTextField;
    content()->addWidget(withHint(inputRow("installmentExecutedRow", S::installment_has_count(), QString(), m_executed,
                                           S::installment_count_hint(), false, kMaxCount),
                                  S::installment_has_count_hint(), "installmentExecutedHint"));
    const auto tipLabel = [](const char *name) {
        auto *tip = new StyledLabel(QString(), [] { return buildHintTextStyle(); });
        tip->setObjectName(QString::fromLatin1(name));
        tip->setTextFormat(Qt::PlainText);
        tip->setWordWrap(true);
        tip->setContentsMargins(16, 6, 16, 6);
        // Keeps a narrow strip between the rows while the tip has no text.
        tip->setMinimumHeight(12);
        return tip;
    };
    m_moneyTip = tipLabel("installmentMoneyTip");
    content()->addWidget(m_moneyTip);
    m_fee = new PNTextField;
    content()->addWidget(inputRow("installmentFeeRow", S::installment_total_fee(), QString(), m_fee,
                                  QStringLiteral("0.00"), true, kMaxAmount));
    m_feeTypeBox = new QVBoxLayout;
    m_feeTypeBox->setContentsMargins(0, 0, 0, 0);
    content()->addLayout(m_feeTypeBox);
    m_feeTip = tipLabel("installmentFeeTip");
    content()->addWidget(m_feeTip);
    m_leftTypeBox = new QVBoxLayout;
    m_leftTypeBox->setContentsMargins(0, 0, 0, 0);
    content()->addLayout(m_leftTypeBox);
    rebuildRuleRows();

    auto *buttons = new QWidget;
    // Kept as a member because revealSave() adds the save button below the plan button later.
    m_buttons = new QVBoxLayout(buttons);
    m_buttons->setContentsMargins(12, 24, 12, 24);
    m_buttons->setSpacing(12);
    auto *plan = new ProcessButton(S::installment_plan(), [this] { _showPlan(); },
                                   {.icon = PNIcons::asset(QStringLiteral("assets/icons/visibility.svg"))});
    plan->setObjectName(QStringLiteral("installmentPlanButton"));
    m_planButton = plan;
    m_buttons->addWidget(plan);
    content()->addWidget(buttons);

    // The executed count is left out because the tips are computed without it; they use the
    // principal, the total count, the fee and the two rules.
    for (PNTextField *field : {m_money, m_count, m_fee})
        connect(field, &PNTextField::edited, this, [this] { refreshTips(); });
    // The first call fills the tips for the empty fields; later ones come from edits and rule
    // changes.
    refreshTips();
    startState();
}

void InstallmentSubmitPage2::rebuildRuleRows()
{
    // The two rules are kept in the plan's data and not in widgets, so the rows can be rebuilt
    // from it at any time. A plan without data, or without a rule, gives an empty string to the
    // label function.
    const QString feetype = m_installment.data ? m_installment.data->feetype.value_or(QString()) : QString();
    const QString lefttype = m_installment.data ? m_installment.data->lefttype.value_or(QString()) : QString();
    replaceIn(m_feeTypeBox, m_feeTypeRow,
              valueRow("installmentFeeTypeRow", S::installment_fee_type(), QString(),
                       InstallmentForm::feeTypeLabel(feetype), true, [this] { _chooseFeeType(); }));
    replaceIn(m_leftTypeBox, m_leftTypeRow,
              withHint(valueRow("installmentLeftTypeRow", S::installment_left_type_title(), QString(),
                                InstallmentForm::leftTypeLabel(lefttype), true, [this] { _chooseLeftType(); }),
                       S::installment_left_type_tips(), "installmentLeftTypeTips"));
}

QString InstallmentSubmitPage2::moneyTipText() const
{
    return m_moneyTip->text();
}

QString InstallmentSubmitPage2::feeTipText() const
{
    return m_feeTip->text();
}

void InstallmentSubmitPage2::refreshTips()
{
    // The fields are read as they stand during typing, without messages. toInt() gives 0 for an
    // empty text, so the tip functions are also called with a count of 0 and have to cope with it.
    const double principal = string2Double(m_money->text().trimmed());
    const int count = m_count->text().trimmed().toInt();
    const double fee = string2Double(m_fee->text().trimmed());
    const QString feetype = m_installment.data ? m_installment.data->feetype.value_or(QString()) : QString();
    const QString lefttype = m_installment.data ? m_installment.data->lefttype.value_or(QString()) : QString();
    m_moneyTip->setText(InstallmentForm::moneyTip(principal, count, lefttype));
    m_feeTip->setText(InstallmentForm::feeTip(fee, count, feetype, lefttype));
}

void InstallmentSubmitPage2::_chooseFeeType()
{
    dropFocus();
    // The sheet answers with an index, so this list must keep the order of the labels below: index
    // 1 is "first" and goes with installment_fee_type_first. Being static, it can be used in the
    // callback without a capture.
    static const QStringList kValues = {QStringLiteral("ave"), QStringLiteral("first"), QStringLiteral("last")};
    FormParts::SelfClosingSheet sheet;
    QPointer<InstallmentSubmitPage2> guard(this);
    auto *options = new SimpleOptionListSheet(
        {S::installment_fee_type_average(), S::installment_fee_type_first(), S::installment_fee_type_last()},
        S::installment_fee_type(), [guard, sheet](int index, const QString &) {
            sheet.close();
            if (!guard || index < 0 || index >= kValues.size())
                return;
            // The plan's data is optional and is created here when the first rule is chosen
            // without it.
            if (!guard->m_installment.data)
                guard->m_installment.data = InstallmentData();
            guard->m_installment.data->feetype = kValues.at(index);
            // Both the row's label and the tips depend on the rule, so both are brought up to
            // date.
            guard->rebuildRuleRows();
            guard->refreshTips();
        });
    options->setObjectName(QStringLiteral("installmentFeeTypeSheet"));
    sheet.show(this, options);
}

void InstallmentSubmitPage2::_chooseLeftType()
{
    dropFocus();
    // Values, labels and hints are three lists tied by position: index 2 is "rndf", shown as
    // installment_left_round_first with the hint installment_left_round_first_tips. An entry added
    // or moved in one must be added or moved in the others.
    static const QStringList kValues = {QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("rndf"),
                                        QStringLiteral("rnd")};
    FormParts::SelfClosingSheet sheet;
    QPointer<InstallmentSubmitPage2> guard(this);
    auto *options = new SimpleOptionListSheet(
        {S::installment_left_ave_first(), S::installment_left_ave_last(), S::installment_left_round_first(),
         S::installment_left_round_last()},
        S::installment_left_type_title(),
        [guard, sheet](int index, const QString &) {
            sheet.close();
            if (!guard || index < 0 || index >= kValues.size())
                return;
            if (!guard->m_installment.data)
                guard->m_installment.data = InstallmentData();
            guard->m_installment.data->lefttype = kValues.at(index);
            guard->rebuildRuleRows();
            guard->refreshTips();
        },
        {.hints = {S::installment_left_ave_first_tips(), S::installment_left_ave_last_tips(),
                   S::installment_left_round_first_tips(), S::installment_left_round_last_tips()}});
    options->setObjectName(QStringLiteral("installmentLeftTypeSheet"));
    sheet.show(this, options);
}

// Checks the fields and, as each passes, writes it into m_installment. After a true result the
// preview and the save both work on what the fields say now. The first missing value stops it with
// a message.
bool InstallmentSubmitPage2::_preCheck()
{
    dropFocus();
    const double principal = string2Double(m_money->text().trimmed());
    // Written as a negation so that NaN is refused as well, since it compares false with
    // everything.
    if (!(principal > 0)) {
        toast(QStringLiteral("请输入分期总金额"));
        return false;
    }
    m_installment.totalMoney = principal;
    const int count = m_count->text().trimmed().toInt();
    if (count <= 0) {
        toast(QStringLiteral("请输入总期数"));
        return false;
    }
    m_installment.totalCount = count;
    // An empty field gives 0, meaning that no period has been executed yet, so this one needs no
    // message.
    m_installment.count = m_executed->text().trimmed().toInt();
    const double fee = string2Double(m_fee->text().trimmed());
    // A fee of 0 is accepted, unlike a principal of 0: a plan may be free of interest.
    if (fee >= 0)
        m_installment.totalFee = fee;
    return true;
}

void InstallmentSubmitPage2::_showPlan()
{
    if (!_preCheck())
        return;
    // The timer is made once, on the first preview that passes the checks. Opening the preview
    // again before it fires neither restarts the wait nor starts a second one. It runs while the
    // sheet is open, so the button appears on the page behind it.
    if (!m_saveButton && !m_revealTimer) {
        m_revealTimer = new QTimer(this);
        m_revealTimer->setSingleShot(true);
        m_revealTimer->setTimerType(Qt::PreciseTimer);
        connect(m_revealTimer, &QTimer::timeout, this, [this] { revealSave(); });
        m_revealTimer->start(kSaveRevealMs);
    }
    // The sheet gets a copy of the plan, so edits made later show only in a preview opened after
    // them.
    showSheet(this, new InstallmentPlanBillsSheet(m_installment));
}

void InstallmentSubmitPage2::revealSave()
{
    // Makes a repeated call harmless, so there is one save button at most.
    if (m_saveButton)
        return;
    m_saveButton =
        new ProcessButton(S::common_save(), [this] { _onSave(); }, {.loading = m_saving, .icon = PNIcons::check()});
    m_saveButton->setObjectName(QStringLiteral("installmentSaveButton"));
    m_buttons->addWidget(m_saveButton);
}

void InstallmentSubmitPage2::_onSave()
{
    // The checks run again because the fields can still be edited after the preview; this also
    // writes the latest values into the plan before the confirmation is shown.
    if (m_saving || !_preCheck())
        return;
    QPointer<InstallmentSubmitPage2> guard(this);
    showDialogReact(this, S::common_confirm(), S::installment_save_message(), {.confirmCallback = [guard] {
                        // Tested again at the moment of confirming: the page may have gone while
                        // the dialog was open, or a save may have begun.
                        if (!guard || guard->m_saving)
                            return;
                        // Set before the save is handed over, so a second confirmation finds
                        // m_saving true and does nothing.
                        guard->setSaving(true);
                        if (guard->m_save)
                            guard->m_save(guard->m_installment, guard->m_inCountOn);
                    }});
}

void InstallmentSubmitPage2::setSaving(bool saving)
{
    // The flag is kept apart from the button, as it blocks _onSave() by itself; the button only
    // shows it. The form sets it back to false after a failed submit, so that the user can try
    // again.
    m_saving = saving;
    if (m_saveButton)
        m_saveButton->setLoading(saving);
}

// ---- The form ---------------------------------------------------------------------------------

InstallmentSubmitPage::InstallmentSubmitPage(QWidget *parent)
    : QWidget(parent), m_installment(Installment::newInstance())
{
    setObjectName(QStringLiteral("installmentSubmitPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::installment_submit_title(), {.withDivider = false}));
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);
    showStep(0);
}

InstallmentSubmitPage::~InstallmentSubmitPage() = default;

void InstallmentSubmitPage::showStep(int step)
{
    m_step = step;
    // The old step is hidden at once but deleted later, because this method is called from a
    // callback of that very page. Deleting it here would destroy the object whose button handler
    // is still running.
    if (m_stepPage) {
        m_stepPage->hide();
        m_stepPage->deleteLater();
    }
    QPointer<InstallmentSubmitPage> guard(this);
    QWidget *page = nullptr;
    if (step == 0) {
        page = new InstallmentSubmitPage0([guard](const InstallmentSubmitPage0::Values &values) {
            if (!guard)
                return;
            guard->m_installment.startInSec = values.start.toSecsSinceEpoch();
            guard->m_installment.name = values.name;
            guard->m_installment.assetid = values.asset.assetId;
            guard->showStep(1);
        });
    } else if (step == 1) {
        const std::optional<InstallmentData> &data = m_installment.data;
        // The remark starts as the one in the plan's data, if there is one, else as the name from
        // step 1: a plan named "Phone" opens step 2 with "Phone" as its remark, free to be
        // changed.
        const QString remark = data && data->remark ? *data->remark : m_installment.name.value_or(QString());
        page = new InstallmentSubmitPage1(remark, [guard](const InstallmentSubmitPage1::Values &values) {
            if (!guard)
                return;
            // Starts from the data the plan already has, so values this step does not ask for,
            // such as the fee and remainder rules, are kept.
            InstallmentData data = guard->m_installment.data.value_or(InstallmentData());
            data.category = values.category;
            // A category without an id is stored as -1.
            data.cateid = values.category.id.value_or(-1);
            data.remark = values.remark;
            data.billflag = values.billFlag;
            data.images = values.images;
            guard->m_installment.data = data;
            guard->showStep(2);
        });
    } else {
        // The step edits a copy of the plan. The form learns of the amounts and rules only when
        // the save callback hands that copy back.
        page = new InstallmentSubmitPage2(m_installment, [guard](const Installment &installment, bool inCount) {
            if (guard)
                (void)guard->_doSave(installment, inCount);
        });
    }
    m_stepPage = page;
    m_body->addWidget(page);
}

// Takes the plan by value because the caller does not wait for the task: at the first wait control
// returns to the callback, and a reference could outlive the plan it points to.
QCoro::Task<> InstallmentSubmitPage::_doSave(Installment installment, bool inCount)
{
    // A second call during a submit ends here, so one plan is not sent twice at the same time.
    if (m_saving)
        co_return;
    m_saving = true;
    installment.userid = userIdOrEmpty();
    installment.inCount = inCount ? 1 : 0;
    // The form takes over the plan as it is being sent, so its own copy includes what step 3
    // added.
    m_installment = installment;
    // The page can be destroyed during each wait below, so the guard is tested before any member
    // is used again.
    QPointer<InstallmentSubmitPage> guard(this);
    const APIResult result = co_await InstallmentAPI::submit(userIdOrEmpty(), installment);
    if (!guard)
        co_return;
    m_saving = false;
    if (!isStateStarted())
        co_return; // the page closed meanwhile: nothing changes on the device
    // On failure nothing is stored and the page stays open with its input; only step 3's saving
    // state is lifted. The cast gives null if another step is on show.
    if (!result.isSuccess()) {
        if (auto *step = qobject_cast<InstallmentSubmitPage2 *>(m_stepPage.data()))
            step->setSaving(false);
        co_return;
    }
    const InstallmentSubmitBean *bean = result.dataAs<InstallmentSubmitBean>();
    // What is stored is the plan from the answer, not the one sent.
    if (bean && bean->install)
        InstallmentDao().insertOrReplace(*bean->install);
    QList<Bill> bills;
    if (bean) {
        // The list of bills and each entry in it may be missing; a missing list counts as empty
        // and missing entries are skipped.
        for (const std::optional<Bill> &bill : bean->bills.value_or(QList<std::optional<Bill>>())) {
            if (bill)
                bills << *bill;
        }
    }
    if (!bills.isEmpty()) {
        // The bills are saved before the events go out, so a listener that reads the device at
        // once finds them.
        BillDao().saveAll(bills);
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshForce));
        eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
        co_await refreshWidgetKit();
        if (!guard)
            co_return;
    }
    // Sent with or without new bills, as the plan list rereads the device on this event. It comes
    // after the plan was stored and before the page closes.
    eventBus().sendEvent(QString::fromLatin1(Events::installRefreshLoc));
    closeRoute(this);
}

void InstallmentSubmitPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
