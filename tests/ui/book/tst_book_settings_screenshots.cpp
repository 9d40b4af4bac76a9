// Offscreen pictures of the book settings page (as the owner and as a member), its
// invitation code and permission sheets, both steps of joining, and the clear and delete
// pages, in the light and the dark look at a desktop and a phone size. The pictures go to
// $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "book_ui_fixture.h"

#include "core/db/book_dao.h"
#include "ui/base/base.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_invite_code_sheet.h"
#include "ui/book/clear_book_page.h"
#include "ui/book/delete_book_page.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"

#include <QLabel>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
QJsonObject memberJson(const QString &id, const QString &name)
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"avatar"_s, QString()}};
}

Book shownBook(const QString &owner)
{
    Book b = BookUiWorld::storedBook(7, u"家庭账本"_s, 1, 3);
    b.userid = owner;
    if (owner != u"u1"_s)
        b.memberId = u"u1"_s;
    b.typeName = u"日常"_s;
    b.createtimeInSec = QDateTime::fromString(u"2025-03-05T08:07:00+08:00"_s, Qt::ISODate).toSecsSinceEpoch();
    return b;
}
} // namespace

class TstBookSettingsScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("scene");
        for (bool dark : {false, true}) {
            for (QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                for (const char *scene : {"settings_owner", "settings_member", "invite_code", "permission",
                                          "join_code", "join_book", "clear", "delete"})
                    QTest::addRow("book_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << size << QString::fromLatin1(scene);
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, scene);
        BookUiWorld world(size, true, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::localDateTime(QDate(2025, 3, 7), QTime(10, 30)).toMSecsSinceEpoch());
        world.server.reply(u"book/members"_s,
                           FakeReply::envelope(QJsonObject{
                               {u"list"_s, QJsonArray{memberJson(u"u1"_s, u"Ann"_s), memberJson(u"u2"_s, u"Bob"_s),
                                                      memberJson(u"u3"_s, u"Cai"_s)}}}));
        // Invitation codes have sixteen digits.
        world.server.reply(u"book/invitecode"_s, FakeReply::envelope(QJsonObject{{u"v"_s, u"5271836490125837"_s}}));
        QJsonObject found = BookUiWorld::serverBook(9, u"旅行"_s, 1, 2);
        found[u"userid"_s] = u"u2"_s;
        world.server.reply(u"book/infobycode"_s, FakeReply::envelope(QJsonObject{{u"v"_s, found}}));

        if (scene.startsWith(u"settings"_s) || scene == u"invite_code"_s || scene == u"permission"_s) {
            auto *page = new BookDetailPage(shownBook(scene == u"settings_member"_s ? u"u2"_s : u"u1"_s));
            gotoPage(world.ui.context(), page);
            QTRY_COMPARE(page->memberRows().size(), 3);
            QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
            if (scene == u"invite_code"_s) {
                tap(page->inviteRow());
                auto *sheet = topModalWidget(world)->findChild<BookInviteCodeSheet *>();
                QTRY_VERIFY(sheet->codeView());
                // The whole code shows, on a phone too.
                auto *code = sheet->findChild<QLabel *>(u"bookInviteCodeText"_s);
                QCOMPARE(code->text(), u"5271836490125837"_s);
                // (Once the sheet has settled: a slow build may look while it is still laid out.)
                QTRY_VERIFY(code->width() >= code->sizeHint().width() &&
                            code->mapTo(world.ui.navigator(), QPoint(0, 0)).x() >= 0 &&
                            code->mapTo(world.ui.navigator(), QPoint(code->width(), 0)).x() <=
                                world.ui.navigator()->width());
            } else if (scene == u"permission"_s) {
                tap(page->permissionButton());
                QVERIFY(world.ui.navigator()->topModal());
            }
        } else if (scene.startsWith(u"join"_s)) {
            auto *page = new JoinBookPage;
            gotoPage(world.ui.context(), page);
            typeText(page->codeField(), u"52718364"_s);
            if (scene == u"join_book"_s) {
                tap(page->confirmButton());
                QTRY_VERIFY(page->bookCard());
            }
        } else if (scene == u"clear"_s) {
            auto *page = new ClearBookPage(shownBook(u"u1"_s));
            gotoPage(world.ui.context(), page);
            page->_onDatePicked(true, QDate(2025, 1, 1));
            page->_onDatePicked(false, QDate(2025, 3, 5));
        } else {
            gotoPage(world.ui.context(), new DeleteBookPage(shownBook(u"u1"_s)));
        }
        QTest::qWait(300); // the sheets' opening
        const QImage shot = saveWindowShot(world.ui.window);
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TstBookSettingsScreenshots)
#include "tst_book_settings_screenshots.moc"
