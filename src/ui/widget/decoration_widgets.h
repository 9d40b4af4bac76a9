#pragma once

#include "ui/widget/network_image.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;

// The trailing arrow of option rows: a right-pointing chevron (or the given icon) 20 high.
class ArrowIndicator : public QWidget
{
    Q_OBJECT
public:
    // An invalid colour follows the theme's hint colour.
    explicit ArrowIndicator(const QColor &color = QColor(), const QIcon &icon = QIcon(), QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QIcon m_icon;
};

// A circle of a background colour holding, at 0.6 of its size, an icon in the colour, or
// a placeholder text when there is no picture address, or the picture at the address
// tinted in the colour once the image cache has given it (or setImage). As an avatar the picture fills
// the circle instead. A picture that cannot be had gives way to the placeholder text, or
// without one to the picture sign in the colour; an avatar without a picture shows a person.
class CircleImage : public QWidget
{
    Q_OBJECT
public:
    enum class Content { Icon, Placeholder, Picture };

    CircleImage(int size, const QColor &background, const QString &imageUrl, const QColor &color,
                const QIcon &icon = QIcon(), const QString &placeholder = QString(), QWidget *parent = nullptr);

    Content content() const;
    QString imageUrl() const { return m_url; }
    QString placeholder() const { return m_placeholder; }
    void setImage(const QImage &image);
    void setAvatar(bool avatar);
    // Whether the picture at the address has come, or could not be had.
    bool hasPicture() const { return m_picture.hasImage(); }
    bool isFailed() const { return m_picture.isFailed(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QColor m_background;
    QString m_url;
    QColor m_color;
    QIcon m_icon;
    QString m_placeholder;
    ViewPicture m_picture;
    bool m_avatar = false;
};

// A thin bar 4 high showing a fraction from 0 to 1.
class LinearPercentView : public QWidget
{
    Q_OBJECT
public:
    // An invalid colour follows the theme's accent.
    explicit LinearPercentView(qreal fraction, const QColor &color = QColor(), QWidget *parent = nullptr);
    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction;
    QColor m_color;
};

// The round add button, elevated, in the accent colour.
class PNFabButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PNFabButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A box with the padding holding the text (or "暂无数据" when there is none) centred in the
// hint style: the empty state of lists.
QWidget *buildDefaultEmpty(const QMargins &padding = QMargins(), const QString &text = QString());
// The heading of simple bottom sheets: the app bar's title style, padded 16 all round.
QLabel *buildSheetTitle(const QString &title);
QWidget *buildArrowIndicator(const QColor &color = QColor(), const QIcon &icon = QIcon());
CircleImage *buildCircleImage(int size, const QColor &background, const QString &imageUrl, const QColor &color,
                              const QIcon &icon = QIcon(), const QString &placeholder = QString());
// A circle avatar of radius 40 filled with the picture at the address.
CircleImage *buildAvatarLayout(const QString &imageUrl);
PNFabButton *buildFabButton(std::function<void()> onTap, const QString &tooltip);
LinearPercentView *buildLinearPercentView(qreal fraction, const QColor &color = QColor());
