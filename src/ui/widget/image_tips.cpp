/*
 * Tells the user why a picture could not be fetched, shows the content rules before an upload and
 * runs the device picker. The two permission functions choose between a dialog and a toast by
 * operating system; pickDevicePicture calls the image one itself when the picker fails, so its
 * caller only has to handle an empty result. A picked file's path goes into the caller's
 * TemporaryFiles, whose destructor deletes the file. The sheet hands back nothing but the confirm
 * callback, which runs after the sheet has been told to close.
 */
#include "ui/widget/image_tips.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "core/utils/app_paths.h"
#include "platform/device_info.h"
#include "platform/gui/image_picker.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
void permissionDialog(const QWidget *context, const QString &message)
{
    showDialogReact(context, S::common_tips(), message, {.confirmText = S::common_i_see(), .withCancel = false});
}
} // namespace

// Android and iOS are tested before isPCDevice(), so each gets the dialog with its own text and
// the remaining systems fall through to a toast, which needs no context.
void onNoImagePermission(const QWidget *context)
{
    const OsKind os = DeviceInfo::instance().os();
    if (os == OsKind::Android)
        permissionDialog(context, S::permission_storage_desc_android());
    else if (os == OsKind::IOS)
        permissionDialog(context, S::permission_image_desc_ios());
    else if (DeviceUtils::isPCDevice())
        toast(QStringLiteral("图片选择失败"));
    else
        toast(S::permission_toast());
}

void onNoCameraPermission(const QWidget *context)
{
    const OsKind os = DeviceInfo::instance().os();
    if (os == OsKind::Android)
        permissionDialog(context, S::permission_camera_desc_android());
    else if (os == OsKind::IOS)
        permissionDialog(context, S::permission_camera_desc_ios());
    else
        toast(S::permission_toast());
}

UploadImageTipsSheet::UploadImageTipsSheet(std::function<void()> onConfirm, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(SvgPicture::asset(QStringLiteral("assets/guide/upload_tips.svg"), QSize(0, 120)), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);

    // The rules, a blank and the underlined link; plain texts escaped into one paragraph.
    auto *paragraph = new PNInkWell;
    paragraph->setObjectName(QStringLiteral("pnUploadTipsParagraph"));
    auto *paragraphLayout = new QVBoxLayout(paragraph);
    paragraphLayout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel;
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // With no text interaction the label leaves the mouse to the paragraph around it, so a tap
    // anywhere on the text reaches the onTap set below; the underlined words are only a look.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    // The label renders rich text, so both translated strings are escaped: a less-than sign or an
    // ampersand in them shows as itself, and only the underline written here acts as markup.
    text->setText(S::upload_image_tips().toHtmlEscaped() + QStringLiteral(" <u>") +
                  S::common_see_more().toHtmlEscaped() + QStringLiteral("</u>"));
    applyTextStyle(text, [] {
        TextStyle style = ThemeManager::current().textTheme.bodyMedium;
        if (const auto weight = FontConfigs::getFontWeightForSpan())
            style.weight = *weight;
        return style;
    });
    paragraphLayout->addWidget(text);
    paragraph->setOnTap([this] { openWebPage(this, QString(), QString::fromUtf8(BuildSettings::imagePolicyUrl)); });
    column->addWidget(paragraph);
    m_paragraph = paragraph;
    column->addSpacing(24);

    auto *confirm = new PNButtonBase;
    confirm->setObjectName(QStringLiteral("pnUploadTipsConfirm"));
    confirm->setSurface([] { return ThemeManager::current().elevatedButtonBackground; }, 4);
    confirm->setVeilColor([] { return ThemeManager::current().elevatedButtonForeground; });
    confirm->setMinimumButtonSize(QSize(0, 40));
    confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    confirm->addLabel(S::common_i_see(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.elevatedButtonForeground);
    });
    // The sheet is closed before onConfirm runs, so what the callback opens comes after the sheet
    // and not on top of it. An empty callback just closes.
    confirm->setOnPressed([this, onConfirm = std::move(onConfirm)] {
        closeRoute(this);
        if (onConfirm)
            onConfirm();
    });
    column->addWidget(confirm);
    m_confirm = confirm;
    column->addSpacing(8);

    auto *cancel = new PNSecondaryButton({.text = S::common_cancel(), .onPressed = [this] { closeRoute(this); }});
    cancel->setObjectName(QStringLiteral("pnUploadTipsCancel"));
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(cancel);
    m_cancel = cancel;
}

TemporaryFiles::~TemporaryFiles()
{
    // Empty paths and files already gone are skipped, so a path listed twice is harmless. A failed
    // removal is only logged. A picture that must outlive the procedure has to be copied elsewhere
    // before this runs.
    for (const QString &path : std::as_const(paths)) {
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            qWarning().noquote() << "========= a temporary picture could not be removed";
    }
}

QCoro::Task<std::optional<QString>> pickDevicePicture(QWidget *context, TemporaryFiles &temporary, QString what)
{
    // The context can be destroyed while the picker is open, so after the co_await only the guard
    // is used. The caller must keep `temporary` alive until the task ends, since it is held by
    // reference.
    QPointer<QWidget> guard(context);
    const ImagePickResult picked =
        co_await ImagePicker::instance().pickImage(context, QDir(AppPaths::cacheDir()).filePath(QStringLiteral("picked")));
    if (picked.status == ImagePickResult::Status::Picked) {
        // Recorded before returning, so the file is cleaned up even when the caller gives up right
        // after.
        temporary.paths << picked.path;
        co_return picked.path;
    }
    if (picked.status == ImagePickResult::Status::Failed) {
        qWarning().noquote() << "=========" << what << "picking a picture failed:" << picked.error;
        if (guard)
            onNoImagePermission(guard);
    }
    // A cancelled pick arrives here without a message; a failed one has been logged above.
    co_return std::nullopt;
}
