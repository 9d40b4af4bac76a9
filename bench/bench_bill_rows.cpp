// A month of a few thousand bills in the bill list: measuring every row (what the list view
// asks once per layout), painting the rows of one screen, and, for comparison, building a row
// widget for every bill.
#include "core/bean/billlist/abs_range_bill_list.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr int kBills = 3000;

std::shared_ptr<RangeBillListDay> monthOfBills()
{
    QList<Bill> bills;
    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < kBills; ++i) {
        Bill b;
        b.id = 1000 + i;
        b.userid = QString();
        b.type = i % 7 == 0 ? Bill::INCOME : Bill::SPEND;
        b.money = 10 + (i % 97) * 1.25;
        b.status = i % 11 == 0 ? Bill::STATUS_PENDING : Bill::STATUS_SYNCED;
        b.time = start + qint64(i) * (31 * 86400 / kBills);
        b.descinfo = i % 3 == 0 ? QStringLiteral("招商银行信用卡") : QString();
        if (i % 2 == 0)
            b.remark = QStringLiteral("午饭和同事一起吃的，%1").arg(i);
        if (i % 5 == 0) {
            b.extra = BillExtra();
            b.extra->transfee = -1.5;
        }
        bills << b;
    }
    auto list = std::make_shared<RangeBillListDay>();
    list->refresh(std::move(bills));
    return list;
}

} // namespace

class BenchBillRows : public QObject
{
    Q_OBJECT

    ThemeManager *theme = nullptr;

private Q_SLOTS:
    void initTestCase() { theme = new ThemeManager(nullptr, this); }

    // The list view measures every row once per layout.
    void measureMonth()
    {
        const auto list = monthOfBills();
        BillListDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 0);
        qint64 total = 0;
        QBENCHMARK
        {
            BillListModel model;
            model.setList(list);
            total = 0;
            for (int row = 0; row < model.rowCount(); ++row)
                total += delegate.sizeHint(option, model.index(row, 0)).height();
        }
        QVERIFY(total > kBills * 40);
    }

    // One screen of rows (about twelve) painted from the kept contents.
    void paintOneScreen()
    {
        const auto list = monthOfBills();
        BillListModel model;
        model.setList(list);
        BillListDelegate delegate;
        QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK
        {
            QPainter p(&image);
            int y = 0;
            for (int row = 0; row < 14; ++row) {
                QStyleOptionViewItem option;
                const int h = delegate.sizeHint(option, model.index(row, 0)).height();
                option.rect = QRect(0, y, 400, h);
                delegate.paint(&p, option, model.index(row, 0));
                y += h;
            }
        }
    }

    // What a list of row widgets would cost: one widget per bill.
    void buildWidgetPerBill()
    {
        const auto list = monthOfBills();
        QBENCHMARK
        {
            QWidget host;
            for (qsizetype row = 0; row < list->size(); ++row) {
                if (const Bill *bill = list->billAt(row))
                    buildBillItemRow(int(row), bill, 0.5)->setParent(&host);
            }
        }
    }
};

QTEST_MAIN(BenchBillRows)
#include "bench_bill_rows.moc"
