#pragma once

#include "ui/base/dialog_card.h"
#include "ui/base/navigator.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>

// The title row of an option dialog: bold, centred, over a thin divider.
class PNSimpleDialogTitle : public QLabel
{
    Q_OBJECT
public:
    explicit PNSimpleDialogTitle(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One choice of an option dialog: a centred text (the accent colour unless a colour is
// given) that runs onPressed; with a divider under it when withDivider.
class PNSimpleDialogOption : public QAbstractButton
{
    Q_OBJECT
public:
    PNSimpleDialogOption(const QString &text, std::function<void()> onPressed, bool withDivider,
                         const QColor &textColor = QColor(), QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

    // The colour of the text at paint time.
    virtual QColor textColor() const;

private:
    QColor m_textColor;
    bool m_withDivider;
};

// The last row of an option dialog: "取消" in the small body colour, closing the dialog.
class PNSimpleDialogOptionCancel : public PNSimpleDialogOption
{
    Q_OBJECT
public:
    explicit PNSimpleDialogOptionCancel(QWidget *parent = nullptr);

protected:
    QColor textColor() const override;
};

// The card of an option dialog: its rows stacked, as wide as the widest (at least 280).
class PNSimpleDialog : public DialogCard
{
    Q_OBJECT
public:
    explicit PNSimpleDialog(const QList<QWidget *> &rows, QWidget *parent = nullptr);
    QRect placement(const QSize &window) const override;
};

// Shows an option dialog (a title, the options, then the cancel row); a tap outside closes it.
RouteHandle showSimpleDialog(const QWidget *context, const QList<QWidget *> &rows);
