#pragma once

#include "core/bean/repeat_task.h"
#include "ui/base/base_state.h"

#include <QJsonArray>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;
class WheelColumn;

// The sheet in which the user chooses a repeat rule: every day, week, month, year or N days,
// with the values of that type (weekdays, days of the month, dates of the year, the step). Each
// type keeps its own selection while the sheet is open. The sheet works on a copy of the rule it
// is given: only a confirm reports anything, and dismissing the sheet changes nothing.
class RepeatTaskRepeatPicker : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const QString &type, const std::optional<QJsonArray> &values)>;

    static constexpr int kMaxItems = 10;
    static constexpr int kDefaultStep = 15;
    static constexpr int kMaxStep = 150;

    RepeatTaskRepeatPicker(std::optional<RepeatConfig> config, OnConfirm onConfirm, QWidget *parent = nullptr);

    // Shows the picker in a sheet over the context.
    static RepeatTaskRepeatPicker *show(const QWidget *context, std::optional<RepeatConfig> config,
                                        OnConfirm onConfirm);

    const QString &currentType() const { return m_type; }
    // The selection held for a type; none when the type has none yet.
    std::optional<QJsonArray> valuesOf(const QString &type) const;
    // The hint line of the current type.
    QString hintText() const;

    // The type chips: "day", "week", "month", "year", "bystep".
    QWidget *typeChip(const QString &type) const;
    // The current layout's chips by value: weekdays 1–7, month days 1–32, year values "M-D".
    QWidget *valueChip(const QString &value) const;
    // Whether a chip of the current layout shows as selected.
    bool isChipSelected(const QString &value) const;
    WheelColumn *yearMonthWheel() const { return m_yearMonth; }
    WheelColumn *yearDayWheel() const { return m_yearDay; }
    QWidget *yearAddButton() const { return m_yearAdd; }
    WheelColumn *stepWheel() const { return m_step; }
    QWidget *confirmButton() const { return m_confirm; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *monthHint2() const { return m_monthHint2; }

    void _selectType(const QString &type);
    void _toggleWeek(int day);
    void _toggleMonth(int day);
    void _addYear();
    void _removeYear(const QString &value);
    void _onConfirm();

private:
    void rebuild();
    QWidget *_buildContent();
    QWidget *_buildDailyLayout();
    QWidget *_buildWeekLayout();
    QWidget *_buildMonthLayout();
    QWidget *_buildYearLayout();
    QWidget *_buildStepLayout();

    OnConfirm m_onConfirm;
    QString m_type;
    QMap<QString, QJsonArray> m_values;
    int m_month = 1;
    int m_day = 1;

    QMap<QString, QWidget *> m_typeChips;
    QMap<QString, QWidget *> m_valueChips;
    QVBoxLayout *m_contentBox = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_monthHint2 = nullptr;
    WheelColumn *m_yearMonth = nullptr;
    WheelColumn *m_yearDay = nullptr;
    QWidget *m_yearAdd = nullptr;
    WheelColumn *m_step = nullptr;
    QWidget *m_confirm = nullptr;
};
