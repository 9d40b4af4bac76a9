#pragma once

#include "ui/theme/text_style.h"

#include <QColor>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// A plain-text label in a style that is asked for again on every change of the look, and on
// restyle() when the style follows the state of the control that holds the label.
class StyledLabel : public QLabel
{
    Q_OBJECT
public:
    StyledLabel(const QString &text, std::function<TextStyle()> style, QWidget *parent = nullptr);
    void restyle();

private:
    std::function<TextStyle()> m_style;
};

// A one-line plain text cut with an ellipsis at the end when it does not fit; its style is
// asked for again on every change of the look.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, std::function<TextStyle()> style, Qt::Alignment alignment = Qt::AlignLeft,
                QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::function<TextStyle()> m_style;
    Qt::Alignment m_alignment;
};

// The text a value shows: that of the label or elided label it is, else those of its label
// and elided label children joined; empty for none.
QString shownText(const QWidget *value);

// A small label: the text in the hint colour (size 10, or the default size when
// normalSize), inset 2 left and right, on the hint colour at 0.2 with corners of 2.
class PNLabelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PNLabelWidget(const QString &text, qreal rightMargin = 0, bool normalSize = false,
                           QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    qreal m_rightMargin;
};

// A caption in the small body style over a value (its text form) in valueStyle, else in the
// bold money style.
class HeaderItemWidget : public QWidget
{
    Q_OBJECT
public:
    HeaderItemWidget(const QString &title, const QVariant &value, std::optional<TextStyle> valueStyle = std::nullopt,
                     QWidget *parent = nullptr);
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_value;
};

// An amount formatted by formatMoney with its defaults in the bold money style over the
// caption in the hint style, centred vertically, inset 8.
class HeaderMoneyItemWidget : public QWidget
{
    Q_OBJECT
public:
    HeaderMoneyItemWidget(double value, const QString &title, QWidget *parent = nullptr);
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_value;
};

// A pill of the colour holding the text with a blank on either side, white, size 12.
class StatusBadgeWidget : public QWidget
{
    Q_OBJECT
public:
    StatusBadgeWidget(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

// The text on one line (cut with an ellipsis), size 10, in orange 0xFFF4673C, in a rounded
// rectangle outlined 0.5 wide in the same orange.
class OutlineBadgeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kColor = 0xFFF4673C;
    explicit OutlineBadgeWidget(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_label;
};

// The label of one segment of a segmented control: the text inset 12 left and right.
class CupertinoSegmentedControlItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CupertinoSegmentedControlItemWidget(const QString &text, QWidget *parent = nullptr);
};

// Widths (rounded up) of the two lines of a struck-through text that wraps: the longest
// leading part whose one-line width fits the available width, found by dropping one
// character at a time from the end, and the rest.
struct LineWidthPair
{
    qreal first = 0;
    qreal second = 0;
};
// measure gives the one-line width of a text.
LineWidthPair lineWidthPair(const QString &text, qreal availableWidth,
                            const std::function<qreal(const QString &)> &measure);

// The text with a painted strike-through line of the width in the colour, also when the text
// wraps onto a second line: then two lines, at a quarter and at three quarters of the height.
class LineThrough : public QWidget
{
    Q_OBJECT
public:
    LineThrough(const QColor &color, QLabel *text, qreal lineWidth = 1.5, QWidget *parent = nullptr);
    QLabel *textLabel() const { return m_text; }
    // The segments painted at the current size, as (x1, y, x2) lines from x = 0.
    QList<QLineF> strikeLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QLabel *m_text;
    qreal m_lineWidth;
};
