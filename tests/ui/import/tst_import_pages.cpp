// The import pages as a person uses them, offscreen against FakeServer with a scripted document
// picker and object store: the import page's rows by state and its upload, token, submit and
// repeat refusal; the preview's rows, hints and decision; the records with their deletion; and
// screenshots of each.

#include "../ui_fixture.h"
#include "book_fixtures.h"
#include "checked_build.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/http_client.h"
#include "platform/gui/document_picker.h"
#include "platform/gui/url_opener.h"
#include "platform/object_store.h"
#include "ui/base/base.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/import/import_list_page.h"
#include "ui/import/import_page.h"
#include "ui/import/import_preview_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {
// User id that start() logs in with and that the bill, account and category fixtures carry. The
// upload-key check in importOpensThePreview() spells it out as "importfile/u1_", so the two change
// together.
const QString kMe = QStringLiteral("u1");
// These request paths serve twice: a reply is registered under them and the arrived requests are
// counted and read under them. A count of 0 therefore means only that nothing was sent to that
// exact path.
const QString kToken = QStringLiteral("common/uploadtoken");
const QString kPlatforms = QStringLiteral("import/platforms");
const QString kSubmit = QStringLiteral("import/submitfile");
const QString kConfirm = QStringLiteral("import/confirmresult");
const QString kPacks = QStringLiteral("import/packs");
const QString kDelete = QStringLiteral("import/deletepack");
// Several tests compare the whole toast list with this one text, so a second progress toast for
// the same upload fails them.
const QString kProgressToast = QStringLiteral("上传成功，正在处理中...");

// One entry of the server's source list. The default kinds are shared on purpose: sources that
// both read "csv" and "xlsx" give an ending that cannot decide the source.
QJsonObject source(qint64 id, const QString &name, const QStringList &extensions = {"csv", "xlsx"})
{
    return {{"id", id}, {"name", name}, {"icon", QString()}, {"extensions", QJsonArray::fromStringList(extensions)}};
}

// The count and the bills are independent arguments, so a pack can say it holds 240 bills and
// carry one, as a real preview of a large file does. No key is checked against another.
QJsonObject packJson(qint64 id, int count, const QJsonArray &bills, const QJsonObject &more = {})
{
    QJsonObject pack{{"id", id}, {"name", QStringLiteral("Pennora 导出的账单（CSV）")}, {"time", 1772600000},
                     {"count", count}, {"billlist", bills}};
    // QJsonObject::insert() replaces a key that is present, so an entry in "more" wins over the
    // defaults above.
    for (auto it = more.begin(); it != more.end(); ++it)
        pack.insert(it.key(), it.value());
    return pack;
}

// The bill as the server words it, always at the same fixed time. It carries no "dup" mark;
// duplicatesPack() adds that to the bills that need it, and dateQuestion() overwrites the time.
QJsonObject billJson(int id, int type, double money, const QString &catename, const QString &remark)
{
    return {{"id", id},         {"userid", kMe},       {"type", type},     {"money", money},
            {"time", 1772600000}, {"catename", catename}, {"remark", remark}};
}

// Builds the account in memory only; the caller inserts it. The sub-type is the field the tests
// vary, because it decides which accounts the wallet sources offer: 13 and 14 are offered there,
// 12 is not.
Asset account(qint64 id, const QString &name, int stype)
{
    Asset a;
    a.assetId = id;
    a.userId = kMe;
    a.name = name;
    a.icon = QString();
    a.money = 100;
    a.type = 1;
    a.stype = stype;
    a.createtime = 1700000000;
    return a;
}

// A store whose uploads wait for the test's signal and report their progress in steps.
class SteppedObjectStore : public ObjectStore
{
public:
    // Keys in the order of the uploads, added before the outcome is decided, so a refused upload
    // is listed too. A size of 1 shows that a file went up once.
    QList<QString> keys;
    // Read at the end of each upload, so a test sets it before it taps the start button.
    bool fail = false;
    // There is no co_await in the body: the key is noted, the progress reported and the outcome
    // returned in one go. The local path and the token are ignored, which is why tests may use
    // paths that don't exist on the disk.
    QCoro::Task<ObjectUploadResult> upload(QString, QString key, QString, UploadProgress onProgress = {}) override
    {
        keys << key;
        // The callback may be empty, hence the check. Completion is reported twice, at 100 of 100,
        // so a page that told its progress toast on each full report would show two where the
        // tests expect one.
        if (onProgress) {
            onProgress(50, 100);
            onProgress(100, 100);
            onProgress(100, 100);
        }
        // A refusal comes after the progress has reached 100, so the page has to cope with a
        // failure that follows a complete-looking upload.
        co_return fail ? ObjectUploadResult::failed(QStringLiteral("refused")) : ObjectUploadResult::stored(key);
    }
};

// Starts a pick without waiting for it: the coroutine runs up to its first suspension and the
// caller then polls "out", which stays empty until the picker answers. The picker and the target
// must outlive that answer, since only their addresses are kept.
QCoro::Task<> pickInto(DocumentPicker *picker, QWidget *context, std::optional<DocumentPickResult> *out)
{
    // A named local lives in the coroutine's frame and so stays valid for as long as the pick is
    // suspended.
    const QStringList extensions{QStringLiteral("csv"), QStringLiteral("xlsx")};
    *out = co_await picker->pickFile(context, extensions);
}

// Finds the open file dialog below the window, or null, so that it can be polled with QTRY_VERIFY.
// Hidden dialogs are passed over: one that was closed but not yet deleted would otherwise be taken
// for the next pick's dialog.
QFileDialog *openDialog(QWidget *window)
{
    for (QFileDialog *dialog : window->findChildren<QFileDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Records the names of three bus events in the order they arrive. Create it after start() and
// before the step under test. Its handlers hold "this", so the object has to stay where it was
// made.
struct Sent
{
    QStringList events;
    // Declared after the list so that it is destroyed first; the handlers it holds write to that
    // list.
    EventScope scope;
    Sent()
    {
        // Each handler keeps its own copy of the name, because the loop variable is gone by the
        // time an event arrives.
        for (const char *name : {Events::billMainRefreshForce, Events::assetRefreshForce, Events::billMainRefreshLocal}) {
            const QString n = QLatin1String(name);
            scope.add(n, [this, n](const QVariant &) { events << n; });
        }
    }
};
} // namespace

// Each test builds its whole world with start(), drives the pages by tapping named rows, and then
// reads the result from the page, the fake server's requests, the store's keys and the toasts.
// cleanup() takes that world down again, so no test relies on another's state. Helpers that tap
// also wait for the effect, which lets tests be written as plain sequences.
class TstImportPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Held by pointer so that a test can take the server away in the middle of a request, as
    // keepingALargeImportWaitsWhileTheServerWorks() does.
    std::unique_ptr<FakeServer> server;
    // Borrowed: start() hands the object over to DocumentPicker and keeps this address for
    // scripting picks. It must not be used after cleanup(), and the next start() sets it anew. The
    // same holds for the store below.
    FakeDocumentPicker *picker = nullptr;
    SteppedObjectStore *store = nullptr;
    // One directory for the whole run, removed with the test object. Tests that use the same file
    // name overwrite each other's file, which does no harm because the content is the same.
    QTemporaryDir files;

    // Builds the world in a fixed order: window, server, replies, platform fakes, then the login.
    // Pages are opened only afterwards, so their first request already finds the fake server. A
    // test that wants other answers registers them after this call, replacing the ones given here.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        server->reply(kToken, FakeReply::envelope(QJsonObject{{"v", "secret-token"}}));
        // The positions in this list are what chooseSource() takes: 0 is id 1, 1 is id 66, 2 is id
        // 102, 3 is id 3 and 4 is id 4. "csv" is read by positions 0 to 2 and "xlsx" by 1 and 2,
        // while "qif", "ofx" and "qfx" have one reader each. Position 2 also brings a kind in
        // capitals and one with a space, to see how the page tidies the list.
        server->reply(kPlatforms, FakeReply::envelope(QJsonObject{
                                      {"list", QJsonArray{source(1, QStringLiteral("Pennora 导出的账单（CSV）"), {"csv"}),
                                                          source(66, QStringLiteral("支付宝")),
                                                           source(102, QStringLiteral("微信"), {"XLSX", "x y", "csv"}),
                                                           source(3, QStringLiteral("QIF 文件"), {"qif"}),
                                                           source(4, QStringLiteral("OFX / QFX 文件"), {"ofx", "qfx"})}}}));
        // The default outcome of a submit is a ready pack with id 9, which the preview is later
        // checked to hold. Tests about refusals or date questions replace it.
        server->reply(kSubmit, FakeReply::envelope(QJsonObject{
                                   {"pack", packJson(9, 1, {billJson(1, 0, 12.5, QStringLiteral("午餐"), "")})}}));
        auto documents = std::make_unique<FakeDocumentPicker>();
        // Taken before the move below empties the unique_ptr; afterwards the object can only be
        // reached through this address or the singleton.
        picker = documents.get();
        DocumentPicker::setInstance(std::move(documents));
        auto objects = std::make_unique<SteppedObjectStore>();
        store = objects.get();
        ObjectStore::setInstance(std::move(objects));
        // Keeps a tap on the guide row from starting a browser, and notes the address for
        // rowsByState() to read back.
        UrlOpener::setInstance(std::make_unique<RecordingUrlOpener>());
        User user;
        user.id = kMe;
        user.name = QStringLiteral("小明");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
    }
    // Looks at the topmost modal only and gives null when there is none, when its route has no
    // widget, or when no T is found in it. Polling for a result waits for a sheet to open, and
    // polling for null waits for it to close. A base class works as T as well, as with the tips
    // sheet.
    template <typename T> T *topModal() const
    {
        const Route *route = ui->navigator()->topModal();
        if (!route || !route->widget())
            return nullptr;
        // The route's widget is tried first because findChild() searches descendants only and
        // would miss a sheet that is itself the widget.
        if (auto *self = qobject_cast<T *>(route->widget()))
            return self;
        return route->widget()->findChild<T *>();
    }
    // Null for an empty stack, on which last() must not be called, and for a last page of another
    // type. A page lying under another one is therefore not found.
    template <typename T> T *topPage() const
    {
        return ui->navigator()->pages().isEmpty() ? nullptr : qobject_cast<T *>(ui->navigator()->pages().last());
    }
    QStringList toasts() const { return ui->env.toasts().texts(); }
    // Writes the same two lines whatever the name says; only the ending and the path matter to
    // these tests. The file is complete and closed by the time the path is used, since the QFile
    // is destroyed on return.
    QString file(const QString &name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("date,amount\n2026-03-01,5\n");
        return path;
    }
    ImportPage *open()
    {
        auto *p = new ImportPage;
        gotoPage(ui->context(), p);
        return p;
    }
    // The answer is scripted before the tap, because the fake picker replies from what was queued.
    // The path need not exist. Call this before chooseSource(): a newly picked file clears the
    // chosen source.
    void pickFile(ImportPage *p, const QString &path)
    {
        picker->pick(path);
        tap(p->row("importFileRow"));
        // The pick is answered asynchronously, so the row is not settled when tap() returns.
        QTRY_COMPARE(p->chosenFile(), path);
    }
    // Takes a position in the list that start() registers, not a source id: 1 picks id 66. Waiting
    // for the sheet to go at the end matters, because the next tap is meant for the page beneath
    // it.
    void chooseSource(ImportPage *p, int index)
    {
        tap(p->row("importSourceRow"));
        ImportPlatformListSheet *sheet = nullptr;
        // The assignment sits inside the polled expression, so the pointer holds what the last,
        // successful try found. The extra parentheses mark it as meant. The same pattern is used
        // throughout the tests.
        QTRY_VERIFY((sheet = topModal<ImportPlatformListSheet>()));
        // The rows may arrive after the sheet itself, so indexing has to wait for them. The 5 is
        // the number of sources in start(), which is why a test with another list cannot use this
        // helper.
        QTRY_COMPARE(sheet->rowWidgets().size(), 5);
        tap(sheet->rowWidgets().at(index));
        QTRY_VERIFY(!topModal<ImportPlatformListSheet>());
    }
    // Returns only when the page is no longer uploading, since callers read toasts and requests
    // right after it. It suits imports that end in a refusal or a pack; a test that needs to act
    // during the import taps the button itself.
    void startImport(ImportPage *p)
    {
        QVERIFY(p->startButton());
        tap(p->startButton());
        QTRY_VERIFY(!p->isUploading());
    }
    // Returns the names in the order asked, not in the order on screen, so an expected list
    // follows the caller's names. A row that is absent and one that is hidden are both left out.
    QStringList shownRows(const QWidget *p, std::initializer_list<const char *> names) const
    {
        QStringList out;
        for (const char *name : names) {
            auto *w = p->findChild<QWidget *>(QString::fromLatin1(name));
            // Visibility is judged relative to the page, so a row counts as shown even when the
            // page as a whole isn't on screen. The const_cast is needed only because isVisibleTo()
            // takes a non-const pointer.
            if (w && w->isVisibleTo(const_cast<QWidget *>(p)))
                out << QString::fromLatin1(name);
        }
        return out;
    }
    // A file whose dates read both ways: the first two bills of each reading.
    static QJsonObject dateQuestion()
    {
        // Takes month and day apart so that the two readings can swap them: 03/04 becomes bill(1,
        // 3, 4), the 4th of March, in one and bill(1, 4, 3), the 3rd of April, in the other.
        const auto bill = [](int id, int month, int day, double money, const QString &remark) {
            QJsonObject b = billJson(id, 0, money, QString(), remark);
            // Midnight in local time, so the date printed from it is the same on a machine in any
            // time zone.
            b.insert("time", QDateTime(QDate(2025, month, day), QTime(0, 0)).toSecsSinceEpoch());
            return b;
        };
        // This pack has neither an id nor a bill list of its own: it is a question, not a result.
        // The count of 12 goes beyond the two sample bills each reading brings.
        return {{"count", 12},
                {"date_orders",
                 QJsonArray{QJsonObject{{"order", "md"},
                                        {"billlist", QJsonArray{bill(1, 3, 4, 12, "Supermarket"), bill(2, 5, 6, 8.5, "Bus")}}},
                            QJsonObject{{"order", "dm"},
                                        {"billlist", QJsonArray{bill(1, 4, 3, 12, "Supermarket"), bill(2, 6, 5, 8.5, "Bus")}}}}}};
    }
    // A statement's pack: the second and third bills look stored already.
    static QJsonObject duplicatesPack()
    {
        // Bill 1 is new, bills 2 and 3 carry the "dup" mark, which gives 1 spending bill plus 2
        // duplicates for a count of 3. The remaining counts fill the rows about what the file held
        // but no bill was made of.
        QJsonArray list;
        list.append(billJson(1, 0, 45.8, QString(), QStringLiteral("GROCER & SONS")));
        QJsonObject second = billJson(2, 0, 12.5, QString(), QStringLiteral("Lunch"));
        second.insert("dup", 1);
        list.append(second);
        QJsonObject third = billJson(3, 1, 3000, QString(), QStringLiteral("PAYROLL"));
        third.insert("dup", 1);
        list.append(third);
        return packJson(9, 3, list,
                        {{"spend_count", 1},
                         {"dup_count", 2},
                         {"new_accounts", QJsonArray{"尾号6789"}},
                         {"opening_count", 1},
                         {"invest_count", 4},
                         {"zero_count", 1}});
    }
    // Opens the preview from JSON in the shape the server sends, without going through an upload,
    // so preview tests depend on the parsing but not on the import page.
    ImportPreviewPage *openPreview(const QJsonObject &json)
    {
        auto *p = new ImportPreviewPage(ImportPack::fromJson(json));
        gotoPage(ui->context(), p);
        return p;
    }
    // Value labels are named after their row with "Value" appended. A missing label gives an empty
    // string instead of a crash, so the comparison in the test fails with a readable message.
    QString valueOf(const QWidget *p, const char *name) const
    {
        auto *label = p->findChild<QLabel *>(QString::fromLatin1(name) + QStringLiteral("Value"));
        return label ? label->text() : QString();
    }
    // Types a code into the confirmation-code dialog on top (the shown code when none is given).
    bool enterConfirmCode(const QString &code = QString())
    {
        const Route *top = ui->navigator()->topModal();
        QWidget *dialog = top ? top->widget() : nullptr;
        const auto *message = child<QLabel>(dialog, "pnDialogMessage");
        auto *field = dialog ? dialog->findChild<QPlainTextEdit *>() : nullptr;
        // False means that the dialog on top is not the one asking for a code, and nothing has
        // been typed. That makes the call fit for QTRY_VERIFY: it is repeated until the code
        // dialog has replaced the first one, and types once, since true ends the polling.
        if (!message || !field)
            return false;
        field->setFocus();
        // The message ends with the code, so its last four characters are what a user would type.
        // Only a null argument, the default, asks for that; a given code is typed as it stands.
        QTest::keyClicks(field, code.isNull() ? message->text().right(4) : code);
        tap(child(dialog, "pnDialogConfirm"));
        return true;
    }
    // Null while no dialog is up, so a test can poll for the button and learn at the same time
    // that the dialog has opened.
    QWidget *topDialogButton(const char *name) const
    {
        const Route *top = ui->navigator()->topModal();
        return top ? child(top->widget(), name) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(files.isValid()); }
    // Runs after each test and each data row, failed ones included. The window with its pages goes
    // before the platform singletons, so pages being destroyed still find the picker, store and
    // opener in place. The raw pointers picker and store are stale from here until the next
    // start().
    void cleanup()
    {
        server.reset();
        ui.reset();
        DocumentPicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
    }

    // A file whose ending only one source reads gets that source at once (the user can still
    // change it); an ending several sources read (a ".csv" of any app) is left to the user.
    void theSourceFollowsTheFileEnding_data()
    {
        // The expected source is given as the text of the source row; "未选择" is what the row shows
        // while nothing is chosen. The rows in capitals and for "qfx" show that case doesn't
        // matter and that a source's second kind counts as much as its first.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::newRow("qif") << "家庭.qif"
                             << "QIF 文件";
        QTest::newRow("QIF in capitals") << "BANK.QIF"
                                         << "QIF 文件";
        QTest::newRow("ofx") << "statement.ofx"
                             << "OFX / QFX 文件";
        QTest::newRow("qfx") << "statement.qfx"
                             << "OFX / QFX 文件";
        QTest::newRow("csv, read by two") << "账单.csv"
                                          << "未选择";
        QTest::newRow("xlsx, read by two") << "账单.xlsx"
                                           << "未选择";
    }
    void theSourceFollowsTheFileEnding()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        start();
        ImportPage *p = open();
        pickFile(p, file(name));
        // Polled because pickFile() waits for the path only, and the source may be filled in after
        // it.
        QTRY_COMPARE(p->rowValue("importSourceRow"), source);
        // Another choice by hand still counts.
        chooseSource(p, 0);
        // The first source reads "csv" alone, yet it stands for the .qif and .ofx rows too: a
        // choice by hand is not held to the file's ending.
        QCOMPARE(p->rowValue("importSourceRow"), QStringLiteral("Pennora 导出的账单（CSV）"));
    }

    // No file: the guide, the records and the file row only. A file brings the source row, the
    // note and the start button; one book shows no book row; the guide opens its address.
    void rowsByState()
    {
        start();
        ImportPage *p = open();
        // The order of the names here is the order of every expected list below. The array behind
        // the braces lives as long as this variable, so it can be passed on repeatedly.
        const auto rows = {"importGuideRow",   "importRecordRow", "importFileRow", "importSourceRow",
                           "importBookRow",    "importAccountRow", "importNote",   "importStartButton"};
        QCOMPARE(shownRows(p, rows), (QStringList{"importGuideRow", "importRecordRow", "importFileRow"}));
        tap(p->row("importGuideRow"));
        // The cast is valid because start() installed exactly this opener.
        QTRY_COMPARE(static_cast<RecordingUrlOpener &>(UrlOpener::instance()).opened().size(), 1);
        // Only the beginning is compared, which leaves room for anything appended to the guide's
        // address.
        QVERIFY(static_cast<RecordingUrlOpener &>(UrlOpener::instance()).opened().first().toString().startsWith(
            ImportPage::guideUrl()));
        QCOMPARE(ImportPage::guideUrl(), QStringLiteral("https://docs.pennora.app/other/import_guide2.html"));

        picker->cancel();
        tap(p->row("importFileRow"));
        // A cancelled pick changes nothing that could be polled for, so the test gives it a fixed
        // time to do something wrong.
        QTest::qWait(50);
        QVERIFY(p->chosenFile().isEmpty());
        // The kinds the server's sources read, each once; a name that is no plain extension is
        // left out.
        QTRY_COMPARE(picker->calls.size(), 1);
        // Kinds appear in the order they are first met: source 1 gives csv, 66 adds xlsx, 102 adds
        // nothing (its XLSX is the same kind in capitals and "x y" is dropped), then come qif, ofx
        // and qfx.
        QCOMPARE(picker->calls.first(), (QStringList{"csv", "xlsx", "qif", "ofx", "qfx"}));

        const QString path = file(QStringLiteral("账单.csv"));
        pickFile(p, path);
        QTRY_COMPARE(shownRows(p, rows), (QStringList{"importGuideRow", "importRecordRow", "importFileRow",
                                                  "importSourceRow", "importNote", "importStartButton"}));
        // The accessible name holds the whole path, so the check doesn't depend on how much of it
        // the label displays.
        QCOMPARE(child<QLabel>(p, "importFilePath")->accessibleName(), path);
        QCOMPARE(p->rowValue("importSourceRow"), QStringLiteral("未选择"));
        QCOMPARE(p->bookCount(), 0); // only the default book, which is not stored
        QCOMPARE(child<QLabel>(p, "importNote")->text(),
                 QStringLiteral("提示：导入只是将账单关联到对应账户下，并不改变账户余额，如需变动余额可在导入后手动修改账户。"));

        // Without a source the start is refused.
        tap(p->startButton());
        QCOMPARE(toasts(), QStringList{QStringLiteral("请选择导入来源")});
        // The refusal comes before the first request: not even an upload token was asked for.
        QCOMPARE(server->count(kToken), 0);

        // A picker failure keeps the file, with the toast of its kind.
        picker->fail();
        // Both failures are queued before the taps and used up one per tap, in this order. The
        // first has no reason and gets the general toast; this one names the storage permission
        // and gets its own.
        picker->fail(QStringLiteral("read_external_storage_denied"));
        tap(p->row("importFileRow"));
        // Waits for the first failure to be told before the second tap, so the two toasts arrive
        // in a known order.
        QTRY_COMPARE(toasts().size(), 2);
        tap(p->row("importFileRow"));
        QTRY_COMPARE(toasts().size(), 3);
        // The first toast is the refusal for the missing source from above, hence the skip by one.
        QCOMPARE(toasts().mid(1), (QStringList{QStringLiteral("文件选择失败"),
                                               QStringLiteral("选择文件失败，请授予Pennora存储权限")}));
        QCOMPARE(p->chosenFile(), path);
    }

    // A server that names no kind of file (or whose list fails) gets no dialog opened: the
    // user is told instead.
    void noKindNoDialog()
    {
        start();
        // Replaces the list from start() by a source with no kinds at all.
        server->reply(kPlatforms, FakeReply::envelope(QJsonObject{
                                      {"list", QJsonArray{source(1, QStringLiteral("Pennora 导出的账单（CSV）"), {})}}}));
        ImportPage *p = open();
        // A pick is queued although none should happen: if a dialog were opened after all, it
        // would succeed and leave a chosen file, which the last check would notice.
        picker->pick(file(QStringLiteral("a.csv")));
        tap(p->row("importFileRow"));
        QTRY_COMPARE(toasts(), QStringList{QStringLiteral("服务器暂不支持导入文件")});
        // The second tap leads to a new answer, which shows that the earlier, empty list was not
        // kept. Here the server's own message is told in place of the page's.
        server->reply(kPlatforms, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器开小差了")));
        tap(p->row("importFileRow"));
        QTRY_COMPARE(toasts().size(), 2);
        QCOMPARE(toasts().last(), QStringLiteral("服务器开小差了"));
        QVERIFY(picker->calls.isEmpty());
        QVERIFY(p->chosenFile().isEmpty());
    }

    // The whole import: token of kind 3, the upload under a new key, one progress toast, the submit
    // with the file's own name (a Windows path's too) and bookid -1, then the preview, and the page
    // without a file behind it.
    void importOpensThePreview()
    {
        start();
        ImportPage *p = open();
        // A first file and source are needed only to have something that the next pick can clear.
        pickFile(p, file(QStringLiteral("first.csv")));
        chooseSource(p, 0);
        QCOMPARE(p->rowValue("importSourceRow"), QStringLiteral("Pennora 导出的账单（CSV）"));
        // A second file clears the source.
        const QString windowsPath = QStringLiteral("C:\\Users\\ann\\Downloads\\账单.csv");
        // No such file is written; the picker just hands the string on. The backslashes matter
        // later, when the file's name is cut from the path.
        pickFile(p, windowsPath);
        QVERIFY(!p->chosenSource());
        QCOMPARE(p->rowValue("importSourceRow"), QStringLiteral("未选择"));
        chooseSource(p, 0);

        // Two taps: one import.
        tap(p->startButton());
        tap(p->startButton());
        ImportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = topPage<ImportPreviewPage>()));
        // One token, one stored key: the second tap found the import under way and started
        // nothing.
        QCOMPARE(server->count(kToken), 1);
        QCOMPARE(server->requestsTo(kToken).first().formValue(QStringLiteral("dt")), QStringLiteral("3"));
        QCOMPARE(store->keys.size(), 1);
        // Only the folder and the user id are fixed in the key; what follows the underscore
        // differs from upload to upload.
        QVERIFY(store->keys.first().startsWith(QStringLiteral("importfile/u1_")));
        // value(0) gives an empty request when none arrived, so the comparisons below fail instead
        // of an out-of-range access stopping the run.
        const RecordedRequest submit = server->requestsTo(kSubmit).value(0);
        // The parameters in their order.
        const QStringList keys = submit.formKeys();
        QStringList order;
        // Other parameters may travel in the same form, so the keys are filtered to these five
        // before their relative order is compared.
        for (const QString &key : keys)
            if (QStringList{"uid", "bookid", "v", "pt", "filename"}.contains(key))
                order << key;
        QCOMPARE(order, (QStringList{"uid", "bookid", "v", "pt", "filename"}));
        QCOMPARE(submit.formValue(QStringLiteral("uid")), kMe);
        QCOMPARE(submit.formValue(QStringLiteral("bookid")), QStringLiteral("-1"));
        QCOMPARE(submit.formValue(QStringLiteral("v")), store->keys.first());
        QCOMPARE(submit.formValue(QStringLiteral("pt")), QStringLiteral("1"));
        // What remains of "C:\Users\ann\Downloads\账单.csv" after the last backslash; cutting at
        // forward slashes alone would send the whole path.
        QCOMPARE(submit.formValue(QStringLiteral("filename")), QStringLiteral("账单.csv"));
        QVERIFY(!submit.hasForm(QStringLiteral("assetid")));
        QCOMPARE(toasts(), QStringList{kProgressToast});
        // The id from the submit's reply, so the preview shows the pack that this import produced.
        QCOMPARE(preview->pack()->id, std::optional<qint64>(9));
        QVERIFY(p->chosenFile().isEmpty());
        QVERIFY(!p->chosenSource());
        // Rows that don't apply are absent, not just disabled: the page behind the preview is back
        // in the state it has before a file is picked.
        QVERIFY(!p->row("importSourceRow"));
    }

    // The token refused or the upload failed: "上传失败，请退出页面重试", the file stays.
    void failedUploadKeepsTheFile_data()
    {
        QTest::addColumn<bool>("tokenRefused");
        QTest::newRow("token refused") << true;
        QTest::newRow("upload failed") << false;
    }
    void failedUploadKeepsTheFile()
    {
        QFETCH(bool, tokenRefused);
        start();
        if (tokenRefused)
            server->reply(kToken, FakeReply::envelope({}, 500, QStringLiteral("服务器内部错误")));
        // Exactly one stage fails per data row: either the token is refused and the store would
        // work, or the token is given and the store refuses.
        store->fail = !tokenRefused;
        ImportPage *p = open();
        const QString path = file(QStringLiteral("a.csv"));
        pickFile(p, path);
        chooseSource(p, 0);
        startImport(p);
        // Only the last toast is compared, since the two failures can have different ones before
        // it: a refused upload has already reported full progress.
        QCOMPARE(toasts().last(), QStringLiteral("上传失败，请退出页面重试"));
        QCOMPARE(p->chosenFile(), path);
        QVERIFY(p->chosenSource());
        QCOMPARE(server->count(kSubmit), 0);
        QVERIFY(!topPage<ImportPreviewPage>());
        // The button is ready for another try, with the file and source still in place.
        QVERIFY(p->startButton() && !p->startButton()->isLoading());
    }

    // 8888 with code 8001: the tips sheet alone and no file; with another code: the request
    // layer's toast and the file kept.
    void repeatedFile_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("imported before") << 8001;
        QTest::newRow("another code") << 8002;
    }
    void repeatedFile()
    {
        QFETCH(int, code);
        start();
        // The envelope's message is itself a JSON text with an inner code and message. The page
        // has to read the inner code to tell a repeated import from other refusals that share
        // 8888.
        server->reply(kSubmit, FakeReply::envelope({}, 8888,
                                                   QStringLiteral("{\"code\":%1,\"msg\":\"文件有误\"}").arg(code)));
        ImportPage *p = open();
        const QString path = file(QStringLiteral("a.csv"));
        pickFile(p, path);
        chooseSource(p, 0);
        startImport(p);
        if (code == 8001) {
            BaseTipsListSheetBase *tips = nullptr;
            QTRY_VERIFY((tips = topModal<BaseTipsListSheetBase>()));
            QCOMPARE(toasts(), QStringList{kProgressToast});
            QVERIFY(p->chosenFile().isEmpty());
            QVERIFY(!p->row("importSourceRow"));
            QVERIFY(tips->findChildren<QLabel *>().size() >= 4);
            QStringList texts;
            for (QLabel *label : tips->findChildren<QLabel *>())
                texts << label->text();
            QVERIFY(texts.contains(QStringLiteral("导入失败")));
            QVERIFY(texts.contains(QStringLiteral("导入重复")));
            QVERIFY(texts.contains(QStringLiteral("如何解决？")));
            // confirmButton() gives the wrapper; the tap has to go to the button inside it.
            tap(qobject_cast<SimpleSheetConfirmButtonWidget *>(tips->confirmButton())->button());
            QTRY_VERIFY(!topModal<BaseTipsListSheetBase>());
        } else {
            // "文件有误" is the inner "msg", so the user sees the sentence and not the JSON around it.
            QCOMPARE(toasts(), (QStringList{kProgressToast, QStringLiteral("文件有误")}));
            QVERIFY(!topModal<BaseTipsListSheetBase>());
            QCOMPARE(p->chosenFile(), path);
        }
        QVERIFY(!topPage<ImportPreviewPage>());
    }

    // The linked-account row: sources 66 and 102 with accounts on only; its account goes as
    // "assetid" when its id is above 0; picking a source clears it.
    void linkedAccount_data()
    {
        // sourceIndex is a position in the list from start(): 1 is id 66, 2 is id 102. The row
        // with account id 0 separates two rules: the account can be offered and chosen, yet it is
        // not sent.
        QTest::addColumn<int>("sourceIndex");
        QTest::addColumn<bool>("accountsOn");
        QTest::addColumn<qint64>("accountId");
        QTest::addColumn<bool>("rowShown");
        QTest::newRow("alipay") << 1 << true << qint64(41) << true;
        QTest::newRow("wechat") << 2 << true << qint64(42) << true;
        QTest::newRow("wechat, account id 0") << 2 << true << qint64(0) << true;
        QTest::newRow("alipay, accounts off") << 1 << false << qint64(41) << false;
        QTest::newRow("own export") << 0 << true << qint64(41) << false;
    }
    void linkedAccount()
    {
        QFETCH(int, sourceIndex);
        QFETCH(bool, accountsOn);
        QFETCH(qint64, accountId);
        QFETCH(bool, rowShown);
        start();
        // Set after start(), because the switch belongs to the user who is logged in there.
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), accountsOn ? 1 : 0);
        // The sub-type the chosen source accepts: 14 for position 2, otherwise 13. The second
        // account below has 12 and must stay out of the sheet, so exactly one row is expected
        // there.
        const int stype = sourceIndex == 2 ? 14 : 13;
        QVERIFY(AssetDao().insert(account(accountId, QStringLiteral("我的钱包"), stype)));
        QVERIFY(AssetDao().insert(account(77, QStringLiteral("别的卡"), 12)));
        ImportPage *p = open();
        pickFile(p, file(QStringLiteral("a.csv")));
        chooseSource(p, sourceIndex);
        QCOMPARE(bool(p->row("importAccountRow")), rowShown);
        if (rowShown) {
            QCOMPARE(p->rowValue("importAccountRow"), QStringLiteral("未选择"));
            tap(p->row("importAccountRow"));
            SimpleOptionListSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = topModal<SimpleOptionListSheet>()));
            QTRY_COMPARE(sheet->rowWidgets().size(), 1);
            tap(sheet->rowWidgets().first());
            QTRY_VERIFY(!topModal<SimpleOptionListSheet>());
            QCOMPARE(p->rowValue("importAccountRow"), QStringLiteral("我的钱包"));
            // A source picked again clears the account.
            chooseSource(p, sourceIndex);
            QVERIFY(!p->linkedAccount());
            QCOMPARE(p->rowValue("importAccountRow"), QStringLiteral("未选择"));
            tap(p->row("importAccountRow"));
            QTRY_VERIFY((sheet = topModal<SimpleOptionListSheet>()));
            QTRY_COMPARE(sheet->rowWidgets().size(), 1);
            tap(sheet->rowWidgets().first());
            QTRY_VERIFY(!topModal<SimpleOptionListSheet>());
        }
        startImport(p);
        const RecordedRequest submit = server->requestsTo(kSubmit).value(0);
        // Worked through the rows: account 41 with source 66 is sent; account 0 with source 102 is
        // chosen but not sent; with accounts off, or for the own export, there is no row and so no
        // parameter.
        QCOMPARE(submit.hasForm(QStringLiteral("assetid")), rowShown && accountId > 0);
        if (rowShown && accountId > 0)
            QCOMPARE(submit.formValue(QStringLiteral("assetid")), QString::number(accountId));
    }

    // The long explanations under the statement rows' titles wrap instead of cutting the values
    // beside them short, in a wide window and a narrow one, for both kinds of statement file.
    void statementRowsKeepTheirValues_data()
    {
        // The source column is again a position in the list from start(), 3 for QIF and 4 for OFX
        // / QFX.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("source");
        QTest::newRow("qif wide") << QSize(1200, 700) << 3;
        QTest::newRow("qif narrow") << QSize(375, 812) << 3;
        QTest::newRow("ofx narrow") << QSize(375, 812) << 4;
    }
    void statementRowsKeepTheirValues()
    {
        QFETCH(QSize, size);
        QFETCH(int, source);
        start(size);
        ImportPage *p = open();
        pickFile(p, file(source == 3 ? QStringLiteral("a.qif") : QStringLiteral("a.ofx")));
        chooseSource(p, source);
        for (const char *name : {"importAccountRow", "importSpendCateRow", "importIncomeCateRow"}) {
            QTRY_VERIFY(p->row(name) && p->row(name)->isVisible());
            // Lets pending layout work finish; widths measured before that could be those of an
            // earlier layout.
            QCoreApplication::processEvents();
            const QWidget *value = p->row(name)->findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value"));
            QVERIFY(value);
            QCOMPARE(p->rowValue(name), QStringLiteral("未选择"));
            // The size hint is the width the text needs in full, so anything narrower means a
            // value cut short. The row's name is printed on failure because the loop covers three
            // rows.
            QVERIFY2(value->width() >= value->sizeHint().width(), name);
        }
    }

    // A statement file: its account row offers every account of the user; a file whose dates
    // read both ways brings the question with the first bills of each reading, and the choice
    // (by keyboard here) reads the same upload again in that order and opens the preview.
    void statementFileAndTheDateOrder()
    {
        start();
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 1);
        // Two accounts of different sub-types: for sources 66 and 102 one of them would be
        // filtered out, while a statement can belong to either.
        QVERIFY(AssetDao().insert(account(41, QStringLiteral("我的钱包"), 13)));
        QVERIFY(AssetDao().insert(account(77, QStringLiteral("别的卡"), 12)));
        // A top-level spending category (type 0) of the default book, -1. It gives the spending
        // sheet one row to choose, while the income category is left unset to show that an unset
        // one isn't sent.
        Category food;
        food.id = 5;
        food.name = QStringLiteral("餐饮");
        food.type = 0;
        food.bookId = -1;
        food.userid = kMe;
        food.level = 1;
        food.parentid = Category::NON_PARENT_ID;
        food.sort = 1;
        QVERIFY(CategoryDao().saveAll({food}));
        ImportPage *p = open();
        pickFile(p, file(QStringLiteral("a.qif")));
        chooseSource(p, 3);
        QVERIFY(p->row("importAccountRow"));
        tap(p->row("importAccountRow"));
        SimpleOptionListSheet *accounts = nullptr;
        QTRY_VERIFY((accounts = topModal<SimpleOptionListSheet>()));
        QTRY_COMPARE(accounts->rowWidgets().size(), 2); // of both sub-types
        tap(accounts->rowWidgets().last());
        QTRY_VERIFY(!topModal<SimpleOptionListSheet>());
        QVERIFY(p->linkedAccount());
        // The test doesn't rely on the order of the accounts in the sheet: it takes the last row,
        // reads from the page which account that was, and expects the same id in the submit.
        const qint64 chosen = p->linkedAccount()->assetId.value_or(0);
        QVERIFY(chosen == 41 || chosen == 77);
        QCOMPARE(p->rowValue("importAccountRow"), p->linkedAccount()->name.value_or(QString()));
        // The category of the statement's bills that come without one.
        QCOMPARE(p->rowValue("importSpendCateRow"), QStringLiteral("未选择"));
        tap(p->row("importSpendCateRow"));
        SimpleOptionListSheet *categories = nullptr;
        QTRY_VERIFY((categories = topModal<SimpleOptionListSheet>()));
        QCOMPARE(categories->objectName(), QStringLiteral("importCategorySheet"));
        QTRY_COMPARE(categories->rowWidgets().size(), 2); // "不设置" and the book's one
        // Row 0 is the "不设置" entry, so the category is at 1.
        tap(categories->rowWidgets().at(1));
        QTRY_VERIFY(!topModal<SimpleOptionListSheet>());
        QCOMPARE(p->rowValue("importSpendCateRow"), QStringLiteral("餐饮"));
        QCOMPARE(p->rowValue("importIncomeCateRow"), QStringLiteral("未选择"));

        // The handler answers by what is sent: without "dateorder" the question, with it a
        // finished pack. The page can thus reach the preview only by submitting again with an
        // order.
        server->handle(kSubmit, [](const RecordedRequest &request) {
            if (!request.hasForm(QStringLiteral("dateorder")))
                return FakeReply::envelope(QJsonObject{{"pack", dateQuestion()}});
            return FakeReply::envelope(QJsonObject{{"pack", packJson(9, 1, {billJson(1, 0, 12, QString(), "Supermarket")})}});
        });
        tap(p->startButton());
        SimpleOptionListSheet *question = nullptr;
        QTRY_VERIFY((question = topModal<SimpleOptionListSheet>()));
        QCOMPARE(question->objectName(), QStringLiteral("importDateOrderSheet"));
        // The first submit counts as finished while the question is open; the user's choice starts
        // the second.
        QVERIFY(!p->isUploading());
        QVERIFY(!topPage<ImportPreviewPage>());
        QTRY_COMPARE(question->rowWidgets().size(), 2);
        QStringList read;
        // Each row is flattened to its accessible name followed by its bill lines, so one
        // comparison covers the wording, the order of the readings and the dates. The same two
        // bills differ only in date, 2025-03-04 against 2025-04-03, and 8.5 is shown as 8.50.
        for (QWidget *row : question->rowWidgets()) {
            QStringList bills;
            for (auto *line : row->findChildren<QLabel *>(QStringLiteral("importDateOrderBill")))
                bills << line->text();
            read << row->accessibleName() + u'|' + bills.join(u'|');
        }
        QCOMPARE(read, (QStringList{QStringLiteral("月/日/年（03/04 是 3月4日）|2025-03-04  12.00  Supermarket|2025-05-06  8.50  Bus"),
                                    QStringLiteral("日/月/年（03/04 是 4月3日）|2025-04-03  12.00  Supermarket|2025-06-05  8.50  Bus")}));
        QWidget *dayFirst = question->rowWidgets().at(1);
        // The key event goes to the focused row, as for a person without a mouse.
        dayFirst->setFocus();
        QTest::keyClick(dayFirst, Qt::Key_Return);
        QTRY_VERIFY(topPage<ImportPreviewPage>());
        const QList<RecordedRequest> submits = server->requestsTo(kSubmit);
        QCOMPARE(submits.size(), 2);
        // Both submits name the same stored file. The account and category chosen before the
        // question have to be repeated too, since the second submit stands on its own.
        QCOMPARE(submits[1].formValue(QStringLiteral("v")), submits[0].formValue(QStringLiteral("v")));
        QCOMPARE(submits[1].formValue(QStringLiteral("dateorder")), QStringLiteral("dm"));
        QCOMPARE(submits[1].formValue(QStringLiteral("assetid")), QString::number(chosen));
        QCOMPARE(submits[1].formValue(QStringLiteral("spendcate")), QStringLiteral("餐饮"));
        QVERIFY(!submits[1].hasForm(QStringLiteral("incomecate")));
        QCOMPARE(store->keys.size(), 1); // uploaded once
    }

    // Bills that look stored already: counted, marked, left out unless switched on; the ids of
    // those switched on go with the decision.
    void duplicatesAreKeptOnlyWhenSwitchedOn()
    {
        start();
        server->reply(kConfirm, FakeReply::envelope(QJsonObject{{"cates", QJsonArray()}}));
        ImportPreviewPage *p = openPreview(duplicatesPack());
        QCOMPARE(valueOf(p, "importPreviewDupCount"), QStringLiteral("2条，默认不导入"));
        QCOMPARE(p->findChildren<QWidget *>(QStringLiteral("importPreviewDupRow")).size(), 2);
        const QList<PNSwitchWidget *> switches = p->findChildren<PNSwitchWidget *>(QStringLiteral("importPreviewKeepDup"));
        QCOMPARE(switches.size(), 2);
        // The switches are told apart by the bill id they carry, not by the order in which they
        // are found.
        PNSwitchWidget *payroll = switches[0]->property("billId").toLongLong() == 3 ? switches[0] : switches[1];
        PNSwitchWidget *lunch = payroll == switches[0] ? switches[1] : switches[0];
        tap(payroll);
        QVERIFY(payroll->value());
        // Switched on and off again, so the decision has to follow the final state; collecting
        // each bill ever touched would send 2 as well.
        tap(lunch);
        tap(lunch); // and off again
        QVERIFY(!lunch->value());
        QCOMPARE(p->keptDuplicates(), (QSet<qint64>{3}));
        tap(p->confirmButton());
        QTRY_COMPARE(server->count(kConfirm), 1);
        QCOMPARE(server->requestsTo(kConfirm)[0].formValue(QStringLiteral("keep")), QStringLiteral("3"));
        // Three bills, two of them looking stored, one of those switched on.
        QTRY_VERIFY2(toasts().contains(QStringLiteral("已导入 2 条账单")), qPrintable(toasts().join(u'|')));
    }

    // Several books: the book row and its chooser; the chosen book goes as "bookid".
    void chosenBook()
    {
        start();
        // Saved before the page opens, so that it finds more than the default book and shows the
        // book row.
        QVERIFY(BookDao().saveAll({testBook(11, kMe), testBook(12, kMe, QString(), 0)}));
        ImportPage *p = open();
        pickFile(p, file(QStringLiteral("a.csv")));
        QVERIFY(p->row("importBookRow"));
        QCOMPARE(p->rowValue("importBookRow"), QStringLiteral("未选择"));
        tap(p->row("importBookRow"));
        ChooseBookSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = topModal<ChooseBookSheet>()));
        QCOMPARE(sheet->filter(), -1);
        QCOMPARE(sheet->selectedBookId(), std::nullopt);
        QTRY_VERIFY(!sheet->isLoading());
        const QList<Book> books = sheet->items();
        // The sheet's items and its row widgets run in parallel, so the position found here is
        // also the row to tap.
        const auto at = std::find_if(books.cbegin(), books.cend(), [](const Book &b) { return b.bookid == 12; });
        QVERIFY(at != books.cend()); // the hidden book too
        tap(qobject_cast<BookItemForChooseWidget *>(sheet->rowWidgets().at(int(at - books.cbegin())))->tile());
        QTRY_VERIFY(!topModal<ChooseBookSheet>());
        QCOMPARE(p->rowValue("importBookRow"), QStringLiteral("book 12"));
        chooseSource(p, 0);
        startImport(p);
        QCOMPARE(server->requestsTo(kSubmit).value(0).formValue(QStringLiteral("bookid")), QStringLiteral("12"));
    }

    // A reply that arrives after the page closed opens no preview.
    void closedPageOpensNothing()
    {
        start();
        // Guarded because the page is closed inside the handler below and this pointer must then
        // read as null.
        QPointer<ImportPage> p = open();
        pickFile(p, file(QStringLiteral("a.csv")));
        chooseSource(p, 0);
        // The page is closed while the server handles the submit, before the reply is handed back,
        // so the reply surely finds no open page.
        server->handle(kSubmit, [this, p](const RecordedRequest &) {
            if (p)
                closeRoute(p);
            return FakeReply::envelope(QJsonObject{{"pack", packJson(9, 1, {})}});
        });
        tap(p->startButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // Nothing is expected to happen, so there is nothing to poll for; this is time for the
        // reply to arrive.
        QTest::qWait(100);
        QVERIFY(!topPage<ImportPreviewPage>());
    }

    // The desktop picker: the toolkit's dialog for the kinds, opened without a nested
    // event loop; a pick gives the path, a cancel nothing.
    void desktopPicker()
    {
        start();
        const QString path = file(QStringLiteral("x.csv"));
        // The real picker, used directly and not through the singleton that start() filled with
        // the fake.
        DesktopDocumentPicker desktop;
        std::optional<DocumentPickResult> got;
        pickInto(&desktop, ui->context(), &got);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(&ui->window)));
        // Control came back with the dialog open and no result, which a picker running its own
        // event loop would not allow.
        QVERIFY(!got);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("账单文件 (*.csv *.xlsx)")});
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog; as a slot it can still be called by name.
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY(got);
        QCOMPARE(int(got->status), int(DocumentPickResult::Status::Picked));
        QCOMPARE(got->path, path);

        // Emptied so that the second wait is for the new answer and not satisfied by the first.
        got.reset();
        pickInto(&desktop, ui->context(), &got);
        QTRY_VERIFY((dialog = openDialog(&ui->window)));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(got);
        QCOMPARE(int(got->status), int(DocumentPickResult::Status::Cancelled));
    }

    // ---- preview ---------------------------------------------------------------------------

    void previewRows_data()
    {
        // "more" is merged into the pack, "bills" is how many bills it carries, "rows" lists the
        // rows expected in the order of the names in previewRows(), and an empty hint means that
        // no header is looked at.
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<int>("bills");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("hint");
        // Holds one zero count and one empty list, so the row for transfers and the one for new
        // income categories must be missing. The total is 120 + 3 = 123 against 2 bills carried,
        // which brings the longer hint.
        const QJsonObject full{{"spend_count", 120},
                               {"income_count", 3},
                               {"transfer_count", 0},
                               {"new_accounts", QJsonArray{"招商银行", "现金"}},
                               {"new_spend_cates", QJsonArray{"猫粮"}},
                               {"new_income_cates", QJsonArray()}};
        QTest::newRow("everything, first bills only")
            << full << 2
            << QStringList{"importPreviewSummary", "importPreviewNewAssets", "importPreviewNewSpendCates",
                           "importPreviewSpendCount", "importPreviewIncomeCount", "importPreviewBillHeader"}
            << QStringLiteral("共发现123条账单，此处仅展示了2条");
        QTest::newRow("all bills shown") << QJsonObject{{"income_count", 2}} << 2
                                         << QStringList{"importPreviewSummary", "importPreviewIncomeCount",
                                                        "importPreviewBillHeader"}
                                         << QStringLiteral("共发现2条账单");
        QTest::newRow("no bills") << QJsonObject() << 0 << QStringList{"importPreviewSummary"} << QString();
        // The opening, investment and zero-amount counts stay out of the total: 2 spending bills
        // give "2条", not 8.
        QTest::newRow("what the file held that no bill was made of")
            << QJsonObject{{"spend_count", 2}, {"opening_count", 1}, {"invest_count", 3}, {"zero_count", 2}} << 2
            << QStringList{"importPreviewSummary",     "importPreviewSpendCount", "importPreviewOpeningCount",
                           "importPreviewInvestCount", "importPreviewZeroCount",  "importPreviewBillHeader"}
            << QStringLiteral("共发现2条账单");
        // Zero counts must look the same as counts that aren't sent at all.
        QTest::newRow("none of it")
            << QJsonObject{{"spend_count", 2}, {"opening_count", 0}, {"invest_count", 0}, {"zero_count", 0}} << 2
            << QStringList{"importPreviewSummary", "importPreviewSpendCount", "importPreviewBillHeader"}
            << QStringLiteral("共发现2条账单");
    }
    void previewRows()
    {
        QFETCH(QJsonObject, more);
        QFETCH(int, bills);
        QFETCH(QStringList, rows);
        QFETCH(QString, hint);
        start();
        QJsonArray list;
        for (int i = 0; i < bills; ++i)
            list.append(billJson(i + 1, 0, 10 + i, QStringLiteral("午餐"), QStringLiteral("备注%1").arg(i)));
        // Transfers needn't be added, as no data row has any.
        const int count = more.value("spend_count").toInt() + more.value("income_count").toInt();
        ImportPreviewPage *p = openPreview(packJson(9, count, list, more));
        const auto names = {"importPreviewSummary",        "importPreviewNewAssets",    "importPreviewNewSpendCates",
                            "importPreviewNewIncomeCates", "importPreviewSpendCount",   "importPreviewIncomeCount",
                            "importPreviewTransferCount",  "importPreviewOpeningCount", "importPreviewInvestCount",
                            "importPreviewZeroCount",      "importPreviewBillHeader"};
        QCOMPARE(shownRows(p, names), rows);
        QCOMPARE(p->billRows().size(), bills);
        if (!hint.isEmpty()) {
            auto *header = dynamic_cast<BillGroupHeader *>(p->row("importPreviewBillHeader"));
            QVERIFY(header);
            QCOMPARE(header->content().hint, hint);
        }
        if (rows.contains(QStringLiteral("importPreviewInvestCount"))) {
            // Each says what was left out, in words.
            const auto texts = [&](const char *name) {
                QStringList out;
                // Only labels that are visible and have text are gathered, so the comparison also
                // fails if a row shows a separate value next to its sentence.
                for (const QLabel *label : p->row(name)->findChildren<QLabel *>())
                    if (label->isVisible() && !label->text().isEmpty())
                        out << label->text();
                return out;
            };
            QCOMPARE(texts("importPreviewOpeningCount"),
                     QStringList{QStringLiteral("期初余额 1 条未导入（导入不改变账户余额）")});
            QCOMPARE(texts("importPreviewInvestCount"), QStringList{QStringLiteral("投资账户的 3 条记录未导入")});
            QCOMPARE(texts("importPreviewZeroCount"), QStringList{QStringLiteral("金额为 0 的 2 条记录未导入")});
        }
        if (rows.contains(QStringLiteral("importPreviewNewAssets"))) {
            QCOMPARE(valueOf(p, "importPreviewNewAssets"), QStringLiteral("2条"));
            QCOMPARE(valueOf(p, "importPreviewSpendCount"), QStringLiteral("120条"));
            tap(p->row("importPreviewNewAssets"));
            SimpleOptionListSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = topModal<SimpleOptionListSheet>()));
            QCOMPARE(sheet->items(), (QList<QString>{"招商银行", "现金"}));
        }
    }

    void previewWithoutPack()
    {
        start();
        // An import without a usable pack: the page says so and offers no button to keep anything.
        auto *p = new ImportPreviewPage(std::nullopt);
        gotoPage(ui->context(), p);
        QCOMPARE(child<QLabel>(p, "importPreviewError")->text(), QStringLiteral("导入错误"));
        QVERIFY(!p->confirmButton());
    }

    // Keeping: one request for two taps, the new categories saved, the two events in order, the
    // count of the bills added told (the pack's, which the preview may show fewer of) and the
    // page closed; cancelling sends no event and tells no count; a failure makes both buttons usable again.
    void previewDecision_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep") << true;
        QTest::newRow("cancel") << false;
    }
    void previewDecision()
    {
        QFETCH(bool, keep);
        start();
        Sent sent;
        // The first decision is refused, to see that the page stays open and can be used for a
        // second one.
        server->reply(kConfirm, FakeReply::envelope({}, 500, QStringLiteral("出错了")));
        // Guarded, since the page closes itself once the decision is accepted. It says 240 bills
        // but carries one, so the later toast can only have its number from the pack's count.
        QPointer<ImportPreviewPage> p =
            openPreview(packJson(9, 240, {billJson(1, 0, 12.5, QStringLiteral("猫粮"), "")}, {{"spend_count", 240}}));
        tap(keep ? p->confirmButton() : p->cancelButton());
        QTRY_COMPARE(p->decision(), int(ImportPreviewPage::Idle));
        QCOMPARE(toasts(), QStringList{QStringLiteral("出错了")});
        QVERIFY(Route::of(p));

        const QJsonObject cate{{"id", 501}, {"name", "猫粮"}, {"type", 0}, {"bookid", -1}, {"userid", kMe},
                               {"parentid", -1}, {"level", 1}, {"sort", 3}, {"editable", 1}};
        server->reply(kConfirm, FakeReply::envelope(QJsonObject{{"cates", keep ? QJsonArray{cate} : QJsonArray()}}));
        tap(keep ? p->confirmButton() : p->cancelButton());
        // The second tap goes to the opposite button while the first request is under way; if it
        // counted, the server would get both answers for one pack.
        tap(keep ? p->cancelButton() : p->confirmButton());
        // The page may be deleted already or merely taken off its route; both mean closed.
        QTRY_VERIFY(!p || !Route::of(p));
        // Three taps in all, one of them ignored: the refused request and the accepted one.
        QCOMPARE(server->count(kConfirm), 3 - 1);
        const RecordedRequest request = server->requestsTo(kConfirm).last();
        QCOMPARE(request.formValue(QStringLiteral("v")), keep ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("9"));
        QCOMPARE(request.formValue(QStringLiteral("uid")), kMe);
        if (keep) {
            QCOMPARE(sent.events, (QStringList{"bill.main_refresh_force", "asset.refresh_force"}));
            QVERIFY(CategoryDao().findById(501));
            QCOMPARE(toasts(), (QStringList{QStringLiteral("出错了"), QStringLiteral("已导入 240 条账单")}));
        } else {
            QVERIFY(sent.events.isEmpty());
            QCOMPARE(toasts(), QStringList{QStringLiteral("出错了")});
        }
        // The preview itself writes no bill to the device, not even after keeping; it only sends
        // the events.
        QCOMPARE(BillDao().count(), 0);
    }

    // Keeping a large file takes the server longer than one call waits: the page tells what it
    // waits for and how long, shows no time-out, asks again while the server works (the server
    // answers a keep made again with its first answer) and closes with the count once the answer
    // comes. A server that is gone ends the wait with the request layer's toast, both buttons
    // usable again.
    void keepingALargeImportWaitsWhileTheServerWorks()
    {
        start();
        Sent sent;
        // Shortens the wait of each try so that the test sees several time-outs quickly; waitMs()
        // adapts the times to the kind of build.
        HttpClient::setDeadlineForTests(CheckedBuild::waitMs(1200)); // each try gives up after this
        int tries = 0;
        const QJsonObject cate{{"id", 501},      {"name", "猫粮"}, {"type", 0}, {"bookid", -1}, {"userid", kMe},
                               {"parentid", -1}, {"level", 1},     {"sort", 3}, {"editable", 1}};
        // Tries 1 and 2 are left without an answer, try 3 succeeds. The counter is captured by
        // reference, so the handler must not be called after this function ends.
        server->handle(kConfirm, [&](const RecordedRequest &) {
            return ++tries < 3 ? FakeReply::never() : FakeReply::envelope(QJsonObject{{"cates", QJsonArray{cate}}});
        });
        QPointer<ImportPreviewPage> p = openPreview(
            packJson(9, 20000, {billJson(1, 0, 12.5, QStringLiteral("猫粮"), "")}, {{"spend_count", 20000}}));
        QVERIFY(!p->progressLabel()->isVisible());
        tap(p->confirmButton());
        QTRY_VERIFY(p->progressLabel()->isVisible());
        QVERIFY2(p->progressLabel()->text().startsWith(QStringLiteral("正在导入 20000 条账单")),
                 qPrintable(p->progressLabel()->text()));
        // The wording changes once the first try has timed out, so this text proves that the page
        // went on to ask again.
        QTRY_VERIFY_WITH_TIMEOUT(
            p->progressLabel()->text().startsWith(QStringLiteral("服务器仍在导入 20000 条账单，请稍候（已等待 ")),
            CheckedBuild::waitMs(5000));
        QVERIFY(p->confirmButton()->isLoading());
        // Room for two full time-outs and the third try's answer, 2 × 1200 plus a little, well
        // within 10000.
        QTRY_VERIFY_WITH_TIMEOUT(!p || !Route::of(p), CheckedBuild::waitMs(10000));
        QCOMPARE(tries, 3);
        // Each repeated try carries the same decision and pack id, by which the server can
        // recognise it as the same keep.
        for (const RecordedRequest &request : server->requestsTo(kConfirm)) {
            QCOMPARE(request.formValue(QStringLiteral("v")), QStringLiteral("1"));
            QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("9"));
        }
        // The whole list is compared: the two time-outs on the way told the user nothing.
        QCOMPARE(toasts(), QStringList{QStringLiteral("已导入 20000 条账单")});
        QCOMPARE(sent.events, (QStringList{"bill.main_refresh_force", "asset.refresh_force"}));
        QVERIFY(CategoryDao().findById(501));

        // The server goes away while the page waits.
        ui->env.toasts().clear();
        tries = 0;
        server->handle(kConfirm, [&](const RecordedRequest &) {
            ++tries;
            return FakeReply::never();
        });
        QPointer<ImportPreviewPage> again = openPreview(packJson(10, 300, {}, {{"spend_count", 300}}));
        tap(again->confirmButton());
        // The server is taken away only after the first try has reached it, so the loss hits a
        // request already waiting.
        QTRY_COMPARE(tries, 1);
        // Read before the reset, since the expected toast names the port and the server object is
        // gone afterwards. The reset in cleanup() then finds an empty pointer, which is fine.
        const QUrl address(server->baseUrl());
        server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(again->decision(), int(ImportPreviewPage::Idle), CheckedBuild::waitMs(5000));
        QVERIFY(!again->progressLabel()->isVisible());
        QVERIFY(!again->confirmButton()->isLoading());
        QCOMPARE(
            toasts(),
            QStringList{QStringLiteral("本机的服务器 127.0.0.1:%1 没有应答，请确认它正在运行").arg(address.port())});
        QVERIFY(Route::of(again));
    }

    // ---- records ---------------------------------------------------------------------------

    void recordsRows()
    {
        start();
        server->reply(kPacks, FakeReply::envelope(QJsonObject{{"list", QJsonArray()}}));
        auto *empty = new ImportList;
        gotoPage(ui->context(), empty);
        QTRY_COMPARE(server->count(kPacks), 1);
        // The count above shows only that the request arrived; the empty hint is judged once the
        // refresh has ended.
        QTRY_VERIFY(!empty->refresher()->isRefreshing());
        QVERIFY(empty->isEmptyHintShown());
        QCOMPARE(child<QLabel>(empty, "importPackEmpty")->text(), QStringLiteral("暂无导入记录"));
        closeRoute(empty);

        // Built from local time and shown in local time, so the expected "2026-03-04 09:05:07"
        // holds in any time zone.
        const qint64 at = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)).toSecsSinceEpoch();
        // Three shapes of a record: with a file name, without "info", and with an empty "info".
        // The last two must look alike, two lines with no file line between them.
        server->reply(kPacks, FakeReply::envelope(QJsonObject{
                                  {"list", QJsonArray{QJsonObject{{"id", 3}, {"name", "通用表格"}, {"time", at},
                                                                  {"count", 12}, {"info", QJsonObject{{"name", "a.xlsx"}}}},
                                                      QJsonObject{{"id", 2}, {"name", "导出"}, {"time", at}, {"count", 1}},
                                                      QJsonObject{{"id", 1}, {"name", "空名"}, {"time", at}, {"count", 1},
                                                                  {"info", QJsonObject()}}}}}));
        auto *p = new ImportList;
        gotoPage(ui->context(), p);
        QTRY_COMPARE(p->rows().size(), 3);
        QVERIFY(!p->isEmptyHintShown());
        QCOMPARE(p->rows()[0]->lines(), (QStringList{"通用表格", "文件：a.xlsx", "2026-03-04 09:05:07  12条"}));
        QCOMPARE(p->rows()[1]->lines(), (QStringList{"导出", "2026-03-04 09:05:07  1条"}));
        QCOMPARE(p->rows()[2]->lines().size(), 2);
    }

    // A load overtaken by a newer one changes nothing, even when its answer comes last.
    void recordsOvertakenLoad()
    {
        start();
        int calls = 0;
        server->handle(kPacks, [&calls](const RecordedRequest &) {
            const auto list = [](const QString &name) {
                return FakeReply::envelope(QJsonObject{
                    {"list", QJsonArray{QJsonObject{{"id", 1}, {"name", name}, {"time", 1}, {"count", 1}}}}});
            };
            // The first answer is sent in small pieces and so finishes after the second, which
            // comes at once.
            if (++calls == 1)
                return FakeReply::drip(list(QStringLiteral("旧的")).body, 5, 16);
            return list(QStringLiteral("新的"));
        });
        auto *p = new ImportList;
        gotoPage(ui->context(), p);
        // The first load has to be on its way before the refresh; otherwise there would be nothing
        // to overtake.
        QTRY_COMPARE(calls, 1);
        p->_onRefresh();
        QTRY_COMPARE(p->rows().size(), 1);
        QCOMPARE(p->rows()[0]->lines().first(), QStringLiteral("新的"));
        QTRY_VERIFY_WITH_TIMEOUT(!p->refresher()->isRefreshing(), 5000);
        // Leaves the slow answer time to come in, then the row is checked once more.
        QTest::qWait(100);
        QCOMPARE(p->rows()[0]->lines().first(), QStringLiteral("新的"));
    }

    // Deleting: cancelled or a wrong code sends nothing; the right code deletes on the server,
    // then the pack's bills on the device, then tells the home list; pack id 0 deletes no bill.
    void recordsDeletion_data()
    {
        QTest::addColumn<qint64>("packId");
        QTest::newRow("pack 7") << qint64(7);
        QTest::newRow("pack 0") << qint64(0);
    }
    void recordsDeletion()
    {
        QFETCH(qint64, packId);
        start();
        Sent sent;
        // One bill of pack 7 and one of pack 8. Deleting pack 7 must leave the second alone, and
        // deleting pack 0 must leave both, which gives the final counts of 1 and 2.
        Bill mine = Bill::newInstance(kMe, 0, QString(), 5, 1772600000, std::nullopt);
        mine.packId = 7;
        mine.status = Bill::STATUS_SYNCED;
        Bill other = Bill::newInstance(kMe, 0, QString(), 6, 1772600000, std::nullopt);
        other.packId = 8;
        QVERIFY(BillDao().insert(mine));
        QVERIFY(BillDao().insert(other));
        server->reply(kPacks, FakeReply::envelope(QJsonObject{
                                  {"list", QJsonArray{QJsonObject{{"id", packId}, {"name", "导出"}, {"time", 1}, {"count", 1}}}}}));
        server->reply(kDelete, FakeReply::envelope());
        auto *p = new ImportList;
        gotoPage(ui->context(), p);
        QTRY_COMPARE(p->rows().size(), 1);

        tap(p->rows()[0]->deleteButton());
        QWidget *cancel = nullptr;
        QTRY_VERIFY((cancel = topDialogButton("pnDialogCancel")));
        tap(cancel);
        // The dialog must be gone before the second tap, which is meant for the page below it.
        QTRY_VERIFY(!ui->navigator()->topModal());
        tap(p->rows()[0]->deleteButton());
        QWidget *confirm = nullptr;
        QTRY_VERIFY((confirm = topDialogButton("pnDialogConfirm")));
        tap(confirm);
        // Polled because the code dialog follows the first confirmation; until it is on top, the
        // helper returns false and types nothing.
        QTRY_VERIFY(enterConfirmCode(QStringLiteral("0000")));
        QTest::qWait(50);
        QCOMPARE(server->count(kDelete), 0);
        QVERIFY(sent.events.isEmpty());
        // Called without opening anything again: the wrong code left the dialog up for another
        // try.
        QVERIFY(enterConfirmCode());
        QTRY_COMPARE(server->count(kDelete), 1);
        QTRY_COMPARE(p->rows().size(), 0);
        QCOMPARE(server->requestsTo(kDelete).first().formValue(QStringLiteral("did")), QString::number(packId));
        // Only the local refresh is sent; neither of the two forced ones that keeping an import
        // sends appears.
        QTRY_COMPARE(sent.events, QStringList{"bill.main_refresh_local"});
        QCOMPARE(BillDao().count(), packId == 7 ? 1 : 2);
        QVERIFY(p->isEmptyHintShown());
    }

    // ---- screenshots -----------------------------------------------------------------------

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        // 2 sizes × 2 themes × 7 scenes make 28 rows, named like "import_file_1200x700_light".
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene :
                     {"file", "sources", "preview", "records", "dateorder", "duplicates", "keeping"})
                    QTest::addRow("import_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << size << dark << QString::fromLatin1(scene);
            }
        }
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        start(size, dark);
        if (scene == u"file" || scene == u"sources") {
            ImportPage *p = open();
            // This path is only displayed. The ending is read by several sources, so the "sources"
            // scene starts with none chosen.
            pickFile(p, QStringLiteral("/home/ann/Downloads/Pen_Nora_2026-03-08-10-00.csv"));
            if (scene == u"sources") {
                tap(p->row("importSourceRow"));
                ImportPlatformListSheet *sheet = nullptr;
                QTRY_VERIFY((sheet = topModal<ImportPlatformListSheet>()));
                QTRY_COMPARE(sheet->rowWidgets().size(), 5);
            } else {
                chooseSource(p, 0);
            }
        } else if (scene == u"dateorder") {
            ImportPage *p = open();
            pickFile(p, QStringLiteral("/home/ann/Downloads/checking.qif"));
            chooseSource(p, 3);
            // The same question would answer any submit, which is enough here: the picture is
            // taken with the sheet still open.
            server->reply(kSubmit, FakeReply::envelope(QJsonObject{{"pack", dateQuestion()}}));
            tap(p->startButton());
            QTRY_VERIFY(topModal<SimpleOptionListSheet>());
        } else if (scene == u"duplicates") {
            openPreview(duplicatesPack());
        } else if (scene == u"keeping") {
            // A large file that the server keeps for a while.
            server->reply(kConfirm, FakeReply::never());
            ImportPreviewPage *p =
                openPreview(packJson(9, 20000, {billJson(1, 0, 12.5, QStringLiteral("午餐"), QStringLiteral("食堂"))},
                                     {{"spend_count", 20000}}));
            tap(p->confirmButton());
            // Waits until the text tells how long it has been waiting, so the picture shows the
            // page in its long wait.
            QTRY_VERIFY_WITH_TIMEOUT(p->progressLabel()->text().contains(QStringLiteral("已等待 ")),
                                     CheckedBuild::waitMs(3000));
        } else if (scene == u"preview") {
            // One bill of each type, 0, 1 and 2, so each look of a bill row is in the picture. The
            // counts agree with the total: 120 + 8 + 2 = 130.
            QJsonArray list;
            list.append(billJson(1, 0, 12.5, QStringLiteral("午餐"), QStringLiteral("食堂")));
            list.append(billJson(2, 1, 3000, QStringLiteral("稿费"), QString()));
            list.append(billJson(3, 2, 200, QString(), QStringLiteral("还信用卡")));
            openPreview(packJson(9, 130, list,
                                 {{"spend_count", 120},
                                  {"income_count", 8},
                                  {"transfer_count", 2},
                                  {"new_accounts", QJsonArray{"招商银行"}},
                                  {"new_spend_cates", QJsonArray{"猫粮", "网费"}},
                                  {"new_income_cates", QJsonArray{"稿费"}}}));
        } else {
            server->reply(kPacks, FakeReply::envelope(QJsonObject{
                                      {"list", QJsonArray{QJsonObject{{"id", 3}, {"name", "通用表格（日期、金额、类型、分类、账户、备注）"},
                                                                      {"time", 1772600000}, {"count", 12},
                                                                      {"info", QJsonObject{{"name", "a.xlsx"}}}},
                                                          QJsonObject{{"id", 2}, {"name", "Pennora 导出的账单（CSV）"},
                                                                      {"time", 1772500000}, {"count", 130}}}}}));
            auto *p = new ImportList;
            gotoPage(ui->context(), p);
            QTRY_COMPARE(p->rows().size(), 2);
        }
        // Gives opening animations and pending painting time to come to rest before the window is
        // captured.
        QTest::qWait(400);
        // Checks only that a picture was taken; it is compared with no reference, so changes in
        // looks are left to whoever views it.
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// Supplies main() and runs the private slots as tests. The moc output is included below it because
// the Q_OBJECT class is defined in this source file, and its definition must come first.
QTEST_MAIN(TstImportPages)
#include "tst_import_pages.moc"
