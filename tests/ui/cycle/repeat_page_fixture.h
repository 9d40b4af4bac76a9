/*
 * Builds the records and the running world that form tests start from, and taps through the sheets
 * a form opens. Fixture's constructor pins the clock, starts the server, points the app at it,
 * signs the user in and stores books, accounts and categories, in that order, since later steps
 * use what earlier ones set up. After that, open() shows the form, and tapRow(), tapSheetRow() and
 * tapTopButton() act on it as a person would, with a short wait after the tap. The bus events of
 * interest collect in one list as they come.
 */
#pragma once

// The world of the repeat-task form's tests: an offscreen window, a fake server, the user "u1"
// with the books -1 (默认账本) and 7 (旅行), two accounts and the categories of both books, a
// pinned clock, and helpers that drive the sheets the form opens.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_labels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <memory>

namespace RepeatPage {

inline Asset account(qint64 id, const QString &name, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = QStringLiteral("u1");
    a.name = name;
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

// sort follows the id, which puts book -1 before book 7.
inline Book book(qint64 id, const QString &name)
{
    Book b;
    b.bookid = id;
    b.userid = QStringLiteral("u1");
    b.name = name;
    b.visible = 1;
    b.sort = int(id);
    b.cover = QStringLiteral("-"); // no picture to fetch
    return b;
}

// A top-level category: level 1 with the no-parent id. Taking sort from the id keeps 11 before 12.
inline Category cat(qint64 id, const QString &name, int type, qint64 bookId)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = bookId;
    c.userid = QStringLiteral("u1");
    c.level = 1;
    c.parentid = Category::NON_PARENT_ID;
    c.sort = int(id);
    c.editable = 1;
    return c;
}

// The texts shown inside a widget, labels and elided labels, in creation order.
inline QStringList shownTexts(const QWidget *widget)
{
    QStringList out;
    for (const QWidget *w : widget->findChildren<QWidget *>()) {
        // Asks whether the widget would show once its window does, so hidden parts are skipped
        // without the window itself having to be on screen.
        if (!w->isVisibleTo(widget->window()))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            out << label->text();
        else if (const auto *elided = qobject_cast<const ElidedLabel *>(w); elided && !elided->text().isEmpty())
            out << elided->text();
    }
    return out;
}

struct Fixture
{
    explicit Fixture(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // The zone is set first because localDateTime() reads 09:05 in it.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(9, 5)).toMSecsSinceEpoch());
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        QVERIFY(BookDao().insertOrReplace(book(-1, QStringLiteral("默认账本"))));
        QVERIFY(BookDao().insertOrReplace(book(7, QStringLiteral("旅行"))));
        // Marks the lists as just fetched, so opening a form uses the stored books instead of
        // asking the server.
        recordExpire(ThrottleKeys::bookList(1));
        recordExpire(ThrottleKeys::bookList(0));
        QVERIFY(AssetDao().insert(account(1, QStringLiteral("现金"), 1000)));
        QVERIFY(AssetDao().insert(account(2, QStringLiteral("银行卡"), 500)));
        recordExpire(ThrottleKeys::assetList);
        // The first list holds type 0 and the second type 1, for the book given as first argument.
        ManagePresenter::storeServerLists(
            -1, -1,
            {{cat(11, QStringLiteral("餐饮"), 0, -1), cat(12, QStringLiteral("交通"), 0, -1)},
             {cat(21, QStringLiteral("工资"), 1, -1)}});
        ManagePresenter::storeServerLists(
            7, -1, {{cat(71, QStringLiteral("住宿"), 0, 7)}, {cat(81, QStringLiteral("奖金"), 1, 7)}});
        for (const char *name :
             {Events::assetRefreshForce, Events::billMainRefreshLocal, Events::repeattaskRefreshLoc}) {
            const QString event = QString::fromLatin1(name);
            // The listener writes through this, so the fixture must not be copied or moved.
            eventBus().addListener(event, [this, event](const QVariant &) { events << event; });
        }
    }

    RepeatTaskSubmitPage *open(std::optional<RepeatTask> task = std::nullopt)
    {
        auto *page = new RepeatTaskSubmitPage(std::move(task));
        gotoPage(ui.context(), page);
        QTest::qWait(30);
        return page;
    }

    QWidget *topFrame() const
    {
        const Route *route = ui.navigator()->topModal();
        return route ? route->widget() : nullptr;
    }
    // Gives the top modal itself if it is a T, else the first T inside it, and null when no modal
    // is open.
    template <typename T> T *top() const
    {
        QWidget *frame = topFrame();
        if (!frame)
            return nullptr;
        if (auto *self = qobject_cast<T *>(frame))
            return self;
        return frame->findChild<T *>();
    }
    // Taps the row of the list sheet on top that shows the text.
    bool tapSheetRow(const QString &text)
    {
        QTest::qWait(30);
        auto *sheet = top<AbsListSheetBase>();
        if (!sheet)
            return false;
        // Waits about 100 × 20 ms = 2 s at most for the rows; after that the search goes on with
        // what is there.
        for (int i = 0; i < 100 && sheet->isLoading(); ++i)
            QTest::qWait(20);
        for (QWidget *row : sheet->rowWidgets()) {
            // Compares whole texts: "现金" does not match a label that merely contains it.
            if (shownTexts(row).contains(text)) {
                // As a finger does: whatever lies in the middle of the row takes the tap.
                const QPoint middle = row->rect().center();
                QWidget *target = row->childAt(middle);
                if (!target)
                    target = row;
                // The middle has to be turned into the target's own coordinates, as childAt() may
                // have returned a small child of the row.
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(row, middle));
                QTest::qWait(30);
                // Leaves at once, since the tap may have closed the sheet and its rows with it.
                return true;
            }
        }
        qWarning() << "no row" << text << "among" << [sheet] {
            QStringList all;
            for (QWidget *row : sheet->rowWidgets())
                all << shownTexts(row).join(u'/');
            return all;
        }();
        return false;
    }
    void tapRow(RepeatTaskSubmitPage *page, const char *name)
    {
        QWidget *row = page->row(name);
        QVERIFY2(row, name);
        tap(row);
        QTest::qWait(30);
    }
    // Needs a modal on top, as the button is looked up inside it.
    void tapTopButton(const char *name)
    {
        QWidget *button = child(topFrame(), name);
        QVERIFY2(button, name);
        tap(button);
        QTest::qWait(30);
    }
    QStringList toasts() { return ui.env.toasts().texts(); }

    UiFixture ui;
    FakeServer server;
    QStringList events;
};

} // namespace RepeatPage
