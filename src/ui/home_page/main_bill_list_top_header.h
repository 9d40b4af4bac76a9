#pragma once

#include "core/bean/billlist/month_bill_list.h"
#include "ui/widget/pn_ink_well.h"

class MainHeaderWidget;

// The header card at the top of the phone month list: the shown month's figures over the
// current book's cover. A tap opens the statistics of the list's month; the book chip opens
// the book list.
class MainBillListTopHeaderMobile : public PNInkWell
{
    Q_OBJECT
public:
    explicit MainBillListTopHeaderMobile(MonthBillList monthBillList, QWidget *parent = nullptr);

    MainHeaderWidget *card() const { return m_card; }

private:
    MainHeaderWidget *m_card = nullptr;
};
