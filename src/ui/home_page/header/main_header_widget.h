#pragma once

#include "core/bean/billlist/month_bill_list.h"

#include <QString>
#include <QWidget>

#include <optional>

class NetworkCoverImage;

// The home page's header card: the cover picture (darkened by the look's image overlay), or
// the plain card colour for a plain cover, in a card of the header ratio with corners of 12,
// 12 below what stands above it. In preview mode (the book form's cover preview) the card
// shows the picture only. The month's figures and the book chip over the card belong to the
// home page's month list and come with it.
class MainHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    // Width to height of the card (347 / 140).
    static constexpr double kRatio = 2.4785714285714286;
    static constexpr int kTopGap = 12;
    static constexpr qreal kRadius = 12;

    MainHeaderWidget(MonthBillList monthBillList, std::optional<QString> cover = std::nullopt, bool preview = false,
                     QWidget *parent = nullptr);

    const MonthBillList &monthBillList() const { return m_monthBillList; }
    bool isPreview() const { return m_preview; }

    // The cover the card was given or last set (the book form saves it); none when not set.
    const std::optional<QString> &cover() const { return m_cover; }
    // Sets a new cover and shows it; a picture still loading for the old one is dropped.
    void setCover(const QString &cover);

    // The address the card shows: with nobody logged in the built-in default header picture;
    // otherwise the set cover, else the user's default header picture without a current book,
    // else the current book's cover.
    QString coverAddress() const;
    // Whether an address is a picture (neither empty, "-" nor "--").
    static bool isPictureCover(const QString &address);
    // The built-in header picture shown with nobody logged in (a build setting).
    static QString defaultHeaderImage();

    // The picture view, null for a plain cover.
    NetworkCoverImage *picture() const { return m_picture; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QRect cardRect() const;

    MonthBillList m_monthBillList;
    std::optional<QString> m_cover;
    bool m_preview;
    NetworkCoverImage *m_picture = nullptr;
};
