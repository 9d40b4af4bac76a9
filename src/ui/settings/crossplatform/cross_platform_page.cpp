/*
 * Shows which other platforms the program can be had on: a card that leads to a page, and the page
 * itself with an introduction, optional account and rating rows, and a list of editions. A tap on
 * the card creates a new page, which stays empty until it is first shown, because its rows depend
 * on the size of the window. The editions come from one fixed list whose flags depend on the
 * running platform, and each entry becomes either a tile or an empty placeholder. Tapping an
 * edition opens its link when that is a web address and otherwise shows it as a message.
 */
#include "ui/settings/crossplatform/cross_platform_page.h"

#include "core/account/account_manager.h"
#include "core/config/api_configs.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "ui/account/loginrecord/login_record_manage_page.h"
#include "ui/base/base.h"
#include "ui/common/url_utils.h"
#include "ui/responsive/responsive.h"
#include "ui/settings/app_store_score.h"
#include "ui/settings/settings_item_icons.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kMessageMs = 3000;

// Picks the set of editions: crossPlatformItems() shows different rows on iOS and macOS than on
// the other systems.
bool isApple()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::IOS || os == OsKind::MacOS;
}

// A picture of the resource host, through the image cache.
NetworkImage *resourcePicture(const QString &file, QSize size)
{
    auto *picture = new NetworkImage(ApiConfigs::getResourceUrl(file), size);
    picture->setFixedSize(size);
    return picture;
}

// A row of the page on the card colour with all corners rounded, inset 12 at the sides.
QWidget *framed(QWidget *tile, int top, int bottom)
{
    // The box has no parent yet; it takes over the tile through its layout and is itself adopted
    // when the page adds it to its column.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, top, 12, bottom);
    layout->addWidget(tile);
    return box;
}

QWidget *arrowTrailing()
{
    return new ArrowIndicator;
}

// A list tile of the page: 16 inside at the sides, 4 above and below.
PNListTile *pageTile(QWidget *leading, const QString &title, QWidget *trailing, std::function<void()> onTap)
{
    // The leading and trailing widgets are handed over to the tile, so callers pass freshly made
    // ones and keep no use of them.
    auto *tile = new PNListTile(
        {.leading = leading, .title = title, .trailing = trailing, .shape = buildOptionBg(), .onTap = std::move(onTap)});
    // Another 8 is added to the 4 of the tile, so its content stands 12 from the top and bottom
    // edges. The layout has to exist once the constructor is done, since it is used without a
    // check.
    tile->layout()->setContentsMargins(16, 4 + 8, 16, 4 + 8);
    return tile;
}

// A hidden edition still yields a widget, so the page holds one row for each item: item i is found
// at m_headingIndex + 1 + i, whatever the platform.
QWidget *editionRow(const CrossPlatformItem &item, bool mobile)
{
    if (!item.shown) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("crossPlatformHidden"));
        // No height, so the placeholder takes no room in the column, whose spacing is 0.
        empty->setFixedSize(1, 0);
        return empty;
    }
    const int size = mobile ? 24 : 28;
    auto *icon = resourcePicture(item.icon, QSize(size, size));
    auto *link = new StyledLabel(S::cross_platform_link(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodySmall.withColor(t.scheme.secondary);
    });
    // The item is captured by value: the list the page loops over is a temporary, gone long before
    // the row is tapped.
    auto *tile = pageTile(icon, item.name, link, [item] {
        // The link field may hold plain text instead of an address; such text is shown as a
        // message for kMessageMs, 3 seconds.
        if (item.isWebLink())
            (void)openUrl(item.link);
        else
            toast(item.link, kMessageMs);
    });
    tile->setObjectName(QStringLiteral("crossPlatformEdition"));
    tile->setAccessibleName(item.name);
    return framed(tile, 0, 12);
}
} // namespace

// The icon field holds only a file name; this gives the full address, the same one that
// resourcePicture() builds for the row.
QString CrossPlatformItem::getIcon() const
{
    return ApiConfigs::getResourceUrl(icon);
}

bool CrossPlatformItem::isWebLink() const
{
    return link.startsWith(QLatin1String("http://")) || link.startsWith(QLatin1String("https://"));
}

// Returns all eight entries in display order on every platform and only varies the shown flag. On
// iOS and macOS three are shown (the first two and the last), elsewhere the first seven. The texts
// are fetched anew at each call.
QList<CrossPlatformItem> crossPlatformItems()
{
    const bool apple = isApple();
    return {
        {QStringLiteral("logindevice_apple.svg"), S::cross_platform_apple(), S::cross_platform_link_ios(), true},
        {QStringLiteral("logindevice_mac2.svg"), S::cross_platform_mac(), S::cross_platform_link_mac(), true},
        {QStringLiteral("logindevice_win.svg"), S::cross_platform_windows(),
         QString::fromUtf8(BuildSettings::windowsChangelogUrl), !apple},
        {QStringLiteral("logindevice_and.svg"), S::cross_platform_android(), S::cross_platform_link_android(), !apple},
        {QStringLiteral("logindevice_andhd.svg"), S::cross_platform_androidhd(),
         QString::fromUtf8(BuildSettings::androidPadChangelogUrl), !apple},
        {QStringLiteral("logindevice_andwatch.svg"), S::cross_platform_android_watch(),
         S::cross_platform_link_android_watch(), !apple},
        {QStringLiteral("logindevice_hm.svg"), S::cross_platform_hongmeng(), S::cross_platform_link_hongmeng(), !apple},
        {QStringLiteral("logindevice_more.svg"), S::cross_platform_more(), QString::fromUtf8(BuildSettings::homeSiteUrl),
         apple},
    };
}

QString CrossPlatformWidget::hintText()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android:
        return S::cross_platform_hint_android();
    case OsKind::Windows:
    case OsKind::Linux:
        return S::cross_platform_hint_windows();
    // Takes in iOS and macOS along with any system not named above.
    default:
        return S::cross_platform_hint_apple();
    }
}

// The whole card is one tap target; picture, title, hint and arrow are only laid out inside it.
CrossPlatformWidget::CrossPlatformWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("crossPlatformWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PNInkWell;
    card->setObjectName(QStringLiteral("crossPlatformCard"));
    card->setSurface([] { return ThemeManager::current().cardColor; }, buildOptionBg().radii);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *illustration = new QWidget;
    illustration->setFixedSize(128, 84);
    auto *illustrationLayout = new QVBoxLayout(illustration);
    illustrationLayout->setContentsMargins(0, 0, 0, 0);
    // The light or the dark picture, following the look.
    QPointer<QWidget> holder(illustration);
    // The picture is added nowhere but in this callback, which replaces it whenever it runs. The
    // guarded pointer turns null with the illustration, so a late call does nothing.
    onThemeChanged(illustration, [holder] {
        if (!holder)
            return;
        // takeAt() hands over the layout item, and deleting that does not delete its widget. Both
        // have to go, or the old picture would remain a child of the illustration beside the new
        // one. The loop ends when the layout is empty and takeAt() returns null.
        while (QLayoutItem *item = holder->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QString file = isDarkTheme() ? QStringLiteral("crossplatform_banner_dark.png")
                                           : QStringLiteral("crossplatform_banner_light.png");
        holder->layout()->addWidget(resourcePicture(file, QSize(128, 84)));
    });
    row->addWidget(illustration);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new StyledLabel(S::cross_platform_title(),
                                  [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    title->setObjectName(QStringLiteral("crossPlatformTitle"));
    column->addWidget(title);
    auto *hint = new StyledLabel(hintText(), [] { return ThemeManager::current().textTheme.bodySmall; });
    hint->setObjectName(QStringLiteral("crossPlatformHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // Takes the spare height, so the title and hint stay together at the top beside the taller
    // picture.
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(new ArrowIndicator, 0, Qt::AlignVCenter);
    // Each tap makes a fresh page, so its rows are built again from the login state and window
    // size of that moment.
    card->setOnTap([this] { gotoPage(this, new CrossPlatformPage); });
    card->setAccessibleName(S::cross_platform_title());
    outer->addWidget(card);
}

// The given width is that of the coloured box alone; the widget is 12 wider to hold the gap on its
// left. A width of 171 makes a widget of 183.
CrossPlatformHeaderItemMobile::CrossPlatformHeaderItemMobile(const QString &image, const QString &title,
                                                             const QString &hint, int width, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("crossPlatformHeaderItemMobile"));
    setFixedWidth(width + 12);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 0, 0, 0);
    auto *box = new PNInkWell;
    box->setSurface(
        [] {
            QColor c = ThemeManager::current().scheme.secondary;
            // A tenth of the theme's secondary colour, so the card is a light tint of whatever
            // lies behind it.
            c.setAlphaF(0.1);
            return c;
        },
        CornerRadii::all(12));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 24, 12, 24);
    row->setSpacing(12);
    auto *picture = new NetworkImage(image, QSize(32, 32));
    picture->setFixedSize(32, 32);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLabel =
        new StyledLabel(title, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(600); });
    column->addWidget(titleLabel);
    auto *hintLabel = new StyledLabel(hint, [] {
        const ThemeData &t = ThemeManager::current();
        // The hint has the small text style but borrows the colour of the large one, at three
        // quarters of full opacity.
        QColor c = t.textTheme.bodyLarge.color;
        c.setAlphaF(0.75);
        return t.textTheme.bodySmall.withColor(c);
    });
    hintLabel->setWordWrap(true);
    column->addWidget(hintLabel);
    row->addLayout(column, 1);
    outer->addWidget(box);
}

// The variant for wide windows has no fixed width and shares the row with its neighbour. It stacks
// the picture above the texts, where the mobile one puts them side by side.
CrossPlatformHeaderItemLarge::CrossPlatformHeaderItemLarge(const QString &image, const QString &title,
                                                           const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("crossPlatformHeaderItemLarge"));
    auto *outer = new QVBoxLayout(this);
    // With 12 on both sides and no spacing in the row, two neighbouring cards stand 24 apart.
    outer->setContentsMargins(12, 0, 12, 0);
    auto *box = new PNInkWell;
    box->setSurface(
        [] {
            QColor c = ThemeManager::current().scheme.secondary;
            c.setAlphaF(0.1);
            return c;
        },
        CornerRadii::all(12));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto *picture = new NetworkImage(image, QSize(48, 48));
    picture->setFixedSize(48, 48);
    column->addWidget(picture);
    column->addSpacing(12);
    column->addWidget(
        new StyledLabel(title, [] { return ThemeManager::current().textTheme.bodyLarge.withSize(18).withWeight(700); }));
    auto *hintLabel = new StyledLabel(hint, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.hintColor);
    });
    hintLabel->setWordWrap(true);
    column->addWidget(hintLabel);
    outer->addWidget(box);
}

// The context serves only to find the window size and is not kept. The choice between strip and
// row is made once, here, so a header does not switch when the window is resized later.
CrossPlatformHeader::CrossPlatformHeader(const QWidget *context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("crossPlatformHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 0);
    struct Point
    {
        QString image, title, hint;
    };
    const QList<Point> points{
        {ApiConfigs::getResourceUrl(QStringLiteral("crossplatform_intro1.svg")), S::cross_platform_intro1_title(),
         S::cross_platform_intro1_hint()},
        {ApiConfigs::getResourceUrl(QStringLiteral("crossplatform_intro2.svg")), S::cross_platform_intro2_title(),
         S::cross_platform_intro2_hint()},
    };
    const QSizeF window = Responsive::windowSize(context);
    // Whatever is neither desktop nor tablet gets the scrolling strip; both others share the row
    // of large cards.
    const bool phone = !Responsive::isDesktop(window) && !Responsive::isTablet(window);
    if (phone) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("crossPlatformHeaderScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The strip fills the viewport when it fits and keeps its minimum width when it does not,
        // which is what makes it scroll sideways.
        scroll->setWidgetResizable(true);
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 24, 0);
        row->setSpacing(0);
        // Two cards exactly fill the window: at 390 wide, 390 / 2 - 24 = 171, each widget is 183
        // with its gap, and 2 * 183 plus the 24 at the right is 390. Below 288 the minimum of 120
        // applies and the strip grows wider than the window: at 260 it needs 2 * 132 + 24 = 288
        // and scrolls.
        const int width = qMax(120, int(window.width() / 2 - 24));
        for (const Point &point : points)
            row->addWidget(new CrossPlatformHeaderItemMobile(point.image, point.title, point.hint, width));
        // Takes up the remainder when the width was rounded down, as with an odd window width.
        row->addStretch(1);
        scroll->setWidget(strip);
        // A scroll area does not take the height of its content by itself, so it is fixed here.
        // This has to follow the adding of the cards, as an empty strip would give a hint without
        // them.
        scroll->setFixedHeight(strip->sizeHint().height());
        outer->addWidget(scroll);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        // The equal stretch of 1 gives the cards the same share of the width.
        for (const Point &point : points)
            row->addWidget(new CrossPlatformHeaderItemLarge(point.image, point.title, point.hint), 1);
        outer->addLayout(row);
    }
}

// Sets up only the bar and the empty scroll area; the content follows in showEvent().
CrossPlatformPage::CrossPlatformPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("crossPlatformPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("crossPlatformList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_appBar = new PNAppBar({.title = S::cross_platform_title(), .withDivider = true, .centerTitle = false,
                             .tapScrollToTop = true});
    layout->addWidget(m_appBar);

    layout->addWidget(m_scroll, 1);
}

void CrossPlatformPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The header is added unconditionally, so a non-empty list means the page was built. Showing
    // it again keeps the rows as they are, even if the login or the window size has changed in
    // between.
    if (!m_rows.isEmpty())
        return;
    // Built when first shown: the layout follows the window it is shown in.
    const bool mobile = Responsive::isMobile(Responsive::windowSize(this));
    // The page is passed as the context, not as the parent; the header gets its parent when it is
    // added to the column below.
    m_rows << new CrossPlatformHeader(this);
    if (AccountManager::instance().isLogin()) {
        auto *tile = pageTile(new SettingsItemIcons(QStringLiteral("setting_loginrecord"), false, mobile),
                              S::login_record_manage(), arrowTrailing(),
                              [this] { gotoPage(this, new LoginRecordManagePage); });
        tile->setObjectName(QStringLiteral("crossPlatformLoginRecords"));
        m_rows << framed(tile, 24, 0);
    }
    // This check requires a login too, so the rating row comes after the login records row. That
    // is why it needs only 12 above it, against 24 for the first one.
    if (showAppStoreScore()) {
        auto *tile = pageTile(new SettingsItemIcons(QStringLiteral("setting_star"), true, mobile),
                              S::app_appstore_score(), arrowTrailing(), [] { (void)gotoAppStoreScore(); });
        tile->setObjectName(QStringLiteral("crossPlatformRating"));
        m_rows << framed(tile, 12, 0);
    }
    // Taken just before the heading is appended, so it is the heading's own index: 1 with neither
    // optional row, 2 with one, 3 with both.
    m_headingIndex = int(m_rows.size());
    auto *heading = new StyledLabel(S::cross_platform_platform_group(),
                                    [] { return ThemeManager::current().textTheme.bodySmall; });
    heading->setObjectName(QStringLiteral("crossPlatformHeading"));
    heading->setContentsMargins(16, 24, 0, 8);
    m_rows << heading;
    for (const CrossPlatformItem &item : crossPlatformItems())
        m_rows << editionRow(item, mobile);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // Up to here the rows have no parent; the layout hands them to the body, which then owns them.
    // m_rows keeps plain pointers to them.
    for (QWidget *row : m_rows)
        column->addWidget(row);
    // The body is stretched to the viewport when its content is shorter; this takes the extra
    // height instead of the rows.
    column->addStretch(1);
    // Set last, with the layout already filled: a scroll area expects the layout of its widget to
    // be in place by then. It also takes ownership of the body.
    m_scroll->setWidget(body);
}

