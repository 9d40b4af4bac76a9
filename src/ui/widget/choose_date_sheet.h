#pragma once

#include <QList>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class PNGridView;

// The day picker: a title row and a grid of seven columns holding the days 1 to the number
// of days, the selected day in the secondary colour. A tap on a day calls the callback with it;
// the sheet never closes itself (the caller closes it). A selected day outside 1 to the
// number of days marks nothing.
class ChooseDateSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 7;
    static constexpr int kSpacing = 8;

    ChooseDateSheet(std::function<void(int day)> onChoose, const QString &title, std::optional<int> selectedDay,
                    int days, QWidget *parent = nullptr);

    // Width to height of a day's cell for the window: 1.8 in a landscape and 1.4 in a
    // portrait desktop window, 2.8 in a landscape and 1.4 in a portrait tablet window, 1 on a
    // phone.
    static double cellAspectRatio(const QSizeF &window);

    int days() const { return m_days; }
    std::optional<int> selectedDay() const { return m_selected; }
    PNGridView *grid() const { return m_grid; }
    // The cell of a day (1 to days), or null.
    QWidget *dayCell(int day) const;
    bool isDayMarked(int day) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDay(int day);
    void updateRatio();

    std::function<void(int)> m_onChoose;
    std::optional<int> m_selected;
    int m_days;
    PNGridView *m_grid;
    QList<QWidget *> m_cells;
};
