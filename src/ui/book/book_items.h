#pragma once

#include "core/bean/book.h"
#include "core/bean/book_member.h"

#include <QWidget>

#include <functional>

class CircleImage;
class NetworkCoverImage;
class PNButtonBase;
class PNListTile;
class PNRadio;

// A book as a row of the book chooser: the cover as a small rounded square (light grey for a
// plain cover), the name, the hidden and member line when there is one, and a radio mark that
// is checked for the selected book. Choosing the row or its mark calls onChoose with the book,
// except for the checked row, which does nothing.
class BookItemForChooseWidget : public QWidget
{
    Q_OBJECT
public:
    BookItemForChooseWidget(Book book, bool selected, std::function<void(const Book &)> onChoose,
                            QWidget *parent = nullptr);

    const Book &book() const { return m_book; }
    bool isSelected() const { return m_selected; }
    PNListTile *tile() const { return m_tile; }
    PNRadio *radio() const { return m_radio; }
    // The cover view: an image, or the plain grey square.
    QWidget *coverView() const { return m_cover; }

private:
    void _onChoose(const Book &book);

    Book m_book;
    bool m_selected;
    std::function<void(const Book &)> m_onChoose;
    PNListTile *m_tile;
    PNRadio *m_radio;
    QWidget *m_cover;
};

struct BookItemOptions
{
    bool selected = false;
    std::function<void(const Book &)> onTap;
    std::function<void(const Book &)> onMore; // none: no more button
    bool largeCorners = false;
    bool checkAtCenterRight = false; // else at the bottom right corner
    bool freeSelection = false;      // no tap guards (filters of several books)
};

// A book as a cover card: the cover picture (none for a plain cover) under a dark tint, the
// name (and for a shared book the member count) in the middle, a darker tint and a check mark
// when selected, and the more button at the top right when there is a more callback. A tap on
// the card passes the tap guards (BookUi::checkTap) before it calls onTap.
class BookItemWidget : public QWidget
{
    Q_OBJECT
public:
    BookItemWidget(Book book, BookItemOptions options, QWidget *parent = nullptr);

    const Book &book() const { return m_book; }
    const BookItemOptions &options() const { return m_options; }
    // Null for a plain cover.
    NetworkCoverImage *coverImage() const { return m_coverImage; }
    QWidget *nameView() const { return m_nameView; }
    // Null without a more callback.
    PNButtonBase *moreButton() const { return m_more; }
    // Null unless selected.
    QWidget *checkMark() const { return m_check; }
    // The colour of the card's texts and icons: white over a picture, else the look's large
    // body text colour.
    QColor textColor() const;
    // What a tap on the card does.
    void onCardTap();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *_buildNameView();
    void placeLayers();

    Book m_book;
    BookItemOptions m_options;
    bool m_pure;
    NetworkCoverImage *m_coverImage = nullptr;
    QWidget *m_tint = nullptr;
    QWidget *m_nameView = nullptr;
    QWidget *m_selectedTint = nullptr;
    PNButtonBase *m_more = nullptr;
    QWidget *m_check = nullptr;
    bool m_pressed = false;
};

// A member of a shared book as a cell of the member filter: the round avatar (64, smaller in a
// narrower cell so that it stays whole), darkened with a white check when selected, and the name
// under it. A tap anywhere calls onTap.
class BookMemberForChoose : public QWidget
{
    Q_OBJECT
public:
    BookMemberForChoose(BookMember member, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    const BookMember &member() const { return m_member; }
    bool isSelected() const { return m_selected; }
    CircleImage *avatar() const { return m_avatar; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BookMember m_member;
    bool m_selected;
    std::function<void()> m_onTap;
    CircleImage *m_avatar;
    QWidget *m_veil = nullptr;
    bool m_pressed = false;
};
