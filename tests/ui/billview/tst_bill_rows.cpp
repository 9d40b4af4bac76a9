// Bill rows and group headers as lists show them: the four arrangements, the detail line's
// parts ("[未同步]", the member mark, the flag label, the book mark), check mode, the swipe
// actions on phones only, the tap that opens the detail sheet, the list delegate drawing the
// same rows, and screenshots of a day group with every arrangement.
#include "bill_view_fixture.h"

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bill/bill_data_helper.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_view_helper.h"
#include "ui/theme/bill_color.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_slidable_row.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace BillView;
using namespace BillFixtures;
using Arr = BillRowContent::Arrangement;

namespace {

// Bills are held by value, so a row built in a _data function outlives the fixture that was alive
// while it was made.
struct RowCase
{
    Bill bill;
    BillItemRowOptions options;
};

// A bill (none: a missing row) as a list with these options measures it.
struct HeightCase
{
    // With nullopt the test passes a null bill pointer, which stands for a row whose bill can't be
    // found.
    std::optional<Bill> bill;
    BillRowOptions options;
};

} // namespace

// QTest columns and QFETCH store values through the meta-type system, so both structs must be
// declared to it, and at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(RowCase)
Q_DECLARE_METATYPE(HeightCase)

class TstBillRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<Fixture> f;

    // One bill of every arrangement and detail part, newest first on one day.
    QList<Bill> dayOfBills()
    {
        // Needs a live fixture in f, because one bill takes its image from f->servedImage. Callers
        // address the result by position: arrangements_data() uses day[0] to day[7], and
        // rowHeightWithoutItsTexts_data() pairs each position with a name. Append new bills at the
        // end and extend both places.
        QList<Bill> out;
        // Without a descinfo there is no second line, and without a remark no detail line, so this
        // is the lowest row. Bills below that keep the descinfo given by userBill are expected to
        // show 账户1.
        Bill neither = userBill(11, Bill::SPEND, 23);
        neither.descinfo.reset();
        neither.category = cat(1, QStringLiteral("餐饮"));
        Bill parts = userBill(12, Bill::INCOME, 5000, QStringLiteral("三月工资"));
        parts.descinfo.reset();
        parts.category = cat(2, QStringLiteral("工资"), 1);
        Bill second = userBill(13, Bill::TRANSFER, 100);
        second.descinfo = QStringLiteral("账户1->账户2");
        // A fee of 1 on a transfer of 100 is expected as 101.00, with the fee itself named in
        // brackets after the descinfo.
        withFee(second, 1);
        Bill both = userBill(14, Bill::SPEND, 95, QStringLiteral("超市，买了很多很多的东西，还有水果和牛奶"));
        // A negative fee is a discount: 95 with a fee of -5 is shown as -100.00, and the second
        // line carries 优惠5.00.
        withFee(both, -5);
        both.category = cat(3, QStringLiteral("购物"));
        withFlag(both, 3);
        both.images = QStringList{f->servedImage(QStringLiteral("a.png"), QColor(0xE0, 0x7A, 0x3A))};
        Bill refunded = userBill(15, Bill::SPEND, 100, QStringLiteral("退了"));
        // The refund is larger than the spending: 100 - 105 = -5, so the amount reads -5.00.
        withRefund(refunded, 105);
        refunded.category = cat(1, QStringLiteral("餐饮"));
        Bill pending = userBill(16, Bill::SPEND, 8);
        pending.status = Bill::STATUS_PENDING;
        pending.descinfo.reset();
        Bill member = userBill(17, Bill::SPEND, 30, QStringLiteral("家人记的"));
        // This id differs from the user that logIn() signs in, which is what brings up the member
        // mark.
        member.userid = QStringLiteral("u2");
        member.descinfo.reset();
        Bill done = userBill(18, Bill::BAOXIAO, 100);
        // 120 paid back on 100 gives the two-part amount 120.00/100.00.
        reimbursed(done, 120);
        done.descinfo.reset();
        int minute = 0;
        // The loop changes the bills through pointers before copying them, each one minute earlier
        // than the one before: the first keeps its time and the eighth is 7 minutes older. The
        // list therefore is already in newest-first order. Every bill must have a time, since the
        // optional is dereferenced unchecked.
        for (Bill *b : {&neither, &parts, &second, &both, &refunded, &pending, &member, &done}) {
            *b->time -= 60 * minute++;
            out << *b;
        }
        return out;
    }

private Q_SLOTS:
    // Each test builds its own fixture, because window size and dark look are constructor
    // arguments that differ between tests.
    void init() {}
    // QTest runs this after every data row, also when a check failed and the test function
    // returned early, so no window or open sheet reaches the next row.
    void cleanup() { f.reset(); }

    void arrangements_data()
    {
        QTest::addColumn<RowCase>("row");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<QString>("parts"); // date|flag|thumb|member|sync|remark

        // This fixture exists only so that dayOfBills() can serve its image. It is dropped at
        // once: assigning a new make_unique result constructs the second fixture before the first
        // is destroyed, so without the reset two would be alive together when the test starts.
        // cleanup() does not run between a _data function and its first row.
        f = std::make_unique<Fixture>();
        const QList<Bill> day = dayOfBills();
        f.reset();
        // This bill has nothing for the detail line or the second line, and the two "with date"
        // rows below reuse it to show that a date alone is enough to add a detail line.
        QTest::newRow("neither") << RowCase{day[0], {}} << int(Arr::Neither) << "-23.00" << QString() << "";
        QTest::newRow("parts only") << RowCase{day[1], {}} << int(Arr::PartsOnly) << "+5000.00" << QString()
                                    << "remark";
        QTest::newRow("second line only, transfer with fee") << RowCase{day[2], {}} << int(Arr::SecondOnly) << "101.00"
                                                             << "账户1->账户2(手续费1.00)"
                                                             << "";
        QTest::newRow("parts and second line") << RowCase{day[3], {}} << int(Arr::PartsAndSecond) << "-100.00"
                                               << "账户1(优惠5.00)"
                                               << "flag 不计入|thumb|remark";
        QTest::newRow("refunded beyond") << RowCase{day[4], {}} << int(Arr::PartsAndSecond) << "-5.00"
                                         << "账户1(已退款105.00)"
                                         << "remark";
        QTest::newRow("waiting for upload, no remark")
            << RowCase{day[5], {}} << int(Arr::PartsOnly) << "-8.00" << QString() << "sync";
        QTest::newRow("another member's")
            << RowCase{day[6], {}} << int(Arr::PartsOnly) << "-30.00" << QString() << "member|remark";
        QTest::newRow("custom reimbursed")
            << RowCase{day[7], {}} << int(Arr::Neither) << "120.00/100.00" << QString() << "";
        Bill dated = day[0];
        // The content's date string ends in a space, so the expected part does too.
        QTest::newRow("with date") << RowCase{dated, {.showDate = true}} << int(Arr::PartsOnly) << "-23.00" << QString()
                                   << "date 03-05 ";
        // fullDate only picks the form with the year; showDate is set as well to have a date at
        // all.
        QTest::newRow("with full date") << RowCase{dated, {.fullDate = true, .showDate = true}} << int(Arr::PartsOnly)
                                        << "-23.00" << QString() << "date 2026-03-05 ";
    }

    void arrangements()
    {
        QFETCH(RowCase, row);
        f = std::make_unique<Fixture>();
        // The member mark depends on who is logged in. Logged out, the expected parts of these
        // rows would not hold.
        f->logIn();
        BillItemWidget *w = f->showRow(&row.bill, row.options);
        const BillRowContent &c = w->rowView()->content();
        // QTEST compares with the named column of the current data row, so these names must match
        // those in arrangements_data().
        QTEST(int(c.arrangement()), "arrangement");
        QTEST(c.money.amountText(), "amount");
        QTEST(c.money.secondLine.value_or(QString()), "secondLine");
        // The parts found are joined in one fixed order, the order given beside the column. A part
        // too many fails the comparison just as a missing one does.
        QStringList parts;
        if (!c.date.isEmpty())
            parts << QStringLiteral("date ") + c.date;
        if (!c.flagLabel.isEmpty())
            parts << QStringLiteral("flag ") + c.flagLabel;
        if (!c.thumbnailUrl.isEmpty())
            parts << QStringLiteral("thumb");
        if (c.memberMark)
            parts << QStringLiteral("member");
        if (c.notSync)
            parts << QStringLiteral("sync");
        if (!c.remark.isEmpty())
            parts << QStringLiteral("remark");
        QTEST(parts.join(QLatin1Char('|')), "parts");
        // The row is as high as its lines.
        QCOMPARE(w->rowView()->height(), BillRowPainter::height(c));
        // The check above only shows that widget and painter agree; this one pins the pixels. A
        // detail line, a second line or both together cost the same single step of 22, from 48 to
        // 70.
        QCOMPARE(w->rowView()->height(), c.arrangement() == Arr::Neither ? 48 : 70);
    }

    // A list measures a row from its bill without writing the row's texts; the height is the
    // one the row's content gives, for every detail part, money line and kind of list.
    void rowHeightWithoutItsTexts_data()
    {
        QTest::addColumn<HeightCase>("row");
        f = std::make_unique<Fixture>();
        const QList<Bill> day = dayOfBills();
        f.reset();
        // Runs parallel to dayOfBills(): names.at(i) is taken for each bill, so a ninth bill
        // without a ninth name would run past the end.
        const QStringList names{"neither",         "parts only",         "transfer with fee", "parts and second line",
                                "refunded beyond", "waiting for upload", "another member's",  "custom reimbursed"};
        // Both options matter for an account's list: the book mark is allowed, and the account id
        // lets a transfer be seen from one of its sides.
        const BillRowOptions accountList{.withBookMark = true, .accountId = A};
        // Each bill is measured in three kinds of list, so the eight bills make 24 rows before the
        // special cases below.
        for (int i = 0; i < day.size(); ++i) {
            const QByteArray name = names.at(i).toUtf8();
            QTest::newRow(name.constData()) << HeightCase{day[i], {}};
            QTest::addRow("%s, dated", name.constData()) << HeightCase{day[i], {.showDate = true}};
            QTest::addRow("%s, in an account's list", name.constData()) << HeightCase{day[i], accountList};
        }
        // The same transfer is measured with its source as the list's account and with no account;
        // turned round as a repayment, it is measured with its target as the account and then in
        // another account's list. The descinfo is cleared so that it cannot supply the second line
        // by itself.
        Bill out = userBill(21, Bill::TRANSFER, 50);
        out.descinfo.reset();
        out.fromid = A;
        out.targetid = B;
        QTest::newRow("transfer out of the account") << HeightCase{out, accountList};
        QTest::newRow("the same transfer in the month") << HeightCase{out, {}};
        Bill in = out;
        in.type = Bill::CREDIT_REPAY;
        in.fromid = B;
        in.targetid = A;
        QTest::newRow("repayment into the account") << HeightCase{in, accountList};
        QTest::newRow("repayment in another account's list") << HeightCase{in, {.withBookMark = true, .accountId = 3}};
        // Here and in the next two cases a single feature is left: a discount, a refund or a flag.
        // A measuring shortcut that forgets one of them then can't be hidden by another line that
        // already makes the row taller.
        Bill coupon = userBill(22, Bill::SPEND, 20);
        coupon.descinfo.reset();
        withFee(coupon, -2);
        QTest::newRow("coupon alone") << HeightCase{coupon, {}};
        Bill refunded = userBill(23, Bill::SPEND, 20);
        refunded.descinfo.reset();
        withRefund(refunded, 5);
        QTest::newRow("refund alone") << HeightCase{refunded, {}};
        Bill notBudget = userBill(24, Bill::SPEND, 20);
        notBudget.descinfo.reset();
        withFlag(notBudget, 2);
        QTest::newRow("flag alone") << HeightCase{notBudget, {}};
        Bill inBook = day[0];
        inBook.bookName = QStringLiteral("家庭账本");
        QTest::newRow("book mark") << HeightCase{inBook, accountList};
        QTest::newRow("book name outside an account's list") << HeightCase{inBook, {}};
        // Tells a book name that is set but empty from one with text, in a list where the mark is
        // allowed.
        Bill emptyBook = day[0];
        emptyBook.bookName = QString();
        QTest::newRow("empty book name") << HeightCase{emptyBook, accountList};
        QTest::newRow("missing bill") << HeightCase{std::nullopt, accountList};
    }

    void rowHeightWithoutItsTexts()
    {
        QFETCH(HeightCase, row);
        f = std::make_unique<Fixture>();
        f->logIn();
        // The pointer refers into the fetched row, which lives until the end of the function.
        const Bill *bill = row.bill ? &*row.bill : nullptr;
        // Two overloads must agree: one measures straight from the bill and options, the other
        // from the finished content. When a new part changes the row's height, both paths have to
        // learn it, or lists would reserve a different height than the row paints.
        QCOMPARE(BillRowPainter::height(bill, row.options),
                 BillRowPainter::height(BillRowContent::fromBill(bill, row.options)));
    }

    // The colour of the amount follows displayType: a spending refunded beyond its amount is
    // drawn in the income colour though its text keeps the minus.
    void refundedBeyondInIncomeColour()
    {
        f = std::make_unique<Fixture>();
        Bill b = userBill(1, Bill::SPEND, 100);
        withRefund(b, 105);
        const BillRowMoney money = BillViewHelper::getBillMoney(b);
        // The sign stays that of a spending while the colour below is that of an income, so text
        // and colour must not be derived from each other.
        QCOMPARE(money.amountText(), QStringLiteral("-5.00"));
        QCOMPARE(money.amount.first().color, getBillColor(Bill::INCOME));
        // Guards the check above, which would prove nothing if both types had the same colour.
        QVERIFY(getBillColor(Bill::INCOME) != getBillColor(Bill::SPEND));
        // The converted amount of another currency is never in a row.
        Bill dollars = userBill(2, Bill::SPEND, 72);
        inCurrency(dollars, QStringLiteral("USD"), 10, QStringLiteral("CNY"), 72);
        // First makes sure that the helper does offer a converted text for 10 USD worth 72 CNY.
        // Only then do the next two checks show that the row leaves it out.
        QVERIFY(BillDataHelper::getDisplayMoney(dollars).convertedText.has_value());
        QCOMPARE(BillViewHelper::getBillMoney(dollars).amountText(), QStringLiteral("-$10.00"));
        QCOMPARE(BillViewHelper::getBillMoney(dollars).secondLine.value_or(QString()), QStringLiteral("账户1"));
    }

    void memberMark_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<std::optional<QString>>("userid");
        QTest::addColumn<bool>("mark");
        QTest::newRow("own bill") << true << std::optional<QString>(kUid) << false;
        QTest::newRow("another member's") << true << std::optional<QString>(QStringLiteral("u2")) << true;
        // An empty user id is compared like any other: it differs from the logged-in user and so
        // gets the mark, while in the next row it matches the logged-out state and gets none.
        QTest::newRow("recorded without login, logged in") << true << std::optional<QString>(QString()) << true;
        QTest::newRow("recorded without login, logged out") << false << std::optional<QString>(QString()) << false;
        QTest::newRow("no user id, logged out") << false << std::optional<QString>() << false;
    }

    void memberMark()
    {
        QFETCH(bool, loggedIn);
        QFETCH(std::optional<QString>, userid);
        f = std::make_unique<Fixture>();
        if (loggedIn)
            f->logIn();
        Bill b = userBill(1, Bill::SPEND, 10);
        // Set after userBill() so that the row's value, including nullopt, replaces the id that
        // function gave.
        b.userid = userid;
        QTEST(BillRowContent::fromBill(&b).memberMark, "mark");
    }

    void bookMarkOnlyInAccountLists()
    {
        // Both rows show the same bill with the same book name, so only the asset option can
        // account for the difference.
        f = std::make_unique<Fixture>();
        Bill b = userBill(1, Bill::SPEND, 10);
        b.bookName = QStringLiteral("家庭账本");
        BillItemWidget *plain = f->showRow(&b);
        QVERIFY(!plain->rowView()->content().showsBookMark());
        BillItemWidget *inAccount = f->showRow(&b, {.asset = account(A, 0)});
        QVERIFY(inAccount->rowView()->content().showsBookMark());
        // The mark takes a line of its own: a row of 70 with its second line becomes 92.
        QCOMPARE(inAccount->rowView()->height(), plain->rowView()->height() + 22);
    }

    // Emoji in a remark are drawn in colour from the emoji font, never as boxes of the text's
    // own colour; in both looks.
    void emojiInARemarkAreDrawnInColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void emojiInARemarkAreDrawnInColour()
    {
        QFETCH(bool, dark);
        f = std::make_unique<Fixture>(QSize(1200, 700), dark);
        // Counts pixels whose HSV saturation is above 120 of 255. Grey or black text and empty
        // glyph boxes stay below that, while the pictures of a colour emoji font exceed it.
        const auto colouredPixels = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += QColor(image.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
            return count;
        };
        // The same row without the emoji: its coloured pixels are the type mark and the amount.
        Bill plain = userBill(1, Bill::INCOME, 10, QStringLiteral("午饭"));
        plain.descinfo.reset();
        // A copy that differs in the remark only, so the coloured pixels of type mark and amount
        // are equal in both counts and cancel out.
        Bill withEmoji = plain;
        withEmoji.remark = QStringLiteral("午饭🍜🎉");
        const int before = colouredPixels(f->showRow(&plain)->rowView()->grab().toImage());
        const int after = colouredPixels(f->showRow(&withEmoji)->rowView()->grab().toImage());
        // The margin of 40 keeps a few stray edge pixels from passing as an emoji: with 200
        // before, at least 241 are needed.
        QVERIFY2(after > before + 40, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void missingBillIsErrorRow()
    {
        f = std::make_unique<Fixture>();
        BillItemWidget *row = f->showRow(nullptr);
        QVERIFY(row->rowView()->content().missing);
        // A missing row has no bill to show, so the tap must leave the navigator without a modal.
        tap(row->rowView());
        QCOMPARE(f->modalCount(), 0);
    }

    void swipeActionsOnlyOnPhones_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("desktop") << int(OsKind::Linux) << int(Bill::SPEND) << QStringList();
        QTest::newRow("macOS") << int(OsKind::MacOS) << int(Bill::SPEND) << QStringList();
        QTest::newRow("phone, spending") << int(OsKind::Android) << int(Bill::SPEND)
                                         << QStringList{"退款", "修改", "删除"};
        QTest::newRow("phone, income") << int(OsKind::IOS) << int(Bill::INCOME) << QStringList{"修改", "删除"};
    }

    void swipeActionsOnlyOnPhones()
    {
        QFETCH(int, os);
        QFETCH(int, type);
        QFETCH(QStringList, actions);
        f = std::make_unique<Fixture>();
        f->logIn();
        f->recordRoutes();
        // Set before the row is built, since the platform decides whether the row gets a slidable
        // part at all.
        Fixture::setOs(OsKind(os));
        const Bill b = userBill(7, type, 10);
        BillItemWidget *row = f->showRow(&b);
        if (actions.isEmpty()) {
            // On desktop systems the row has no slidable object, so callers have to expect null
            // from slidable().
            QVERIFY(!row->slidable());
            return;
        }
        QVERIFY(row->slidable());
        // The caller owns the built menu. Its entries stand in for the swipe buttons, in the same
        // order, which spares the test a simulated drag.
        std::unique_ptr<QMenu> menu(row->slidable()->buildMenu());
        QStringList labels;
        for (QAction *a : menu->actions())
            labels << a->text();
        QCOMPARE(labels, actions);
        // The actions reach the refund page, the edit and the delete question.
        for (QAction *a : menu->actions())
            a->trigger();
        QTest::qWait(20);
        // Refund and edit show up in the route log in the order triggered. Delete is absent from
        // it because it opens a question instead of a page, checked separately below.
        QStringList expected;
        if (type == Bill::SPEND)
            expected << QStringLiteral("new refund 7");
        expected << QStringLiteral("edit 7");
        QCOMPARE(f->pages.log, expected);
        QVERIFY2(f->dialog(), "the delete action asks first");
        DeviceInfo::setInstance(nullptr);
    }

    void swipePaneClosesWhenTheListScrolls()
    {
        f = std::make_unique<Fixture>(QSize(375, 812));
        Fixture::setOs(OsKind::Android);
        auto *content = new QWidget;
        auto *v = new QVBoxLayout(content);
        QList<Bill> bills;
        // All bills are added before any address is taken. Appending later could move the list's
        // storage and leave the rows with dangling pointers.
        for (int i = 0; i < 30; ++i)
            bills << userBill(i + 1, Bill::SPEND, 10 + i);
        // Thirty rows of about 70 pixels come to some 2100, well over the window's 812, so the
        // scroll bar has room for the move to 40.
        QList<BillItemWidget *> rows;
        for (int i = 0; i < bills.size(); ++i) {
            rows << buildBillItemRow(i, &bills[i], 0.7);
            v->addWidget(rows.last());
        }
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        gotoPage(f->ui.context(), scroll);
        QTest::qWait(30);
        PNSlidableRow *first = rows.first()->slidable();
        QVERIFY(first);
        // A negative offset shifts the row to the left; shifting by the whole pane width counts as
        // open.
        first->setOffset(-first->paneWidth());
        QVERIFY(first->isOpen());
        scroll->verticalScrollBar()->setValue(40);
        // Polls instead of checking once, because the pane need not be closed in the same event
        // loop turn as the scroll.
        QTRY_VERIFY(!first->isOpen());
        DeviceInfo::setInstance(nullptr);
    }

    void tapOpensSheet_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("centred");
        QTest::newRow("desktop window") << QSize(1200, 700) << true;
        QTest::newRow("phone window") << QSize(375, 812) << false;
    }

    void tapOpensSheet()
    {
        QFETCH(QSize, window);
        QFETCH(bool, centred);
        f = std::make_unique<Fixture>(window);
        f->logIn();
        const Bill b = userBill(1, Bill::SPEND, 10, QStringLiteral("午饭"));
        BillItemWidget *row = f->showRow(&b);
        tap(row->rowView());
        QTest::qWait(50);
        Route *route = f->topModal();
        QVERIFY(route);
        // The sheet is looked up inside the route's widget, whose geometry then tells whether it
        // was placed as a centred dialog or as a bottom sheet.
        auto *sheet = route->widget()->findChild<BillPreviewSheet *>();
        QVERIFY(sheet);
        QCOMPARE(sheet->bill().id, b.id);
        const QRect frame = route->widget()->geometry();
        const QSize area = f->navigator()->size();
        if (centred) {
            QVERIFY2(frame.bottom() < area.height() - 20, "a centred dialog leaves room below it");
            // Two pixels of tolerance absorb the rounding of halved sizes and QRect's integer
            // centre.
            QVERIFY(qAbs(frame.center().x() - area.width() / 2) <= 2);
            QVERIFY(qAbs(frame.center().y() - area.height() / 2) <= 2);
        } else {
            // QRect::bottom() is the last row inside the rectangle, top + height - 1. In an area
            // 812 high a sheet touching the lower edge therefore ends at 811.
            QCOMPARE(frame.bottom(), area.height() - 1);
            QCOMPARE(frame.width(), area.width());
        }
    }

    void noClickNoSheet()
    {
        f = std::make_unique<Fixture>();
        const Bill b = userBill(1, Bill::SPEND, 10);
        BillItemWidget *row = f->showRow(&b, {.canClick = false});
        tap(row->rowView());
        QTest::qWait(20);
        QCOMPARE(f->modalCount(), 0);
    }

    void checkMode()
    {
        f = std::make_unique<Fixture>();
        const Bill b = userBill(1, Bill::SPEND, 10);
        // Declared before the row because the callback holds a reference to it and runs during the
        // taps.
        QList<bool> reported;
        BillItemWidget *row =
            f->showRow(&b, {.onCheckChanged = [&](bool checked) { reported << checked; }, .showDate = true});
        // Passing onCheckChanged is what switches check mode on; no separate flag is given here.
        QVERIFY(row->rowView()->content().options.checkMode);
        // The painter computes the box from the row's rectangle and content, so the test taps
        // where the box is really drawn even if the layout changes.
        const QRect box = BillRowPainter::checkboxRect(row->rowView()->rect(), row->rowView()->content());
        tap(row->rowView(), box.center());
        tap(row->rowView(), box.center());
        // Each tap reports the new state once, so two taps give true then false and leave the row
        // unchecked.
        QCOMPARE(reported, (QList<bool>{true, false}));
        QVERIFY(!row->isChecked());
        // The rest of the row still opens the sheet.
        tap(row->rowView(), QPoint(row->rowView()->width() / 2, 10));
        QTest::qWait(20);
        // Exactly one modal also shows that the two taps on the box opened no sheet.
        QCOMPARE(f->modalCount(), 1);
    }

    void groupHeaders()
    {
        f = std::make_unique<Fixture>();
        RangeBillListDay list;
        Bill zero = userBill(1, Bill::TRANSFER, 10);
        Bill spend = userBill(2, Bill::SPEND, 12.5);
        // Three days earlier, 259200 seconds, puts this bill into a group of its own. The list
        // then holds header, bill, header, bill: four rows with the headers at 0 and 2.
        spend.time = *spend.time - 86400 * 3;
        list.refresh({zero, spend});
        QCOMPARE(list.size(), 4);
        BillGroupHeader *empty = buildBillGroup(*list.groupAt(0));
        // A transfer is neither income nor spending, so a day holding only that has no total and
        // the text is empty, not a zero.
        QCOMPARE(empty->content().total, QString());
        BillGroupHeader *header = buildBillGroup(*list.groupAt(2), {.topMargin = 0});
        QCOMPARE(header->content().total, QStringLiteral("支:12.50"));
        QCOMPARE(header->height(), 44);
        int clicks = 0;
        BillGroupHeader *withHint = buildCommonGroup(QStringLiteral("标题"), QStringLiteral("100"),
                                                     {.hint = QStringLiteral("提示"), .onClick = [&] { ++clicks; }});
        // The header is in no layout, so it is given a width by hand; the tap at x = 150 must fall
        // inside it.
        withHint->resize(300, withHint->height());
        // 72 in all: the default top margin of 12, the header's 44 and 16 for the hint. The tap at
        // y = 40 lands in the middle part.
        QCOMPARE(withHint->height(), 12 + 44 + 16);
        tap(withHint, QPoint(150, 40));
        QCOMPARE(clicks, 1);
        // These headers were never given a parent, so nothing else would delete them.
        delete empty;
        delete header;
        delete withHint;
    }

    // A day of bills in a list view, shown as a page.
    BillListView *showDayList(const std::shared_ptr<RangeBillListDay> &list)
    {
        auto *view = new BillListView;
        view->billModel()->setList(list);
        gotoPage(f->ui.context(), view);
        // Lets the view be shown and laid out first; callers go on to use visualRect(), which is
        // meaningful only after that.
        QTest::qWait(50);
        return view;
    }

    // The list delegate measures and draws rows with the same code as the row widgets; a tap
    // on a bill opens its sheet, one on a header does not.
    void listDelegateMatchesRows()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        auto list = std::make_shared<RangeBillListDay>();
        list->refresh(dayOfBills());
        BillListView *view = showDayList(list);
        QCOMPARE(view->model()->rowCount(), list->size());
        BillListDelegate delegate;
        QStyleOptionViewItem option;
        // The height of 10 is deliberately unlike any row's, so a size hint that merely echoed the
        // option's rectangle would fail.
        option.rect = QRect(0, 0, 400, 10);
        // Every row is compared with the widget made for the same entry: headers with
        // buildBillGroup, bills with buildBillItemRow. A change to either height has to reach the
        // delegate too.
        for (int row = 0; row < list->size(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            const int expected = list->isGroupAt(row)
                                     ? buildBillGroup(*list->groupAt(row))->height()
                                     : buildBillItemRow(row, list->billAt(row), 0.5)->rowView()->height();
            QCOMPARE(delegate.sizeHint(option, index).height(), expected);
        }
        // The last bill of the day ends the group with rounded corners.
        QVERIFY(view->billModel()->billContent(int(list->size()) - 1).groupLast);
        // Row 0 is the header, so row 1 is the day's first bill and must not carry the mark of the
        // last.
        QVERIFY(!view->billModel()->billContent(1).groupLast);
        // visualRect() gives viewport coordinates, which is why the taps go to the viewport and
        // not to the view.
        const QRect headerRect = view->visualRect(view->model()->index(0, 0));
        tap(view->viewport(), headerRect.center());
        QTest::qWait(20);
        QCOMPARE(f->modalCount(), 0);
        const QRect billRect = view->visualRect(view->model()->index(2, 0));
        tap(view->viewport(), billRect.center());
        QTest::qWait(20);
        QCOMPARE(f->modalCount(), 1);
        QCOMPARE(f->topModalContent<BillPreviewSheet>()->bill().id, list->billAt(2)->id);
    }

    // A list read again while a row's menu is open (a sync or refresh ends meanwhile): 查看
    // still opens the bill the menu was opened on.
    void theMenusViewOpensItsBillAfterTheListIsReadAgain()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        auto list = std::make_shared<RangeBillListDay>();
        list->refresh(dayOfBills());
        BillListView *view = showDayList(list);
        // The id is copied out before the list is replaced, so the final check does not depend on
        // what the view shows by then.
        const qint64 chosen = *list->billAt(2)->id;
        // Emits the view's signal directly instead of sending a right click. The lines below run
        // while the menu is up, so a handler that blocked until the menu closed would hang the
        // test here.
        Q_EMIT view->customContextMenuRequested(view->visualRect(view->model()->index(2, 0)).center());
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        auto again = std::make_shared<RangeBillListDay>();
        again->refresh(dayOfBills());
        // The new list holds equal bills in new objects. An action that kept a pointer or index
        // from the old model state would be exposed, while one that kept its own bill still opens
        // the right sheet.
        view->billModel()->setList(again);
        QAction *look = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("查看"))
                look = action;
        QVERIFY(look);
        look->trigger();
        QTRY_COMPARE(f->modalCount(), 1);
        // The expected value is wrapped because QCOMPARE needs the same type on both sides, and
        // the sheet's id is an optional.
        QCOMPARE(f->topModalContent<BillPreviewSheet>()->bill().id, std::optional<qint64>(chosen));
        // Triggering an action from code does not close its popup, so it is closed here.
        menu->close();
    }

    void previewRows()
    {
        f = std::make_unique<Fixture>();
        ImportBill imported;
        imported.id = 1;
        imported.type = Bill::SPEND;
        imported.money = 12.5;
        // Local time converted to seconds; the row's label turns it back into the date 2026-03-05,
        // which is checked below together with the remark.
        imported.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).toSecsSinceEpoch();
        imported.remark = QStringLiteral("早饭");
        imported.catename = QStringLiteral("早餐");
        const QString k1 = f->servedImage(QStringLiteral("k1.png"), Qt::darkCyan);
        imported.images = QStringList{k1};
        QWidget *row = buildImportBillItemRow(imported);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("previewTitle"))->text(), QStringLiteral("早餐"));
        // An import preview shows the bare amount without a sign, unlike the instalment row
        // further down, which expects -300.00.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("previewMoney"))->text(), QStringLiteral("12.50"));
        QCOMPARE(row->findChild<ElidedLabel *>()->text(), QStringLiteral("2026-03-05 早饭"));
        bool thumb = false;
        // The thumbnail is recognised by its imageKey property and its size together, so a widget
        // with the right image at another size does not count.
        for (QWidget *w : row->findChildren<QWidget *>())
            thumb = thumb || (w->property("imageKey").toString() == k1 && w->width() == 24);
        QVERIFY2(thumb, "a 22-px thumbnail with its 2-px margin");
        delete row;

        Bill plan = userBill(2, Bill::SPEND, 300);
        const QString k2 = f->servedImage(QStringLiteral("k2.png"), Qt::darkCyan);
        plan.images = QStringList{k2};
        QWidget *planRow = buildInstallmentPlanBillItemRow(plan, 2, true);
        QCOMPARE(planRow->findChild<QLabel *>(QStringLiteral("previewMoney"))->text(), QStringLiteral("-300.00"));
        bool small = false;
        // The instalment row is checked by height, 12 pixels, where the import row was checked by
        // width.
        for (QWidget *w : planRow->findChildren<QWidget *>())
            small = small || (w->property("imageKey").toString() == k2 && w->height() == 12);
        QVERIFY(small);
        delete planRow;
    }

    void screenshots_data() { addThemedScenes({"day_group_desktop", "day_group_phone"}); }

    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        // The window size follows from the end of the scene's name, so a new phone scene has to
        // end in "phone" too.
        const QSize size = scene.endsWith(QLatin1String("phone")) ? QSize(375, 812) : QSize(1200, 700);
        f = std::make_unique<Fixture>(size, dark);
        f->logIn();
        RangeBillListDay list;
        QList<Bill> bills = dayOfBills();
        list.refresh(bills);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("shotPage"));
        page->setAutoFillBackground(true);
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(12, 0, 12, 12);
        v->setSpacing(0);
        // Lays the list out with row widgets as a page would. Row 0 is the header and row 1 the
        // first bill, so row > 1 leaves out the divider directly under the header.
        for (qsizetype row = 0; row < list.size(); ++row) {
            if (list.isGroupAt(row))
                v->addWidget(buildBillGroup(*list.groupAt(row)));
            else
                v->addWidget(buildBillItemRow(int(row), list.billAt(row), 0.5, {.withDivider = row > 1}));
        }
        // Below the day a second group shows what the plain rows lack: a header with a hint, then
        // one bill with full date and book mark. It stands alone, so it is marked as the last of
        // its group.
        Bill dated = bills[1];
        dated.isGroupLast = true;
        v->addWidget(buildCommonGroup(QStringLiteral("查账本"), QString(), {.hint = QStringLiteral("账户中的账单")}));
        auto withBook = dated;
        withBook.bookName = QStringLiteral("家庭账本");
        v->addWidget(buildBillItemRow(
            0, &withBook, 0.5, {.asset = account(A, 0), .fullDate = true, .showDate = true, .withDivider = false}));
        // Takes up the spare height, so the rows keep their own heights at the top of the page.
        v->addStretch(1);
        gotoPage(f->ui.context(), page);
        QTest::qWait(80);
        // Checks only that a picture was produced; its contents are not compared with anything
        // here.
        QVERIFY(!saveWindowShot(f->ui.window).isNull());
    }
};

// The .moc include below is required because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TstBillRows)
#include "tst_bill_rows.moc"
