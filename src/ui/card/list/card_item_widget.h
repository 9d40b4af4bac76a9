#pragma once

#include "core/bean/card.h"
#include "ui/widget/pn_ink_well.h"

#include <functional>

class QLabel;

// One card of the notebook: on a card with rounded corners the bank (or company) name, under
// it the type name, the holder and the remark separated by blanks in small type, then the card
// number in large type. A tap runs onTap (the option dialog).
class CardItemWidget : public PNInkWell
{
    Q_OBJECT
public:
    CardItemWidget(const Card &card, std::function<void()> onTap, QWidget *parent = nullptr);

    const Card &card() const { return m_card; }
    QLabel *bankLabel() const { return m_bank; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *numberLabel() const { return m_number; }

    // The small line: type name, holder and remark, the empty ones left out.
    static QString detailText(const Card &card);

private:
    Card m_card;
    QLabel *m_bank;
    QLabel *m_detail;
    QLabel *m_number;
};
