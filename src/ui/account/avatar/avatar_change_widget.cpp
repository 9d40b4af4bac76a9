/*
 * Shows a round avatar and replaces it with a random built-in picture or with one picked, cropped
 * and uploaded from the device. Both ways end in setAvatar, which updates the view and the credit
 * line and tells the owner. The device way is a coroutine that suspends at each step, so the
 * widget may be gone, its page closed or another picture chosen when it resumes. m_generation is
 * the shared counter that settles the last case: each new choice raises it, and an upload with an
 * older number is dropped.
 */
#include "ui/account/avatar/avatar_change_widget.h"

#include "core/account/account_manager.h"
#include "core/kv/throttle.h"
#include "core/network/object_upload.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/base/base.h"
#include "ui/common/local_file_cache_manager.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/image_tips.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <QtMath>

namespace {
constexpr int kAvatarSize = 80; // a circle of radius 40
constexpr int kBadgeIcon = 16;
constexpr int kBadgePadding = 4;
constexpr int kCreditIcon = 16;

// Shared by the credit's icon and its text, so that the two match in every theme.
QColor creditColor()
{
    return withOpacity(ThemeManager::current().textTheme.bodySmall.color, 0.8);
}

// The black round badge with the white edit icon of a folded view.
class EditBadge : public QWidget
{
public:
    explicit EditBadge(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("avatarEditBadge"));
        setFixedSize(kBadgeIcon + 2 * kBadgePadding, kBadgeIcon + 2 * kBadgePadding);
        // The badge lies over the avatar's corner; letting the mouse through sends a tap there to
        // the avatar view below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The side is 16 + 2 * 4 = 24, so the radius of 32 is capped at half the side and the
        // shape is a full circle.
        p.drawRoundedRect(QRectF(rect()), 32, 32);
        const QRect icon(kBadgePadding, kBadgePadding, kBadgeIcon, kBadgeIcon);
        p.drawPixmap(icon, tintedPixmap(PNIcons::asset(QStringLiteral("assets/icons/edit.svg")), icon.size(),
                                        devicePixelRatioF(), Qt::white));
    }
};
} // namespace

AvatarView::AvatarView(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("avatarView"));
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
}

void AvatarView::setAddress(const QString &address)
{
    // The same address is not loaded twice. isAsked lets the first call through even if its
    // address is empty like that of a fresh picture.
    if (m_picture.isAsked() && address == m_picture.address())
        return;
    const int px = qCeil(Responsive::getPixelSize(this, m_size));
    m_picture.load(this, address, QSize(px, px));
}

void AvatarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // This ground shows while the picture is loading and through its transparent parts; the person
    // is drawn only after a failure.
    p.fillPath(circle, ThemeManager::current().scaffoldBackgroundColor);
    p.setClipPath(circle);
    if (!m_picture.hasImage()) {
        if (m_picture.isFailed()) {
            p.fillPath(circle, placeholderGround());
            paintPersonSign(p, QRectF(rect()), placeholderColor());
        }
        return;
    }
    const QImage scaled = m_picture.image().scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                   Qt::SmoothTransformation);
    p.drawImage(rect(), scaled);
}

void AvatarView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget is no tap, so dragging away cancels it. The test uses the
    // square, so the corners beyond the drawn circle count too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// m_folded reads m_options and not the parameter, which has been moved from by then. That relies
// on m_options being declared before m_folded in the class.
AvatarChangeWidget::AvatarChangeWidget(AvatarChangeOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_folded(m_options.startFolded),
      m_view(new AvatarView(kAvatarSize)), m_badge(nullptr), m_credit(new QWidget), m_unfoldedPart(new QWidget),
      m_random(nullptr)
{
    setObjectName(QStringLiteral("avatarChangeWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The avatar, with the badge at its bottom right while folded.
    auto *square = new QWidget;
    square->setFixedSize(kAvatarSize, kAvatarSize);
    m_view->setParent(square);
    // Created after the view is put into the square, so the badge is stacked above it. With sides
    // of 80 and 24 it moves to (56, 56).
    m_badge = new EditBadge(square);
    m_badge->move(kAvatarSize - m_badge->width(), kAvatarSize - m_badge->height());
    column->addWidget(square, 0, Qt::AlignHCenter);
    connect(m_view, &AvatarView::tapped, this, &AvatarChangeWidget::onAvatarTapped);

    auto *unfolded = new QVBoxLayout(m_unfoldedPart);
    unfolded->setContentsMargins(0, 4, 0, 0);
    unfolded->setSpacing(12);

    m_credit->setObjectName(QStringLiteral("avatarCredit"));
    auto *credit = new QHBoxLayout(m_credit);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->setSpacing(4);
    credit->addWidget(new PNIconView(PNIcons::asset(QStringLiteral("assets/icons/credit.svg")), kCreditIcon,
                                     [] { return creditColor(); }));
    auto *creditText = new QLabel(QString::fromUtf8(BuildSettings::avatarCreditText));
    creditText->setObjectName(QStringLiteral("avatarCreditText"));
    creditText->setTextFormat(Qt::PlainText);
    applyTextStyle(creditText, [] { return ThemeManager::current().textTheme.bodySmall.withColor(creditColor()); });
    credit->addWidget(creditText);
    // The hidden credit line keeps its height, so the buttons below do not jump when the avatar
    // changes between a built-in and an uploaded picture.
    QSizePolicy keepRoom = m_credit->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_credit->setSizePolicy(keepRoom);
    unfolded->addWidget(m_credit, 0, Qt::AlignHCenter);

    auto *icon = new PNIconView(PNIcons::refresh(), 18, [] { return ThemeManager::current().scheme.secondary; });
    auto *random = PNSecondaryButton::createSmall([this] { changeToRandom(); }, icon);
    random->setObjectName(QStringLiteral("avatarRandomButton"));
    m_random = random;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(random);
    if (m_options.withDevicePicture) {
        auto *camera = new PNIconView(PNIcons::asset(QStringLiteral("assets/icons/camera.svg")), 18,
                                      [] { return ThemeManager::current().scheme.secondary; });
        auto *device = PNSecondaryButton::createSmall([this] { changeToDevicePicture(); }, camera);
        device->setObjectName(QStringLiteral("avatarDeviceButton"));
        m_device = device;
        buttons->addWidget(device);
    }
    buttons->addStretch();
    unfolded->addLayout(buttons);
    column->addWidget(m_unfoldedPart);

    const QString start = m_options.avatar.value_or(QString());
    // A random start picture is reported from inside this constructor, so onChange must not rely
    // on the owner already holding the pointer to this widget. A given avatar is not reported, as
    // the owner supplied it.
    if (start.isEmpty())
        setAvatar(RandomAvatarGenerator::getRandomImageKey(), true);
    else
        setAvatar(start, false);
    setFolded(m_folded);
}

bool AvatarChangeWidget::isCreditShown() const
{
    return !m_folded && m_credit->isVisibleTo(this);
}

void AvatarChangeWidget::changeToRandom()
{
    ++m_generation; // a device picture still on its way no longer replaces this one
    setAvatar(RandomAvatarGenerator::getRandomImageKey(), true);
}

QString AvatarChangeWidget::uploadingText()
{
    return QStringLiteral("上传头像...");
}

void AvatarChangeWidget::changeToDevicePicture()
{
    if (!isExpired(ThrottleKeys::showUploadTips, ThrottleIntervals::showUploadTips)) {
        _pickAndUpload();
        return;
    }
    // The sheet's callback may find this widget gone; the acknowledgement is then still recorded,
    // but no picker opens.
    QPointer<AvatarChangeWidget> self(this);
    auto *tips = new UploadImageTipsSheet([self] {
        // Acknowledged: the reminder rests for its interval.
        recordExpire(ThrottleKeys::showUploadTips);
        if (self)
            self->_pickAndUpload();
    });
    showSheet(this, tips);
}

QCoro::Task<> AvatarChangeWidget::_pickAndUpload()
{
    QPointer<AvatarChangeWidget> guard(this);
    // Taken before the picker opens, so even a run cancelled there outdates earlier uploads. For
    // example, run 1 is uploading when a random picture raises the counter to 2; run 1 then finds
    // 1 != 2 and leaves the avatar alone.
    const int generation = ++m_generation;
    // A local of the coroutine, so the list of files lasts past the upload and the caching, which
    // both read the cropped file.
    TemporaryFiles temporary;
    // A closed page is deleted later; until then an upload ending must not count as a choice.
    const QPointer<Route> route = Route::of(this);
    // Tells a route that has been destroyed from one that never existed: the pointer is null in
    // both cases, but only the first counts as closed.
    const bool onRoute = route;
    const auto routeClosed = [&route, onRoute] { return onRoute && (!route || !route->isOpen()); };

    const std::optional<QString> picked = co_await pickDevicePicture(this, temporary, QStringLiteral("avatar:"));
    if (!guard || !picked)
        co_return;

    const ImageCropPage::Result cropped = co_await ImageCropPage::crop(this, *picked, kUploadSide, kUploadSide);
    // Listed before the widget is checked, so the cropped file is recorded even when the widget is
    // gone.
    if (cropped)
        temporary.paths << *cropped;
    if (!guard || !cropped)
        co_return;

    // A count and not a flag, because a second run can start while the first is still uploading.
    ++m_uploads;
    toast(uploadingText());
    const std::optional<QString> key = co_await ObjectUpload::uploadFile(AccountManager::instance().userId(),
                                                                         UploadFileKind::AvatarOrCover, *cropped);
    if (!guard)
        co_return;
    // Counted down before the checks below, so a failed or outdated upload also ends isUploading.
    // It touches a member and therefore has to come after the guard.
    --m_uploads;
    if (!key || generation != m_generation || routeClosed())
        co_return;

    // The new avatar, shown from the cache without a download.
    const QString address = RandomAvatarGenerator::assembleUploadUserAvatar(*key);
    // The file is cached under the final address before setAvatar asks for that address. A failure
    // is only logged, and the avatar is still set.
    LocalFileCacheManager cache;
    const bool cached = co_await cache.cacheImage(*cropped, address);
    if (!cached)
        qWarning().noquote() << "========= avatar: the uploaded picture could not be cached";
    // Caching suspended the coroutine once more, so the earlier checks may no longer hold.
    if (!guard || generation != m_generation || routeClosed())
        co_return;
    setAvatar(address, true);
}

void AvatarChangeWidget::setAvatar(const QString &address, bool report)
{
    m_avatar = address;
    m_view->setAddress(address);
    m_credit->setVisible(RandomAvatarGenerator::isRandomAvatar(address));
    // Called last, so an owner that reads avatar() in onChange gets the new address. Calling an
    // empty std::function would throw, hence the test.
    if (report && m_options.onChange)
        m_options.onChange(address);
}

void AvatarChangeWidget::setFolded(bool folded)
{
    m_folded = folded;
    m_badge->setVisible(folded);
    m_unfoldedPart->setVisible(!folded);
}

void AvatarChangeWidget::onAvatarTapped()
{
    // Only a view that started folded folds again; one that started unfolded ignores taps.
    if (m_folded)
        setFolded(false);
    else if (m_options.startFolded)
        setFolded(true);
}
