// The account chooser in a real offscreen window against the fake server: local rows, then
// the server's, what is stored and sent, the throttle, the no-account row and the empty state,
// the type filter, the keys, and the way to a new account.
#include "asset_ui_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/throttle.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/base/base.h"

#include <QSqlQuery>

using namespace AssetUi;

namespace {

const QString kList = QStringLiteral("asset/list");
const QString kTypeList = QStringLiteral("asset/typelist");

// What the sheet shows, row by row: the account's name, "<none>" for the no-account row,
// "<empty>" for the empty state.
QStringList shown(const ChooseAssetSheetWidget *sheet)
{
    QStringList out;
    for (QWidget *row : sheet->rowWidgets()) {
        if (auto *account = qobject_cast<AbsAssetWidget *>(row))
            out << account->asset().name.value_or(QStringLiteral("?"));
        else if (row->objectName() == QLatin1String("pnNoAssetRow"))
            out << QStringLiteral("<none>");
        else if (row->objectName() == QLatin1String("pnChooseAssetEmpty"))
            out << QStringLiteral("<empty>");
        else
            out << row->objectName();
    }
    return out;
}

QStringList names(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

qint64 storedLastPayTime(qint64 id)
{
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("SELECT lastpaytime FROM user_asset WHERE id=?"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -99;
}

QStringList storedNames()
{
    QStringList out;
    for (const Asset &a : AssetDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << a.name.value_or(QString());
    return out;
}

} // namespace

class TstChooseAssetSheet : public QObject
{
    Q_OBJECT

    struct World
    {
        UiFixture ui;
        FakeServer server;
        QList<std::optional<Asset>> chosen;

        World()
        {
            logIn();
            useServer(server);
        }

        ChooseAssetSheetWidget *open(ChooseAssetOptions options = {})
        {
            auto *sheet =
                new ChooseAssetSheetWidget([this](const std::optional<Asset> &a) { chosen << a; }, std::move(options));
            showSheet(ui.context(), sheet);
            return sheet;
        }
    };

    static void store(const QList<Asset> &accounts)
    {
        for (const Asset &a : accounts)
            QVERIFY(AssetDao().insert(a));
    }

private Q_SLOTS:
    void cleanup() { ChooseAssetTypeSheetWidget::setSubmitAssetPage({}); }

    // The stored accounts show at once (credit cards first, no hidden account, debt or type 6),
    // then the server's list, which replaces the stored rows and keeps a card's last payment.
    void localRowsThenTheServers()
    {
        World w;
        Asset card = account(3, "招行信用卡", 2, -300);
        card.lastPayTime = 1700000500;
        store({account(1, "现金", 1, 100, 0, 1), account(2, "工资卡", 1, 200, 0, 0), card, account(4, "旧卡", 1, 5, 2),
               account(5, "欠张三", 5, -50), account(6, "六", 6, 1)});
        Asset serverCard = card;
        serverCard.lastPayTime = -1; // the server does not know it
        serverCard.money = -320;
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 90, 0, 1), serverCard,
                                                account(7, "余额宝", 4, 1000), account(5, "欠张三", 5, -50)}));

        auto *sheet = w.open({.canChooseNull = true});
        QTRY_COMPARE(shown(sheet), names({"<none>", "招行信用卡", "工资卡", "现金"}));
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), names({"<none>", "招行信用卡", "现金", "余额宝"}));

        QCOMPARE(w.server.count(kList), 1);
        const RecordedRequest request = w.server.requestsTo(kList).first();
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(request.formValue(QStringLiteral("status")), QStringLiteral("0"));
        // The shown non-debt rows of the user were replaced; the hidden one and type 6 stay.
        QCOMPARE(storedNames(), names({"现金", "招行信用卡", "旧卡", "欠张三", "余额宝"}));
        QCOMPARE(storedLastPayTime(3), 1700000500);
        QCOMPARE(AssetDao().findById(3)->money, -320.0);
        QVERIFY(!isExpired(ThrottleKeys::assetList, ThrottleIntervals::assetChooser));

        // Opened again within 12 hours: the stored rows, no server call.
        w.server.clearRequests();
        auto *again = w.open({.canChooseNull = true});
        QTRY_VERIFY(!again->isLoading());
        settle();
        QCOMPARE(shown(again), names({"<none>", "招行信用卡", "现金", "余额宝"}));
        QCOMPARE(w.server.count(kList), 0);
    }

    // A failed reply keeps the local rows and records no key; the next opening asks again.
    void failedReplyKeepsLocalRows()
    {
        World w;
        store({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)});
        w.server.reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        auto *sheet = w.open();
        QTRY_COMPARE(w.server.count(kList), 1);
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), names({"现金", "工资卡"}));
        QVERIFY(isExpired(ThrottleKeys::assetList, ThrottleIntervals::assetChooser));
        QCOMPARE(storedNames(), names({"现金", "工资卡"}));
        QCOMPARE(w.ui.env.toasts().texts(), QStringList{QStringLiteral("服务器忙")});
    }

    // One account without the no-account row asks the server at every opening, whatever the
    // key says; with the no-account row the 12-hour key decides.
    void singleRowAsksEveryTime()
    {
        World w;
        store({account(1, "现金", 1, 100)});
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 100)}));
        for (int i = 1; i <= 2; ++i) {
            auto *sheet = w.open();
            QTRY_COMPARE(w.server.count(kList), i);
            QTRY_VERIFY(!sheet->isLoading());
            settle();
            QCOMPARE(shown(sheet), names({"现金"}));
            closeRoute(sheet);
        }
        QVERIFY(!isExpired(ThrottleKeys::assetList, ThrottleIntervals::assetChooser));
        auto *withNone = w.open({.canChooseNull = true});
        QTRY_VERIFY(!withNone->isLoading());
        settle();
        QCOMPARE(shown(withNone), names({"<none>", "现金"}));
        QCOMPARE(w.server.count(kList), 2);
    }

    // Nothing stored: the empty state with "+ 添加新账户", never the no-account row; the server
    // is asked. Only debts from the server: the empty state as well.
    void emptyState()
    {
        World w;
        w.server.reply(kList, listReply<Asset>({account(5, "欠张三", 5, -50)}));
        auto *sheet = w.open({.canChooseNull = true});
        QTRY_COMPARE(shown(sheet), names({"<empty>"}));
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(w.server.count(kList), 1);
        QCOMPARE(shown(sheet), names({"<empty>"}));
        QWidget *empty = sheet->rowWidgets().first();
        QStringList texts;
        for (QLabel *label : empty->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts, names({"没有找到对应的账户", "+ 添加新账户"}));
        QVERIFY(!sheet->emptyBlock()); // no empty hint given: the base adds nothing
    }

    // A credit-card chooser without a credit card among other accounts: no rows, and the
    // hint under the empty-list picture.
    void typeFilter()
    {
        World w;
        store({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200), account(3, "余额宝", 4, 5)});
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)}));
        auto *sheet = w.open({.assetType = 2,
                              .emptyHint = QStringLiteral("没有找到信用卡类型的账户"),
                              .title = QStringLiteral("选择信用卡账户")});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), QStringList());
        QVERIFY(sheet->emptyBlock()->isVisible());
        QCOMPARE(child<QLabel>(sheet->emptyBlock(), "pnEmptyHint")->text(), QStringLiteral("没有找到信用卡类型的账户"));
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), QStringLiteral("选择信用卡账户"));

        auto *plain = w.open();
        QTRY_VERIFY(!plain->isLoading());
        settle();
        QCOMPARE(child<QLabel>(plain, "pnSheetTitle")->text(), QStringLiteral("选择扣款账户"));
    }

    // Every tap reports, twice for two taps; the sheet stays open until the caller closes it.
    void tapsReportWithoutClosing()
    {
        World w;
        store({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)});
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)}));
        auto *sheet = w.open({.canChooseNull = true, .choosedAssetId = 2});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(sheet->options().choosedAssetId, 2);
        tap(sheet->rowWidgets().at(2));
        tap(sheet->rowWidgets().at(2));
        tap(sheet->rowWidgets().at(0));
        QCOMPARE(w.chosen.size(), 3);
        QCOMPARE(w.chosen[0]->assetId.value_or(-1), 2);
        QCOMPARE(w.chosen[1]->assetId.value_or(-1), 2);
        QVERIFY(!w.chosen[2]);
        QVERIFY(Route::of(sheet) && Route::of(sheet)->isOpen());
    }

    // Up, Down and Enter choose a row; Esc closes the sheet.
    void keys()
    {
        World w;
        store({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)});
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)}));
        auto *sheet = w.open({.canChooseNull = true});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet);
        auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(w.chosen.size(), 1);
        QVERIFY(!w.chosen[0]);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Down); // past the last row: stays on it
        press(Qt::Key_Up);
        press(Qt::Key_Enter);
        QCOMPARE(w.chosen.size(), 2);
        QCOMPARE(w.chosen[1]->name, QStringLiteral("现金"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!Route::of(sheet) || !Route::of(sheet)->isOpen());
    }

    // The add action: the type sheet, then the account form for a type from 1 to 4; any other
    // type only closes the type sheet. A saved account is listed through "asset.submit".
    void addAction()
    {
        World w;
        store({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)});
        w.server.reply(kList, listReply<Asset>({account(1, "现金", 1, 100), account(2, "工资卡", 1, 200)}));
        w.server.reply(kTypeList, listReply<AssetTypeWrapper>({heading(QStringLiteral("资金")),
                                                               assetType(QStringLiteral("现金"), 1, 11),
                                                               assetType(QStringLiteral("借入"), 5, 51)}));
        QList<int> formsFor;
        ChooseAssetTypeSheetWidget::setSubmitAssetPage(
            [&](const AssetType &type, const std::optional<Bank> &bank) -> QWidget * {
                formsFor << type.type.value_or(-1);
                auto *page = new QLabel(QStringLiteral("form"));
                page->setObjectName(bank ? QStringLiteral("formWithBank") : QStringLiteral("form"));
                return page;
            });
        auto *sheet = w.open();
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        tap(findByName(sheet->titleRow(), QStringLiteral("添加")));
        ChooseAssetTypeSheetWidget *types = nullptr;
        QTRY_VERIFY((types = w.ui.window.findChild<ChooseAssetTypeSheetWidget *>()) && !types->isLoading());
        QCOMPARE(child<QLabel>(types, "pnSheetTitle")->text(), QStringLiteral("选择资产类型"));

        tap(findByName(types, QStringLiteral("借入")));
        QTRY_VERIFY(!Route::of(types) || !Route::of(types)->isOpen());
        QCOMPARE(formsFor, QList<int>{});

        tap(findByName(sheet->titleRow(), QStringLiteral("添加")));
        QTRY_VERIFY((types = w.ui.window.findChild<ChooseAssetTypeSheetWidget *>()) && Route::of(types) &&
                    Route::of(types)->isOpen() && !types->isLoading());
        tap(findByName(types, QStringLiteral("现金")));
        QCOMPARE(formsFor, QList<int>{1});
        QTRY_VERIFY(w.ui.navigator()->pages().last()->objectName() == QLatin1String("form"));

        // The form saved a new account: the chooser lists it and chooses nothing.
        store({account(8, "新账户", 3, 0)});
        eventBus().sendEvent(QLatin1String(Events::assetSubmit), QVariant::fromValue(*AssetDao().findById(8)));
        QTRY_COMPARE(shown(sheet), names({"现金", "工资卡", "新账户"}));
        QCOMPARE(w.chosen.size(), 0);

        // The empty state's add action takes the same way.
        AssetDao().deleteAll();
        w.server.reply(kList, listReply<Asset>({}));
        auto *empty = w.open();
        QTRY_COMPARE(shown(empty), names({"<empty>"}));
        QTRY_VERIFY(!empty->isLoading());
        settle();
        const int before = int(w.ui.window.findChildren<ChooseAssetTypeSheetWidget *>().size());
        tap(empty->rowWidgets().first());
        QTRY_COMPARE(int(w.ui.window.findChildren<ChooseAssetTypeSheetWidget *>().size()), before + 1);
    }

    // A reply that comes after the sheet closed stores nothing and records no key.
    void replyAfterCloseChangesNothing()
    {
        World w;
        store({account(1, "现金", 1, 100)});
        QPointer<ChooseAssetSheetWidget> sheet;
        // The user closes the sheet while the server answers.
        w.server.handle(kList, [&](const RecordedRequest &) {
            if (sheet)
                closeRoute(sheet);
            return listReply<Asset>({account(1, "现金", 1, 1), account(2, "工资卡", 1, 2)});
        });
        sheet = w.open();
        QTRY_COMPARE(w.server.count(kList), 1);
        QTRY_VERIFY(!sheet);
        QTest::qWait(100);
        QCOMPARE(storedNames(), names({"现金"}));
        QCOMPARE(AssetDao().findById(1)->money, 100.0);
        QVERIFY(isExpired(ThrottleKeys::assetList, ThrottleIntervals::assetChooser));
    }

    // The rows' filter alone.
    void filter_data()
    {
        QTest::addColumn<QList<Asset>>("input");
        QTest::addColumn<bool>("canChooseNull");
        QTest::addColumn<int>("assetType");
        QTest::addColumn<QStringList>("rows");
        const QList<Asset> mixed = {account(1, "现金", 1, 1, 0, 2), account(2, "理财", 4, 1), account(3, "卡", 2, -1),
                                    account(4, "工资", 1, 1, 0, 1), account(5, "债", 5, -1),  account(6, "六", 6, 0)};
        // An empty entry is the no-account row, or the empty state when it is the only entry.
        QTest::newRow("nothing") << QList<Asset>() << false << -1 << names({"<entry>"});
        QTest::newRow("nothing with the none row") << QList<Asset>() << true << -1 << names({"<entry>"});
        QTest::newRow("only debts") << QList<Asset>{account(5, "债", 5, -1)} << true << -1 << names({"<entry>"});
        QTest::newRow("order") << mixed << false << -1 << names({"卡", "工资", "现金", "理财"});
        QTest::newRow("with the none row") << mixed << true << -1 << names({"<entry>", "卡", "工资", "现金", "理财"});
        QTest::newRow("credit cards") << mixed << false << 2 << names({"卡"});
        QTest::newRow("no match") << mixed << false << 3 << QStringList();
    }

    void filter()
    {
        QFETCH(QList<Asset>, input);
        QFETCH(bool, canChooseNull);
        QFETCH(int, assetType);
        QFETCH(QStringList, rows);
        QStringList out;
        for (const auto &row : ChooseAssetSheetWidget::filter(input, canChooseNull, assetType))
            out << (row ? row->name.value_or(QString()) : QStringLiteral("<entry>"));
        QCOMPARE(out, rows);
    }
};

QTEST_MAIN(TstChooseAssetSheet)
#include "tst_choose_asset_sheet.moc"
