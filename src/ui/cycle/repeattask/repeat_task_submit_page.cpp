/*
 * Edits one repeat task, new or existing, through a single form state, m_form. Tapping a row opens
 * a sheet or dialog whose callback changes m_form and calls rebuild(), which makes the rows and
 * buttons anew from it; the remark field, flag row and image panel sit outside that part and
 * survive. Saving turns the form into a task, sends it to the server and, after a successful
 * reply, stores the returned task and bills, sends the refresh events and closes the page.
 * Suspending and deleting likewise ask the server first and touch the local database afterwards.
 */
#include "ui/cycle/repeattask/repeat_task_submit_page.h"

#include "core/account/account_manager.h"
#include "core/bean/bill.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/config/user_api_configs.h"
#include "core/cycle/repeat_task_utils.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/db/repeat_task_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "core/network/api/repeat_task_api.h"
#include "core/network/parser/installment_parsers.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/cycle/repeattask/repeat_task_repeat_picker.h"
#include "ui/cycle/widget/bill_flag_setting_widget.h"
#include "ui/cycle/widget/bill_money_input_dialog.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Passed to the remark row as its length limit.
constexpr int kMaxRemark = 100;
const QColor kSuspendedColor(0xFF, 0x91, 0x38);

QString currentTimeText()
{
    return RepeatTaskForm::timeText(Clock::now().time());
}

QWidget *gap(int height)
{
    auto *space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

using FormParts::valueStyle;
} // namespace

// The form is filled from the task before any widget is made, because the remark, flag row and
// image panel take their first values from it. Without a task the page starts from an empty form
// and has no delete action.
RepeatTaskSubmitPage::RepeatTaskSubmitPage(std::optional<RepeatTask> task, QWidget *parent)
    : QWidget(parent), m_task(std::move(task))
{
    setObjectName(QStringLiteral("repeatTaskSubmitPage"));
    if (m_task)
        m_form = RepeatTaskForm::fromTask(*m_task);
    // Both switches are read once, so a change in the settings does not affect a page that is
    // already open.
    m_timeOn = UserApiConfigs::isBillTimeOpen();
    m_flagOn = UserApiConfigs::isBillFlagOpen();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppTheme::AppBarOptions bar;
    if (m_task) {
        m_deleteAction = PNAppBar::buildSimpleBarAction([this] { _startDelete(); }, {.title = S::common_delete()});
        m_deleteAction->setObjectName(QStringLiteral("repeatDeleteAction"));
        bar.actions << m_deleteAction;
    }
    layout->addWidget(AppTheme::buildAppBar(S::repeattask_list_title(), bar));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("repeatTaskBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty slot for the rows that rebuild() replaces. Keeping it in its own layout holds their
    // place above the remark.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);

    // The remark keeps its text and focus across rebuilds.
    m_remark = new PNTextField;
    m_remark->setObjectName(QStringLiteral("repeatRemarkField"));
    auto *remarkRow = new OptionEditItem(S::bill_remark_title(), m_remark,
                                         {.focusNode = m_remark,
                                          .lengthLimit = kMaxRemark,
                                          .hintText = S::common_click_to_input(),
                                          .textInputType = KeyboardType::Text,
                                          .maxLine = 1});
    remarkRow->setObjectName(QStringLiteral("repeatRemarkRow"));
    column->addWidget(remarkRow);
    m_remark->setText(m_form.remark);

    if (m_flagOn) {
        // The flag row is made once and kept. When the feature is off m_flagRow is not created,
        // which is why rebuild() tests it.
        m_flagRow = new BillFlagSettingWidget(m_form.billFlag, m_form.type, [this](bool, int flag) {
            m_form.billFlag = flag;
            rebuild();
        });
        column->addWidget(m_flagRow);
    }

    // The images: a row that opens or closes the panel under it; the panel exists while closed.
    m_imageRowBox = new QVBoxLayout;
    m_imageRowBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_imageRowBox);
    // Images already on the task enter the panel as stored items by their keys. A task without
    // data or images starts with an empty panel.
    QList<FileItemPtr> initialImages;
    if (m_task && m_task->data && m_task->data->images) {
        for (const QString &key : *m_task->data->images)
            initialImages << FileItem::stored(key);
    }
    m_imagePanel = new ImagePanelWidget(initialImages);
    m_imagePanel->setObjectName(QStringLiteral("repeatImagePanel"));
    m_imagePanel->setVisible(false);
    // Adding or removing a picture changes just the indicator in the image row, so that row is
    // rebuilt alone.
    connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { rebuildImageRow(); });
    column->addWidget(m_imagePanel);
    // Has to follow the creation of the panel, because the row's indicator is built from it.
    rebuildImageRow();

    m_buttonsBox = new QVBoxLayout;
    m_buttonsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_buttonsBox);
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
    // Comes last because it fills m_rowsBox and m_buttonsBox and updates the flag row, all of
    // which must exist by now.
    rebuild();
}

RepeatTaskSubmitPage::~RepeatTaskSubmitPage() = default;

// A new task has nothing to look up. For an existing one the lookups wait for kLoadDelayMs and are
// dropped if the page is destroyed or its state is no longer started by then.
void RepeatTaskSubmitPage::onStateStarted()
{
    if (!m_task)
        return;
    QPointer<RepeatTaskSubmitPage> guard(this);
    QTimer::singleShot(kLoadDelayMs, this, [guard] {
        if (guard && guard->isStateStarted())
            guard->loadRelations();
    });
}

// Turns the ids saved in the task into the book, category and assets that the rows show. There is
// no co_await in the body, so once started it runs through without a pause.
QCoro::Task<> RepeatTaskSubmitPage::loadRelations()
{
    if (!m_task || !m_task->data)
        co_return;
    const RepeatTaskData d = *m_task->data;
    // A task without a book id belongs to the default book.
    const qint64 bookId = d.bookid.value_or(Book::DEFAULT_BOOK_ID);
    m_form.book = BookDao().findById(bookId);
    // A category the form already holds is kept. An id that is absent or 0 means none was saved,
    // so no lookup is made; the asset ids below follow the same rule.
    if (!m_form.category && d.cateid.value_or(0) > 0)
        m_form.category = CategoryDao().findById(*d.cateid);
    if (d.fromid.value_or(0) > 0)
        m_form.fromAsset = AssetDao().findById(*d.fromid);
    // The receiving account matters for transfer types alone, so a target id on another type is
    // ignored.
    if (RepeatTaskForm::isTransferType(m_form.type) && d.targetid.value_or(0) > 0)
        m_form.toAsset = AssetDao().findById(*d.targetid);
    m_loaded = true;
    rebuild();
    co_return;
}

// The same account row serves several roles: for income it names where the money arrives, for
// transfers where it leaves, and for the remaining types what is charged.
QString RepeatTaskSubmitPage::fromAccountTitle(int type)
{
    if (type == Bill::INCOME)
        return S::repeattask_target_account();
    if (RepeatTaskForm::isTransferType(type))
        return S::repeattask_out_account();
    return S::repeattask_from_account();
}

QWidget *RepeatTaskSubmitPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

// Relies on the naming rule that a row's value widget is called after the row with "Value" added,
// such as "repeatBookRowValue".
QString RepeatTaskSubmitPage::rowValue(const char *name) const
{
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

// Redraws what depends on m_form, m_task and the busy flags. Callers change those first; a change
// without this call stays invisible. The remark text is not read here, so typing needs no rebuild.
void RepeatTaskSubmitPage::rebuild()
{
    FormParts::retire(m_rows);
    m_rows = buildRows();
    m_rowsBox->addWidget(m_rows);
    if (m_flagRow)
        m_flagRow->setBillType(m_form.type);
    FormParts::retire(m_buttons);
    m_buttons = buildButtons();
    m_buttonsBox->addWidget(m_buttons);
}

// Builds the rows from top to bottom: the schedule, then the book and type, then accounts and
// money, and last the time. A handler opens a chooser and leaves it to that chooser to change the
// form.
QWidget *RepeatTaskSubmitPage::buildRows()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString toSelect = S::common_to_select();
    // This helper captures by reference and is used inside this function alone. The tap handlers
    // passed to it live longer, so they capture this and no locals.
    const auto longRow = [&](const char *name, const QString &title, const QString &subtitle, const QString &value,
                             bool chosen, std::function<void()> onTap) {
        auto *row = FormParts::valueRow(name, title, subtitle, value, chosen, std::move(onTap));
        column->addWidget(row);
        return row;
    };

    // The schedule.
    column->addWidget(gap(12));
    // An empty start text counts as not chosen, the same as none.
    const bool hasStart = m_form.start && !m_form.start->isEmpty();
    longRow("repeatStartRow", S::repeattask_start_date(), S::repeattask_start_date_hint(),
            hasStart ? *m_form.start : toSelect, hasStart, [this] { _chooseStartDate(); });
    longRow("repeatRuleRow", S::repeattask_repeat(), QString(),
            m_form.repeat ? getRepeatDescription(m_form.repeat) : toSelect, m_form.repeat.has_value(),
            [this] { _chooseRepeat(); });
    // The end row counts as chosen even when m_form.end is empty, because no end is a real choice:
    // the task never ends. The extra line about the end date appears for a date end whose count is
    // below 1.
    longRow("repeatEndRow", S::repeattask_end(),
            m_form.end && m_form.end->byDate() && m_form.end->count < 1 ? S::repeattaks_end_by_date_include()
                                                                        : QString(),
            getRepeatEnd(m_form.end), true, [this] { _chooseEnd(); });
    column->addWidget(gap(12));

    // The template.
    longRow("repeatBookRow", S::repeattask_book(), QString(),
            m_form.book ? m_form.book->name.value_or(QString()) : toSelect, m_form.book.has_value(),
            [this] { _chooseBook(); });
    // A negative type means none has been chosen. Otherwise the row shows the type's title, with a
    // dash and the category name added when there is a category.
    QString typeText = toSelect;
    if (m_form.type >= 0) {
        typeText = Bill::getBillTitle(m_form.type, false);
        if (m_form.category)
            typeText += QLatin1Char('-') + m_form.category->name.value_or(QString());
    }
    longRow("repeatTypeRow", S::repeattask_type_and_category(), QString(), typeText, m_form.type >= 0,
            [this] { _chooseType(); });
    column->addWidget(gap(12));

    column->addWidget(buildAccountRow(false));
    // The second account row exists for transfer types alone; other types have one account.
    if (RepeatTaskForm::isTransferType(m_form.type))
        column->addWidget(buildAccountRow(true));

    // The amount takes its sign from the paying account. Without an account an empty currency code
    // is passed to the lookup.
    const QString sign = CurrencySigns::getCurrencySign(m_form.fromAsset ? m_form.fromAsset->currency() : QString());
    longRow("repeatMoneyRow", S::repeattask_money(), QString(), formatMoney(m_form.total, {.currencySign = sign}), true,
            [this] { _inputMoney(); });
    const QString moneyHint = RepeatTaskForm::getMoneyHintText(m_form.type, m_form.total, m_form.fee, sign);
    if (!moneyHint.isEmpty()) {
        QString text = moneyHint;
        // The currency hint goes on a second line under the money hint, so it appears just when
        // there is a money hint to follow.
        const QString currencyHint = RepeatTaskForm::getMultipleCurrencyHint(m_form.fromAsset, m_form.toAsset,
                                                                             UserApiConfigs::getBaseCurrency());
        if (!currencyHint.isEmpty())
            text += QLatin1Char('\n') + currencyHint;
        auto *hint = new StyledLabel(text, [] { return ThemeManager::current().textTheme.bodySmall; });
        hint->setObjectName(QStringLiteral("repeatMoneyHint"));
        hint->setAlignment(Qt::AlignRight);
        hint->setWordWrap(true);
        hint->setContentsMargins(16, 6, 16, 6);
        column->addWidget(hint);
    }
    column->addWidget(gap(12));
    // With bill times switched off in the settings there is no time row; _onSave() then fills an
    // empty time with the current one.
    if (m_timeOn) {
        const bool hasTime = m_form.time && !m_form.time->isEmpty();
        longRow("repeatTimeRow", S::bill_time(), QString(), hasTime ? *m_form.time : toSelect, hasTime,
                [this] { _chooseTime(); });
    }
    return box;
}

// Builds both the paying and the receiving row, so the two differ just by the flag: which asset,
// title, name and amount they use.
QWidget *RepeatTaskSubmitPage::buildAccountRow(bool receiving)
{
    const std::optional<Asset> &asset = receiving ? m_form.toAsset : m_form.fromAsset;
    const QString title = receiving ? S::repeattask_in_account() : fromAccountTitle(m_form.type);
    const char *name = receiving ? "repeatToRow" : "repeatFromRow";
    QList<QWidget *> trailing;
    auto *value = new QWidget;
    value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    auto *valueRow = new QHBoxLayout(value);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(0);
    // Without an account the row shows the prompt and no amount, even if a total has been entered.
    if (!asset) {
        valueRow->addWidget(new ElidedLabel(
                                S::common_to_select(), [] { return valueStyle(false); }, Qt::AlignRight),
                            1);
    } else {
        valueRow->addWidget(new ElidedLabel(
                                asset->name.value_or(QString()), [] { return valueStyle(true); }, Qt::AlignRight),
                            1);
        // The pair holds what leaves one side and what reaches the other, worked out from total
        // and fee; each row takes its own half. An amount of 0 is not shown.
        const auto [out, in] = RepeatTaskForm::getMoneyForAsset(m_form.type, m_form.total, m_form.fee);
        const double amount = receiving ? in : out;
        if (amount != 0) {
            // The receiving row shows a plus, and so does the single row of an income; the rest
            // show a minus. Text and colour follow the same flag, so a spend reads "(-…)" in the
            // spend colour.
            const bool plus = receiving || m_form.type == Bill::INCOME;
            const QString sign = CurrencySigns::getCurrencySign(asset->currency());
            const QString text = QLatin1Char('(') + (plus ? QStringLiteral("+") : QStringLiteral("-")) +
                                 formatMoney(amount, {.currencySign = sign}) + QLatin1Char(')');
            const int colorType = plus ? Bill::INCOME : Bill::SPEND;
            // The lambda captures the kind and not the colour, so the colour is looked up when the
            // style is asked for.
            auto *money = new StyledLabel(text, [colorType] {
                return ThemeManager::current().textTheme.bodyMedium.withColor(getBillColor(colorType));
            });
            money->setObjectName(QString::fromLatin1(name) + QStringLiteral("Amount"));
            valueRow->addWidget(money);
        }
    }
    value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    trailing << value << buildArrowIndicator();
    auto *row = new ListTileWithLongTrailing(
        {.title = title, .onTap = [this, receiving] { _chooseAccount(receiving); }, .trailingWidgets = trailing});
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

QWidget *RepeatTaskSubmitPage::buildButtons()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 24, 12, 24);
    row->setSpacing(12);
    // Cleared first so that the pointer does not keep the retired button. It stays null for a new
    // task, which cannot be suspended before it has been saved.
    m_suspendButton = nullptr;
    if (m_task) {
        // Status 0 means suspended. The button then shows the suspended label in its own colour;
        // otherwise it offers to suspend.
        const bool suspended = m_task->status == 0;
        ProcessButtonOptions options;
        options.loading = m_toggling;
        options.bgColor = suspended ? kSuspendedColor : ThemeManager::current().scheme.secondary;
        options.fullWidth = false;
        m_suspendButton = new ProcessButton(
            suspended ? S::status_suspend() : S::repeattask_suspend(), [this] { _startToggle(); }, options);
        m_suspendButton->setObjectName(QStringLiteral("repeatSuspendButton"));
        m_suspendButton->setMinimumButtonSize(QSize(96, 36));
        row->addWidget(m_suspendButton);
    }
    // The loading state comes from m_saving when the button is made, so _onSave() has to rebuild
    // after setting and after clearing that flag.
    m_saveButton = new ProcessButton(S::common_save(), [this] { _onSave(); }, {.loading = m_saving});
    m_saveButton->setObjectName(QStringLiteral("repeatSaveButton"));
    row->addWidget(m_saveButton, 1);
    return box;
}

// Replaces just the image row. The indicator is made from the panel and m_imageOpen, so both must
// be up to date before the call.
void RepeatTaskSubmitPage::rebuildImageRow()
{
    FormParts::retire(m_imageRow);
    auto *row = new ListTileWithLongTrailing(
        {.title = S::bill_image_title(),
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(QStringLiteral("repeatImageRow"));
    m_imageRow = row;
    m_imageRowBox->addWidget(row);
}

void RepeatTaskSubmitPage::_toggleImagePanel()
{
    dropRemarkFocus();
    // The flag changes first, because the panel's visibility and the new row are both taken from
    // it. Closing just hides the panel, so its images stay and are still saved.
    m_imageOpen = !m_imageOpen;
    m_imagePanel->setVisible(m_imageOpen);
    rebuildImageRow();
}

// Called before a sheet or dialog opens, so the remark field does not hold the keyboard focus
// underneath it.
void RepeatTaskSubmitPage::dropRemarkFocus()
{
    if (m_remark->hasFocus())
        m_remark->clearFocus();
}

void RepeatTaskSubmitPage::_chooseStartDate()
{
    dropRemarkFocus();
    const QDateTime now = Clock::now();
    // The last day on offer is 1 January of next year. It lies after now, which std::clamp() below
    // needs for a valid range.
    const QDateTime last = Clock::localDateTime(QDate(now.date().year() + 1, 1, 1));
    QDateTime initial = now;
    if (m_form.start) {
        const QDate start = QDate::fromString(*m_form.start, QStringLiteral("yyyy-MM-dd"));
        // A start text that does not parse as year-month-day is passed over, and the picker opens
        // on today.
        if (start.isValid())
            initial = Clock::localDateTime(start);
    }
    initial = std::clamp(initial, now, last); // a past start keeps its value until a new one is picked
    // The callbacks take copies of this object before show() is called, so their close() relies on
    // the copies sharing one state.
    FormParts::SelfClosingSheet sheet;
    auto *picker = new DatePickerWidget({.initialDate = initial,
                                         .showQuickDays = true,
                                         .onConfirm =
                                             [this, sheet](const QDateTime &chosen) {
                                                 sheet.close();
                                                 // Just the date part is kept, as text; the time of
                                                 // day has its own field in the form.
                                                 m_form.start = format2Date(chosen.date());
                                                 rebuild();
                                             },
                                         .onCancel = [sheet] { sheet.close(); },
                                         .firstDate = now,
                                         .lastDate = last});
    picker->setObjectName(QStringLiteral("repeatStartPicker"));
    sheet.show(this, picker, {.compatForPC = true});
}

void RepeatTaskSubmitPage::_chooseRepeat()
{
    dropRemarkFocus();
    // The picker starts from the current rule and reports back on confirm. The whole rule is
    // replaced, so no values of the former type are left behind; a daily rule may come without
    // values.
    RepeatTaskRepeatPicker::show(this, m_form.repeat,
                                 [this](const QString &type, const std::optional<QJsonArray> &values) {
                                     RepeatConfig config;
                                     config.type = type;
                                     config.value = values;
                                     m_form.repeat = config;
                                     rebuild();
                                 });
}

void RepeatTaskSubmitPage::_chooseEnd()
{
    dropRemarkFocus();
    FormParts::SelfClosingSheet sheet;
    auto *options = new SimpleOptionListSheet(
        {S::repeattask_end_never(), S::repeattask_end_by_date(), S::repeattask_end_by_count()}, S::repeattask_end(),
        [this, sheet](int index, const QString &) {
            // This sheet closes before the next one opens. "Never" takes effect at once, while the
            // other two change the form after their own input has been confirmed, so leaving them
            // early keeps the former end.
            sheet.close();
            if (index == 0) {
                m_form.end.reset();
                rebuild();
            } else if (index == 1) {
                _chooseEndDate();
            } else {
                _chooseEndCount();
            }
        });
    options->setObjectName(QStringLiteral("repeatEndSheet"));
    sheet.show(this, options);
}

void RepeatTaskSubmitPage::_chooseEndDate()
{
    const QDateTime now = Clock::now();
    // An end date may lie up to 1 January a hundred years from the current year.
    const QDateTime last = Clock::localDateTime(QDate(now.date().year() + 100, 1, 1));
    QDateTime initial = now;
    if (m_form.end && m_form.end->date) {
        const QDate date = QDate::fromString(*m_form.end->date, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            initial = Clock::localDateTime(date);
    }
    // An end date that has already passed opens the picker on today, since earlier days lie
    // outside the allowed range.
    initial = std::clamp(initial, now, last);
    FormParts::SelfClosingSheet sheet;
    auto *picker = new DatePickerWidget({.initialDate = initial,
                                         .onConfirm =
                                             [this, sheet](const QDateTime &chosen) {
                                                 sheet.close();
                                                 // A fresh RepeatEnd replaces the old one, so a
                                                 // former count is not carried along. The count of -1
                                                 // is below 1, as the end row's extra line requires.
                                                 RepeatEnd end;
                                                 end.date = format2Date(chosen.date());
                                                 end.count = -1;
                                                 m_form.end = end;
                                                 rebuild();
                                             },
                                         .onCancel = [sheet] { sheet.close(); },
                                         .firstDate = now,
                                         .lastDate = last});
    picker->setObjectName(QStringLiteral("repeatEndDatePicker"));
    sheet.show(this, picker, {.compatForPC = true});
}

void RepeatTaskSubmitPage::_chooseEndCount()
{
    // The dialog's callback may run after the page is gone, so it goes through a guarded pointer
    // and not through this.
    QPointer<RepeatTaskSubmitPage> guard(this);
    TextFieldAlertOptions options;
    options.keyboardType = KeyboardType::Number;
    options.inputFormatters << std::make_shared<DigitsOnlyFormatter>();
    showTextFieldAlertDialog(
        this, S::repeattask_end_by_count(), QString(), QString(),
        [guard](const QString &text) {
            if (guard)
                guard->onEndCountEntered(text);
        },
        options);
}

void RepeatTaskSubmitPage::onEndCountEntered(const QString &text)
{
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    // Empty text, 0 and a number too large for an int are refused with the same message. The
    // digits-only formatter does not rule these out, so the check is needed; the former end stays.
    if (!ok || count <= 0) {
        toast(QStringLiteral("请输入结束次数"));
        return;
    }
    // An end by count sets no date, the counterpart of _chooseEndDate(); the form holds one kind
    // of end at a time.
    RepeatEnd end;
    end.count = count;
    m_form.end = end;
    rebuild();
}

void RepeatTaskSubmitPage::_chooseBook()
{
    dropRemarkFocus();
    FormParts::SelfClosingSheet sheet;
    auto *books = new ChooseBookSheet(
        [this, sheet](const Book &book) {
            sheet.close();
            m_form.book = book;
            rebuild();
        },
        S::title_choose_book(), -1);
    sheet.show(this, books);
}

void RepeatTaskSubmitPage::_chooseType()
{
    // Categories belong to a book, and a non-transfer type leads straight on to the category
    // sheet, so the book has to be known first.
    if (!m_form.book) {
        toast(S::repeattask_book_first());
        return;
    }
    dropRemarkFocus();
    // The order must match the labels given to the sheet below, since the chosen index is looked
    // up here. Being static, the list can be used in the callback without a capture.
    static const QList<int> kTypes{Bill::SPEND, Bill::INCOME, Bill::BAOXIAO, Bill::TRANSFER, Bill::CREDIT_REPAY};
    FormParts::SelfClosingSheet sheet;
    auto *options =
        new SimpleOptionListSheet({S::spend(), S::income(), S::baoxiao(), S::tranfser(), S::credit_huankuan()},
                                  S::str_type(), [this, sheet](int index, const QString &) {
                                      sheet.close();
                                      if (index >= 0 && index < kTypes.size())
                                          onTypeChosen(kTypes[index]);
                                  });
    options->setObjectName(QStringLiteral("repeatTypeSheet"));
    sheet.show(this, options);
}

// Stores the type and removes what does not fit it. Types other than transfers lose the receiving
// account and a positive fee and go on to choose a category; transfers lose the category and are
// done.
void RepeatTaskSubmitPage::onTypeChosen(int type)
{
    m_form.type = type;
    if (!RepeatTaskForm::isTransferType(type)) {
        m_form.toAsset.reset();
        if (m_form.fee > 0)
            m_form.fee = 0;
        // Rebuilding before the category sheet opens means the rows already fit the new type, even
        // if the user leaves that sheet without a choice.
        rebuild();
        _chooseCategory();
        return;
    }
    m_form.category.reset();
    rebuild();
}

void RepeatTaskSubmitPage::_chooseCategory()
{
    // Without a book, or with one that has no id, the categories of the default book are shown.
    const qint64 bookId = m_form.book ? m_form.book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
    // Income has its own set of categories, asked for with 1; the other types use 0.
    const int categoryType = m_form.type == Bill::INCOME ? 1 : 0;
    FormParts::SelfClosingSheet sheet;
    auto *categories =
        new ChooseCategorySheetWidget(S::choose_category(), bookId, 2, categoryType,
                                      [this, sheet](const Category &category, const std::optional<Book> &) {
                                          sheet.close();
                                          m_form.category = category;
                                          rebuild();
                                      });
    sheet.show(this, categories);
}

void RepeatTaskSubmitPage::_chooseAccount(bool receiving)
{
    dropRemarkFocus();
    const std::optional<Asset> &current = receiving ? m_form.toAsset : m_form.fromAsset;
    FormParts::SelfClosingSheet sheet;
    auto *assets = new ChooseAssetSheetWidget(
        [this, sheet, receiving](const std::optional<Asset> &asset) {
            sheet.close();
            onAccountChosen(receiving, asset);
        },
        {.canChooseNull = !RepeatTaskForm::isTransferType(m_form.type),
         .choosedAssetId = current ? current->assetId.value_or(-1) : -1,
         .title = receiving ? S::repeattask_in_account() : fromAccountTitle(m_form.type)});
    sheet.show(this, assets);
}

// Refuses the same account on both sides and leaves the form as it was. No account at all passes
// the check and clears the choice. For types other than transfers the other side is usually empty,
// because onTypeChosen() resets the receiving account.
void RepeatTaskSubmitPage::onAccountChosen(bool receiving, const std::optional<Asset> &asset)
{
    const std::optional<Asset> &other = receiving ? m_form.fromAsset : m_form.toAsset;
    if (asset && other && asset->assetId == other->assetId) {
        toast(S::repeattask_account_error_same());
        return;
    }
    (receiving ? m_form.toAsset : m_form.fromAsset) = asset;
    rebuild();
}

void RepeatTaskSubmitPage::_inputMoney()
{
    dropRemarkFocus();
    QPointer<RepeatTaskSubmitPage> guard(this);
    // The pair is total first and fee second, both going in and coming back. Both are replaced
    // together, so the account rows work out their amounts from matching numbers.
    BillMoneyInputDialog::show(this, m_form.type, {m_form.total, m_form.fee},
                               [guard](const BillMoneyInputDialog::MoneyPair &money) {
                                   if (!guard)
                                       return;
                                   guard->m_form.total = money.first;
                                   guard->m_form.fee = money.second;
                                   guard->rebuild();
                               });
}

void RepeatTaskSubmitPage::_chooseTime()
{
    dropRemarkFocus();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("repeatTimeSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *wheel = new PNTimeWheel(Clock::now().time());
    wheel->setObjectName(QStringLiteral("repeatTimeWheel"));
    column->addWidget(wheel);
    QPointer<RepeatTaskSubmitPage> guard(this);
    // With content as the context object the connection ends with the sheet. The page is reached
    // through the guard, because the sheet could outlive it.
    connect(wheel, &PNTimeWheel::timeChanged, content, [guard](const QTime &time) {
        if (guard)
            guard->m_form.time = RepeatTaskForm::timeText(time);
    });
    QPointer<QWidget> sheet(content);
    // The sheet is closed before the page is checked, so it goes away even if the page no longer
    // exists. Both pointers turn null when their widgets are deleted.
    auto *confirm = new PNSecondaryButton({.text = S::common_confirm(), .onPressed = [guard, sheet] {
                                               if (sheet)
                                                   closeRoute(sheet);
                                               if (!guard)
                                                   return;
                                               // If the form still has no time, because the wheel
                                               // reported no change, confirming takes the current
                                               // time.
                                               if (!guard->m_form.time || guard->m_form.time->isEmpty())
                                                   guard->m_form.time = currentTimeText();
                                               guard->rebuild();
                                           }});
    confirm->setObjectName(QStringLiteral("repeatTimeConfirm"));
    column->addWidget(confirm);
    showSheet(this, content);
}

// Collects the fields that live in widgets, has the task built and checked, and sends it. Local
// data changes just after a successful reply that contains the task.
QCoro::Task<> RepeatTaskSubmitPage::_onSave()
{
    // A second tap while a request is under way does nothing, so the task is not sent twice.
    if (m_saving)
        co_return;
    m_form.remark = m_remark->text();
    // The keys of the images already in the store (waiting or uploading ones are left out);
    // none for an empty panel.
    m_form.images = m_imagePanel->getImageKeys();
    // Read once and used both for building the task and for the form, so the two agree even if the
    // minute changes in between.
    const QString nowTime = currentTimeText();
    const RepeatTaskBuildResult built =
        RepeatTaskForm::buildTask(m_form, m_task, Clock::nowSeconds(), AccountManager::instance().userId(), nowTime);
    // Without a task the form is not ready: the reason is shown and nothing is sent or marked as
    // saving.
    if (!built.task) {
        toast(built.error);
        co_return;
    }
    if (!m_form.time || m_form.time->isEmpty())
        m_form.time = nowTime;
    // Set before the rebuild, so the new save button shows as loading during the request.
    m_saving = true;
    rebuild();
    QPointer<RepeatTaskSubmitPage> guard(this);
    const APIResult result = co_await RepeatTaskAPI::submit(AccountManager::instance().userId(), *built.task);
    // The page may have been destroyed during the wait, while this coroutine still runs. Members
    // can be used again just after this check.
    if (!guard)
        co_return;
    m_saving = false;
    if (!isStateStarted())
        co_return; // the page closed meanwhile: nothing changes on the device
    rebuild();
    // After a failed request the page stays open with its entries, and the save button works
    // again.
    if (!result.isSuccess())
        co_return;
    const RepeatTaskSubmitBean *bean = result.dataAs<RepeatTaskSubmitBean>();
    if (!bean || !bean->task) {
        qWarning().noquote() << "========= the saved repeat task is missing from the reply";
        co_return;
    }
    // The task from the reply is stored, not the one that was sent, so the local copy holds what
    // the server returned.
    RepeatTaskDao().insertOrReplace(*bean->task);
    QList<Bill> bills;
    // Entries of the reply's list can be empty and are skipped. A missing list counts as no bills.
    for (const std::optional<Bill> &bill : bean->bills.value_or(QList<std::optional<Bill>>())) {
        if (bill)
            bills << *bill;
    }
    if (!bills.isEmpty()) {
        // The bills are saved before the events go out, so listeners that read the database find
        // them there.
        BillDao().saveAll(bills);
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshForce));
        eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
        refreshWidgetKit();
    }
    eventBus().sendEvent(QString::fromLatin1(Events::repeattaskRefreshLoc));
    // The guard is tested again because listeners run during the events above and could have
    // closed the page.
    if (guard)
        closeRoute(this);
}

void RepeatTaskSubmitPage::_startToggle()
{
    if (m_toggling || !m_task)
        return;
    // Just suspending a running task, status 1, asks for confirmation. Resuming starts right away.
    if (m_task->status != 1) {
        _toggle();
        return;
    }
    dropRemarkFocus();
    QPointer<RepeatTaskSubmitPage> guard(this);
    showDialogReact(this, S::common_tips(), S::repeattask_suspend_confirm(), {.confirmCallback = [guard] {
                        if (guard)
                            guard->_toggle();
                    }});
}

QCoro::Task<> RepeatTaskSubmitPage::_toggle()
{
    // m_toggling is tested again here because the confirmation may come some time after
    // _startToggle() made its check. A task without an id cannot be named to the server.
    if (m_toggling || !m_task || !m_task->taskId)
        co_return;
    m_toggling = true;
    rebuild();
    QPointer<RepeatTaskSubmitPage> guard(this);
    const APIResult result = co_await RepeatTaskAPI::toggle(AccountManager::instance().userId(), *m_task->taskId);
    if (!guard)
        co_return;
    m_toggling = false;
    if (!isStateStarted())
        co_return;
    if (result.isSuccess()) {
        // The status is flipped on the local copy, 0 to 1 and anything else to 0, and that copy is
        // stored. From the reply just the bills are used.
        m_task->status = m_task->status == 0 ? 1 : 0;
        RepeatTaskDao().insertOrReplace(*m_task);
        const RepeatTaskSubmitBean *bean = result.dataAs<RepeatTaskSubmitBean>();
        QList<Bill> bills;
        if (bean) {
            for (const std::optional<Bill> &bill : bean->bills.value_or(QList<std::optional<Bill>>())) {
                if (bill)
                    bills << *bill;
            }
        }
        // A toggle can bring new bills. The bill and asset events are sent just in that case, the
        // task list event after each success.
        if (!bills.isEmpty()) {
            BillDao().saveAll(bills);
            eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshForce));
            eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
        }
        eventBus().sendEvent(QString::fromLatin1(Events::repeattaskRefreshLoc));
    }
    // Runs after success and failure alike: it ends the loading state and, after success, shows
    // the new status.
    if (guard)
        rebuild();
}

void RepeatTaskSubmitPage::_startDelete()
{
    if (!m_task)
        return;
    QPointer<RepeatTaskSubmitPage> guard(this);
    // Deleting is confirmed first, in the theme's error colour. The guard covers the page closing
    // while the dialog is open.
    showDialogReact(this, S::common_tips(), S::repeattask_delete_confirm(),
                    {.confirmCallback =
                         [guard] {
                             if (guard)
                                 guard->_doDelete();
                         },
                     .themeColor = ThemeManager::current().scheme.error});
}

QCoro::Task<> RepeatTaskSubmitPage::_doDelete()
{
    if (!m_task || !m_task->taskId)
        co_return;
    // Copied before the wait, so the later local delete does not have to read the task again.
    const qint64 id = *m_task->taskId;
    RouteHandle loading = showLoadingDialog(this, false);
    QPointer<RepeatTaskSubmitPage> guard(this);
    const APIResult result = co_await RepeatTaskAPI::deleteById(AccountManager::instance().userId(), id);
    // The dialog is closed before the checks below, because they can return early and would leave
    // it on screen. The handle is local, so this works even if the page is gone.
    loading.close();
    if (!guard || !isStateStarted())
        co_return;
    if (!result.isSuccess())
        co_return;
    // The local row goes just after the server has confirmed, so a failed request leaves the task
    // in place and the page open.
    RepeatTaskDao().deleteById(id);
    eventBus().sendEvent(QString::fromLatin1(Events::repeattaskRefreshLoc));
    closeRoute(this);
}
