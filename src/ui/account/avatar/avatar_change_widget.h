#pragma once

#include "ui/widget/network_image.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The round avatar picture, loaded by address through the image cache. A new address shows
// nothing until its picture came; a picture of an older address is dropped. Without an address,
// or when its picture cannot be had, it shows a person.
class AvatarView : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarView(int size, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    QString address() const { return m_picture.address(); }
    bool hasPicture() const { return m_picture.hasImage(); }
    bool isFailed() const { return m_picture.isFailed(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_size;
    ViewPicture m_picture;
};

struct AvatarChangeOptions
{
    // The avatar shown at start; none (or empty) shows a new built-in picture and reports it.
    std::optional<QString> avatar;
    // Starts folded: only the avatar with an edit badge, until a tap unfolds it.
    bool startFolded = false;
    // Offers a picture of the device beside the random one: picked, cut to 720 × 720 and
    // uploaded to the object store (for a logged-in user).
    bool withDevicePicture = false;
    // Receives every new avatar address.
    std::function<void(const QString &)> onChange;
};

// The avatar view of the profile forms: the user's round avatar and, unfolded, the credit line
// of the built-in pictures (shown only while one of them is the avatar), a button that picks
// a new random built-in picture and, when offered, one that uploads a picture of the device.
// It never changes the profile on the server: its owner saves what it reports.
class AvatarChangeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarChangeWidget(AvatarChangeOptions options, QWidget *parent = nullptr);

    QString avatar() const { return m_avatar; }
    bool isFolded() const { return m_folded; }
    AvatarView *avatarView() const { return m_view; }
    QWidget *creditLine() const { return m_credit; }
    // Whether the credit line can be seen (it keeps its room when it cannot).
    bool isCreditShown() const;
    QWidget *randomButton() const { return m_random; }
    QWidget *deviceButton() const { return m_device; }
    QWidget *badge() const { return m_badge; }
    // Whether a device picture is going up.
    bool isUploading() const { return m_uploads > 0; }

    // Picks a new random built-in picture, shows it and reports it.
    void changeToRandom();
    // A picture of the device: the upload tips first while their reminder is due, then the
    // picker, the crop page and the upload; the uploaded picture becomes the avatar.
    void changeToDevicePicture();

    // The side of the square cut out of a picked picture.
    static constexpr int kUploadSide = 720;
    // The toast shown while the picture goes up.
    static QString uploadingText();

private:
    QCoro::Task<> _pickAndUpload();
    void setAvatar(const QString &address, bool report);
    void setFolded(bool folded);
    void onAvatarTapped();

    AvatarChangeOptions m_options;
    QString m_avatar;
    bool m_folded;
    AvatarView *m_view;
    QWidget *m_badge;
    QWidget *m_credit;
    QWidget *m_unfoldedPart;
    QWidget *m_random;
    QWidget *m_device = nullptr;
    int m_uploads = 0;
    int m_generation = 0; // of the device pictures started; an older one's end changes nothing
};
