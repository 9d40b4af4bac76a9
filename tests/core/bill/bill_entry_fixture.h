#pragma once

// What the tests of bill entry share: a logged-in user with accounts A, B (funds) and C (a
// credit card), a spending and an income category of the default book, an entry page state
// played through its keypad, and a record of the events a save sends.
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/bill/submit_bill_state.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace BillEntry {

inline const QString kUid = QStringLiteral("u1");
constexpr qint64 A = 1;
constexpr qint64 B = 2;
constexpr qint64 C = 3; // credit card

inline Asset account(qint64 id, double money, int type = 1, const QString &userId = kUid)
{
    Asset a;
    a.assetId = id;
    a.userId = userId;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = type;
    a.stype = type == 2 ? 21 : 11;
    a.createtime = 1700000000;
    return a;
}

inline Category category(qint64 id, int type, qint64 bookId = -1)
{
    Category c;
    c.id = id;
    c.type = type;
    c.name = QStringLiteral("分类%1").arg(id);
    c.bookId = bookId;
    return c;
}

inline double balance(qint64 id)
{
    const auto a = AssetDao().findById(id);
    return a ? a->money.value_or(-9999) : -9999;
}

// The balances of A, B and C as one text: "A1000 B500 C-300".
inline QString balances()
{
    return QStringLiteral("A%1 B%2 C%3").arg(balance(A)).arg(balance(B)).arg(balance(C));
}

inline int billCount()
{
    return BillDao().count();
}

// Taps the keys: digits, "+", "-", ".", "<" delete, "S" save, "A" again.
inline void tapKeys(CalculatePanelState &keypad, const QString &keys)
{
    for (const QChar c : keys) {
        int index = -1;
        switch (c.unicode()) {
        case '+':
            index = CalculatePanelState::KEY_PLUS;
            break;
        case '-':
            index = CalculatePanelState::KEY_MINUS;
            break;
        case '.':
            index = CalculatePanelState::KEY_POINT;
            break;
        case '<':
            index = CalculatePanelState::KEY_DELETE;
            break;
        case 'S':
            index = CalculatePanelState::KEY_SAVE;
            break;
        case 'A':
            index = CalculatePanelState::KEY_AGAIN;
            break;
        case '0':
            index = CalculatePanelState::KEY_ZERO;
            break;
        default: {
            const int d = c.digitValue();
            index = (d - 1) / 3 * 4 + (d - 1) % 3;
        }
        }
        keypad.onCellTap(index);
    }
}

// A page that records what its state asks of it.
struct RecordingView : SubmitBillView
{
    int closed = 0;
    QStringList calls;
    std::optional<CurrencyValues> dialogValues;

    void closePage() override { ++closed; }
    void showFeeLine() override { calls << QStringLiteral("show line"); }
    void hideFeeLine() override { calls << QStringLiteral("hide line"); }
    void openAssetChooser(const QString &title, qint64 selected) override
    {
        calls << QStringLiteral("chooser %1 %2").arg(title).arg(selected);
    }
    void openCurrencyDialog(int type, const std::optional<Asset> &, const CurrencyValues &values) override
    {
        calls << QStringLiteral("dialog %1").arg(type);
        dialogValues = values;
    }
    void openCurrencyListSheet() override { calls << QStringLiteral("currency list"); }
    void showCouponTips() override { calls << QStringLiteral("coupon tips"); }
};

// One test's world.
class Fixture
{
public:
    Fixture()
    {
        env = std::make_unique<TestEnv>();
        // The upload a save starts goes to a local stand-in of the server.
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        for (const char *name :
             {Events::assetDetailChangeSingle, Events::assetRefreshLocal, Events::billAdd, Events::billEdit}) {
            const QString event = QLatin1String(name);
            eventBus().addListener(event, [this, event](const QVariant &payload) {
                if (event == QLatin1String(Events::assetDetailChangeSingle))
                    events << QStringLiteral("asset %1").arg(payload.value<Asset>().assetId.value_or(-1));
                else if (event == QLatin1String(Events::assetRefreshLocal))
                    events << QStringLiteral("refresh");
                else
                    events << event;
            });
        }
    }

    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        bookManager().init();
    }

    void logOut()
    {
        QSignalSpy done(&AccountManager::instance(), &AccountManager::logoutFinished);
        QVERIFY(AccountManager::instance().onLogout());
        QVERIFY(done.count() > 0 || done.wait(5000));
        QVERIFY(!CurrentUser::isLogin());
    }

    // A 1000, B 500, C (credit card) -300.
    void storeAccounts()
    {
        for (const Asset &a : {account(A, 1000), account(B, 500), account(C, -300, 2)})
            QVERIFY(AssetDao().insert(a));
    }

    SubmitBillState &open(SubmitBillParams params = {})
    {
        state = std::make_unique<SubmitBillState>(std::move(params), &view);
        state->start();
        return *state;
    }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    RecordingView view;
    std::unique_ptr<SubmitBillState> state;
    QStringList events;
};

} // namespace BillEntry
