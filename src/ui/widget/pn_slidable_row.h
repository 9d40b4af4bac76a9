#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class QVariantAnimation;

// One action of a row's action pane.
struct SlideAction
{
    QString label;
    QColor color; // background of the action in the pane
    std::function<void()> onTap;
};

// A list row with actions behind it, the desktop form of a swipe: dragging the row to the
// left with the mouse reveals the action pane (extentRatio of the row's width) and it snaps
// open past half of the pane, closed otherwise; a right click (or the menu key) opens the
// same actions as a context menu. An action closes the pane and then runs. A drag never
// counts as a tap of the row's content.
class PNSlidableRow : public QWidget
{
    Q_OBJECT
public:
    PNSlidableRow(QWidget *content, QList<SlideAction> actions, qreal extentRatio, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_offset < 0; }
    void open();
    void close();
    // Sets the content's offset (0 closed, -pane width fully open) without animation.
    void setOffset(int offset);
    int offset() const { return m_offset; }
    int paneWidth() const;
    // The context menu as it is built for a right click (tests).
    QMenu *buildMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutChildren();
    void animateTo(int offset);
    void runAction(int index);
    void watch(QObject *object);

    QWidget *m_content;
    QList<SlideAction> m_actions;
    qreal m_extentRatio;
    QList<QWidget *> m_buttons;
    int m_offset = 0;
    QPoint m_pressPos;
    int m_pressOffset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointer<QVariantAnimation> m_animation;
};
