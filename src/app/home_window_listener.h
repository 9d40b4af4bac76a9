#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps the window's size in the settings store: every resize stores the new width and height
// (device doubles, logical pixels), and the next start opens at the stored size.
class HomeWindowListener : public QObject
{
    Q_OBJECT
public:
    static inline const QString kWidthKey = QStringLiteral("window_last_w");
    static inline const QString kHeightKey = QStringLiteral("window_last_h");
    static constexpr QSize kDefaultSize{1200, 700};
    static constexpr QSize kMinimumSize{400, 500};

    // Follows the window's resizes while the window lives.
    explicit HomeWindowListener(QWidget *window);

    // Stores the window's current size.
    void onWindowResized();

    // The stored size; 1200 for a width and 700 for a height that is absent or not a usable size.
    static QSize storedSize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
