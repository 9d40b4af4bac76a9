#pragma once

#include "ui/theme/text_style.h"
#include "ui/theme/theme_data.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// A list row of the theme: the title in the medium body style, and on the right a control
// or a text (size 14 unless another style is given). A tap emits clicked().
class PNListTitle : public QWidget
{
    Q_OBJECT
public:
    PNListTitle(const QString &title, QWidget *trailing, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *trailing() const { return m_trailing; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_title;
    QWidget *m_trailing;
    bool m_pressed = false;
};

struct ListTitleOptions
{
    std::function<void()> onTap;
    std::optional<TextStyle> trailingStyle;
    QWidget *trailingWidget = nullptr; // wins over the trailing text
};

// The program's two looks and the builders kept with them.
namespace AppTheme {
ThemeData build(bool darkMode = false);
PNListTitle *buildListTitle(const QString &title, const QString &trailingText, ListTitleOptions options = {});
} // namespace AppTheme
