#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The round avatar picture, loaded by address through the image cache. A new address shows
// nothing until its picture came; a picture of an older address is dropped.
class AvatarView : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarView(int size, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    QString address() const { return m_address; }
    bool hasPicture() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_size;
    QString m_address;
    QImage m_image;
};

struct AvatarChangeOptions
{
    // The avatar shown at start; none (or empty) shows a new built-in picture and reports it.
    std::optional<QString> avatar;
    // Starts folded: only the avatar with an edit badge, until a tap unfolds it.
    bool startFolded = false;
    // Receives every new avatar address.
    std::function<void(const QString &)> onChange;
};

// The avatar view of the profile forms: the user's round avatar and, unfolded, the credit line
// of the built-in pictures (shown only while one of them is the avatar) and a button that picks
// a new random built-in picture. It never talks to the server: its owner saves what it reports.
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
    QWidget *badge() const { return m_badge; }

    // Picks a new random built-in picture, shows it and reports it.
    void changeToRandom();

private:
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
};
