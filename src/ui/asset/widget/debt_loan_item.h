#pragma once

#include "core/bean/asset.h"
#include "ui/widget/pn_ink_well.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class QLabel;

// One debt or loan as the overviews and the order page draw it: a card-coloured tile with the
// name over the loan's start date (and the tag of a debt not counted in the totals), and on the
// right the amount still owed or to collect with an arrow. A tap hands the debt to onTap. With
// a sort callback the row shows its one action "排序" when swiped open (or right-clicked).
// Compact rows stand closer together.
class DebtLoanItemWidget : public QWidget
{
    Q_OBJECT
public:
    using Callback = std::function<void(const Asset &)>;
    DebtLoanItemWidget(const Asset &asset, Callback onTap, Callback sortCallback = {}, bool compact = false,
                       QWidget *parent = nullptr);

    const Asset &asset() const { return m_asset; }
    // The tile (tappable part).
    PNInkWell *tile() const { return m_tile; }
    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *moneyLabel() const { return m_money; }
    bool isCompact() const { return m_compact; }

    // The text under the name: the start date and a blank, nothing without loan data.
    static QString subtitleText(const Asset &asset);

private:
    Asset m_asset;
    bool m_compact;
    PNInkWell *m_tile = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_money = nullptr;
};
