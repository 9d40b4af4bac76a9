#pragma once

#include "ui/widget/pn_ink_well.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DateFilter;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

// The choice chip of the filter panels: its title in the accent colour on the accent at 20 %
// when selected, else in the given colour (the normal text colour when none) on the canvas
// colour. Any tap runs the callback, selected or not.
class FilterDatePeriodButton : public PNInkWell
{
    Q_OBJECT
public:
    FilterDatePeriodButton(std::function<void()> onTap, const QString &title, bool selected,
                           const QColor &titleColor = QColor(), QWidget *parent = nullptr);

    QString title() const;
    bool isSelected() const { return m_selected; }
    // The colour the title is drawn in now.
    QColor titleColor() const;

private:
    void restyle();

    QLabel *m_label;
    bool m_selected;
    QColor m_titleColor;
};

// Children left to right, wrapping to a new line where the width ends: the chip rows of the
// filter panels.
class WrapRow : public QWidget
{
    Q_OBJECT
public:
    explicit WrapRow(int spacing, QWidget *parent = nullptr);
    void add(QWidget *w);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutAt(width, false); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int layoutAt(int width, bool apply) const;

    QList<QWidget *> m_items;
    int m_spacing;
};

// The frame of the drop-down filter panels: the content that the panel builds (buildContent)
// in a box of the card colour with a soft shadow. With an animation (a drop-down panel) the
// box slides with it and fades in while open and out while closed, in 250 ms; without one
// (inside a sheet) it simply shows.
class BaseFilterPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    explicit BaseFilterPanel(bool animated, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Builds the content again (after a change of the panel's values).
    void rebuild();
    QWidget *content() const { return m_content; }

protected:
    virtual QWidget *buildContent() = 0;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_animated;
    bool m_open = true;
    bool m_built = false;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPropertyAnimation *m_fade = nullptr;
};

// The two steps every date panel shares: it starts from the filter handed in (the same
// object, not a copy) and hands its working filter to its callback.
class AbsDateFilterPanel : public BaseFilterPanel
{
    Q_OBJECT
public:
    using Callback = std::function<void(std::shared_ptr<DateFilter>)>;
    AbsDateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated,
                       QWidget *parent = nullptr);

    const std::shared_ptr<DateFilter> &workingFilter() const { return m_filter; }

protected:
    void setWorkingFilter(std::shared_ptr<DateFilter> filter) { m_filter = std::move(filter); }
    // Hands the working filter to the callback.
    void _callback();

private:
    Callback m_callback;
    std::shared_ptr<DateFilter> m_filter;
};
