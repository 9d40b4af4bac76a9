#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// What the user is told when picking a picture failed: on Android and iOS a dialog naming
// the permission to switch on, on desktops the toast "图片选择失败", elsewhere
// "获取权限失败". The caller has logged the error.
void onNoImagePermission(const QWidget *context);
// The same for a failed camera capture (desktops get "获取权限失败").
void onNoCameraPermission(const QWidget *context);

// Files a procedure made for itself (picked and cropped copies), removed when it ends,
// however it ends.
struct TemporaryFiles
{
    QStringList paths;
    TemporaryFiles() = default;
    TemporaryFiles(const TemporaryFiles &) = delete;
    TemporaryFiles &operator=(const TemporaryFiles &) = delete;
    ~TemporaryFiles();
};

// One picture from the device's picker, copied into the cache folder and recorded in
// `temporary`. None when the user cancelled or picking failed; a failure is logged under
// `what` and the user told (onNoImagePermission) while `context` lives.
QCoro::Task<std::optional<QString>> pickDevicePicture(QWidget *context, TemporaryFiles &temporary, QString what);

// The reminder of the content rules shown before an image picker opens: the picture, the
// rules with a link to the image-policy page (a tap on the paragraph opens it), a button that
// closes the sheet and then runs onConfirm, and a cancel button that only closes it.
class UploadImageTipsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit UploadImageTipsSheet(std::function<void()> onConfirm, QWidget *parent = nullptr);

    QWidget *paragraph() const { return m_paragraph; }
    QWidget *confirmButton() const { return m_confirm; }
    QWidget *cancelButton() const { return m_cancel; }

private:
    QWidget *m_paragraph;
    QWidget *m_confirm;
    QWidget *m_cancel;
};
