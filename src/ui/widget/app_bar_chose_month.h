#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class DateFilter;
class QLabel;

struct AppBarChoseMonthOptions
{
    int year = 0;
    int month = 1;
    // Receives (old, new): month filters of the shown month and of the picked one. May be absent.
    std::function<void(const DateFilter &oldFilter, const DateFilter &newFilter)> onChanged;
    // The title of (year, month); absent, or a null text, gives "2024-05".
    std::function<QString(int year, int month)> titleBuilder;
    std::optional<int> maxYear; // the chooser's latest year; none: the current year + 2
    bool withYear = false;      // the chooser offers a whole-year entry
    bool disableLatterMonth = true;
    bool showRangeConfig = false;
};

// The tappable month title of app bars: the month's text and a downward arrow. A tap opens the
// month chooser as a bottom sheet; a pick is reported to the owner, who rebuilds the title with
// the new month (the title holds no month of its own).
class AppBarChoseMonthWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AppBarChoseMonthWidget(AppBarChoseMonthOptions options, QWidget *parent = nullptr);

    // The text shown for the options.
    static QString titleText(const AppBarChoseMonthOptions &options);
    QLabel *titleLabel() const { return m_label; }
    // What a pick of (year, month) in the chooser does.
    void onPicked(int year, int month);
    void setMonth(int year, int month);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void openChooser();

    AppBarChoseMonthOptions m_options;
    QLabel *m_label;
};
