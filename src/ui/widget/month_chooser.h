#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class DateFilter;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// The rules of the month chooser.
namespace MonthChooserRules {
inline constexpr int kMinYear = 2000;
// maxYear, or the current year + 2.
int latestYear(std::optional<int> maxYear, int currentYear);
// From the latest year down to 2000.
QList<int> years(int latestYear);
// A month can be chosen unless disableLatterMonth is on, the chosen year is not below the
// latest year and the month comes after the current month.
bool isMonthEnabled(bool disableLatterMonth, int chosenYear, int latestYear, int month, int currentMonth);
// The month marked after switching to a year: the given month in the given year (when above
// 0), else none (0).
int monthAfterYearSwitch(int newYear, int givenYear, int givenMonth);
// The whole-year entry carries its check while the given year is chosen without a month.
bool isFullYearChecked(int chosenYear, int givenYear, int chosenMonth);
} // namespace MonthChooserRules

struct ChooseMonthOptions
{
    int year = 0;
    int month = 0; // 1–12, or below 1 for a whole year
    std::optional<int> maxYear;
    bool showFullYear = false;
    std::function<void(int year, int month)> onSelected; // month -1 for the whole year
    bool disableLatterMonth = true;
    bool showRangeConfig = false;
};

// The month chooser, content of a bottom sheet: the years beside the twelve months, with the
// whole-year entry and the month-start row when asked. A pick closes the sheet and reports
// (year, month) 250 ms later, unless the page or dialog under the sheet has gone by then.
class ChooseMonthWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReportDelayMs = 250;

    explicit ChooseMonthWidget(ChooseMonthOptions options, QWidget *parent = nullptr);

    int latestYear() const { return m_latestYear; }
    int chosenYear() const { return m_chosenYear; }
    int chosenMonth() const { return m_chosenMonth; }
    // The tile of a year or a month (1–12), the whole-year entry and the month-start row.
    QWidget *yearTile(int year) const;
    QWidget *monthTile(int month) const;
    QWidget *fullYearButton() const { return m_fullYear; }
    QWidget *rangeConfigRow() const { return m_rangeRow; }
    bool isMonthEnabled(int month) const;

    // The page the month-start row opens: the book form of the current book. The book pages
    // register it; without it the row only closes the sheet.
    static void setRangeConfigPage(std::function<QWidget *()> factory);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildMonths();
    void chooseYear(int year);
    void onSelectMonth(int month);
    QWidget *buildMonthItem(int month);

    ChooseMonthOptions m_options;
    int m_latestYear;
    int m_currentMonth;
    int m_chosenYear;
    int m_chosenMonth;
    QScrollArea *m_yearList = nullptr;
    QList<QPair<int, QWidget *>> m_yearTiles;
    QVBoxLayout *m_right = nullptr;
    QWidget *m_monthsBox = nullptr;
    QWidget *m_fullYear = nullptr;
    QWidget *m_rangeRow = nullptr;
};

ChooseMonthWidget *buildChooseMonthSheet(int year, int month, std::optional<int> maxYear, bool showFullYear,
                                         std::function<void(int year, int month)> onSelected,
                                         bool disableLatterMonth = true, bool showRangeConfig = false);

// The month slider's chips, newest first: for each of the last twelve years a year chip
// (month -1) followed by its months from December (or the current month this year) down to
// January. Pairs of (year, month).
QList<QPair<int, int>> monthSliderItems(const QDate &today);

// A horizontal strip, 48 high, of chips for the years and months of the last twelve years,
// bound to categoryDateProvider(): the chip of its year and month is selected; a tap on
// another chip stores that chip's period there. The mouse wheel moves the strip sideways.
// The first kFirstChips chips come with the strip, the others kChipSlice at a time in the
// turns of the event loop that follow.
class MonthSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr qsizetype kFirstChips = 24;
    static constexpr qsizetype kChipSlice = 16;

    explicit MonthSlider(QWidget *parent = nullptr);
    ~MonthSlider() override;

    // The label of a chip for a filter: "2025年", " 3月 ", "全部", or the range's days.
    static QString chipLabel(const DateFilter &filter);
    // The chips made so far, in the order of items(); all of them once isComplete().
    QList<QWidget *> chips() const { return m_chips; }
    bool isComplete() const;
    const QList<QPair<int, int>> &items() const { return m_items; }
    bool isSelected(int index) const;
    QScrollArea *strip() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    // Makes up to count more chips; schedules the next slice while some are missing.
    void addChips(qsizetype count);

    QList<QPair<int, int>> m_items;
    QList<QWidget *> m_chips;
    QScrollArea *m_scroll;
    QHBoxLayout *m_row = nullptr;
};
