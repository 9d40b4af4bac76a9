#pragma once

#include "ui/base/decorations.h"

#include <QCoroTask>
#include <QLabel>
#include <QWidget>

#include <optional>

class Currency;
class PNListTile;
class QTimer;

// A text that reports a tap, and a long press (held for half a second) separately.
class PressableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PressableLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *m_hold;
    bool m_held = false;
};

// The base currency as a row (in the settings page, and first on the currency management
// page): "本位币" with its hint and the current code, which follows baseCurrencyProvider. A tap
// offers every currency; a different one is changed after the user confirms it, on the
// server first, then on the device. "关于本位币" under the row explains the base currency.
class BaseCurrencyWidget : public QWidget
{
    Q_OBJECT
public:
    // shape: none for the default option-row shape. inside: on the currency management page
    // (bold title, no icon) rather than in the settings page (normal title, settings icon).
    explicit BaseCurrencyWidget(std::optional<ShapeBorder> shape = std::nullopt, bool inside = false,
                                QWidget *parent = nullptr);

    PNListTile *tile() const { return m_tile; }
    QLabel *codeLabel() const { return m_code; }
    PressableLabel *guideLabel() const { return m_guide; }
    // The height of the guide line under the row, for places that keep its room.
    static int guideLineHeight();

    // The steps of a change, as the row and the sheets run them.
    void _chooseBase();
    void _showBaseCurrencyTips();
    void _switchBase(const Currency &currency);

private:
    void refreshCode();

    bool m_inside;
    PNListTile *m_tile;
    QLabel *m_code;
    PressableLabel *m_guide;
};

// Changes the logged-in user's base currency: a cancelable loading box while
// "user/updateconfig" posts {"basecur": code}; on success the setting is stored,
// baseCurrencyProvider follows, and "asset.refresh_local" and "bill.main_refresh_local" are
// sent. A refusal changes nothing on the device. A reply that comes after another user logged
// in changes nothing either.
QCoro::Task<bool> doChangeBaseCurrency(const QWidget *context, QString code);
