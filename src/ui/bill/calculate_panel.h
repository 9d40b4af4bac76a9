#pragma once

#include "core/bill/calculate_panel_state.h"

#include <QAbstractButton>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

// One key of the amount keypad: a label (or the delete, minus, plus glyph) on the card colour.
class CalculateKey : public QAbstractButton
{
    Q_OBJECT
public:
    CalculateKey(int index, QWidget *parent = nullptr);
    int index() const { return m_index; }
    // The colour of "保存" follows the bill type.
    void setBillType(int billType);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    int m_billType = 0;
};

// The amount keypad of bill entry: 4 × 4 keys over the keypad state, their gaps and ratios by
// window class, "再记" disabled while the page edits a bill, a long press on delete clearing.
class CalculatePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    explicit CalculatePanel(CalculatePanelState &state, QWidget *parent = nullptr);

    CalculatePanelState &state() { return m_state; }
    CalculateKey *key(int index) const { return m_keys.value(index); }
    void setBillType(int billType);
    // The gap between the keys for the window the panel is in.
    int buttonMargin() const;
    // Runs after every change of the keypad's text made through the panel.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double aspectRatio() const;
    void placeKeys();

    CalculatePanelState &m_state;
    QList<CalculateKey *> m_keys;
    QTimer m_longPress;
    bool m_longPressed = false;
    std::function<void()> m_onChanged;
};
