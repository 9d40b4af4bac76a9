#pragma once

#include <QColor>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class PNButtonBase;

// The head of a sheet: the title in bold (with the subtitle under it) and a close button
// that closes the sheet, over a divider line.
class SimpleSheetHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SimpleSheetHeaderWidget(const QString &title, const QString &subtitle = QString(),
                                     QWidget *parent = nullptr);
    QWidget *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_close;
};

// A full-width button of a sheet, inset 16 left and right: the text on the colour, asked for
// at every paint (the default button colour of the look when none), corners of 8.
class SimpleSheetConfirmButtonWidget : public QWidget
{
    Q_OBJECT
public:
    SimpleSheetConfirmButtonWidget(const QString &text, std::function<void()> onPressed,
                                   std::function<QColor()> color = {}, QWidget *parent = nullptr);
    PNButtonBase *button() const { return m_button; }

private:
    PNButtonBase *m_button;
};

// The fields of a tips list sheet. The buttons never close the sheet themselves: the
// callbacks do.
struct TipsSheetButtons
{
    std::optional<QString> confirmText; // none: no confirm button (an empty text still gives one)
    QString cancelText;                 // null or empty: no second button
    std::function<void(QWidget *sheet)> onConfirm;
    std::function<void()> onCancel;
};

// A tips list sheet: the header, a gap of 12, and a list that scrolls when the sheet is too
// short, of the items, a gap of 12, the hint-coloured second button, the confirm button and,
// on a desktop computer, 24 of space.
class BaseTipsListSheetBase : public QWidget
{
    Q_OBJECT
public:
    QWidget *confirmButton() const { return m_confirm; }
    QWidget *cancelButton() const { return m_cancel; }
    // The item views in order.
    QList<QWidget *> itemViews() const { return m_items; }

protected:
    BaseTipsListSheetBase(const QString &title, TipsSheetButtons buttons, QWidget *parent);
    // Lays the sheet out with the item views; concrete sheets call it once from their constructor.
    void build(const QList<QWidget *> &items);

private:
    QString m_title;
    TipsSheetButtons m_buttons;
    QList<QWidget *> m_items;
    QWidget *m_confirm = nullptr;
    QWidget *m_cancel = nullptr;
};

// The list sheet over items of type T; buildItem makes the view of item i.
template <typename T> class BaseTipsListSheet : public BaseTipsListSheetBase
{
public:
    const QList<T> &items() const { return m_items; }

protected:
    BaseTipsListSheet(const QString &title, QList<T> items, TipsSheetButtons buttons, QWidget *parent)
        : BaseTipsListSheetBase(title, std::move(buttons), parent), m_items(std::move(items))
    {}
    virtual QWidget *buildItem(qsizetype index, const T &item) = 0;
    void buildItems()
    {
        QList<QWidget *> views;
        for (qsizetype i = 0; i < m_items.size(); ++i)
            views << buildItem(i, m_items[i]);
        build(views);
    }

private:
    QList<T> m_items;
};

// Numbered tips: a filled circle with the number (index + 1) before each text.
class IndexTipsListSheet : public BaseTipsListSheet<QVariant>
{
public:
    IndexTipsListSheet(const QString &title, const QList<QVariant> &items, TipsSheetButtons buttons,
                       QWidget *parent = nullptr);
    IndexTipsListSheet(const QString &title, const QStringList &items, TipsSheetButtons buttons,
                       QWidget *parent = nullptr);

protected:
    QWidget *buildItem(qsizetype index, const QVariant &item) override;
};

// A tip of a tile sheet: its SVG icon on the resource server (may be null), title and explanation.
struct TileItem
{
    QString title;
    QString subtitle;
    QString iconUrl;
};

// Tips with an icon, a title and an explanation.
class TileTipsListSheet : public BaseTipsListSheet<TileItem>
{
public:
    TileTipsListSheet(const QString &title, const QList<TileItem> &items, TipsSheetButtons buttons,
                      QWidget *parent = nullptr);

protected:
    QWidget *buildItem(qsizetype index, const TileItem &item) override;
};

// One message under a header, with one full-width button (and 24 of space on desktops).
class SimpleTipsSheet : public QWidget
{
    Q_OBJECT
public:
    SimpleTipsSheet(const QString &title, const QString &message, const QString &confirmText,
                    std::function<void(QWidget *sheet)> onConfirm, QWidget *parent = nullptr);
};
