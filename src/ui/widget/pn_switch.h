#pragma once

#include "ui/theme/text_style.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class StyledLabel;

// The on/off switch of form rows: an iOS-style switch at 0.8 of its size whose active colour
// is the theme's secondary colour. It shows the value its page gives it; a click reports the
// opposite value to onChanged and changes nothing by itself (the page sets the new value).
// Without onChanged it does not react.
class PNSwitchWidget : public QAbstractButton
{
    Q_OBJECT
public:
    PNSwitchWidget(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

// A switch that its row speaks for: it takes no keyboard focus and carries no accessible
// name of its own.
class ExcludeSemanticsSwitch : public PNSwitchWidget
{
    Q_OBJECT
public:
    ExcludeSemanticsSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
};

// A segmented selector: the items as pills on a rounded track in the scaffold colour, the
// selected one on the card colour. A tap reports the index; the selection changes only when
// the page gives a new selectedIndex (none counts as 0).
class SwitchButton : public QWidget
{
    Q_OBJECT
public:
    SwitchButton(const QStringList &items, std::optional<int> selectedIndex, std::function<void(int)> onTap,
                 QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    int count() const { return int(m_items.size()); }
    // The pill of item i.
    QWidget *item(int i) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextStyle itemStyle(int i) const;

    QStringList m_items;
    int m_selected;
    std::function<void(int)> m_onTap;
    QList<QWidget *> m_pills;
    QList<StyledLabel *> m_labels;
};

// The radio mark at the end of a choice row: a ring in the unselected colour, or a ring and a
// dot in the active colour when checked. It shows the value its row gives it; a click on an
// unchecked mark runs onSelected, a click on the checked one does nothing, as with any radio
// choice. Without onSelected it does not react.
class PNRadio : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PNRadio(bool checked, std::function<void()> onSelected = {}, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on;
    std::function<void()> m_onSelected;
};
