// The account form's rules without widgets: the save checks in their order, the balance that is
// stored and when the adjustment opens, the account the form sends; the adjustment's type,
// difference, remark, parameters and remembered category; a billing cycle's in and out lines;
// a server account stored over a card's last payment time.
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/asset/asset_form_rules.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/category_dao.h"
#include "core/i18n/message_catalogue.h"
#include "core/kv/kv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using Error = AssetFormRules::SaveCheck::Error;
// Test columns carry their values through QVariant and are matched by type, so the enum and the
// optional both have to be known as meta types before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Error)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Logged in before each row and also the owner of the categories, the book and the accounts below,
// so per-user lookups and ownership checks meet the same id.
const QString kUid = QStringLiteral("u1");

// Builds a top-level category. An editable value of 0 marks the ones rememberedCategory expects as
// built-in fallbacks; type is 0 or 1, matching the bill types that AssetDiffRules::billType
// yields.
Category cate(qint64 id, const QString &name, int type, qint64 book, int editable)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = book;
    c.userid = kUid;
    c.parentid = -1;
    c.level = 1;
    c.editable = editable;
    return c;
}

// A plan adds money plus fee to the open debt when inCount and status are both 1; the other
// combinations used below are left out.
Installment plan(double money, double fee, int inCount, int status)
{
    Installment p;
    p.money = money;
    p.fee = fee;
    p.inCount = inCount;
    p.status = status;
    return p;
}

// Checks go through the JSON form, so they see the keys and values an account is serialised to
// rather than its C++ fields.
QJsonObject jsonOf(const Asset &asset)
{
    return asset.toJson().toJsonObject();
}
} // namespace

// Qt Test runs each private slot as a test and, where a slot with the suffix _data exists, repeats
// it for each row that slot adds. init and cleanup wrap every row, so no row sees what an earlier
// one stored.
class TestAssetFormRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // The environment has to exist before the login, which works inside it. A failed QVERIFY here
    // makes Qt Test skip the test body for that row.
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The expected messages, flag texts, remarks and line labels below are Chinese literals,
        // so the test depends on this catalogue being loaded.
        MessageCatalogue::load(QStringLiteral("zh"));
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }
    // Destroying the environment here, not on the assignment in init, matters: make_unique would
    // build the new one while the old was still alive, and two would overlap.
    void cleanup() { env.reset(); }

    // Each row is one form input with the first error expected. In rows with an error the last
    // column is a filler, since saveChecks compares the stored balance only when the check passes.
    void saveChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<std::optional<double>>("installDebt");
        QTest::addColumn<Error>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("stored");
        const std::optional<double> none;
        // Installment debt is negative: -100 means 100 still open. An empty optional means no
        // installment debt is given.
        const std::optional<double> hundred = -100.0;
        // The blanks around the name don't count towards its length: the 16 characters inside are
        // accepted, while the next row's 17 are refused with the same message as an empty name.
        QTest::newRow("16 after trimming") << 1 << "  一二三四五六七八九十一二三四五六 "
                                           << ""
                                           << "12.5" << none << Error::None << "" << 12.5;
        QTest::newRow("17 characters") << 1 << "一二三四五六七八九十一二三四五六七"
                                       << ""
                                       << "1" << none << Error::Name << "名称不能为空" << 0.0;
        QTest::newRow("blanks only") << 1 << "   "
                                     << ""
                                     << "1" << none << Error::Name << "名称不能为空" << 0.0;
        // Both the name and the limit are wrong here; the name is the one reported, which fixes
        // the order of these two checks.
        QTest::newRow("name before limit") << 2 << ""
                                           << "-1"
                                           << "1" << none << Error::Name << "名称不能为空" << 0.0;
        // An empty limit counts as not given and passes, whereas the text -1 in the next row is
        // refused.
        QTest::newRow("empty limit passes") << 2 << "卡"
                                            << ""
                                            << "-30" << none << Error::None << "" << -30.0;
        QTest::newRow("stored limit -1") << 2 << "卡"
                                         << "-1"
                                         << "-30" << none << Error::Limit << "请输入总额度" << 0.0;
        // A debt of 80 under 100 open would fail the installment check as well, so this row shows
        // that the limit is checked first.
        QTest::newRow("limit before installments") << 2 << "卡"
                                                   << "-1"
                                                   << "-80" << hundred << Error::Limit << "请输入总额度" << 0.0;
        // The typed balance includes the open installments, and the stored one leaves them out:
        // -120 - (-100) = -20.
        QTest::newRow("debt -120 with 100 open") << 2 << "卡"
                                                 << "5000"
                                                 << "-120" << hundred << Error::None << "" << -20.0;
        // The total debt of 80 can't be smaller than the 100 already open in installments, so
        // nothing is stored.
        QTest::newRow("debt -80 below 100 open")
            << 2 << "卡"
            << "5000"
            << "-80" << hundred << Error::InstallDebt << "总欠款不能小于已有分期欠款" << 0.0;
        // Zero is not treated as a debt that is too small, unlike -80 above. The subtraction still
        // applies: 0 - (-100) = 100.
        QTest::newRow("0 with 100 open") << 2 << "卡"
                                         << ""
                                         << "0" << hundred << Error::None << "" << 100.0;
        // A positive balance follows the same sum: 50 - (-100) = 150.
        QTest::newRow("overpaid 50 with 100 open") << 2 << "卡"
                                                   << ""
                                                   << "50" << hundred << Error::None << "" << 150.0;
        // For type 1 neither the limit of -1 nor the installment debt has an effect: the save
        // passes and -80 is stored unchanged.
        QTest::newRow("installments of a funds account ignored") << 1 << "现金"
                                                                 << "-1"
                                                                 << "-80" << hundred << Error::None << "" << -80.0;
        // Text that doesn't parse as a number is stored as 0 and raises no error.
        QTest::newRow("not a number") << 1 << "现金"
                                      << ""
                                      << "abc" << none << Error::None << "" << 0.0;
    }
    void saveChecks()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, limit);
        QFETCH(QString, balance);
        QFETCH(std::optional<double>, installDebt);
        QFETCH(Error, error);
        QFETCH(QString, message);
        QFETCH(double, stored);
        const auto check = AssetFormRules::checkSave({type, name, limit, balance, installDebt});
        QCOMPARE(check.error, error);
        QCOMPARE(check.message, message);
        // A refused save carries no balance worth comparing. An accepted one hands back the
        // trimmed name, so a caller should store check.name and not the raw field text.
        if (check.ok()) {
            QCOMPARE(check.storedBalance, stored);
            QCOMPARE(check.name, name.trimmed());
        }
    }

    void installmentsAndFieldTexts()
    {
        // Finished plans and plans not counted stay out.
        const QList<Installment> plans{plan(90, 10, 1, 1), plan(500, 0, 0, 1), plan(300, 5, 1, -1)};
        // Only the first plan counts: -(90 + 10) = -100. The second is dropped for its inCount of
        // 0 and the third for its status of -1.
        QCOMPARE(AssetFormRules::installmentDebt(plans), -100.0);
        QCOMPARE(AssetFormRules::installmentDebt({}), 0.0);
        // The field of a card with 100 open and a stored balance of -50.
        QCOMPARE(AssetFormRules::editMoneyText(-100.0 + -50.0), QStringLiteral("-150"));
        // A whole amount is written without decimals, as -150 above; a fraction gets two decimals
        // and no thousands separator.
        QCOMPARE(AssetFormRules::editMoneyText(12345.5), QStringLiteral("12345.50"));
    }

    // shownOld and shownNew are fillers in the rows where no adjustment opens, because the test
    // reads them only when a change is returned.
    void adjustmentOpens_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<double>("oldBalance");
        QTest::addColumn<std::optional<double>>("installDebt");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<double>("shownOld");
        QTest::addColumn<double>("shownNew");
        // The balance goes from 0 to 50, yet editing is false and that alone keeps the adjustment
        // closed.
        QTest::newRow("new account never") << false << 0.0 << std::optional<double>() << 50.0 << false << 0.0 << 0.0;
        QTest::newRow("unchanged") << true << 100.0 << std::optional<double>() << 100.0 << false << 0.0 << 0.0;
        QTest::newRow("changed") << true << 100.0 << std::optional<double>() << 150.0 << true << 100.0 << 150.0;
        // The comparison runs on stored balances, but the result adds the installments back so the
        // user sees the total debt: -50 + -100 = -150 before and -20 + -100 = -120 after.
        QTest::newRow("card with installments")
            << true << -50.0 << std::optional<double>(-100.0) << -20.0 << true << -150.0 << -120.0;
    }
    void adjustmentOpens()
    {
        QFETCH(bool, editing);
        QFETCH(double, oldBalance);
        QFETCH(std::optional<double>, installDebt);
        QFETCH(double, stored);
        QFETCH(bool, opens);
        const auto change = AssetFormRules::balanceChange(editing, oldBalance, installDebt, stored);
        QCOMPARE(change.has_value(), opens);
        if (change) {
            QTEST(change->oldBalance, "shownOld");
            QTEST(change->newBalance, "shownNew");
        }
    }

    // The scene name selects the inputs and the expectations inside savedJson, so a new row also
    // needs its branches there.
    void savedJson_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("new, one currency") << "new";
        QTest::newRow("new, multi-currency") << "newMulti";
        QTest::newRow("edit keeps own currency") << "editOff";
        QTest::newRow("edit, multi-currency") << "editMulti";
        QTest::newRow("bank 12") << "bank12";
        QTest::newRow("bank 21 without a bank") << "bank21none";
        QTest::newRow("edited type not in the catalogue") << "uncatalogued";
        QTest::newRow("credit card") << "credit";
    }
    void savedJson()
    {
        QFETCH(QString, scene);
        // Base CNY, chosen USD and the edited account's HKD all differ, so the currency in the
        // result tells which source it came from.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        AssetType funds;
        funds.type = 1;
        funds.stype = 11;
        funds.icon = QStringLiteral("assets/icons/cash.png");
        funds.c = QStringLiteral("#FF8800");
        // The id, status and initmoney of this account are distinctive values, which makes it
        // visible whether an edit starts from the old account or from a fresh one.
        Asset edited;
        edited.assetId = 7;
        edited.userId = kUid;
        edited.name = QStringLiteral("旧");
        edited.icon = QStringLiteral("old.png");
        edited.money = 10;
        edited.type = 1;
        edited.stype = 11;
        edited.status = 2;
        edited.setCurrency(QStringLiteral("HKD"));
        AssetExtra extra;
        extra.initmoney = 88;
        edited.extra = extra;

        AssetFormRules::AccountValues v;
        v.userId = kUid;
        v.name = QStringLiteral("现金");
        v.storedBalance = 12.5;
        v.inCount = false;
        v.currency = QStringLiteral("USD");
        v.type = funds;
        if (scene == "newMulti" || scene == "editMulti")
            v.multiCurrencyOpen = true;
        // The scene "uncatalogued" is an edit too, though its name lacks the prefix.
        if (scene.startsWith(QStringLiteral("edit")) || scene == "uncatalogued")
            v.edited = edited;
        if (scene == "bank12" || scene == "bank21none") {
            // Subtype 12 comes with a bank and 21 without one, so the second scene covers the
            // fallback to the type's own icon and colour.
            v.type.stype = scene == "bank12" ? 12 : 21;
            if (scene == "bank12") {
                Bank b;
                b.name = QStringLiteral("招商银行");
                b.icon = QStringLiteral("cmb.png");
                b.c = QStringLiteral("#C00000");
                v.bank = b;
            }
        }
        if (scene == "uncatalogued") {
            // This type takes its icon from the edited account and has no colour, as the form
            // would pass it when the catalogue has no entry.
            AssetType own;
            own.icon = edited.icon;
            own.type = 1;
            own.stype = 11;
            v.type = own;
        }
        if (scene == "credit") {
            v.type.type = 2;
            v.type.stype = 21;
            // A limit of 0 is a real value here and is expected in the credit object next to the
            // two days.
            v.limit = 0;
            v.stateDay = 5;
            v.payDay = 25;
            v.stateIn = true;
        }
        const QJsonObject o = jsonOf(AssetFormRules::buildAccount(v));
        const QJsonObject ex = o.value(QStringLiteral("extra")).toObject();
        QCOMPARE(o.value(QStringLiteral("name")).toString(), QStringLiteral("现金"));
        QCOMPARE(o.value(QStringLiteral("money")).toDouble(), 12.5);
        QCOMPARE(o.value(QStringLiteral("incount")).toInt(), 0);
        // Fresh accounts with multi-currency closed get the base currency even though v.currency
        // says USD, and their initmoney starts at -404.
        if (scene == "new" || scene == "bank12" || scene == "bank21none" || scene == "credit") {
            QCOMPARE(o.value(QStringLiteral("currency")).toString(), QStringLiteral("CNY"));
            QCOMPARE(o.value(QStringLiteral("userid")).toString(), kUid);
            QCOMPARE(ex.value(QStringLiteral("initmoney")).toDouble(), -404.0);
        }
        if (scene == "newMulti" || scene == "editMulti")
            QCOMPARE(o.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
        // With multi-currency closed an edit keeps its own HKD, taking neither the base nor the
        // chosen currency, and its initmoney stays 88 instead of being reset to -404.
        if (scene == "editOff" || scene == "uncatalogued") {
            QCOMPARE(o.value(QStringLiteral("currency")).toString(), QStringLiteral("HKD"));
            QCOMPARE(ex.value(QStringLiteral("initmoney")).toDouble(), 88.0);
            QCOMPARE(o.value(QStringLiteral("id")).toInteger(), 7);
            QCOMPARE(o.value(QStringLiteral("status")).toInt(), 2); // untouched fields go back as they were
        }
        // A chosen bank replaces the icon and colour of the type and adds its name under extra,
        // while the subtype still comes from the type.
        if (scene == "bank12") {
            QCOMPARE(o.value(QStringLiteral("icon")).toString(), QStringLiteral("cmb.png"));
            QCOMPARE(o.value(QStringLiteral("color")).toString(), QStringLiteral("#C00000"));
            QCOMPARE(ex.value(QStringLiteral("bank")).toString(), QStringLiteral("招商银行"));
            QCOMPARE(o.value(QStringLiteral("stype")).toInt(), 12);
        } else if (scene == "uncatalogued") {
            QCOMPARE(o.value(QStringLiteral("icon")).toString(), QStringLiteral("old.png"));
            // A missing key reads as undefined and an explicit null as null; both count as no
            // colour.
            QVERIFY(o.value(QStringLiteral("color")).isNull() || o.value(QStringLiteral("color")).isUndefined());
        } else {
            // The edit scenes land here as well, so this also shows that the selected type's icon
            // replaces the edited account's old.png.
            QCOMPARE(o.value(QStringLiteral("icon")).toString(), QStringLiteral("assets/icons/cash.png"));
            QCOMPARE(o.value(QStringLiteral("color")).toString(), QStringLiteral("#FF8800"));
            QVERIFY(!ex.contains(QStringLiteral("bank")));
        }
        const QJsonValue credit = o.value(QStringLiteral("credit"));
        if (scene == "credit") {
            const QJsonObject c = credit.toObject();
            QCOMPARE(c.value(QStringLiteral("limit")).toDouble(), 0.0);
            QCOMPARE(c.value(QStringLiteral("statedate")).toInt(), 5);
            QCOMPARE(c.value(QStringLiteral("paydate")).toInt(), 25);
            QCOMPARE(c.value(QStringLiteral("statein")).toInt(), 1);
            QCOMPARE(o.value(QStringLiteral("type")).toInt(), 2);
        } else {
            // An account of type 1 must not send a credit object; an absent key and a null are
            // both accepted.
            QVERIFY(credit.isNull() || credit.isUndefined());
        }
    }

    // The difference is new minus old and keeps its sign. A rise gives bill type 1 and a fall 0,
    // also below zero: -120 - (-150) = 30, so a shrinking card debt is a rise.
    void adjustmentTexts_data()
    {
        QTest::addColumn<double>("oldBalance");
        QTest::addColumn<double>("newBalance");
        QTest::addColumn<int>("billType");
        QTest::addColumn<double>("difference");
        QTest::addColumn<QString>("remark");
        QTest::newRow("rise") << 100.0 << 150.0 << 1 << 50.0 << "平账(100.00 ~ 150.00)";
        QTest::newRow("fall") << 150.0 << 100.0 << 0 << -50.0 << "平账(150.00 ~ 100.00)";
        QTest::newRow("card debt") << -150.0 << -120.0 << 1 << 30.0 << "平账(-150.00 ~ -120.00)";
    }
    void adjustmentTexts()
    {
        QFETCH(double, oldBalance);
        QFETCH(double, newBalance);
        QTEST(AssetDiffRules::billType(oldBalance, newBalance), "billType");
        QTEST(AssetDiffRules::difference(oldBalance, newBalance), "difference");
        QTEST(AssetDiffRules::defaultRemark(oldBalance, newBalance), "remark");
    }

    // Whole byte strings can be compared because QJsonObject keeps its keys sorted, so the compact
    // output has a fixed order.
    void paramsJson_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QByteArray>("json");
        // The remark is trimmed before it is sent. When nothing is left, as in the next two rows,
        // the key is dropped rather than sent empty.
        QTest::newRow("remark") << " 平账 " << QByteArray("{\"billflag\":3,\"cateid\":12,\"remark\":\"平账\"}");
        QTest::newRow("cleared") << "" << QByteArray("{\"billflag\":3,\"cateid\":12}");
        QTest::newRow("blanks") << "   " << QByteArray("{\"billflag\":3,\"cateid\":12}");
    }
    void paramsJson()
    {
        QFETCH(QString, remark);
        const auto params = AssetDiffRules::buildParams(12, 3, remark);
        QTEST(QJsonDocument(params.toJson().toJsonObject()).toJson(QJsonDocument::Compact), "json");
    }

    // The flag values combine: 1 leaves the bill out of income and expense, 2 out of the budget,
    // and 3 = 1 + 2 does both. 0 has its own text for nothing selected.
    void flagTexts()
    {
        QCOMPARE(AssetDiffRules::flagText(3), QStringLiteral("不计收支&预算"));
        QCOMPARE(AssetDiffRules::flagText(1), QStringLiteral("不计收支"));
        QCOMPARE(AssetDiffRules::flagText(2), QStringLiteral("不计预算"));
        QCOMPARE(AssetDiffRules::flagText(0), QStringLiteral("未选择"));
    }

    void rememberedCategory()
    {
        Book book;
        book.bookid = 9;
        book.userid = kUid;
        // Book 9 holds an editable and a built-in category for each type, so a fallback that
        // ignored editable could pick 1 or 5 in place of 2 or 6. Category 8 belongs to book -1 and
        // must not turn up for book 9.
        QVERIFY(CategoryDao().saveAll({cate(1, "餐饮", 0, 9, 1), cate(2, "其他", 0, 9, 0), cate(5, "工资", 1, 9, 1),
                                       cate(6, "其他收入", 1, 9, 0), cate(8, "默认其他", 0, -1, 0)}));
        // Nothing remembered: the book's built-in category of the type.
        QCOMPARE(AssetDiffRules::initialCategory(kUid, book, 0)->id, 2);
        QCOMPARE(AssetDiffRules::initialCategory(kUid, book, 1)->id, 6);
        // Remembered per bill type.
        AssetDiffRules::remember(1, 5, 2);
        QCOMPARE(AssetDiffRules::initialCategory(kUid, book, 1)->id, 5);
        // Remembering category 5 for type 1 leaves type 0 on its built-in category.
        QCOMPARE(AssetDiffRules::initialCategory(kUid, book, 0)->id, 2);
        // The third argument of remember is the bill flag, kept under one key without the bill
        // type.
        QCOMPARE(KV::getUserInt(QStringLiteral("last_billflag")), 2);
        // A remembered category that no longer exists falls back.
        AssetDiffRules::remember(0, 404, 0);
        // Id 404 was never saved, so the lookup fails and the book's built-in category 2 is used
        // again.
        QCOMPARE(AssetDiffRules::initialCategory(kUid, book, 0)->id, 2);
        // A member's book gives way to the default book.
        Book shared = book;
        shared.userid = QStringLiteral("owner");
        const Book offered = AssetDiffRules::categoryBook(shared, kUid);
        QCOMPARE(offered.bookid, Book::DEFAULT_BOOK_ID);
        // Type 0 still has the unknown 404 remembered, so the fallback runs once more, this time
        // in the default book, where it finds category 8.
        QCOMPARE(AssetDiffRules::initialCategory(kUid, offered, 0)->id, 8);
        // A book owned by the user is returned as it is.
        QCOMPARE(AssetDiffRules::categoryBook(book, kUid).bookid, 9);
    }

    // Each expected string is a label and its amount, with a bar standing for the divider. Fields
    // left at their defaults produce no line.
    void cycleLines_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("lines");
        // With nothing on the out side there is no divider either.
        QTest::newRow("transfer in only") << "in" << QStringList{"转入 20"};
        // All seven amounts differ, so a swapped label or a changed order shows up in the
        // comparison.
        QTest::newRow("both sides") << "both" << QStringList{"收入 1", "退款入账 2", "信用卡还款（入） 3", "|",
                                                             "支出 4", "转出 5",     "信用卡还款（出） 6", "手续费 7"};
        // The 10 borrowed appears nowhere, yet the divider still stands before the out lines
        // although no in line precedes it.
        QTest::newRow("borrowing has no line") << "borrow" << QStringList{"|", "支出 4"};
        QTest::newRow("nothing") << "none" << QStringList{};
    }
    void cycleLines()
    {
        QFETCH(QString, scene);
        StatSet s;
        if (scene == "in")
            s.inTransfer = 20;
        if (scene == "both") {
            s.inIncome = 1;
            s.inRefund = 2;
            s.inRepay = 3;
            s.outSpend = 4;
            s.outTransfer = 5;
            s.outRepay = 6;
            s.outTransFee = 7;
        }
        if (scene == "borrow") {
            s.inBorrow = 10;
            s.outSpend = 4;
        }
        QStringList shown;
        // Flattens the lines to text so that order, labels, amounts and divider are compared in
        // one step; dividers are tested first because they stand for no amount.
        for (const auto &line : CreditCycleSums::detailLines(s))
            shown << (line.isDivider() ? QStringLiteral("|") : line.label + u' ' + QString::number(line.amount));
        QTEST(shown, "lines");
    }

    // The later of the stored and the incoming time is kept: 1600000000 loses to a stored
    // 1700000000, while 1800000000 replaces it. An incoming account without a time leaves the
    // stored one alone.
    void serverAccountKeepsLastPayTime_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<std::optional<double>>("incoming");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("incoming none") << qint64(1700000000) << std::optional<double>() << qint64(1700000000);
        QTest::newRow("incoming older") << qint64(1700000000) << std::optional<double>(1600000000)
                                        << qint64(1700000000);
        QTest::newRow("incoming later") << qint64(1700000000) << std::optional<double>(1800000000)
                                        << qint64(1800000000);
        // The stored -1 stands for no payment time, so the incoming one is taken.
        QTest::newRow("nothing stored") << qint64(-1) << std::optional<double>(1600000000) << qint64(1600000000);
    }
    void serverAccountKeepsLastPayTime()
    {
        QFETCH(qint64, stored);
        QFETCH(std::optional<double>, incoming);
        Asset card;
        card.assetId = 3;
        card.userId = kUid;
        card.name = QStringLiteral("卡");
        card.icon = QString();
        card.money = -10;
        card.type = 2;
        card.stype = 21;
        card.lastPayTime = stored;
        // The first write puts the local time in place directly; saveFromServer then finds an
        // account with the same id to merge with.
        QVERIFY(AssetDao().insertOrReplace(card));
        card.money = -20;
        // The column holds a double because that is the optional type declared as a meta type
        // above; the field itself needs a qint64.
        card.lastPayTime = incoming ? std::optional<qint64>(qint64(*incoming)) : std::nullopt;
        QVERIFY(AssetDao().saveFromServer(card));
        const auto back = AssetDao().findById(qint64(3));
        QVERIFY(back);
        // The balance of -20 proves that the server's account was written, so a kept time is the
        // result of merging and not of a skipped save.
        QCOMPARE(back->money, -20.0);
        QTEST(back->lastPayTime.value_or(-1), "kept");
    }
};

// Runs the tests on a QCoreApplication, which is enough as no widget is created. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAssetFormRules)
#include "tst_asset_form_rules.moc"
