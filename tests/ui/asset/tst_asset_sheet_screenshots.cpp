// Offscreen pictures of the account chooser, the account type sheet and the bank sheet, at
// 1200 × 700 and 375 × 812, in the light and the dark look. The pictures go to
// $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "asset_ui_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"

using namespace AssetUi;

namespace {
// A round icon of the colour with a white card on it, as the server's icons look.
QByteArray icon(const char *colour)
{
    // The colour goes in twice, for the circle and for the stripe across the white card. The
    // leading QByteArray makes each + join texts; bare literals and pointers cannot be added.
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 48 48\"><circle cx=\"24\" cy=\"24\" "
                      "r=\"24\" fill=\"") +
           colour +
           "\"/><rect x=\"12\" y=\"15\" width=\"24\" height=\"18\" rx=\"3\" fill=\"#fff\"/><rect x=\"12\" y=\"20\" "
           "width=\"24\" height=\"4\" fill=\"" +
           colour + "\"/></svg>";
}

// Six entries, matching the i % 6 in iconUrl(). The two have to change together, or the index
// could run past the end.
const char *const kColours[] = {"#E84C3D", "#3792FA", "#1AAD19", "#FF9800", "#8E5CD9", "#00A1E9"};
} // namespace

class TstAssetSheetScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        // The scene name steers scenes(): its first part picks the sheet and its last part the
        // window size, with "empty" between them for a chooser without accounts.
        addThemedScenes({"chooser_1200x700", "chooser_375x812", "chooser_empty_375x812", "types_1200x700",
                         "types_375x812", "banks_1200x700", "banks_375x812"});
    }

    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        // For example, "chooser_empty_375x812" splits into chooser, empty and 375x812, and the
        // last part into 375 and 812.
        const QStringList parts = scene.split(u'_');
        const QStringList size = parts.last().split(u'x');
        UiFixture ui(QSize(size.first().toInt(), size.last().toInt()), dark);
        logIn();
        FakeServer server;
        useServer(server);
        // Serves the picture for index i and returns its address. The path is served with its
        // leading slash, which mid(1) drops because baseUrl() already ends in one.
        auto iconUrl = [&](int i) -> QString {
            const QString path = QStringLiteral("/icons/%1.svg").arg(i);
            server.serveFile(path, FakeReply::text(icon(kColours[i % 6])));
            return server.baseUrl() + path.mid(1);
        };
        // Stops the clock at March 20, 2025, so the card with pay day 22 is due in two days on
        // every run and the picture stays the same. toSeconds() gives seconds, hence the factor
        // 1000.
        Clock::setNowMs(Clock::toSeconds(QDate(2025, 3, 20), QTime(10, 0)) * 1000LL);

        QWidget *sheet = nullptr;
        if (parts.first() == QLatin1String("chooser")) {
            QList<Asset> accounts;
            // Without "empty" in the name, the second part is already the size, so index 1 exists
            // in both cases.
            if (parts.at(1) != QLatin1String("empty")) {
                Asset cash = account(1, QStringLiteral("现金"), 1, 1280.5);
                Asset salary = account(2, QStringLiteral("工资卡（工商银行）"), 1, 36500);
                Asset card = account(3, QStringLiteral("招行信用卡"), 2, -3450.8);
                CreditInfo credit;
                // With 3450.80 owed and no installments, 20000 - 3450.8 leaves 16549.20 available.
                credit.limit = 20000;
                credit.paydate = 22;
                card.creditInfo = credit;
                Asset fund = account(4, QStringLiteral("余额宝"), 4, 8800);
                fund.incount = 0;
                Asset wallet = account(5, QStringLiteral("微信零钱"), 3, 66.66);
                accounts = {cash, salary, card, fund, wallet};
                // An index loop, because the accounts are changed in place and each needs an icon
                // address of its own.
                for (int i = 0; i < accounts.size(); ++i)
                    accounts[i].icon = iconUrl(i);
                // The same accounts are stored and served, so the server's answer does not change
                // what the chooser shows. In the empty scene both sides are empty.
                for (const Asset &a : accounts)
                    QVERIFY(AssetDao().insert(a));
            }
            server.reply(QStringLiteral("asset/list"), listReply(accounts));
            auto *chooser = new ChooseAssetSheetWidget({}, {.canChooseNull = true});
            showSheet(ui.context(), chooser);
            QTRY_VERIFY(!chooser->isLoading());
            sheet = chooser;
        } else if (parts.first() == QLatin1String("types")) {
            // The element type is named because it cannot be deduced from a list in braces. Three
            // headings split the six types, and each type has its own icon.
            server.reply(QStringLiteral("asset/typelist"),
                         listReply<AssetTypeWrapper>(
                             {heading(QStringLiteral("资金账户")), assetType(QStringLiteral("现金"), 1, 11, iconUrl(0)),
                              assetType(QStringLiteral("储蓄卡"), 1, 12, iconUrl(1)),
                              assetType(QStringLiteral("支付宝"), 1, 13, iconUrl(2)), heading(QStringLiteral("信用卡")),
                              assetType(QStringLiteral("信用卡"), 2, 21, iconUrl(3)),
                              assetType(QStringLiteral("花呗"), 2, 22, iconUrl(4)), heading(QStringLiteral("充值账户")),
                              assetType(QStringLiteral("公交卡"), 3, 31, iconUrl(5))}));
            auto *types = new ChooseAssetTypeSheetWidget(QStringLiteral("选择资产类型"), {});
            showSheet(ui.context(), types, {.compatForPC = true});
            QTRY_VERIFY(!types->isLoading());
            sheet = types;
        } else {
            // The fourth bank has only name3, so the picture also shows a second line that comes
            // from there.
            server.reply(
                QStringLiteral("asset/banklist"),
                listReply<Bank>({bank(QStringLiteral("工商银行"), QStringLiteral("ICBC"), {}, iconUrl(0)),
                                 bank(QStringLiteral("招商银行"), QStringLiteral("CMB"), {}, iconUrl(1)),
                                 bank(QStringLiteral("中国银行"), QStringLiteral("BOC"), {}, iconUrl(2)),
                                 bank(QStringLiteral("建设银行"), QString(), QStringLiteral("CCB"), iconUrl(3)),
                                 bank(QStringLiteral("农业银行"), QStringLiteral("ABC"), {}, iconUrl(4)),
                                 bank(QStringLiteral("交通银行"), QStringLiteral("BOCOM"), {}, iconUrl(5))}));
            auto *banks = new ChooseBankSheetWidget({});
            showSheet(ui.context(), banks, {.isFullHeight = true});
            QTRY_VERIFY(!banks->isLoading());
            QTest::keyClicks(banks->searchField(), QString());
            sheet = banks;
        }
        // The icons arrive from the fake server.
        QTRY_VERIFY([&] {
            // This runs again on every poll and collects the icons afresh, so rows that were
            // rebuilt meanwhile are included.
            for (AssetIconWidget *i : sheet->findChildren<AssetIconWidget *>()) {
                // An icon without an address never gets a picture; waiting for it would run into
                // the timeout.
                if (!i->iconUrl().isEmpty() && !i->hasPicture())
                    return false;
            }
            return true;
        }());
        // A short pause for the repaint after the last icon has arrived.
        QTest::qWait(50);
        const QImage shot = saveWindowShot(ui.window);
        QVERIFY(!shot.isNull());
        // The picture is measured in device pixels: at a ratio of 2, a window of 375 x 812 gives
        // 750 x 1624.
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
        // Lifts the fixed time, so it does not carry over into the next scene.
        Clock::setNowMs(std::nullopt);
    }
};

QTEST_MAIN(TstAssetSheetScreenshots)
#include "tst_asset_sheet_screenshots.moc"
