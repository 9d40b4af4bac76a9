#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class PNAppBar;
class QScrollArea;

// One system's edition: its icon on the resource host, its name, an address to open or a
// message to show, and whether its row shows on the running system.
struct CrossPlatformItem
{
    QString icon;
    QString name;
    QString link;
    bool shown = true;

    // The icon's address on the resource host.
    QString getIcon() const;
    // Whether the link is an address to open rather than a message.
    bool isWebLink() const;
};

// The editions in list order, with the shown flags of the running system.
QList<CrossPlatformItem> crossPlatformItems();

// The settings page's card: an illustration of the editions, "全平台通用" and the system's hint;
// a tap opens the cross-platform page.
class CrossPlatformWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CrossPlatformWidget(QWidget *parent = nullptr);
    // The card's hint on the running system.
    static QString hintText();
};

// A selling point of the header: its picture, title and hint, in the phone form or the large
// form of wider windows.
class CrossPlatformHeaderItemMobile : public QWidget
{
    Q_OBJECT
public:
    CrossPlatformHeaderItemMobile(const QString &image, const QString &title, const QString &hint, int width,
                                  QWidget *parent = nullptr);
};

class CrossPlatformHeaderItemLarge : public QWidget
{
    Q_OBJECT
public:
    CrossPlatformHeaderItemLarge(const QString &image, const QString &title, const QString &hint,
                                 QWidget *parent = nullptr);
};

// The page's header: the two selling points, side by side on wider windows, in a row that
// scrolls sideways on phones. context: a widget of the window it is shown in.
class CrossPlatformHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CrossPlatformHeader(const QWidget *context, QWidget *parent = nullptr);
};

// The editions of the program: the header, the login-devices row for a logged-in user, the
// rating row where it is offered, the heading and one row per edition shown on this system.
// An edition's address opens in the browser; any other link is shown as a message for 3 s.
class CrossPlatformPage : public QWidget
{
    Q_OBJECT
public:
    explicit CrossPlatformPage(QWidget *parent = nullptr);

    PNAppBar *appBar() const { return m_appBar; }
    // The list's rows in order (edition rows that are not shown included, as empty boxes).
    const QList<QWidget *> &rows() const { return m_rows; }
    // The index of the heading row.
    int headingIndex() const { return m_headingIndex; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PNAppBar *m_appBar;
    QScrollArea *m_scroll;
    QList<QWidget *> m_rows;
    int m_headingIndex = 0;
};
