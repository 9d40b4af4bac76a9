// Pictures in a local build: every picture the program names by a fixed address (built-in
// avatars, the default and sample covers, the pictures of option rows and help pages, the sample
// budgets' icons, uploaded avatars and bill pictures) lies on the local server in use, on
// whatever port it runs, which draws it; and every view that
// shows a picture by address draws a stand-in, in the light and the dark look, when the picture
// cannot be had, never an empty box.

#include "../ui/ui_fixture.h"
#include "local_server_process.h"

#include "core/bean/bill.h"
#include "core/bean/budget/budget_stat.h"
#include "core/bean/budget/user_budget.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/api_configs.h"
#include "core/config/configs.h"
#include "core/network/image_cache.h"
#include "pennora/build_settings.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/currency/currency_widgets.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/settings/crossplatform/cross_platform_page.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QTest>

namespace {
QString localHost()
{
    return QString::fromUtf8(BuildSettings::defaultApiHost);
}

bool isLocalBuild()
{
    return localHost().startsWith(QStringLiteral("http://127.0.0.1:"));
}

// The number of pixels of the picture that differ clearly from the colour.
int pixelsOtherThan(const QImage &image, const QColor &colour)
{
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) > 40)
                ++count;
        }
    }
    return count;
}
// Every picture the program names by a fixed address: its name and address.
QList<QPair<QString, QString>> fixedPictures()
{
    QList<QPair<QString, QString>> out;
    out.append({QStringLiteral("first built-in avatar"), RandomAvatarGenerator::builtInAddress(1)});
    out.append({QStringLiteral("last built-in avatar"),
                RandomAvatarGenerator::builtInAddress(RandomAvatarGenerator::kCount)});
    out.append({QStringLiteral("default cover"), MainHeaderWidget::defaultHeaderImage()});
    out.append({QStringLiteral("sample of an own cover"), ChooseBookCoverSheet::customSampleUrl()});
    for (const char *name :
         {"ic_book_new.svg", "ic_book_copy2.svg", "ic_book_member2.svg", "ic_book_owner.svg", "ic_book_member.svg",
          "ic_book_notice.svg", "ic_tips_fee.svg", "ic_tips_coupon.svg", "ic_import_repeat_alert2.svg",
          "ic_import_repeat_how2.svg", "crossplatform_intro1.svg", "crossplatform_intro2.svg",
          "crossplatform_banner_light.png", "crossplatform_banner_dark.png"})
        out.append({QString::fromLatin1(name), ApiConfigs::getResourceUrl(QString::fromLatin1(name))});
    for (const CrossPlatformItem &item : crossPlatformItems())
        out.append({QStringLiteral("edition ") + item.icon, item.getIcon()});
    const BudgetStat samples = UserBudget::buildDemoList(DateFilter::newMonthFilter());
    for (const UserBudget &budget : samples.list) {
        if (budget.category)
            out.append({QStringLiteral("sample budget ") + budget.category->name.value_or(QString()),
                        budget.category->icon.value_or(QString())});
    }
    return out;
}
} // namespace

class TstE2ePictures : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup() { server.reset(); }

    void everyPictureOfALocalBuildLiesOnTheLocalServer_data()
    {
        QTest::addColumn<int>("index");
        const QList<QPair<QString, QString>> pictures = fixedPictures();
        for (int i = 0; i < pictures.size(); ++i)
            QTest::newRow(qPrintable(pictures[i].first)) << i;
    }
    void everyPictureOfALocalBuildLiesOnTheLocalServer()
    {
        if (!isLocalBuild())
            QSKIP("a release build takes its pictures from the public image hosts");
        QFETCH(int, index);
        // Named now that the test's server is the one in use.
        const QString address = fixedPictures().value(index).second;
        // The server in use, on a port of its own, not the build's.
        QVERIFY(server->baseUrl() != localHost());
        QVERIFY2(address.startsWith(server->baseUrl()), qPrintable(address));
        const std::optional<QByteArray> bytes = QCoro::waitFor(ImageCache::instance().fetch(address));
        QVERIFY2(bytes, qPrintable(address));
        QVERIFY2(!decodeImage(*bytes, QSize(64, 64)).isNull(), qPrintable(address));
    }

    void uploadedAvatarsAreServedByTheLocalObjectStore()
    {
        if (!isLocalBuild())
            QSKIP("a release build takes its pictures from the public image hosts");
        QCOMPARE(RandomAvatarGenerator::assembleUploadUserAvatar(QStringLiteral("avatar/u1/a.png")),
                 server->baseUrl() + QStringLiteral("objects/avatar/u1/a.png!pennorawebp"));
        QCOMPARE(ApiConfigs::getCoverImageHost(), server->baseUrl() + QStringLiteral("objects/"));
        QCOMPARE(Bill::getImageUrls(QStringLiteral("bill/u1/p.jpg"), true),
                 server->baseUrl() + QStringLiteral("objects/bill/u1/p.jpg!webpsmall240"));
    }

    void aPictureThatCannotBeHadIsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("view");
        for (bool dark : {false, true}) {
            for (const char *view : {"network image", "cover", "circle picture", "circle picture with a letter",
                                     "circle avatar", "avatar", "currency logo", "account icon"})
                QTest::addRow("%s %s", view, dark ? "dark" : "light") << dark << QString::fromLatin1(view);
        }
    }
    void aPictureThatCannotBeHadIsDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QString, view);
        UiFixture ui(QSize(400, 300), dark);
        const QString missing = server->baseUrl() + QStringLiteral("static/res/no_such_picture.svg");
        const QColor ground = ThemeManager::current().scaffoldBackgroundColor;

        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(page);
        QWidget *shown = nullptr;
        QColor plain = ground; // what the view shows where nothing is drawn on it
        if (view == u"network image") {
            shown = new NetworkImage(missing, QSize(48, 48));
        } else if (view == u"cover") {
            shown = new NetworkCoverImage(missing, 8);
            shown->setFixedSize(160, 64);
        } else if (view.startsWith(u"circle")) {
            const bool letter = view.endsWith(u"letter");
            plain = QColor(0xE0, 0xE0, 0xE0);
            auto *circle = new CircleImage(48, plain, missing, QColor(0x60, 0x60, 0x60), QIcon(),
                                           letter ? QStringLiteral("餐") : QString());
            circle->setAvatar(view == u"circle avatar");
            shown = circle;
        } else if (view == u"avatar") {
            auto *avatar = new AvatarView(80);
            avatar->setAddress(missing);
            shown = avatar;
        } else if (view == u"currency logo") {
            shown = new CurrencyLogoView(missing, QStringLiteral("TWD"));
        } else {
            shown = new AssetIconWidget(missing);
        }
        row->addWidget(shown, 0, Qt::AlignCenter);
        ui.navigator()->push(page);
        // The middle of the view (a circle's corners show the page): a stand-in drawn on the
        // view's plain ground once the download has failed.
        const auto drawnPixels = [&] {
            const QImage drawn = shown->grab().toImage();
            const QImage inner = drawn.copy(
                QRect(QPoint(0, 0), drawn.size())
                    .adjusted(drawn.width() / 4, drawn.height() / 4, -drawn.width() / 4, -drawn.height() / 4));
            return pixelsOtherThan(inner, plain) * 40 / qMax(1, inner.width() * inner.height());
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawnPixels() >= 1, 10000);
        shown->grab().save(screenshotDir() + QStringLiteral("/picture-stand-in-") + QString(view).replace(u' ', u'-') +
                           (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
};

QTEST_MAIN(TstE2ePictures)
#include "tst_e2e_pictures.moc"
