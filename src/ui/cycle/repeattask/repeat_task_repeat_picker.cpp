/*
 * Builds the repeat-rule sheet from a held type and a map of values per type. A tap on a chip
 * changes that state and then calls rebuild(), which throws away the shown content and lays it out
 * again, so chips keep no state that has to be kept in step. The month, day and step wheels are
 * the exception: they write straight into the members without a rebuild. On confirm, the current
 * type's values are checked, week and month values are normalized, and the result goes to the
 * callback once the sheet has been closed.
 */
#include "ui/cycle/repeattask/repeat_task_repeat_picker.h"

#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/utils/repeat_days.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The order must match the labels list in rebuild(), which pairs the two by index. The list also
// decides which types _selectType() accepts.
const QStringList kTypes{QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("year"),
                         QStringLiteral("bystep")};

// Monday comes first, so day number d has its name at index d - 1: day 7 reads index 6.
QStringList weekNames()
{
    return {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
            QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日")};
}

// Children laid out in rows that wrap, spacing apart; the height follows the width.
class WrapBox : public QWidget
{
public:
    explicit WrapBox(int spacing) : m_spacing(spacing) {}
    // Reparenting hands the child to Qt's ownership, so the box deletes it. updateGeometry() tells
    // the outer layout that the needed height may have changed.
    void add(QWidget *child)
    {
        child->setParent(this);
        m_children << child;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override
    {
        // The height depends on a width, so 320 stands in while the box has none.
        return {width() > 0 ? width() : 320, heightForWidth(width() > 0 ? width() : 320)};
    }
    // A minimum width of 0 lets the box shrink below the width of its chips, which then wrap into
    // more rows.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 320)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // One pass serves both measuring and placing, so the height reported to the layout agrees with
    // where the children end up. With apply false nothing moves and just the height is worked out.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget *child : m_children) {
            const QSize size = child->sizeHint();
            // With width 200, spacing 8 and children 60 wide, x runs 0, 68, 136; the third ends at
            // 196 and fits, while the fourth would start at 204 and wraps. The x > 0 test keeps a
            // child wider than the box on its own row instead of leaving an empty row before it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + m_spacing;
                rowHeight = 0;
            }
            if (apply)
                child->setGeometry(x, y, size.width(), size.height());
            x += size.width() + m_spacing;
            rowHeight = qMax(rowHeight, size.height());
        }
        // The last row has no spacing after it: four 30-high children in two rows give 30 + 8 + 30
        // = 68. Without children the result is 0.
        return y + rowHeight;
    }

    int m_spacing;
    QList<QWidget *> m_children;
};

enum class ChipLook { Type, Value, Plain };

// A choice chip: a rounded pill with its label.
PNButtonBase *buildChip(const QString &label, bool selected, ChipLook look, std::function<void()> onTap)
{
    auto *chip = new PNButtonBase;
    // isChipSelected() reads this property back. The styles below capture the same flag by value,
    // so a change of selection needs a new chip, which rebuild() makes.
    chip->setProperty("selected", selected);
    chip->setPadding(QMargins(12, 6, 12, 6));
    // The lambda looks the colour up in the current theme when it is called, instead of fixing one
    // at build time. A selected type chip is filled solid, a selected value chip with the same
    // colour at 0.2 opacity.
    chip->setSurface(
        [selected, look] {
            const ThemeData &t = ThemeManager::current();
            if (!selected)
                return t.chipBackground;
            return look == ChipLook::Type ? t.scheme.secondary : withOpacity(t.scheme.secondary, 0.2);
        },
        16);
    if (!label.isEmpty()) {
        chip->addLabel(label, [selected, look] {
            const ThemeData &t = ThemeManager::current();
            if (!selected)
                return t.textTheme.bodyMedium;
            if (look == ChipLook::Type)
                return t.textTheme.bodyMedium.withColor(Qt::white).withWeight(700).withSize(14);
            return t.textTheme.bodyMedium.withColor(t.scheme.secondary).withWeight(700);
        });
    } else {
        // Without a label nothing gives the chip a size, so a minimum keeps the pill visible.
        chip->setMinimumButtonSize(QSize(48, 30));
    }
    // An empty handler makes a purely decorative chip, with no pointing hand and no press action.
    if (onTap) {
        chip->setCursor(Qt::PointingHandCursor);
        chip->setOnPressed(std::move(onTap));
    }
    return chip;
}

// Both ends are included, so a list that starts at 1 holds the number n at index n - 1; the wheels
// rely on this. If from is greater than to, the list is empty.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

QLabel *buildHintLabel(const QString &text)
{
    auto *label = new StyledLabel(text, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodySmall.withColor(t.hintColor);
    });
    label->setWordWrap(true);
    return label;
}
} // namespace

// Sets up the parts that outlive a rebuild, the header and the empty content box, and then fills
// the box. rebuild() has to come last because it reads m_type and m_values and adds to
// m_contentBox.
RepeatTaskRepeatPicker::RepeatTaskRepeatPicker(std::optional<RepeatConfig> config, OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("repeatTaskRepeatPicker"));
    // A missing rule, or a rule without a type, opens on "month".
    m_type = config && config->type ? *config->type : QStringLiteral("month");
    if (config && config->type && config->value)
        m_values.insert(*config->type, *config->value); // a copy: the caller's rule stays as it is

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);

    // The header.
    auto *header = new QHBoxLayout;
    auto *title = new StyledLabel(S::repeattask_repeat(),
                                  [] { return ThemeManager::current().textTheme.titleMedium.withWeight(700); });
    title->setObjectName(QStringLiteral("repeatPickerTitle"));
    header->addWidget(title, 1);
    // The confirm button sits in the header, outside m_content, so its pointer stays valid when
    // the content is replaced.
    auto *confirm = new ProcessButton(
        S::common_confirm(), [this] { _onConfirm(); },
        {.textColor = ThemeManager::current().scheme.secondary, .fullWidth = false, .withElevation = false});
    confirm->setObjectName(QStringLiteral("repeatPickerConfirm"));
    m_confirm = confirm;
    header->addWidget(confirm);
    column->addLayout(header);

    m_contentBox = new QVBoxLayout;
    m_contentBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentBox);
    // The stretch takes up the spare height, so the content stays at the top when a type needs
    // less room.
    column->addStretch(1);
    rebuild();
}

RepeatTaskRepeatPicker *RepeatTaskRepeatPicker::show(const QWidget *context, std::optional<RepeatConfig> config,
                                                     OnConfirm onConfirm)
{
    auto *picker = new RepeatTaskRepeatPicker(std::move(config), std::move(onConfirm));
    showSheet(context, picker);
    return picker;
}

std::optional<QJsonArray> RepeatTaskRepeatPicker::valuesOf(const QString &type) const
{
    const auto it = m_values.constFind(type);
    // Looks up without inserting, so asking for a type that has no selection does not create an
    // empty entry. An entry whose values were all tapped off again comes back as an empty array,
    // not as none.
    return it == m_values.constEnd() ? std::nullopt : std::optional<QJsonArray>(*it);
}

QString RepeatTaskRepeatPicker::hintText() const
{
    if (m_type == u"day")
        return S::repeattask_repeat_day_hint();
    if (m_type == u"week")
        return S::repeattask_repeat_week_hint();
    if (m_type == u"month")
        return S::repeattask_repeat_month_hint();
    if (m_type == u"year")
        return S::repeattask_repeat_year_hint();
    if (m_type == u"bystep")
        return S::repeattask_repeat_bystep_hint();
    return QString();
}

QWidget *RepeatTaskRepeatPicker::typeChip(const QString &type) const
{
    return m_typeChips.value(type);
}

QWidget *RepeatTaskRepeatPicker::valueChip(const QString &value) const
{
    return m_valueChips.value(value);
}

bool RepeatTaskRepeatPicker::isChipSelected(const QString &value) const
{
    // A value with no chip in the current layout, such as a weekday while "month" is shown, counts
    // as not selected.
    const QWidget *chip = valueChip(value);
    return chip && chip->property("selected").toBool();
}

// Replaces the whole content from m_type and m_values. Callers change the state first and call
// this afterwards.
void RepeatTaskRepeatPicker::rebuild()
{
    if (m_content) {
        m_content->hide();
        // The deletion is deferred because the call often comes from a chip inside this content,
        // whose handler is still running. Hiding it first takes it out of the layout at once.
        m_content->deleteLater();
        for (QObject *old : m_content->findChildren<QObject *>())
            old->setObjectName(QString()); // only the shown layout answers to its names
    }
    // These maps and pointers refer to widgets of the old content and would dangle after its
    // deletion. Those that belong to the new type are filled in again below; the others stay null
    // or empty, which the accessors pass on.
    m_typeChips.clear();
    m_valueChips.clear();
    m_yearMonth = nullptr;
    m_yearDay = nullptr;
    m_yearAdd = nullptr;
    m_step = nullptr;
    m_monthHint2 = nullptr;

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The type chips.
    auto *types = new WrapBox(8);
    const QStringList labels{S::repeattask_repeat_day(), S::repeattask_repeat_week(), S::repeattask_repeat_month(),
                             S::repeattask_repeat_year(), S::repeattask_repeat_bystep()};
    for (int i = 0; i < kTypes.size(); ++i) {
        const QString type = kTypes[i];
        // The type is captured by value because the loop variable is gone by the time the chip is
        // tapped.
        auto *chip = buildChip(labels[i], type == m_type, ChipLook::Type, [this, type] {
            vibrate_click();
            _selectType(type);
        });
        chip->setObjectName(QStringLiteral("repeatTypeChip_") + type);
        m_typeChips.insert(type, chip);
        types->add(chip);
    }
    column->addWidget(types);

    m_hint = buildHintLabel(hintText());
    m_hint->setObjectName(QStringLiteral("repeatPickerHint"));
    column->addWidget(m_hint);
    column->addWidget(_buildContent());
    // Just the month layout carries a second hint; for the other types m_monthHint2 stays null.
    if (m_type == u"month") {
        m_monthHint2 = buildHintLabel(S::repeattask_repeat_month_hint2());
        m_monthHint2->setObjectName(QStringLiteral("repeatPickerMonthHint"));
        column->addWidget(m_monthHint2);
    }
    m_contentBox->addWidget(m_content);
    updateGeometry();
}

QWidget *RepeatTaskRepeatPicker::_buildContent()
{
    if (m_type == u"week")
        return _buildWeekLayout();
    if (m_type == u"month")
        return _buildMonthLayout();
    if (m_type == u"year")
        return _buildYearLayout();
    if (m_type == u"bystep")
        return _buildStepLayout();
    // "day" ends up here, and so does a type from the given rule that matches none of the names
    // above.
    return _buildDailyLayout();
}

// A daily rule has no values to choose, so this shows one blank chip without a handler and adds
// nothing to m_valueChips.
QWidget *RepeatTaskRepeatPicker::_buildDailyLayout()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *chip = buildChip(QString(), false, ChipLook::Plain, {});
    chip->setObjectName(QStringLiteral("repeatDailyChip"));
    row->addWidget(chip);
    row->addStretch(1);
    return box;
}

QWidget *RepeatTaskRepeatPicker::_buildWeekLayout()
{
    auto *box = new WrapBox(8);
    const QJsonArray values = m_values.value(QStringLiteral("week"));
    const QStringList names = weekNames();
    for (int day = 1; day <= 7; ++day) {
        // readInt() gives an optional, so an entry that cannot be read as a number matches no day.
        const bool selected = std::any_of(values.begin(), values.end(),
                                          [day](const QJsonValue &v) { return RepeatDays::readInt(v) == day; });
        auto *chip = buildChip(names[day - 1], selected, ChipLook::Value, [this, day] {
            vibrate_click();
            _toggleWeek(day);
        });
        chip->setObjectName(QStringLiteral("weekChip_%1").arg(day));
        m_valueChips.insert(QString::number(day), chip);
        box->add(chip);
    }
    return box;
}

QWidget *RepeatTaskRepeatPicker::_buildMonthLayout()
{
    const bool landscape = width() > 0 && window() && window()->width() > window()->height();
    auto *grid = new PNGridView(
        {.columns = 7, .aspectRatio = landscape ? 2.0 : 1.2, .mainAxisSpacing = 2, .crossAxisSpacing = 2});
    grid->setObjectName(QStringLiteral("repeatMonthGrid"));
    const QJsonArray values = m_values.value(QStringLiteral("month"));
    QList<QWidget *> cells;
    // The 32nd cell is not a date: the value 32 is labelled as the last day of the month and is
    // stored as a plain number like the rest.
    for (int day = 1; day <= 32; ++day) {
        const bool selected = std::any_of(values.begin(), values.end(),
                                          [day](const QJsonValue &v) { return RepeatDays::readInt(v) == day; });
        auto *chip = buildChip(day == 32 ? S::last_date_of_month() : QString::number(day), selected, ChipLook::Value,
                               [this, day] {
                                   vibrate_click();
                                   _toggleMonth(day);
                               });
        chip->setPadding(QMargins(0, 0, 0, 0));
        chip->setObjectName(QStringLiteral("monthChip_%1").arg(day));
        m_valueChips.insert(QString::number(day), chip);
        cells << chip;
    }
    grid->setCells(cells);
    return grid;
}

QWidget *RepeatTaskRepeatPicker::_buildYearLayout()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QJsonArray values = m_values.value(QStringLiteral("year"));
    // The grid of chosen dates appears once there is at least one; until then the layout is just
    // the wheels and the add button.
    if (!values.isEmpty()) {
        const bool mobile = window() ? Responsive::isMobile(QSizeF(window()->size())) : true;
        auto *grid = new PNGridView(
            {.columns = mobile ? 3 : 4, .aspectRatio = 3.5, .mainAxisSpacing = 8, .crossAxisSpacing = 8});
        grid->setObjectName(QStringLiteral("repeatYearGrid"));
        QList<QWidget *> cells;
        for (const QJsonValue &v : values) {
            const QString value = v.toString();
            const QString pad(4, QLatin1Char(' '));
            // Year chips show what has been added and are not toggles: a tap removes the date. The
            // value is captured without the padding, so it matches the stored text.
            auto *chip = buildChip(pad + value + pad, false, ChipLook::Plain, [this, value] { _removeYear(value); });
            chip->setPadding(QMargins(0, 0, 0, 0));
            chip->setObjectName(QStringLiteral("yearChip_") + value);
            m_valueChips.insert(value, chip);
            cells << chip;
        }
        grid->setCells(cells);
        column->addWidget(grid);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const auto wheelLabel = [](const QString &text) {
        return new StyledLabel(text, [] { return ThemeManager::current().textTheme.bodyMedium; });
    };
    m_yearMonth = new WheelColumn;
    m_yearMonth->setObjectName(QStringLiteral("repeatYearMonthWheel"));
    // Starting from m_month keeps the wheel where the user left it when adding or removing a date
    // rebuilds the layout. The index is one less than the month, and connecting after setItems()
    // keeps the initial positioning out of the handler.
    m_yearMonth->setItems(numbers(1, 12), m_month - 1);
    m_yearMonth->setFixedSize(64, 120);
    connect(m_yearMonth, &WheelColumn::indexChanged, this, [this](int index) { m_month = index + 1; });
    row->addWidget(m_yearMonth);
    row->addWidget(wheelLabel(QStringLiteral("月")));
    m_yearDay = new WheelColumn;
    m_yearDay->setObjectName(QStringLiteral("repeatYearDayWheel"));
    m_yearDay->setItems(numbers(1, 31), m_day - 1);
    m_yearDay->setFixedSize(64, 120);
    connect(m_yearDay, &WheelColumn::indexChanged, this, [this](int index) { m_day = index + 1; });
    row->addWidget(m_yearDay);
    row->addWidget(wheelLabel(QStringLiteral("日")));
    row->addStretch(1);
    auto *add = new ProcessButton(
        S::common_add_with_plus(), [this] { _addYear(); },
        {.textColor = ThemeManager::current().scheme.secondary, .fullWidth = false, .withElevation = false});
    add->setObjectName(QStringLiteral("repeatYearAdd"));
    m_yearAdd = add;
    row->addWidget(add);
    column->addLayout(row);
    return box;
}

QWidget *RepeatTaskRepeatPicker::_buildStepLayout()
{
    // The default is stored and not just shown, so confirming without turning the wheel still has
    // a value to report.
    QJsonArray &values = m_values[QStringLiteral("bystep")];
    if (values.isEmpty())
        values = QJsonArray{kDefaultStep};
    // An unreadable step becomes 15, and the clamp to 1–150 keeps the start index within the
    // wheel's items.
    const int step = std::clamp(RepeatDays::readInt(values.first()).value_or(kDefaultStep), 1, kMaxStep);
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new StyledLabel(QStringLiteral("每"), [] { return ThemeManager::current().textTheme.bodyMedium; }));
    m_step = new WheelColumn;
    m_step->setObjectName(QStringLiteral("repeatStepWheel"));
    m_step->setItems(numbers(1, kMaxStep), step - 1);
    m_step->setFixedSize(120, 120);
    // The step is written without a rebuild, which would replace the wheel while the user is
    // turning it. Index 14 stores 15.
    connect(m_step, &WheelColumn::indexChanged, this,
            [this](int index) { m_values.insert(QStringLiteral("bystep"), QJsonArray{index + 1}); });
    row->addWidget(m_step);
    row->addWidget(new StyledLabel(QStringLiteral("天"), [] { return ThemeManager::current().textTheme.bodyMedium; }));
    row->addStretch(1);
    return box;
}

void RepeatTaskRepeatPicker::_selectType(const QString &type)
{
    // An unknown type is ignored. The selections in m_values are left alone, so going back to a
    // type shows its earlier choice.
    if (!kTypes.contains(type))
        return;
    m_type = type;
    rebuild();
}

// Removes the day if it is there and appends it otherwise. With [1, 3], tapping 3 leaves [1] and
// tapping 2 gives [1, 3, 2]; the order is sorted out in _onConfirm().
void RepeatTaskRepeatPicker::_toggleWeek(int day)
{
    QJsonArray &values = m_values[QStringLiteral("week")];
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (RepeatDays::readInt(values.at(i)) == day) {
            values.removeAt(i);
            rebuild();
            return;
        }
    }
    values.append(day);
    rebuild();
}

void RepeatTaskRepeatPicker::_toggleMonth(int day)
{
    QJsonArray &values = m_values[QStringLiteral("month")];
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (RepeatDays::readInt(values.at(i)) == day) {
            values.removeAt(i);
            rebuild();
            return;
        }
    }
    // The limit is checked after the removal loop, so a chosen day can still be tapped off when
    // ten are selected. An eleventh is refused with a toast and nothing changes.
    if (values.size() >= kMaxItems) {
        toast(S::repeattask_repeat_max_prefix() + QStringLiteral(" %1 ").arg(kMaxItems) +
              S::repeattask_repeat_max_suffix());
        return;
    }
    values.append(day);
    rebuild();
}

void RepeatTaskRepeatPicker::_addYear()
{
    // Month and day are joined without leading zeros, so 2 and 5 give "2-5". The duplicate check
    // and the chip names depend on this exact form.
    const QString value = QStringLiteral("%1-%2").arg(m_month).arg(m_day);
    QJsonArray &values = m_values[QStringLiteral("year")];
    // A date already in the list is passed over silently, even when the list is full.
    if (values.contains(QJsonValue(value)))
        return;
    if (values.size() >= kMaxItems) {
        toast(S::repeattask_repeat_max_prefix() + QStringLiteral(" %1 ").arg(kMaxItems) +
              S::repeattask_repeat_max_suffix());
        return;
    }
    vibrate_click();
    values.append(value);
    rebuild();
}

// The reference points into the handler of the tapped chip. It stays valid through the rebuild
// because the old content is deleted later, not at once.
void RepeatTaskRepeatPicker::_removeYear(const QString &value)
{
    QJsonArray &values = m_values[QStringLiteral("year")];
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).toString() == value) {
            values.removeAt(i);
            break;
        }
    }
    rebuild();
}

void RepeatTaskRepeatPicker::_onConfirm()
{
    const QString type = m_type;
    std::optional<QJsonArray> values = valuesOf(type);
    // A daily rule needs no values. For the other types an empty selection gives an error and the
    // sheet stays open.
    if (type != u"day" && (!values || values->isEmpty())) {
        toast(S::repeattask_repeat_error());
        vibrate_error();
        return;
    }
    QString resultType = type;
    // Seven chosen weekdays mean every day, so the rule is reported as "day" without values. Six
    // or fewer stay a weekly rule.
    if (type == u"week" && values->size() > 6) {
        resultType = QStringLiteral("day");
        values.reset();
    } else if (type == u"week" || type == u"month") {
        // Values are held in the order they were tapped, so they are sorted here: [3, 1] is
        // reported as [1, 3]. Entries that cannot be read as numbers are dropped. Year and step
        // values go out as they are held.
        QList<int> sorted;
        for (const QJsonValue &v : *values) {
            if (const std::optional<int> number = RepeatDays::readInt(v))
                sorted << *number;
        }
        std::sort(sorted.begin(), sorted.end());
        QJsonArray out;
        for (int number : sorted)
            out.append(number);
        values = out;
    }
    // The callback is copied before the sheet closes because closing may destroy this object. From
    // here on just local values are used.
    const OnConfirm onConfirm = m_onConfirm;
    closeRoute(this);
    if (onConfirm)
        onConfirm(resultType, values);
    vibrate_click();
}
