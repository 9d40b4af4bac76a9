#pragma once

#include "core/bean/billlist/month_bill_list.h"
#include "ui/base/base_state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NetworkCoverImage;
class QPushButton;

// The home page's header card: the month's balance, income and spend over the cover picture
// (darkened by the look's image overlay), or over the plain card colour for a plain cover, in
// a card of the header ratio with corners of 12, 12 below what stands above it; at the top
// right, for a logged-in user, a chip with the current book's name. In preview mode (the book
// form's cover preview) the card shows the picture only.
//
// The card follows "book.submit" and "book.switch": a new name or cover of the current book, and
// another current book, show at once.
class MainHeaderWidget : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // Width to height of the card (347 / 140).
    static constexpr double kRatio = 2.4785714285714286;
    static constexpr int kTopGap = 12;
    static constexpr qreal kRadius = 12;

    MainHeaderWidget(MonthBillList monthBillList, std::optional<QString> cover = std::nullopt, bool preview = false,
                     QWidget *parent = nullptr);
    ~MainHeaderWidget() override;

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

    // What a tap on the book chip does (the home page opens the book list); outside preview
    // mode only.
    void setOnBookChip(std::function<void()> onTap) { m_onBookChip = std::move(onTap); }

    // The texts the card shows: the balance value, and the bottom line of income and spend.
    QString balanceText() const;
    QString stripText() const;

    // The picture view, null for a plain cover.
    NetworkCoverImage *picture() const { return m_picture; }
    // The layer of the texts over the card; null in preview mode.
    QWidget *figures() const { return m_figures; }
    // The book chip; null in preview mode, hidden with nobody logged in.
    QPushButton *bookChip() const { return m_chip; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    EventMap initEventBus() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refreshTexts();
    void placeChildren();
    QRect cardRect() const;
    void paintFigures(QPainter &p, const QRect &card) const;

    MonthBillList m_monthBillList;
    std::optional<QString> m_cover;
    bool m_preview;
    NetworkCoverImage *m_picture = nullptr;
    QWidget *m_figures = nullptr;
    QPushButton *m_chip = nullptr;
    std::function<void()> m_onBookChip;
};
