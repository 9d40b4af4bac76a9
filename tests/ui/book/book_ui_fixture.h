#pragma once

#include "../ui_fixture.h"
#include "book_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

// A book page's world: the window, a fake server as the API host and, unless asked
// otherwise, the user "u1" logged in with the default book as the current book.
struct BookUiWorld
{
    explicit BookUiWorld(QSize size = QSize(1200, 700), bool login = true, bool dark = false) : ui(size, dark)
    {
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        if (login) {
            User user;
            user.id = QStringLiteral("u1");
            user.name = QStringLiteral("Ann");
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        BookManager::instance().init();
    }

    // The server's form of a book.
    static QJsonObject serverBook(qint64 id, const QString &name, int visible = 1, int members = 1,
                                  const QString &cover = QStringLiteral("-"))
    {
        return QJsonObject{{QStringLiteral("bookid"), id},       {QStringLiteral("userid"), QStringLiteral("u1")},
                           {QStringLiteral("name"), name},       {QStringLiteral("cover"), cover},
                           {QStringLiteral("visible"), visible}, {QStringLiteral("membercount"), members},
                           {QStringLiteral("sort"), int(id)}};
    }
    static FakeReply bookList(const QJsonArray &books)
    {
        return FakeReply::envelope(QJsonObject{{QStringLiteral("list"), books}});
    }
    // A stored book of u1.
    static Book storedBook(qint64 id, const QString &name, int visible = 1, int members = 1,
                           const QString &cover = QStringLiteral("-"))
    {
        Book book = testBook(id, QStringLiteral("u1"), QString(), visible);
        book.name = name;
        book.membercount = members;
        book.cover = cover;
        book.sort = int(id);
        return book;
    }
    // Marks the book lists as loaded just now, so that nothing asks the server.
    static void freshStamps()
    {
        recordExpire(ThrottleKeys::bookList(1));
        recordExpire(ThrottleKeys::bookList(0));
    }

    UiFixture ui;
    FakeServer server;
};

// The texts of the labels inside the widget, in creation order; empty ones left out.
inline QStringList labelTexts(const QWidget *widget)
{
    QStringList out;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            out << label->text();
    }
    return out;
}

// The widget of the top modal route (a sheet's or dialog's frame); null when none is open.
inline QWidget *topModalWidget(BookUiWorld &world)
{
    const Route *top = world.ui.navigator()->topModal();
    return top ? top->widget() : nullptr;
}

// Presses the confirm button of the dialog on top.
inline bool confirmTopDialog(BookUiWorld &world)
{
    QWidget *confirm = child(topModalWidget(world), "pnDialogConfirm");
    if (!confirm)
        return false;
    tap(confirm);
    return true;
}

// Types a code into the confirmation-code dialog on top (the shown code when none is given)
// and confirms it.
inline bool enterConfirmCode(BookUiWorld &world, const QString &code = QString())
{
    QWidget *dialog = topModalWidget(world);
    const auto *message = child<QLabel>(dialog, "pnDialogMessage");
    auto *field = dialog ? dialog->findChild<QPlainTextEdit *>() : nullptr;
    if (!message || !field)
        return false;
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, code.isNull() ? message->text().right(4) : code);
    tap(child(dialog, "pnDialogConfirm"));
    return true;
}
