/*
 * Checks how the form of a repeating bill is turned into the task that is sent, and back again for
 * editing. Form values with a schedule and a book are built up by small helpers, run through
 * RepeatTaskForm::buildTask, and either stop at the first failed check or give a task whose JSON
 * is inspected. A task being edited goes through fromTask first and is then passed in again, so
 * that its stored data is kept. The remaining tests cover the amounts each account sees, the text
 * explaining them and the exchange rate hint.
 */
#include "core/cycle/repeat_task_form.h"
#include "core/i18n/message_catalogue.h"
#include "core/money/money_formatter.h"
#include "test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

// Test columns hold their values in a QVariant, so both types have to be known to the meta type
// system before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(RepeatTaskFormValues)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
Book book(qint64 id)
{
    Book b;
    b.bookid = id;
    b.name = QStringLiteral("账本%1").arg(id);
    return b;
}

// The book is a parameter so that a test can hand the form a category from a different book than
// its own.
Category category(qint64 id, qint64 bookId)
{
    Category c;
    c.id = id;
    c.name = QStringLiteral("餐饮");
    c.type = 0;
    c.bookId = bookId;
    return c;
}

// Without a currency argument the account has no code; a null string inside the optional is passed
// on as a code that is set but empty.
Asset asset(qint64 id, std::optional<QString> currency = std::nullopt)
{
    Asset a;
    a.assetId = id;
    a.name = QStringLiteral("账户%1").arg(id);
    a.setCurrency(std::move(currency));
    return a;
}

// A form with start, rule and book set.
RepeatTaskFormValues scheduled(int type)
{
    RepeatTaskFormValues form;
    form.start = QStringLiteral("2024-06-01");
    RepeatConfig rule;
    rule.type = QStringLiteral("month");
    rule.value = QJsonArray{1, 32};
    form.repeat = rule;
    // Book 7 is the one a category must belong to in order to pass the check on book and category.
    form.book = book(7);
    form.type = type;
    return form;
}
} // namespace

class TstRepeatTaskForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

    // Fixes the clock, the user and the fallback time, so results do not depend on when the test
    // runs. A form without a time gets 09:05; an edited task brings its own.
    static RepeatTaskBuildResult build(const RepeatTaskFormValues &form,
                                       const std::optional<RepeatTask> &edited = std::nullopt)
    {
        return RepeatTaskForm::buildTask(form, edited, 1717200000, QStringLiteral("u1"), QStringLiteral("09:05"));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(QStringLiteral("zh"));
        // The hints contain formatted amounts, so the separators are pinned to match the expected
        // text.
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
    }
    void cleanup() { env.reset(); }

    // The checks in their order: each failing form stops at its own message.
    void checksInOrder_data()
    {
        QTest::addColumn<RepeatTaskFormValues>("form");
        QTest::addColumn<QString>("error");
        RepeatTaskFormValues none;
        QTest::newRow("nothing") << none << "请选择开始日期";
        RepeatTaskFormValues emptyStart = scheduled(0);
        // The optional holds a value, but an empty one; this must count as no date at all.
        emptyStart.start = QString();
        QTest::newRow("empty start") << emptyStart << "请选择开始日期";
        RepeatTaskFormValues noRule = scheduled(0);
        noRule.repeat.reset();
        QTest::newRow("no rule") << noRule << "请选择重复周期";
        // The type is -1 here. A missing type and a spending without category give the same
        // message, as the next row shows.
        QTest::newRow("no type") << scheduled(-1) << "请选择账单类型";
        QTest::newRow("spending without category") << scheduled(0) << "请选择账单类型";
        RepeatTaskFormValues otherBook = scheduled(0);
        // The category belongs to book 8 while the form is set to book 7.
        otherBook.category = category(11, 8);
        QTest::newRow("category of another book") << otherBook << "账本和分类不匹配";
        // Transfers and repayments need both accounts. One row lacks the receiving side, the other
        // the paying side, and both stop at the same message.
        RepeatTaskFormValues onlyFrom = scheduled(2);
        onlyFrom.fromAsset = asset(1);
        QTest::newRow("transfer with the paying account only") << onlyFrom << "请选择资产账户信息";
        RepeatTaskFormValues onlyTo = scheduled(3);
        onlyTo.toAsset = asset(2);
        QTest::newRow("repayment with the receiving account only") << onlyTo << "请选择资产账户信息";
    }
    void checksInOrder()
    {
        QFETCH(RepeatTaskFormValues, form);
        QFETCH(QString, error);
        const RepeatTaskBuildResult result = build(form);
        // An error and a task exclude each other: a failed check must not leave a half-built task
        // behind.
        QVERIFY(!result.task);
        QCOMPARE(result.error, error);
    }

    // The data object per type, with the money and fee the task sends.
    void dataObject_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("money");
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<qint64>("fromid");
        QTest::addColumn<QVariant>("targetid");
        // A negative fee is a coupon. The money sent is the total less the size of the fee: 100 -
        // 1 = 99.
        QTest::newRow("spending with a coupon") << 0 << 100.0 << -1.0 << 99.0 << true << qint64(1) << QVariant();
        // No paying account is sent as -1, not as null.
        QTest::newRow("spending without account") << 0 << 50.0 << 0.0 << 50.0 << true << qint64(-1) << QVariant();
        QTest::newRow("income") << 1 << 3000.0 << 0.0 << 3000.0 << true << qint64(1) << QVariant();
        QTest::newRow("reimbursement") << 5 << 88.8 << 0.0 << 88.8 << true << qint64(1) << QVariant();
        // A positive fee is a charge included in the total: 101 - 1 = 100 is what moves.
        QTest::newRow("transfer with a fee") << 2 << 101.0 << 1.0 << 100.0 << false << qint64(1) << QVariant(qint64(2));
        QTest::newRow("repayment with a coupon")
            << 3 << 100.0 << -4.0 << 96.0 << false << qint64(1) << QVariant(qint64(2));
        QTest::newRow("transfer plain") << 2 << 20.0 << 0.0 << 20.0 << false << qint64(1) << QVariant(qint64(2));
    }
    void dataObject()
    {
        QFETCH(int, type);
        QFETCH(double, total);
        QFETCH(double, fee);
        QFETCH(double, money);
        QFETCH(bool, withCategory);
        QFETCH(qint64, fromid);
        QFETCH(QVariant, targetid);
        // The schedule and the book come from the helper; what follows fills in what the row's
        // type needs.
        RepeatTaskFormValues form = scheduled(type);
        form.total = total;
        form.fee = fee;
        if (withCategory)
            form.category = category(11, 7);
        if (fromid > 0)
            form.fromAsset = asset(fromid);
        if (targetid.isValid())
            form.toAsset = asset(targetid.toLongLong());
        // The blanks around the remark must be gone from what is sent.
        form.remark = QStringLiteral("  房租  ");
        form.billFlag = 2;
        const RepeatTaskBuildResult result = build(form);
        QVERIFY2(result.task, qPrintable(result.error));
        const RepeatTask &task = *result.task;
        QCOMPARE(task.type, type);
        QCOMPARE(task.createInSec, 1717200000);
        QCOMPARE(task.userId, QStringLiteral("u1"));
        // A new task has no id yet.
        QVERIFY(!task.taskId);
        const JsonMap json = task.toJson();
        // The text is parsed again, so the checks see what would be sent and not the object in
        // memory.
        const QJsonObject sent = QJsonDocument::fromJson(json.toJsonText().toUtf8()).object();
        const QJsonObject data = sent.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("money")).toDouble(), money);
        QCOMPARE(data.value(QStringLiteral("fee")).toDouble(), fee);
        QCOMPARE(data.value(QStringLiteral("start")).toString(), QStringLiteral("2024-06-01"));
        QCOMPARE(data.value(QStringLiteral("repeat")).toObject(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("month")},
                              {QStringLiteral("value"), QJsonArray{1, 32}}}));
        // Qt reports isNull for an explicit null but not for an absent member, so this also proves
        // that the member is written out.
        QVERIFY(data.value(QStringLiteral("end")).isNull());
        QCOMPARE(data.value(QStringLiteral("bookid")).toInteger(), 7);
        QCOMPARE(data.value(QStringLiteral("fromid")).toInteger(), fromid);
        QCOMPARE(data.value(QStringLiteral("remark")).toString(), QStringLiteral("房租"));
        QCOMPARE(data.value(QStringLiteral("time")).toString(), QStringLiteral("09:05"));
        QCOMPARE(data.value(QStringLiteral("billflag")).toInt(), 2);
        QVERIFY(data.value(QStringLiteral("images")).isNull());
        // Types with a category send no receiving account, and types with two accounts send their
        // category members as null.
        if (withCategory) {
            QCOMPARE(data.value(QStringLiteral("cateid")).toInteger(), 11);
            QCOMPARE(data.value(QStringLiteral("category")).toObject().value(QStringLiteral("name")).toString(),
                     QStringLiteral("餐饮"));
            QVERIFY(data.value(QStringLiteral("targetid")).isNull());
        } else {
            QVERIFY(data.value(QStringLiteral("cateid")).isNull());
            QVERIFY(data.value(QStringLiteral("category")).isNull());
            QCOMPARE(data.value(QStringLiteral("targetid")).toInteger(), targetid.toLongLong());
        }
    }

    // An edit writes into the task's own data object: members the new type does not use keep
    // their values, the start stays, the time is sent with two-digit parts.
    void editingKeepsTheTasksData()
    {
        RepeatTask stored;
        stored.taskId = 42;
        stored.userId = QStringLiteral("u1");
        // Earlier than the time build passes in, so the test can tell which of the two ends up in
        // the result.
        stored.createInSec = 1600000000;
        stored.type = 0;
        stored.status = 1;
        stored.packId = 9;
        RepeatTaskData d;
        d.start = QStringLiteral("2020-01-05");
        RepeatConfig rule;
        rule.type = QStringLiteral("day");
        d.repeat = rule;
        d.cateid = 11;
        d.category = category(11, 7);
        d.bookid = 7;
        // Stored is the amount after the coupon. The form shows the total before it, so 99 with a
        // fee of -1 comes back as 100.
        d.money = 99;
        d.fee = -1;
        // One-digit parts on purpose: the form has to pad them to 08:05.
        d.time = QStringLiteral("8:5");
        d.images = QStringList{QStringLiteral("k1")};
        d.billflag = 1;
        stored.data = d;

        RepeatTaskFormValues form = RepeatTaskForm::fromTask(stored);
        QCOMPARE(form.total, 100.0);
        QCOMPARE(form.fee, -1.0);
        QCOMPARE(*form.time, QStringLiteral("08:05"));
        QCOMPARE(*form.start, QStringLiteral("2020-01-05"));
        QCOMPARE(form.billFlag, 1);
        // The form cannot be built without its book, so the test supplies it, matching the
        // category's book.
        form.book = book(7);

        // Unchanged: sent as it is, with the past start and the two-digit time.
        RepeatTaskBuildResult result = build(form, stored);
        QVERIFY(result.task);
        QCOMPARE(result.task->taskId, 42);
        // The creation time stays that of the stored task; the clock value given to build is not
        // used for an edit.
        QCOMPARE(result.task->createInSec, 1600000000);
        QCOMPARE(result.task->data->start, QStringLiteral("2020-01-05"));
        QCOMPARE(result.task->data->time, QStringLiteral("08:05"));
        // The round trip is exact: 99 became a total of 100 in the form and is 99 again.
        QCOMPARE(result.task->data->money, 99.0);
        QCOMPARE(result.task->data->fee, -1.0);
        QCOMPARE(result.task->data->images, QStringList{QStringLiteral("k1")});

        // Turned into a transfer: the category stays in the data object.
        form.type = 2;
        // Cleared in the form, yet the stored category id 11 must come through, since the new type
        // does not write that member.
        form.category.reset();
        form.fromAsset = asset(1);
        form.toAsset = asset(2);
        result = build(form, stored);
        QVERIFY(result.task);
        QCOMPARE(result.task->type, 2);
        QCOMPARE(result.task->data->cateid, 11);
        QCOMPARE(result.task->data->targetid, 2);
        QCOMPARE(result.task->data->money, 99.0);
    }

    // The columns out and in are what leaves the paying account and what reaches the receiving
    // one. The hint is empty without a fee, as there is nothing to explain.
    void accountAmounts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("in");
        QTest::addColumn<QString>("hint");
        // A charge is borne on the way: the full 101 leaves the paying account and 100 arrives.
        QTest::newRow("transfer with a fee")
            << 2 << 101.0 << 1.0 << 101.0 << 100.0 << "手续费 1.00，实际转出 101.00，转入 100.00";
        // A coupon works the other way round: the debt falls by the full 100, while the paying
        // account gives only 96.
        QTest::newRow("repayment with a coupon")
            << 3 << 100.0 << -4.0 << 96.0 << 100.0 << "优惠 4.00，实际转出 96.00，转入 100.00";
        QTest::newRow("transfer plain") << 2 << 50.0 << 0.0 << 50.0 << 50.0 << "";
        // Spending uses its own wording, with no receiving side: 100 - 1 = 99 is paid.
        QTest::newRow("spending with a coupon") << 0 << 100.0 << -1.0 << 99.0 << 100.0 << "优惠 1.00，实际支出 99.00";
        QTest::newRow("spending plain") << 0 << 100.0 << 0.0 << 100.0 << 100.0 << "";
        QTest::newRow("income") << 1 << 100.0 << 0.0 << 100.0 << 100.0 << "";
    }
    void accountAmounts()
    {
        QFETCH(int, type);
        QFETCH(double, total);
        QFETCH(double, fee);
        QFETCH(double, out);
        QFETCH(double, in);
        QFETCH(QString, hint);
        const auto [paying, receiving] = RepeatTaskForm::getMoneyForAsset(type, total, fee);
        QCOMPARE(paying, out);
        QCOMPARE(receiving, in);
        QCOMPARE(RepeatTaskForm::getMoneyHintText(type, total, fee, QString()), hint);
    }

    void currencyHint_data()
    {
        // Two levels of absence: no value means no account, while a null string inside it means an
        // account without a currency.
        QTest::addColumn<std::optional<QString>>("from");
        QTest::addColumn<std::optional<QString>>("to");
        QTest::addColumn<bool>("shown");
        using Code = std::optional<QString>;
        QTest::newRow("no accounts") << Code() << Code() << false;
        QTest::newRow("paying in base") << Code(QStringLiteral("CNY")) << Code() << false;
        // An account without a currency counts as being in the base currency, so no rate is
        // needed.
        QTest::newRow("paying without currency") << Code(QString()) << Code() << false;
        QTest::newRow("paying in dollars") << Code(QStringLiteral("USD")) << Code() << true;
        QTest::newRow("receiving in dollars") << Code(QStringLiteral("CNY")) << Code(QStringLiteral("USD")) << true;
        // One foreign account is enough, on whichever side it stands.
        QTest::newRow("receiving in base, paying in dollars")
            << Code(QStringLiteral("USD")) << Code(QStringLiteral("CNY")) << true;
    }
    void currencyHint()
    {
        QFETCH(std::optional<QString>, from);
        QFETCH(std::optional<QString>, to);
        QFETCH(bool, shown);
        // An account is created just when the row has one; its code may still be null.
        const std::optional<Asset> fromAsset = from ? std::optional<Asset>(asset(1, *from)) : std::nullopt;
        const std::optional<Asset> toAsset = to ? std::optional<Asset>(asset(2, *to)) : std::nullopt;
        QCOMPARE(RepeatTaskForm::getMultipleCurrencyHint(fromAsset, toAsset, QStringLiteral("CNY")),
                 shown ? QStringLiteral("账单汇率将会在生成账单时实时获取") : QString());
    }
};

QTEST_GUILESS_MAIN(TstRepeatTaskForm)
#include "tst_repeat_task_form.moc"
