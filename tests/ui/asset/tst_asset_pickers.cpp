// The account type sheet and the bank sheet in a real offscreen window against the fake
// server: stored rows, then the server's, what is stored, the throttles, the way from a bank
// type to the bank sheet, the installment and feedback rows, and the bank search.
#include "asset_ui_fixture.h"

#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/kv/throttle.h"
#include "platform/device_info.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/base/base.h"

#include <QLineEdit>

using namespace AssetUi;

namespace {

// The same path serves to set the reply and to count the calls, so a count of 0 or 1 refers to
// exactly the endpoint that was prepared.
const QString kTypeList = QStringLiteral("asset/typelist");
const QString kBankList = QStringLiteral("asset/banklist");

// Turns a row into one comparable text. A heading is itself a label and becomes "# text", the
// feedback row is known by its object name, and any other row joins the texts of its labels with a
// slash, as in "name/second line".
QString rowText(QWidget *row)
{
    if (auto *label = qobject_cast<QLabel *>(row))
        return QStringLiteral("# ") + label->text();
    if (row->objectName() == QLatin1String("pnBankFeedbackRow"))
        return QStringLiteral("<feedback>");
    QStringList texts;
    // A bank without a second line has no second label, so its text carries no trailing slash.
    for (QLabel *label : row->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(u'/');
}

// A template because the type sheet and the bank sheet are separate classes that both offer
// rowWidgets(). The result keeps the order on screen, so comparisons check order as well as
// content.
template <typename Sheet> QStringList shown(const Sheet *sheet)
{
    QStringList out;
    for (QWidget *row : sheet->rowWidgets())
        out << rowText(row);
    return out;
}

// Lets the tests write expected rows as plain literals, which are read as UTF-8.
QStringList names(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Six rows, two of them headings. 现金 at index 1 is handed on without a bank, while 储蓄卡 and 信用卡
// lead to the bank sheet; the tests rely on these positions and names.
QList<AssetTypeWrapper> catalogue()
{
    return {heading(QStringLiteral("资金账户")),        assetType(QStringLiteral("现金"), 1, 11),
            assetType(QStringLiteral("储蓄卡"), 1, 12), heading(QStringLiteral("信用卡")),
            assetType(QStringLiteral("信用卡"), 2, 21), assetType(QStringLiteral("花呗"), 2, 22)};
}

// One bank for each way to fill the second line: only name2, only name3, both, and neither. All
// four names contain 银, so a search for that character keeps the whole list.
QList<Bank> banks()
{
    return {bank(QStringLiteral("工商银行"), QStringLiteral("ICBC")),
            bank(QStringLiteral("招商银行"), QString(), QStringLiteral("CMB")),
            bank(QStringLiteral("中国银行"), QStringLiteral("BOC"), QStringLiteral("Bank of China")),
            bank(QStringLiteral("建设银行"))};
}

} // namespace

// Each test builds its own World, stores rows or sets replies, and only then opens a sheet,
// because loading starts with the sheet. Rows are read after isLoading() has turned false and
// settle() has run.
class TstAssetPickers : public QObject
{
    Q_OBJECT

    struct World
    {
        // Members are destroyed in reverse order, so the fake server goes before the window.
        UiFixture ui;
        FakeServer server;
        // The login and the server must be in place before a test creates its first sheet.
        World()
        {
            logIn();
            useServer(server);
        }
    };

private Q_SLOTS:
    // QtTest runs this after every test function, also after a failed one. The hooks and the
    // device are static and would reach into the next test.
    void cleanup()
    {
        ChooseAssetTypeSheetWidget::setInstallmentSubmitPage({});
        // The feedback hook captures a local list of its test by reference, so it must not outlive
        // that test.
        ChooseBankSheetWidget::setFeedbackPage({});
        // Ends the pretended Android device; otherwise later tests would find a feedback row at
        // the end of their bank lists.
        DeviceInfo::setInstance(nullptr);
    }

    // ---- the type sheet ------------------------------------------------------------------------

    void typesLocalThenServer()
    {
        World w;
        // The stored rows share no name with the server's, so the checks below can tell which
        // source is on screen.
        QVERIFY(
            AssetTypeDao().saveAll({heading(QStringLiteral("旧分组")), assetType(QStringLiteral("旧类型"), 1, 11)}));
        w.server.reply(kTypeList, listReply(catalogue()));
        QList<QString> chosen;
        auto *sheet = new ChooseAssetTypeSheetWidget(
            QStringLiteral("选择资产类型"), [&](const AssetType &type, const std::optional<Bank> &b) {
                // Writes the type alone, or type+bank if a bank came along, so a single text shows
                // both arguments.
                chosen << type.name.value_or(QString()) + (b ? u'+' + b->name.value_or(QString()) : QString());
            });
        showSheet(w.ui.context(), sheet, {.compatForPC = true});
        // Catches the stored rows before the server's answer replaces them, and so has to come
        // before the wait for loading to end.
        QTRY_COMPARE(shown(sheet), names({"# 旧分组", "旧类型"}));
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), names({"# 资金账户", "现金", "储蓄卡", "# 信用卡", "信用卡", "花呗"}));
        QCOMPARE(rowText(sheet->installmentRow()), QStringLiteral("添加分期"));
        // The answer replaces the stored catalogue instead of adding to it: 6 rows, not 2 + 6 = 8.
        // Headings are stored too, and the order is kept.
        QCOMPARE(AssetTypeDao().listAll().size(), 6);
        QCOMPARE(AssetTypeDao().listAll().first().name, QStringLiteral("资金账户"));
        // A successful call records the throttle, which is what spares the second sheet below its
        // call.
        QVERIFY(!isExpired(ThrottleKeys::assetTypes, ThrottleIntervals::assetTypes));

        // A type without a bank is handed on at once; the sheet stays until the caller closes it.
        tap(sheet->rowWidgets().at(1));
        QCOMPARE(chosen, names({"现金"}));
        QVERIFY(Route::of(sheet)->isOpen());

        // Within 12 hours the stored catalogue, without a server call.
        closeRoute(sheet);
        // The callback may be empty when a test only looks at the rows.
        auto *again = new ChooseAssetTypeSheetWidget(QStringLiteral("选择资产类型"), {});
        showSheet(w.ui.context(), again);
        QTRY_VERIFY(!again->isLoading());
        settle();
        QCOMPARE(shown(again).size(), 6);
        // Still the one call made by the first sheet.
        QCOMPARE(w.server.count(kTypeList), 1);
    }

    // A failed call must neither empty the list nor count as a fetch: the throttle stays expired,
    // so the next opening asks the server again.
    void typesFailedCallKeepsLocalRows()
    {
        World w;
        QVERIFY(AssetTypeDao().saveAll({assetType(QStringLiteral("现金"), 1, 11)}));
        w.server.reply(kTypeList, FakeReply::envelope({}, 500, QStringLiteral("失败")));
        auto *sheet = new ChooseAssetTypeSheetWidget(QStringLiteral("选择资产类型"), {});
        showSheet(w.ui.context(), sheet);
        // Waiting for the call itself first makes sure that the rows below are those left after
        // the failure, not those from before the request.
        QTRY_COMPARE(w.server.count(kTypeList), 1);
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), names({"现金"}));
        QVERIFY(isExpired(ThrottleKeys::assetTypes, ThrottleIntervals::assetTypes));
    }

    // A bank type opens the bank sheet: closing it without a choice leaves the type sheet and
    // calls nothing; a bank closes the bank sheet and hands on the type with the bank.
    void bankTypeGoesThroughTheBankSheet()
    {
        World w;
        w.server.reply(kTypeList, listReply(catalogue()));
        w.server.reply(kBankList, listReply(banks()));
        QList<QString> chosen;
        auto *sheet = new ChooseAssetTypeSheetWidget(
            QStringLiteral("选择资产类型"), [&](const AssetType &type, const std::optional<Bank> &b) {
                // The plus sign is written even without a bank, so a type handed on with no bank
                // would show up as a bare "信用卡+".
                chosen << type.name.value_or(QString()) + u'+' + (b ? b->name.value_or(QString()) : QString());
            });
        showSheet(w.ui.context(), sheet);
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        tap(findByName(sheet, QStringLiteral("储蓄卡")));
        ChooseBankSheetWidget *bankSheet = nullptr;
        // QTRY_VERIFY evaluates its expression again on every poll, so the assignment inside it
        // looks for the sheet anew until it exists and has loaded.
        QTRY_VERIFY((bankSheet = w.ui.window.findChild<ChooseBankSheetWidget *>()) && !bankSheet->isLoading());
        QCOMPARE(child<QLabel>(bankSheet, "pnSheetTitle")->text(), QStringLiteral("选择银行"));
        // The key goes to the widget that has the focus, as a real key press would, and must close
        // the upper sheet only.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!Route::of(bankSheet) || !Route::of(bankSheet)->isOpen());
        QVERIFY(Route::of(sheet)->isOpen());
        QCOMPARE(chosen, QStringList());

        tap(findByName(sheet, QStringLiteral("信用卡")));
        // The first bank sheet may still be in the window while it goes away. Asking for an open
        // route as well keeps the test from tapping in the closed one.
        QTRY_VERIFY((bankSheet = w.ui.window.findChild<ChooseBankSheetWidget *>()) && Route::of(bankSheet) &&
                    Route::of(bankSheet)->isOpen() && !bankSheet->isLoading());
        tap(findByName(bankSheet, QStringLiteral("招商银行")));
        // Compared without waiting: the choice has to arrive with the tap, before the bank sheet
        // has finished closing.
        QCOMPARE(chosen, names({"信用卡+招商银行"}));
        QTRY_VERIFY(!Route::of(bankSheet) || !Route::of(bankSheet)->isOpen());
        QVERIFY(Route::of(sheet)->isOpen());
    }

    // The installment row opens the registered form; without one it does nothing.
    void installmentRow()
    {
        World w;
        w.server.reply(kTypeList, listReply(catalogue()));
        auto *sheet = new ChooseAssetTypeSheetWidget(QStringLiteral("选择资产类型"), {});
        showSheet(w.ui.context(), sheet);
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        // The number of pages on the navigator shows whether a tap opened something.
        const int pages = int(w.ui.navigator()->pages().size());
        tap(sheet->installmentRow());
        QCOMPARE(int(w.ui.navigator()->pages().size()), pages);
        // Registered while the sheet is already open. The same row opens the page on the next tap,
        // so the hook is looked up at the tap and not when the sheet is built.
        ChooseAssetTypeSheetWidget::setInstallmentSubmitPage([] {
            auto *page = new QLabel(QStringLiteral("分期"));
            // The object name is how the check below recognises this page on top of the navigator.
            page->setObjectName(QStringLiteral("installmentPage"));
            return page;
        });
        tap(sheet->installmentRow());
        QTRY_COMPARE(w.ui.navigator()->pages().last()->objectName(), QStringLiteral("installmentPage"));
    }

    // ---- the bank sheet ------------------------------------------------------------------------

    void banksLocalThenServer()
    {
        World w;
        // A bank that the server does not send, so its disappearance proves that the list was
        // replaced: 4 rows are stored afterwards, not 5.
        QVERIFY(BankDao().saveAll({bank(QStringLiteral("旧银行"))}));
        w.server.reply(kBankList, listReply(banks()));
        auto *sheet = new ChooseBankSheetWidget({});
        showSheet(w.ui.context(), sheet, {.isFullHeight = true});
        QTRY_COMPARE(shown(sheet), names({"旧银行"}));
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        // Under the name: name2, else name3. No feedback row on a desktop.
        QCOMPARE(shown(sheet), names({"工商银行/ICBC", "招商银行/CMB", "中国银行/BOC", "建设银行"}));
        QCOMPARE(BankDao().listAll().size(), 4);
        QVERIFY(!isExpired(ThrottleKeys::banks, ThrottleIntervals::banks));
        // allBanks() holds the full list, apart from what a search currently shows.
        QCOMPARE(sheet->allBanks().size(), 4);
    }

    // Phones and tablets end every list with one feedback row, which opens the feedback page.
    void feedbackRowOnPhones()
    {
        World w;
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::Android;
        // The fake has to be set before the sheet is created, since the sheet decides from the
        // device whether to add the row.
        DeviceInfo::setInstance(std::move(info));
        w.server.reply(kBankList, FakeReply::envelope({}, 500, QStringLiteral("失败")));
        auto *sheet = new ChooseBankSheetWidget({});
        showSheet(w.ui.context(), sheet, {.isFullHeight = true});
        QTRY_COMPARE(w.server.count(kBankList), 1);
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet), names({"<feedback>"})); // nothing stored and the call failed
        // Stored only now, after the first sheet was checked empty. The second sheet shows these
        // rows although the server still answers with an error.
        QVERIFY(BankDao().saveAll(banks()));
        // Unregistered, the row does nothing.
        const int pages = int(w.ui.navigator()->pages().size());
        tap(sheet->rowWidgets().last());
        QCOMPARE(int(w.ui.navigator()->pages().size()), pages);
        QStringList feedback;
        // The hook receives three texts and returns the page to open. They are kept in the order
        // site, title, post, which the indexes 0, 1 and 2 below rely on.
        ChooseBankSheetWidget::setFeedbackPage([&](const QString &site, const QString &title, const QString &post) {
            feedback << site << title << post;
            auto *page = new QLabel(title);
            page->setObjectName(QStringLiteral("feedbackPage"));
            return page;
        });
        closeRoute(sheet);

        sheet = new ChooseBankSheetWidget({});
        showSheet(w.ui.context(), sheet, {.isFullHeight = true});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(shown(sheet).last(), QStringLiteral("<feedback>"));
        QCOMPARE(shown(sheet).count(QStringLiteral("<feedback>")), 1);
        // Each round rebuilds the list twice, once for the search and once for the cleared field.
        // A row that was added without the old one going away would pile up here.
        for (int i = 0; i < 2; ++i) {
            sheet->searchField()->insert(QStringLiteral("银"));
            // Waiting a little longer than the delay lets this search really run; otherwise the
            // next change would replace it.
            QTest::qWait(ChooseBankSheetWidget::kSearchDelayMs + 50);
            sheet->searchField()->clear();
            QTest::qWait(ChooseBankSheetWidget::kSearchDelayMs + 50);
        }
        // Four banks and one feedback row.
        QCOMPARE(shown(sheet).size(), 5);
        QCOMPARE(shown(sheet).count(QStringLiteral("<feedback>")), 1);
        tap(sheet->rowWidgets().last());
        QTRY_COMPARE(w.ui.navigator()->pages().last()->objectName(), QStringLiteral("feedbackPage"));
        // value() gives an empty text for an index that is not there, so a hook that never ran
        // fails the comparison instead of reading past the end.
        QCOMPARE(feedback.value(1), QStringLiteral("缺失银行反馈"));
        QVERIFY(feedback.value(0).startsWith(QStringLiteral("https://")));
        QVERIFY(feedback.value(2).startsWith(QStringLiteral("https://")));
    }

    // Fast typing: only the search whose keystroke came last shows its result; clearing the
    // field shows the whole list again after the wait. A text found only in name3 finds its bank.
    void search()
    {
        World w;
        QVERIFY(BankDao().saveAll(banks()));
        // Marks the banks as just fetched, so the sheet uses the stored rows and a late answer
        // cannot rebuild the list during the search. The count of 0 below confirms it.
        recordExpire(ThrottleKeys::banks);
        auto *sheet = new ChooseBankSheetWidget({});
        showSheet(w.ui.context(), sheet, {.isFullHeight = true});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QCOMPARE(w.server.count(kBankList), 0);

        QList<QStringList> seen;
        // Connected only after loading has ended, so seen gets one entry per rebuild that a search
        // causes.
        connect(sheet, &AbsListSheetBase::rebuilt, sheet, [&] { seen << shown(sheet); });
        sheet->searchField()->insert(QStringLiteral("商"));
        // The pauses of 100 ms must stay shorter than kSearchDelayMs. Otherwise the search for 商
        // would show a result of its own and seen would hold more than one entry.
        QTest::qWait(100);
        sheet->searchField()->insert(QStringLiteral("银"));
        QTest::qWait(100);
        sheet->searchField()->clear();
        QTest::keyClicks(sheet->searchField(), QStringLiteral("Bank of"));
        // Only name3 of the third bank contains this text. The row still shows name2 under the
        // name, so the match is on a field that is not visible.
        QTRY_COMPARE(shown(sheet), names({"中国银行/BOC"}));
        // Gives a superseded search time to show up late, before seen is compared.
        QTest::qWait(ChooseBankSheetWidget::kSearchDelayMs + 100);
        QCOMPARE(seen, QList<QStringList>{names({"中国银行/BOC"})});

        seen.clear();
        // Spaces around the text are ignored: the row found has CMB without them.
        sheet->searchField()->setText(QStringLiteral("  CMB "));
        QTRY_COMPARE(shown(sheet), names({"招商银行/CMB"}));
        sheet->searchField()->clear();
        QTRY_COMPARE(shown(sheet).size(), 4);
        // One rebuild for the search and one for the cleared field.
        QCOMPARE(seen.size(), 2);

        // Closed while a search waits: nothing happens.
        sheet->searchField()->insert(QStringLiteral("工"));
        closeRoute(sheet);
        // Outlasts the delay, so a search still waiting on the closed sheet would fire within this
        // test and not in a later one.
        QTest::qWait(ChooseBankSheetWidget::kSearchDelayMs + 100);
    }

    // The search field: at most 24 characters and the hint; Down from it goes to the first
    // bank and Enter chooses it.
    void searchField()
    {
        World w;
        QVERIFY(BankDao().saveAll(banks()));
        recordExpire(ThrottleKeys::banks);
        QStringList chosen;
        auto *sheet = new ChooseBankSheetWidget([&](const Bank &b) { chosen << b.name.value_or(QString()); });
        showSheet(w.ui.context(), sheet, {.isFullHeight = true});
        QTRY_VERIFY(!sheet->isLoading());
        settle();
        QLineEdit *field = sheet->searchField();
        QCOMPARE(field->placeholderText(), QStringLiteral("搜索"));
        QTest::keyClicks(field, QString(30, u'a'));
        // Of the 30 characters typed, the first 24 stay and the rest are dropped.
        QCOMPARE(field->text().size(), 24);
        // No bank contains that text. An empty result is an empty list, without a row saying so.
        QTRY_COMPARE(shown(sheet), QStringList());
        field->clear();
        QTRY_COMPARE(shown(sheet).size(), 4);
        field->setFocus();
        // The first Down moves from the field to the first bank, the second to the next one, and
        // Return chooses that: hence the second bank in the result. The later keys go to the focus
        // widget because the focus has left the field.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen, names({"招商银行"}));
    }
};

QTEST_MAIN(TstAssetPickers)
#include "tst_asset_pickers.moc"
