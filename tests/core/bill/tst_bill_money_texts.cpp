// The money texts of a bill as rows and the detail sheet show them, in the Chinese and the
// English table; the rules of editing and deleting a bill (refusals, edit pages, the question).
#include "bill_fixtures.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/bill/bill_data_helper.h"
#include "core/bill/bill_handler_rules.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/message_catalogue.h"
#include "core/money/currency_signs.h"

#include <QTest>

using namespace BillFixtures;
using Target = BillHandlerRules::EditTarget;

namespace {

// A spending bill with the given refunds. A single refund goes through withRefund and several go
// into the refund map, so both ways of storing refunds get tested. The map keys count up from 500:
// {20, 10.5} becomes 500 with 20 and 501 with 10.5.
Bill refundedBy(double money, QList<double> refunds)
{
    Bill b = bill(1, Bill::SPEND, money);
    if (refunds.size() == 1) {
        withRefund(b, refunds.first());
    } else {
        BillExtra::RefundMap map;
        for (int i = 0; i < refunds.size(); ++i)
            map << qMakePair(qint64(500 + i), refunds.at(i));
        extraOf(b).refund = map;
    }
    return b;
}

// Works on its own copy of the bill, so the caller's bill keeps its user id. An unset id and an
// empty one are different cases here; editRules expects a different answer for each.
Bill withUser(Bill b, std::optional<QString> userid)
{
    b.userid = userid;
    return b;
}

} // namespace

// Tests log in only where the rule at hand depends on the user, so a bill's texts are mostly
// checked without a login. Each data row starts with a new TestEnv.
class TstBillMoneyTexts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

    // Logs in as u1, the user the ownership cases are measured against. It stands outside the
    // private slots because Qt Test would otherwise run it as a test of its own.
    void logIn()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void displayMoney_data()
    {
        // The values streamed into a row must follow the order of these columns. Plain string
        // literals may be used for QString columns, since Qt Test turns them into QString as
        // UTF-8.
        QTest::addColumn<QString>("language");
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<bool>("multiCurrency");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("net");
        QTest::addColumn<int>("displayType");
        QTest::addColumn<QStringList>("extras"); // withReal
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QString>("baoxiao");

        // Each case is added once per language. Signs, amounts and display types are the same in
        // both; the extra texts are what differs.
        for (const QString &lang : {QStringLiteral("zh"), QStringLiteral("en")}) {
            const bool zh = lang == QLatin1String("zh");
            // Adds the language to the name so that the two rows of a case can be told apart. The
            // returned bytes live until the end of the statement that uses them, which is long
            // enough for newRow to copy the name.
            auto tag = [&](const char *name) {
                return QStringLiteral("%1 %2").arg(QLatin1String(name), lang).toUtf8();
            };
            // Picks the expected text for the row's language and looks nothing up, so the
            // expectation does not depend on the tables under test. Inside this function it hides
            // QObject::tr.
            auto tr = [zh](const char *chinese, const char *english) {
                return QString::fromUtf8(zh ? chinese : english);
            };
            Bill plain = bill(1, Bill::SPEND, 12.5);
            QTest::newRow(tag("plain spending").constData())
                << lang << plain << false << "-12.50"
                << "-12.50"
                << "-12.50" << 0 << QStringList() << QString() << QString();
            // The bill stores what was really paid, 95, and a coupon is a negative fee. The total
            // shows the price before it, 95 + 5 = 100, and the net text stays at 95.
            Bill coupon = bill(1, Bill::SPEND, 95);
            withFee(coupon, -5);
            QTest::newRow(tag("coupon").constData())
                << lang << coupon << false << "-100.00"
                << "-100.00"
                << "-95.00" << 0 << QStringList{tr("优惠5.00", "Coupon 5.00"), tr("实际支出95.00", "实际支出 95.00")}
                << QString() << QString();
            // The same bill with several currencies switched on: the amounts are equal, and the
            // currency sign goes between the minus and the digits.
            QTest::newRow(tag("coupon, several currencies").constData())
                << lang << coupon << true << "-¥100.00"
                << "-¥100.00"
                << "-¥95.00" << 0
                << QStringList{tr("优惠¥5.00", "Coupon ¥5.00"), tr("实际支出¥95.00", "实际支出 ¥95.00")} << QString()
                << QString();
            // A positive fee also comes on top of the stored money: 98 + 2 = 100 as total, 98 as
            // net.
            Bill fee = bill(1, Bill::SPEND, 98);
            withFee(fee, 2);
            QTest::newRow(tag("fee on a spending").constData())
                << lang << fee << false << "-100.00"
                << "-100.00"
                << "-98.00" << 0 << QStringList{tr("手续费2.00", "Fee 2.00"), tr("实际支出98.00", "实际支出 98.00")}
                << QString() << QString();
            // A transfer is neither gain nor loss, so its texts have no sign. The fee still raises
            // the total: 100 + 1 = 101.
            Bill transfer = bill(1, Bill::TRANSFER, 100);
            withFee(transfer, 1);
            QTest::newRow(tag("fee on a transfer").constData())
                << lang << transfer << false << "101.00"
                << "101.00"
                << "100.00" << 2 << QStringList{tr("手续费1.00", "Fee 1.00"), tr("实际转出100.00", "实际转出 100.00")}
                << QString() << QString();
            // Refunds lower the row and net texts but leave the total at the original amount. What
            // is left is 0 and still carries the spending's minus, and a fixed phrase replaces the
            // refunded amount.
            QTest::newRow(tag("refunded in full").constData())
                << lang << refundedBy(100, {100}) << false << "-100.00"
                << "-0.00"
                << "-0.00" << 0 << QStringList{tr("已全额退款", "Fully refunded"), tr("实际支出0.00", "实际支出 0.00")}
                << QString() << QString();
            // Several refunds are summed before they are shown: 20 + 10.5 = 30.50 refunded, which
            // leaves 100 - 30.50 = 69.50.
            QTest::newRow(tag("refunded in part, two refunds").constData())
                << lang << refundedBy(100, {20, 10.5}) << false << "-100.00"
                << "-69.50"
                << "-69.50" << 0
                << QStringList{tr("已退款30.50", "Refunded 30.50"), tr("实际支出69.50", "实际支出 69.50")} << QString()
                << QString();
            // The row keeps the spending's sign; the colour (displayType) turns to income.
            QTest::newRow(tag("refunded beyond the amount").constData())
                << lang << refundedBy(100, {105}) << false << "-100.00"
                << "-5.00"
                << "+5.00" << 1
                << QStringList{tr("已退款105.00", "Refunded 105.00"), tr("实际收入5.00", "实际收入 5.00")} << QString()
                << QString();
            // 120 was paid back for a bill of 100. The main texts keep the bill's 100, and the
            // other amount gets a text of its own.
            Bill custom = bill(1, Bill::BAOXIAO, 100);
            reimbursed(custom, 120);
            QTest::newRow(tag("custom reimbursed amount").constData())
                << lang << custom << false << "100.00"
                << "100.00"
                << "100.00" << 5 << QStringList() << QString() << "120.00";
            // Without an amount of its own the reimbursement adds no text, since it would repeat
            // the 100 already shown.
            Bill whole = bill(1, Bill::BAOXIAO, 100);
            reimbursed(whole);
            QTest::newRow(tag("reimbursed with its own amount").constData())
                << lang << whole << false << "100.00"
                << "100.00"
                << "100.00" << 5 << QStringList() << QString() << QString();
            // Entered as 10 dollars, booked as 72 on a yuan account of a yuan user.
            Bill dollars = bill(1, Bill::SPEND, 72);
            // inCurrency has to run before ts is set, because the next line reaches through
            // extra->curr. The signs appear although several currencies are not switched on in
            // this row: the bill's own currency data brings them. The entered 10 dollars lead and
            // the 72 yuan follow as the converted text.
            inCurrency(dollars, QStringLiteral("USD"), 10, QStringLiteral("CNY"), 72);
            dollars.extra->curr->ts = QStringLiteral("CNY");
            QTest::newRow(tag("another currency").constData())
                << lang << dollars << false << "-$10.00"
                << "-$10.00"
                << "-$10.00" << 0 << QStringList() << "≈-¥72.00" << QString();
            // Entered in the base currency on a dollar account: the account's amount is shown.
            Bill toDollars = bill(1, Bill::INCOME, 10);
            // The bill's money is 10, yet the main texts show the 72 yuan that were entered. The
            // converted text takes its amount and sign from tv and ts, giving +$10.00.
            inCurrency(toDollars, QStringLiteral("CNY"), 72, QStringLiteral("CNY"), 72);
            toDollars.extra->curr->ts = QStringLiteral("USD");
            toDollars.extra->curr->tv = 10;
            QTest::newRow(tag("base currency into another").constData())
                << lang << toDollars << false << "+¥72.00"
                << "+¥72.00"
                << "+¥72.00" << 1 << QStringList() << "≈+$10.00" << QString();
        }
    }

    // Language, login and currency switch must be in place before the first getDisplayMoney call,
    // because the texts are made there. The fetched variable named bill hides the helper function
    // bill() for the rest of the body.
    void displayMoney()
    {
        QFETCH(QString, language);
        QFETCH(Bill, bill);
        QFETCH(bool, multiCurrency);
        MessageCatalogue::load(language);
        if (multiCurrency) {
            logIn();
            UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
            CurrencySigns::resetBaseCurrency();
        }

        // The true asks for the real amount as well, which comes last among the extra texts. QTEST
        // compares with the named column of the current row, so those columns need no QFETCH.
        const BillMoneyItems items = BillDataHelper::getDisplayMoney(bill, true);
        QTEST(items.totalText, "total");
        QTEST(items.rowMoneyText, "row");
        QTEST(items.netMoneyText, "net");
        QTEST(items.displayType, "displayType");
        QTEST(items.extraTexts, "extras");
        // An absent text is compared as an empty one, which is why the table can use QString() for
        // "no such text".
        QTEST(items.convertedText.value_or(QString()), "converted");
        QTEST(items.baoxiaoMoneyText.value_or(QString()), "baoxiao");

        // Without withReal the real amount is left out; the rest stays.
        QFETCH(QStringList, extras);
        const BillMoneyItems rowItems = BillDataHelper::getDisplayMoney(bill);
        // Drops the last expected entry: the coupon row's two texts shrink to the coupon alone.
        // qMax keeps the length at 0 for an empty list, as mid() takes -1 to mean everything up to
        // the end.
        QCOMPARE(rowItems.extraTexts, extras.mid(0, qMax(0, extras.size() - 1)));
        QCOMPARE(rowItems.rowMoneyText, items.rowMoneyText);
    }

    void editRules_data()
    {
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("target");

        const QString other = QStringLiteral("不能操作他人账单");
        const QString debt = QStringLiteral("债务记录无法编辑，若有需要，请删除后重新添加");
        const QString done = QStringLiteral("已报销账单，暂时不支持修改");
        const int none = int(Target::None);
        // The user's own bills of these types are not refused, and each type leads to its edit
        // page. Type 8 shows that the two answers are separate: it has no page, yet editRefusal
        // gives no reason against it.
        for (const auto &[type, target] : QList<QPair<int, Target>>{{Bill::SPEND, Target::SubmitBillPage},
                                                                    {Bill::INCOME, Target::SubmitBillPage},
                                                                    {Bill::TRANSFER, Target::SubmitBillPage},
                                                                    {Bill::CREDIT_REPAY, Target::SubmitBillPage},
                                                                    {Bill::BAOXIAO, Target::SubmitBillPage},
                                                                    {Bill::DEBT_BORROW, Target::AppendDebtPage},
                                                                    {Bill::DEBT_LEND, Target::AppendDebtPage},
                                                                    {Bill::REFUND, Target::RefundEdit},
                                                                    {8, Target::None}}) {
            QTest::addRow("type %d", type)
                << withUser(bill(1, type, 10), QStringLiteral("u1")) << QString() << int(target);
        }
        // These debt records are blocked twice, by a refusal text and by having no edit page.
        for (int type : {Bill::DEBT_COLLECT, Bill::DEBT_REPAY, Bill::INTEREST_EXPENSE, Bill::INTEREST_INCOME})
            QTest::addRow("debt type %d", type) << bill(1, type, 10) << debt << none;
        // The target depends on the type alone, so a refused bill can still name a page. A caller
        // therefore has to ask editRefusal as well; the target by itself does not say that editing
        // is allowed.
        Bill reimbursedBill = bill(1, Bill::BAOXIAO, 10);
        reimbursed(reimbursedBill);
        QTest::newRow("reimbursed") << reimbursedBill << done << int(Target::SubmitBillPage);
        QTest::newRow("another member's")
            << withUser(bill(1, Bill::SPEND, 10), QStringLiteral("u2")) << other << int(Target::SubmitBillPage);
        // An empty user id counts as somebody else's and is refused for u1. An unset id, as in the
        // next row, is let through.
        QTest::newRow("recorded without a login")
            << withUser(bill(1, Bill::SPEND, 10), QString()) << other << int(Target::SubmitBillPage);
        QTest::newRow("no user id") << withUser(bill(1, Bill::SPEND, 10), std::nullopt) << QString()
                                    << int(Target::SubmitBillPage);
        // Another member's interest bill: the owner rule comes first.
        QTest::newRow("another member's interest")
            << withUser(bill(1, Bill::INTEREST_INCOME, 10), QStringLiteral("u2")) << other << none;
    }

    void editRules()
    {
        QFETCH(Bill, bill);
        // Must come before the rules are asked: without a login the owner rule does not apply, and
        // the rows of other members would get no refusal.
        logIn();
        QTEST(BillHandlerRules::editRefusal(bill), "refusal");
        QFETCH(QString, refusal);
        QTEST(int(BillHandlerRules::editTarget(bill.type)), "target");
        // Only another member's bill may not be deleted.
        const bool others = refusal == QStringLiteral("不能操作他人账单");
        // A debt record or a reimbursed bill can't be edited but can be deleted, so the expected
        // refusal is empty for them. For another member's bill, both functions must give the same
        // text.
        QCOMPARE(BillHandlerRules::deleteRefusal(bill), others ? refusal : QString());
    }

    // Leaves out logIn() on purpose: the same u2 bill that editRules expects to be refused is free
    // to edit and delete when nobody is logged in.
    void otherUsersOnlyWhileLoggedIn()
    {
        const Bill b = withUser(bill(1, Bill::SPEND, 10), QStringLiteral("u2"));
        QCOMPARE(BillHandlerRules::editRefusal(b), QString());
        QCOMPARE(BillHandlerRules::deleteRefusal(b), QString());
    }

    void deleteQuestion_data()
    {
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<QString>("message");
        // The number in the question is the count of linked refunds, not their sum: 10 and 20 give
        // 2. The two-refund and one-refund rows also cover both ways refundedBy stores them.
        QTest::newRow("two refunds") << refundedBy(100, {10, 20})
                                     << "确定要删除此账单吗？与此账单关联的 2 条退款记录也将会一起删除掉";
        QTest::newRow("one refund") << refundedBy(100, {10})
                                    << "确定要删除此账单吗？与此账单关联的 1 条退款记录也将会一起删除掉";
        // With no refunds the question ends after its first sentence instead of naming 0 records.
        QTest::newRow("none") << bill(1, Bill::SPEND, 10) << "确定要删除此账单吗？";
    }

    void deleteQuestion()
    {
        QFETCH(Bill, bill);
        // The expected questions are written in Chinese only, so the language is fixed here rather
        // than left to whatever is loaded.
        MessageCatalogue::load(QStringLiteral("zh"));
        QTEST(BillHandlerRules::deleteDialogMessage(bill), "message");
    }
};

// The tests compare texts and rules and show no windows, so an application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TstBillMoneyTexts)
#include "tst_bill_money_texts.moc"
