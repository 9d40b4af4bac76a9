// The book settings page as its owner and as a member: the rows and their refusals, the
// member rows with removing and quitting, hiding (and a refused hiding undone), the
// categories row through its registration, the permission sheet and the invitation code
// sheet; the member loads that end too late.
#include "book_ui_fixture.h"

#include "bill_fixtures.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/config/local_configs.h"
#include "platform/device_info.h"
#include "platform/gui/clipboard.h"
#include "platform/haptics.h"
#include "ui/base/base.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_invite_code_sheet.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/clear_book_page.h"
#include "ui/book/delete_book_page.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QJsonDocument>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
const QString kMembers = u"book/members"_s;
const QString kQuit = u"book/quit"_s;
const QString kVisible = u"book/visible"_s;
const QString kInvite = u"book/invitecode"_s;

QJsonObject memberJson(const QString &id, const QString &name)
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"avatar"_s, QString()}};
}

FakeReply memberList(const QList<QPair<QString, QString>> &members)
{
    QJsonArray list;
    for (const auto &[id, name] : members)
        list.append(memberJson(id, name));
    return FakeReply::envelope(QJsonObject{{u"list"_s, list}});
}

FakeReply refused()
{
    return FakeReply::envelope({}, 403, u"无权操作"_s);
}

// Book 7 of u1 shared with u2 and u3; book 9 of u2 that u1 joined.
Book ownBook()
{
    Book b = BookUiWorld::storedBook(7, u"家庭"_s, 1, 3);
    b.typeName = u"日常"_s;
    b.createtimeInSec = QDateTime::fromString(u"2025-03-05T08:07:00+08:00"_s, Qt::ISODate).toSecsSinceEpoch();
    return b;
}
Book joinedBook()
{
    Book b = testBook(9, u"u2"_s, u"u1"_s);
    b.name = u"旅行"_s;
    b.membercount = 2;
    return b;
}

QStringList memberTexts(const BookDetailPage *page)
{
    QStringList out;
    for (const QWidget *row : page->memberRows()) {
        const QWidget *button = BookDetailPage::memberButton(row);
        out << child<QLabel>(row, "bookMemberName")->text() + u'|' + child<QLabel>(row, "bookMemberRole")->text() +
                   u'|' + (button ? labelTexts(button).join(QString()) : QString());
    }
    return out;
}

BookDetailPage *openPage(BookUiWorld &world, const Book &book)
{
    auto *page = new BookDetailPage(book);
    gotoPage(world.ui.context(), page);
    return page;
}

template <typename T> T *topPage(BookUiWorld &world)
{
    return qobject_cast<T *>(world.ui.navigator()->topRoute()->widget());
}

struct Events2
{
    QStringList sent;
    EventScope scope;
    Events2()
    {
        for (const char *name : {Events::bookRefreshLocal, Events::billMainRefreshLocal, Events::bookSwitch,
                                 Events::bookDelete}) {
            const QString n = QLatin1String(name);
            scope.add(n, [this, n](const QVariant &payload) {
                sent << (payload.isValid() ? n + u':' + payload.toList().value(0).toString() : n);
            });
        }
    }
};

struct RecordingMemberView : BookMemberView
{
    QList<QList<BookMember>> lists;
    void onGetMembers(const QList<BookMember> &list) override { lists << list; }
};
} // namespace

class TstBookDetailPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        BookDetailPage::setCategoryManagePage(nullptr);
        Clipboard::setInstance(nullptr);
        Haptics::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
    }

    // The owner's page: the rows in order, the type and creation time, "移除" on every member
    // row but the owner's; removing asks, posts the member's id and drops exactly that row.
    void ownerRemovesAMember()
    {
        BookUiWorld world;
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        QVERIFY(BookDao().insert(ownBook()));
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}, {u"u2"_s, u"Bob"_s}, {u"u3"_s, u"Cai"_s}}));
        world.server.reply(kQuit, FakeReply::envelope());
        BookDetailPage *page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 3);
        QCOMPARE(world.server.requestsTo(kMembers).first().formValue(u"bookid"_s), u"7"_s);
        QCOMPARE(world.server.requestsTo(kMembers).first().formValue(u"uid"_s), u"u1"_s);
        QCOMPARE(memberTexts(page),
                 (QStringList{u"Ann|创建者|"_s, u"Bob|普通成员|移除"_s, u"Cai|普通成员|移除"_s}));
        QVERIFY(page->hideRow());
        QCOMPARE(labelTexts(page->typeRow()), (QStringList{u"账本类型"_s, u"日常"_s}));
        QCOMPARE(labelTexts(page->createTimeRow()), (QStringList{u"创建时间"_s, u"2025-03-05 08:07"_s}));
        // Heads, rows, members, invitation, closing space.
        const QList<QWidget *> rows = page->listRows();
        QCOMPARE(rows.size(), 1 + 5 + 1 + 2 + 1 + 3 + 1 + 1);
        QCOMPARE(rows.at(rows.size() - 2), page->inviteRow());
        QCOMPARE(rows.last()->height(), 32);
        // The members were stored in place of the book's.
        QCOMPARE(BookMemberDao().listByBook(7).size(), 3);

        tap(BookDetailPage::memberButton(page->memberRows()[1]));
        QCOMPARE(child<QLabel>(topModalWidget(world), "pnDialogMessage")->text(), u"确定要将此人移除吗？"_s);
        QVERIFY(confirmTopDialog(world));
        QTRY_COMPARE(world.server.count(kQuit), 1);
        const RecordedRequest quit = world.server.requestsTo(kQuit).first();
        QCOMPARE(quit.formValue(u"bookid"_s), u"7"_s);
        QCOMPARE(quit.formValue(u"v"_s), u"u2"_s);
        QTRY_COMPARE(memberTexts(page), (QStringList{u"Ann|创建者|"_s, u"Cai|普通成员|移除"_s}));
        QTRY_VERIFY(!world.ui.navigator()->topModal()); // the loading box closed
        QCOMPARE(topPage<BookDetailPage>(world), page);
        QVERIFY(BookDao().exist(7));
    }

    // A refused removal changes nothing; the loading box closes.
    void refusedRemovalChangesNothing()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}, {u"u2"_s, u"Bob"_s}}));
        world.server.reply(kQuit, refused());
        BookDetailPage *page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 2);
        tap(BookDetailPage::memberButton(page->memberRows()[1]));
        QVERIFY(confirmTopDialog(world));
        QTRY_COMPARE(world.server.count(kQuit), 1);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(page->memberRows().size(), 2);
    }

    // A member sees "退出" only on their own row. Quitting closes the page, takes the book and
    // its synced bills off the device (a pending bill stays) and, for the current book,
    // switches to the default book and reloads the home list.
    void memberQuits_data()
    {
        QTest::addColumn<bool>("current");
        QTest::newRow("the current book") << true;
        QTest::newRow("another book") << false;
    }
    void memberQuits()
    {
        QFETCH(bool, current);
        BookUiWorld world;
        QVERIFY(BookDao().saveAll({joinedBook(), ownBook()}));
        Bill synced = BillFixtures::bill(1, Bill::SPEND, 10, u"2025-03-05T10:00:00+08:00"_s);
        synced.userid = u"u1"_s;
        synced.bookId = 9;
        Bill pending = synced;
        pending.id = 2;
        pending.status = Bill::STATUS_PENDING;
        QVERIFY(BillDao().insert(synced));
        QVERIFY(BillDao().insert(pending)); // a bulk save would store it as synced
        if (current) {
            KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 9);
            BookManager::instance().init();
            QCOMPARE(BookManager::instance().currentBookId(), 9);
        }
        world.server.reply(kMembers, memberList({{u"u2"_s, u"Bob"_s}, {u"u1"_s, u"Ann"_s}}));
        world.server.reply(kQuit, FakeReply::envelope());
        Events2 events;
        QPointer<BookDetailPage> page = openPage(world, joinedBook());
        QTRY_COMPARE(page->memberRows().size(), 2);
        QCOMPARE(memberTexts(page), (QStringList{u"Bob|创建者|"_s, u"Ann|普通成员|退出"_s}));
        QVERIFY(!page->hideRow());

        tap(BookDetailPage::memberButton(page->memberRows()[1]));
        QCOMPARE(child<QLabel>(topModalWidget(world), "pnDialogMessage")->text(),
                 u"请务必慎重，确定要退出此共享账本吗？退出后，你在此账本记录的账单，将无法再查看"_s);
        QVERIFY(confirmTopDialog(world));
        QTRY_VERIFY(!page || !Route::of(page));
        QCOMPARE(world.server.requestsTo(kQuit).first().formValue(u"v"_s), u"u1"_s);
        QVERIFY(!BookDao().exist(9));
        QVERIFY(!BillDao().exist(1));
        QVERIFY(BillDao().exist(2));
        QCOMPARE(BookManager::instance().currentBookId(), -1);
        QStringList expected;
        if (current)
            expected << u"book.switch"_s;
        expected << u"book.delete:9"_s << u"book_refresh_local"_s;
        if (current)
            expected << u"bill.main_refresh_local"_s;
        QCOMPARE(events.sent, expected);
        QVERIFY(world.ui.env.toasts().texts().isEmpty());
        QTRY_VERIFY(!world.ui.navigator()->topModal());
    }

    // Hiding the current book stores it hidden, switches to the default book and tells the
    // book list; the server's refusal undoes the hiding (the switch stays), its consent keeps it.
    void hidingTheCurrentBook_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void hidingTheCurrentBook()
    {
        QFETCH(bool, accepted);
        BookUiWorld world;
        QVERIFY(BookDao().insert(ownBook()));
        KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 7);
        BookManager::instance().init();
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}}));
        world.server.reply(kVisible, accepted ? FakeReply::envelope() : refused());
        Events2 events;
        BookDetailPage *page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 1);
        QVERIFY(!page->hideSwitch()->value());
        tap(page->hideSwitch());
        QCOMPARE(BookDao().findById(7)->visible, 0);
        QCOMPARE(BookManager::instance().currentBookId(), -1);
        QVERIFY(page->hideSwitch()->value());
        QCOMPARE(events.sent, (QStringList{u"book.switch"_s, u"book_refresh_local"_s}));
        QTRY_COMPARE(world.server.count(kVisible), 1);
        QCOMPARE(world.server.requestsTo(kVisible).first().formValue(u"bookid"_s), u"7"_s);
        if (accepted) {
            QTest::qWait(50);
            QCOMPARE(BookDao().findById(7)->visible, 0);
            QCOMPARE(events.sent.size(), 2);
            // Showing it again does not switch back.
            tap(page->hideSwitch());
            QCOMPARE(BookDao().findById(7)->visible, 1);
            QVERIFY(!page->hideSwitch()->value());
            QCOMPARE(BookManager::instance().currentBookId(), -1);
        } else {
            QTRY_COMPARE(BookDao().findById(7)->visible, 1);
            QTRY_VERIFY(!page->hideSwitch()->value());
            QCOMPARE(page->book().visible, 1);
            QCOMPARE(events.sent, (QStringList{u"book.switch"_s, u"book_refresh_local"_s, u"book_refresh_local"_s}));
            QCOMPARE(BookManager::instance().currentBookId(), -1);
        }
    }

    // A refused hiding is undone also when the page closed before the answer.
    void refusedHidingUndoneAfterTheClose()
    {
        BookUiWorld world;
        QVERIFY(BookDao().insert(ownBook()));
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}}));
        world.server.reply(kVisible, FakeReply::drip(R"({"ec":500,"em":"失败","data":{}})", 20, 4));
        QPointer<BookDetailPage> page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 1);
        tap(page->hideSwitch());
        QCOMPARE(BookDao().findById(7)->visible, 0);
        world.ui.navigator()->pop();
        QTRY_VERIFY(!page);
        QTRY_COMPARE(BookDao().findById(7)->visible, 1);
    }

    // The default book: hiding, deleting and inviting are refused with their toasts and
    // nothing is sent; editing and clearing follow the owner rule.
    void defaultBookRefusals()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({}));
        BookDetailPage *page = openPage(world, Book::newDefaultBook());
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        // With no members the invitation follows the members' head.
        const QList<QWidget *> rows = page->listRows();
        QVERIFY(qobject_cast<OptionGroup *>(rows.at(rows.indexOf(page->inviteRow()) - 1)));
        tap(page->hideSwitch());
        tap(page->deleteRow());
        tap(page->inviteRow());
        QCOMPARE(world.ui.env.toasts().texts(),
                 (QStringList{u"默认账本不支持隐藏"_s, u"暂不支持删除默认账本"_s, u"默认账本属于私人所有，暂不支持共享"_s}));
        QCOMPARE(world.server.count(kVisible), 0);
        QCOMPARE(world.server.count(kInvite), 0);
        QCOMPARE(topPage<BookDetailPage>(world), page);
        tap(page->clearRow());
        QVERIFY(topPage<ClearBookPage>(world));
        QCOMPARE(topPage<ClearBookPage>(world)->chosenBook()->bookid, std::optional<qint64>(-1));
        world.ui.navigator()->pop();
        tap(page->editRow());
        QVERIFY(topPage<BookSubmitPage>(world));
        QVERIFY(topPage<BookSubmitPage>(world)->isEditMode());
    }

    // A member: editing, clearing, deleting and inviting are refused with their toasts.
    void memberRefusals()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({{u"u2"_s, u"Bob"_s}, {u"u1"_s, u"Ann"_s}}));
        BookDetailPage *page = openPage(world, joinedBook());
        QTRY_COMPARE(page->memberRows().size(), 2);
        for (QWidget *row : {page->editRow(), page->clearRow(), page->deleteRow(), page->inviteRow()})
            tap(row);
        QCOMPARE(world.ui.env.toasts().texts(),
                 (QStringList{u"暂不支持修改他人账本"_s, u"只有账本拥有者才能清除账单"_s, u"不能删除他人账本"_s,
                              u"只有账本创建者才能邀请成员"_s}));
        QCOMPARE(topPage<BookDetailPage>(world), page);
        QCOMPARE(world.server.count(kInvite), 0);
    }

    // The owner's edit, clear and delete rows open their pages with the book; a saved edit
    // shows on the page.
    void ownerOpensThePages()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}}));
        BookDetailPage *page = openPage(world, ownBook());
        tap(page->clearRow());
        QCOMPARE(topPage<ClearBookPage>(world)->chosenBook()->bookid, std::optional<qint64>(7));
        world.ui.navigator()->pop();
        tap(page->deleteRow());
        QCOMPARE(topPage<DeleteBookPage>(world)->book().bookid, std::optional<qint64>(7));
        world.ui.navigator()->pop();
        tap(page->editRow());
        auto *form = topPage<BookSubmitPage>(world);
        QVERIFY(form);
        QCOMPARE(form->book()->bookid, std::optional<qint64>(7));
    }

    // The categories row opens the registered page for the book on the spending tab.
    void categoriesRow()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({}));
        QList<QPair<int, qint64>> opened;
        BookDetailPage::setCategoryManagePage([&](int tab, const Book &book) {
            opened << qMakePair(tab, book.bookid.value_or(0));
            auto *stand = new QWidget;
            stand->setObjectName(u"categoryStandIn"_s);
            return stand;
        });
        BookDetailPage *page = openPage(world, joinedBook()); // a member may too
        tap(page->categoryRow());
        QCOMPARE(opened, (QList<QPair<int, qint64>>{{0, 9}}));
        QCOMPARE(world.ui.navigator()->topRoute()->widget()->objectName(), u"categoryStandIn"_s);
    }

    // The permission sheet: its title and three tips.
    void permissionSheet()
    {
        BookUiWorld world;
        world.server.reply(kMembers, memberList({}));
        BookDetailPage *page = openPage(world, ownBook());
        tap(page->permissionButton());
        auto *sheet = topModalWidget(world)->findChild<TileTipsListSheet *>();
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), u"账本权限"_s);
        QCOMPARE(sheet->items().size(), 3);
        QCOMPARE(sheet->items()[0].title, u"创建者"_s);
        QCOMPARE(sheet->items()[1].subtitle, u"仅可对账本的分类、预算进行操作，不能邀请他人加入"_s);
        QCOMPARE(sheet->items()[2].title, u"注意"_s);
    }

    // The invitation code sheet asks for the book's code; a tap on the code or the hint copies
    // it with a light click and the toast. A refused request shows no code.
    void inviteCodeSheet_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("code") << true;
        QTest::newRow("refused") << false;
    }
    void inviteCodeSheet()
    {
        QFETCH(bool, accepted);
        BookUiWorld world;
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::Android;
        DeviceInfo::setInstance(std::move(info));
        LocalConfigs::setVibrateOn(true);
        auto haptics = std::make_unique<FakeHaptics>();
        FakeHaptics *felt = haptics.get();
        Haptics::setInstance(std::move(haptics));
        auto clipboard = std::make_unique<MemoryClipboard>();
        MemoryClipboard *board = clipboard.get();
        Clipboard::setInstance(std::move(clipboard));
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}}));
        world.server.reply(kInvite, accepted ? FakeReply::envelope(QJsonObject{{u"v"_s, u"52718364"_s}}) : refused());
        BookDetailPage *page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 1);
        tap(page->inviteRow());
        auto *sheet = topModalWidget(world)->findChild<BookInviteCodeSheet *>();
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), u"邀请码"_s);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(world.server.requestsTo(kInvite).first().formValue(u"bookid"_s), u"7"_s);
        if (!accepted) {
            QVERIFY(!sheet->codeView());
            QCOMPARE(sheet->items().size(), 0);
            return;
        }
        QCOMPARE(child<QLabel>(sheet, "bookInviteCodeText")->text(), u"52718364"_s);
        // The sheet grew to show the code and the hint that came after it opened: once they are
        // laid out (before that they have no size, and a tap on the code would fall beside it).
        QTRY_VERIFY(!sheet->codeView()->rect().isEmpty() && !sheet->hintView()->rect().isEmpty());
        QTRY_VERIFY(sheet->hintView()->mapTo(world.ui.navigator(), QPoint(0, sheet->hintView()->height())).y() <=
                    world.ui.navigator()->height());
        QTRY_VERIFY(sheet->hintView()->visibleRegion().boundingRect().height() == sheet->hintView()->height());
        felt->performed.clear();
        tap(sheet->codeView());
        QTRY_COMPARE(board->text(), u"52718364"_s);
        QCOMPARE(felt->performed, QList<HapticKind>{HapticKind::LightImpact});
        board->setText(QString());
        tap(sheet->hintView());
        QCOMPARE(board->text(), u"52718364"_s);
        QCOMPARE(world.ui.env.toasts().texts(), (QStringList{u"邀请码已复制"_s, u"邀请码已复制"_s}));
    }

    // A code that arrives after its sheet closed shows nowhere and copies nothing.
    void aLateCodeChangesNothing()
    {
        BookUiWorld world;
        auto clipboard = std::make_unique<MemoryClipboard>();
        MemoryClipboard *board = clipboard.get();
        Clipboard::setInstance(std::move(clipboard));
        world.server.reply(kMembers, memberList({{u"u1"_s, u"Ann"_s}}));
        world.server.reply(kInvite, FakeReply::drip(R"({"ec":200,"em":"","data":{"v":"52718364"}})", 20, 4));
        BookDetailPage *page = openPage(world, ownBook());
        QTRY_COMPARE(page->memberRows().size(), 1);
        tap(page->inviteRow());
        QPointer<BookInviteCodeSheet> sheet = topModalWidget(world)->findChild<BookInviteCodeSheet *>();
        QTRY_COMPARE(world.server.count(kInvite), 1);
        closeRoute(sheet);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QTest::qWait(400); // the reply has come meanwhile
        QVERIFY(!sheet || !sheet->codeView());
        QCOMPARE(board->text(), QString());
        QVERIFY(world.ui.env.toasts().texts().isEmpty());
    }

    // A member load that ends after a newer one started, or after the page closed, changes
    // nothing: neither the view nor the stored members.
    void lateMemberLoadsChangeNothing()
    {
        BookUiWorld world;
        int calls = 0;
        const QByteArray slow =
            QJsonDocument(QJsonObject{{u"ec"_s, 200},
                                      {u"data"_s, QJsonObject{{u"list"_s, QJsonArray{memberJson(u"u9"_s, u"Old"_s)}}}}})
                .toJson(QJsonDocument::Compact);
        world.server.handle(kMembers, [&](const RecordedRequest &) {
            return ++calls == 1 ? FakeReply::drip(slow, 10, 8) : memberList({{u"u1"_s, u"Ann"_s}});
        });
        {
            RecordingMemberView view;
            BookMemberPresenterImpl presenter(&view);
            auto first = presenter.getMembers(u"u1"_s, 7);
            const bool second = QCoro::waitFor(presenter.getMembers(u"u1"_s, 7));
            QVERIFY(second);
            QVERIFY(!QCoro::waitFor(std::move(first)));
            QCOMPARE(view.lists.size(), 1);
            QCOMPARE(view.lists.first().first().name, std::optional<QString>(u"Ann"_s));
            QCOMPARE(BookMemberDao().listByBook(7).size(), 1);
            QCOMPARE(BookMemberDao().listByBook(7).first().id, std::optional<QString>(u"u1"_s));
        }
        // The page closes before its first load ends.
        calls = 0;
        QVERIFY(BookMemberDao().deleteAll());
        QPointer<BookDetailPage> page = openPage(world, ownBook());
        QTRY_COMPARE(calls, 1);
        world.ui.navigator()->pop();
        QTRY_VERIFY(!page);
        QTest::qWait(300);
        QCOMPARE(BookMemberDao().listByBook(7).size(), 0);
    }
};

QTEST_MAIN(TstBookDetailPage)
#include "tst_book_detail_page.moc"
