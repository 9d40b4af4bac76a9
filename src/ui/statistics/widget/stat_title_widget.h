#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class StatProviders;

// The period title of the statistics page's app bar in compact windows: the period (with the
// book month's days below it for a book month not starting on the 1st), between arrows that
// step a month or a year back and forth, or followed by a down arrow for other periods; a tap
// on the title opens the month chooser. Every change sets the period and raises the counter.
class StatTitleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatTitleWidget(std::shared_ptr<StatProviders> providers, QWidget *parent = nullptr);

    QString titleText() const;
    QString rangeText() const; // empty when not shown
    QWidget *leftArrow() const { return m_left; }
    QWidget *rightArrow() const { return m_right; }
    QWidget *titleRow() const { return m_titleRow; }

    // One step back (-1) or forth (1) of a month or year period.
    void _switchMonth(int step);
    void _chooseMonth();
    void _change(int year, int month);

private:
    void refresh();

    std::shared_ptr<StatProviders> m_providers;
    QWidget *m_left;
    QWidget *m_right;
    QWidget *m_down;
    QWidget *m_titleRow;
    QLabel *m_title;
    QLabel *m_range;
};

// The same title in wider windows: the period and the book month's days, nothing to tap.
class StatTitleWidgetPC : public QWidget
{
    Q_OBJECT
public:
    explicit StatTitleWidgetPC(std::shared_ptr<StatProviders> providers, QWidget *parent = nullptr);
    QString titleText() const;
    QString rangeText() const;

private:
    void refresh();

    std::shared_ptr<StatProviders> m_providers;
    QLabel *m_title;
    QLabel *m_range;
};

// The title text and the book month's days (empty when not shown) of the shared filters.
QString statTitleText(const StatProviders &providers);
QString statRangeText(const StatProviders &providers);
