#pragma once

#include "ui/widget/network_image.h"

#include <QImage>
#include <QString>
#include <QWidget>

// The icon of an account, an account type or a bank, 28 × 28: the program's own picture when
// a local path ("assets/icons/…") is given, else the picture at the icon address, else
// nothing. Either picture is fitted into the square.
class AssetIconWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    explicit AssetIconWidget(const QString &iconUrl, const QString &localImage = QString(), QWidget *parent = nullptr);

    QString iconUrl() const { return m_url; }
    QString localImage() const { return m_local; }
    // Whether a picture is shown (the network picture once it has arrived).
    bool hasPicture() const { return m_picture.hasImage(); }
    // Whether the network picture could not be had (a drawn stand-in shows).
    bool isFailed() const { return m_picture.isFailed(); }

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_url;
    QString m_local;
    ViewPicture m_picture;
};

// A square of the size holding the picture at the icon address in a white circle; an empty
// widget of no size when there is no address.
QWidget *buildAssetIcon(int size, const QString &iconUrl);
