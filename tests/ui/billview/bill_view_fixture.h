/*
 * Builds accounts, categories and bills with fixed ids and times, and sets up the window, the
 * server and the event listeners when a Fixture is constructed. A test makes the Fixture first,
 * then calls logIn() for the user, the books and the accounts A and B, and recordRoutes() when
 * pages should be logged instead of opened. The bill actions then write to the database, which
 * balance() reads back, and send events, which the listeners collect. Listeners and recording
 * routes capture the Fixture's address, so it has to stay in place while they can be called.
 */
#pragma once

// What the tests of bill rows, the detail sheet and the bill actions share: an offscreen
// window, a local stand-in of the server, a logged-in user with accounts, stored bills, and a
// record of the events and of the pages the bill actions open.
#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "fake_server.h"

#include "app/page_entries.h"
#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/billview/bill_routes.h"
#include "ui/widget/loading_dialog.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace BillView {

// Owner of the accounts, categories and bills built here and the user logIn() signs in, so a test
// makes a bill another member's by changing its userid.
inline const QString kUid = QStringLiteral("u1");
constexpr qint64 A = 1;
constexpr qint64 B = 2;

// Builds the value without storing it. The name carries the id: account(A, 1000) is called 账户1,
// the same text userBill() puts into descinfo.
inline Asset account(qint64 id, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

inline Category cat(qint64 id, const QString &name, int type = 0)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = -1;
    c.userid = kUid;
    c.level = 1;
    c.parentid = Category::NON_PARENT_ID;
    return c;
}

// A stored bill of the user on account A at 2026-03-05 12:30 local time.
inline Bill userBill(qint64 id, int type, double money, const QString &remark = QString())
{
    Bill b = BillFixtures::bill(id, type, money);
    b.userid = kUid;
    // Built from a local date and time, so the detail sheet's 2026-03-05 12:30 does not depend on
    // the machine's time zone.
    b.time = QDateTime(QDate(2026, 3, 5), QTime(12, 30)).toSecsSinceEpoch();
    b.createtime = 1772000000;
    b.updatetime = 1772000123;
    b.assetid = A;
    b.descinfo = QStringLiteral("账户1");
    // An empty remark leaves the field as BillFixtures::bill() made it.
    if (!remark.isEmpty())
        b.remark = remark;
    return b;
}

// Gives -9999 for a missing account and for one without money, so a comparison fails with a
// telling number instead of reading an empty optional.
inline double balance(qint64 id)
{
    const auto a = AssetDao().findById(id);
    return a ? a->money.value_or(-9999) : -9999;
}

// What the bill actions opened, through the registered routes.
struct OpenedPages
{
    QStringList log;
    // Written by refund edits only, and empty again when the last of them came without a source.
    std::optional<Bill> lastSource;
};

struct Fixture
{
    explicit Fixture(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // One listener serves the three events; its own copy of the name tells them apart when a
        // payload arrives.
        for (const char *name : {Events::billDelete, Events::assetDetailChangeSingle, Events::assetRefreshLocal}) {
            const QString event = QLatin1String(name);
            eventBus().addListener(event, [this, event](const QVariant &payload) {
                if (event == QLatin1String(Events::billDelete)) {
                    deleted << payload.value<Bill>();
                    events << event;
                } else if (event == QLatin1String(Events::assetDetailChangeSingle)) {
                    events << QStringLiteral("asset %1").arg(payload.value<Asset>().assetId.value_or(-1));
                } else {
                    events << QStringLiteral("refresh");
                }
            });
        }
    }

    // The balances start at 1000 on A and 500 on B, which the deletion tests count from. A test of
    // the logged-out state leaves this call out.
    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        bookManager().init();
        for (const Asset &a : {account(A, 1000), account(B, 500)})
            QVERIFY(AssetDao().insert(a));
    }

    // Routes that record what they were asked to open instead of opening it.
    void recordRoutes()
    {
        BillRoutes::setEditBillPage(
            [this](const QWidget *, const Bill &b) { pages.log << QStringLiteral("edit %1").arg(b.id.value_or(-1)); });
        BillRoutes::setAppendDebtPage([this](const Bill &b) -> QWidget * {
            pages.log << QStringLiteral("debt %1").arg(b.id.value_or(-1));
            return nullptr;
        });
        BillRoutes::setRefundPages(
            [this](const QWidget *, const Bill &b) {
                pages.log << QStringLiteral("new refund %1").arg(b.id.value_or(-1));
            },
            [this](const QWidget *, const Bill &b, const std::optional<Bill> &source) {
                // The log shows -1 for a missing source and for a source without an id; lastSource
                // tells the two apart.
                pages.log << QStringLiteral("edit refund %1 of %2")
                                 .arg(b.id.value_or(-1))
                                 .arg(source ? source->id.value_or(-1) : -1);
                pages.lastSource = source;
            });
        BillRoutes::setImagePreviewPage([this](const QWidget *, const QStringList &addresses, int index, bool save) {
            pages.log << QStringLiteral("preview %1 of %2 %3").arg(index).arg(addresses.size()).arg(save);
        });
    }

    // The address of a picture the local server serves (a tinted square with a stripe), for the
    // images of bills: an image key that is an address is used as it is.
    QString servedImage(const QString &name, const QColor &color)
    {
        QImage image(240, 240, QImage::Format_ARGB32);
        image.fill(color);
        QPainter p(&image);
        p.fillRect(QRect(0, 150, 240, 50), QColor(255, 255, 255, 160));
        // The painter has to let go of the image before it is encoded.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        FakeReply reply;
        reply.body = bytes;
        reply.contentType = "image/png";
        server->serveFile(QStringLiteral("/img/") + name, reply);
        // The server is given the path with a leading slash, the address is joined without one:
        // this relies on baseUrl() ending in a slash.
        return server->baseUrl() + QStringLiteral("img/") + name;
    }

    Navigator *navigator() const { return ui.navigator(); }
    Route *topModal() const { return navigator()->topModal(); }
    // Searches below the route's widget, so a route whose own widget is the T gives null.
    template <typename T> T *topModalContent() const
    {
        Route *route = topModal();
        return route && route->widget() ? route->widget()->findChild<T *>() : nullptr;
    }
    // Looks at the route's widget itself; null without a modal or when the top one is something
    // else, such as the loading dialog.
    PNDialogReact *dialog() const
    {
        Route *route = topModal();
        return route ? qobject_cast<PNDialogReact *>(route->widget()) : nullptr;
    }
    // A closed route that the navigator still lists is not counted.
    int modalCount() const
    {
        int n = 0;
        for (Route *r : navigator()->routes())
            n += r->kind() == Route::Kind::Modal && r->isOpen() ? 1 : 0;
        return n;
    }

    // A row laid out at the window's width on the current page, shown.
    BillItemWidget *showRow(const Bill *bill, BillItemRowOptions options = {})
    {
        auto *host = new QWidget;
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        BillItemWidget *row = buildBillItemRow(0, bill, 0.5, std::move(options));
        layout->addWidget(row);
        // Takes the spare height, so the row is not stretched over the page.
        layout->addStretch(1);
        gotoPage(ui.context(), host);
        QTest::qWait(20);
        return row;
    }

    // Replaces the process-wide device info, which outlives this Fixture until it is set again.
    static void setOs(OsKind os)
    {
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = os;
        DeviceInfo::setInstance(std::move(info));
    }

    // Declared first, so the window is there before the server starts and is destroyed after the
    // server and the records.
    UiFixture ui;
    std::unique_ptr<FakeServer> server;
    QStringList events;
    QList<Bill> deleted;
    OpenedPages pages;
};

} // namespace BillView
