#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

// Which home page the "bills" key shows on the right: the desktop home from 1100 wide and,
// in landscape, from 500; the tablet home below 1100 in portrait and below 500 in landscape;
// none in a phone window in portrait (the phone home has no right side).
enum class BillsPageKind { Desktop, Tablet, None };
BillsPageKind billsPageKind(const QSizeF &window);

// The "bills" page of the right side: the desktop or the tablet home page, chosen anew
// whenever the window's size changes which one it is.
class MainRightSide : public QWidget
{
    Q_OBJECT
public:
    explicit MainRightSide(QWidget *parent = nullptr);

    BillsPageKind kind() const { return m_kind; }
    // The page shown, or null.
    QWidget *page() const { return m_page; }

private:
    void follow(const QSizeF &window);

    BillsPageKind m_kind = BillsPageKind::None;
    QPointer<QWidget> m_page;
    bool m_followed = false;
};

// The right side of the tablet and desktop arrangements: the page of a navigation key,
// clipped to its area. It is built anew when the key changes.
class MainRightContentDelegate : public QWidget
{
    Q_OBJECT
public:
    explicit MainRightContentDelegate(const QString &key, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    QWidget *page() const { return m_page; }

private:
    QString m_key;
    QWidget *m_page = nullptr;
};
