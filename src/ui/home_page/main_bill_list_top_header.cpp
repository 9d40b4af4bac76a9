/*
 * Wraps the month's header card in a tappable surface that it fills edge to edge. A tap on the
 * surface opens the statistics of that month, while the card's book chip gets a handler of its
 * own.
 */
#include "ui/home_page/main_bill_list_top_header.h"

#include "core/config/vibrate.h"
#include "ui/base/base.h"
#include "ui/book/book_list_page.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/statistics/bill_stat_page.h"

#include <QVBoxLayout>

MainBillListTopHeaderMobile::MainBillListTopHeaderMobile(MonthBillList monthBillList, QWidget *parent)
    : PNInkWell(parent)
{
    setObjectName(QStringLiteral("mainBillListTopHeader"));
    // Read before the list is moved into the card below; the tap handler keeps copies of both
    // numbers.
    const int year = monthBillList.year.value_or(0);
    const int month = monthBillList.month.value_or(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new MainHeaderWidget(std::move(monthBillList));
    layout->addWidget(m_card);
    // The manageable visible books.
    m_card->setOnBookChip([this] { gotoPage(this, new BookListPage(1)); });
    setOnTap([this, year, month] {
        vibrate_click();
        gotoPage(this, new BillStatPage(year, month));
    });
    setAccessibleName(m_card->accessibleName());
}
