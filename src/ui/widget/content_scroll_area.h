#pragma once

#include <QScrollArea>

// A vertical scroll area that asks for the full height of its content (so a sheet sized to
// its content shows all of it) and scrolls when it is given less. With expand, it asks for
// as much height as it can get instead.
class ContentScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ContentScrollArea(QWidget *content, bool expand = false, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // A content that changes its size asks its holder to lay the area out again (a sheet sized
    // to its content grows with rows that arrive after it opened).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_expand;
};

// A plain scroll area around a page's body: the page's primary one (tapping the app bar scrolls
// it to the top), no frame, no horizontal scroll bar, the page's background showing through.
QScrollArea *buildPrimaryScrollArea(QWidget *body, const QString &objectName);
// The same area without a body yet (a page that sets and replaces its body later).
QScrollArea *buildPrimaryScrollArea(const QString &objectName);
