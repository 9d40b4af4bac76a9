#pragma once

#include "ui/theme/text_style.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QHBoxLayout;

struct PNAppBarOptions
{
    QWidget *leading = nullptr;
    // When set, replaces leading by an icon that closes the page.
    QIcon leadingIcon;
    // When set, the icon runs it instead of closing the page (a page that asks first).
    std::function<void()> onClose;
    // With no leading view, a back button is shown when the bar's page can be closed.
    bool automaticallyImplyLeading = true;
    // When set (and no leading view is given), a back button that runs it instead of closing
    // the page, shown whether the page can be closed or not.
    std::function<void()> onBack;
    // When set, the back button implied where the page can be closed runs it instead of
    // closing the page (a page that asks first).
    std::function<void()> onImpliedBack;
    QString title;
    QWidget *titleWidget = nullptr; // instead of the title text
    QList<QWidget *> actions;
    QColor backgroundColor; // invalid: the theme's surface colour
    QColor iconColor;       // of the bar's icons; invalid: the theme's app-bar icon colour
    bool withDivider = true;
    bool centerTitle = false;
    // A tap on the bar scrolls the page's main list to the top (onTap is then not used).
    bool tapScrollToTop = false;
    std::function<void()> onTap;
};

// The top bar of a page, 56 high: the leading view, the title (start-aligned or centred)
// and the actions, on the surface colour, with a 0.5-high bottom line in the divider colour
// in the light look when withDivider. With a tap handler (scroll to top, or onTap) a tap on
// the bar outside its buttons runs it.
class PNAppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit PNAppBar(PNAppBarOptions options, QWidget *parent = nullptr);

    bool hasBottomLine() const;
    bool hasTapHandler() const { return bool(tapHandler()); }
    // The leading view shown: the closing icon, the caller's leading view, the implied back
    // button, or null.
    QWidget *leadingWidget() const { return m_leading; }
    QWidget *titleView() const { return m_title; }
    // Replaces the title text (not a caller's title widget).
    void setTitle(const QString &title);

    // One action of a bar: the icon (wins) in iconColor or the bar's text colour, else the
    // image asset at iconAsset 24 × 24 tinted the same way, else a text button of the title
    // (titleTextStyle, or the bar's colour in weight 400). Icons carry the tooltip, text
    // buttons none. A tap gives click feedback and then runs onPressed when there is one.
    struct SimpleBarAction
    {
        QIcon icon;
        QString iconAsset;
        QColor iconColor;
        QString title;
        std::optional<TextStyle> titleTextStyle;
        QString tooltips;
    };
    static QWidget *buildSimpleBarAction(std::function<void()> onPressed, SimpleBarAction action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> tapHandler() const;
    // The colour of the closing and back icons: iconColor, else the look's app-bar icon colour.
    std::function<QColor()> leadingIconColor() const;
    void addImpliedBackButton();

    PNAppBarOptions m_options;
    QHBoxLayout *m_row;
    QWidget *m_leading = nullptr;
    QWidget *m_title = nullptr;
    bool m_leadingChecked = false;
    bool m_pressed = false;
};

// The bar's bottom line: a full-width strip 0.5 high in the divider colour; nothing on Android.
QWidget *buildAppBarBottomLine();

// The main list of the page that holds the widget: the scroll area marked with the property
// "pnPrimaryScroll", else the first visible scroll area of the page.
QAbstractScrollArea *primaryScrollArea(const QWidget *inside);

namespace AppTheme {
struct AppBarOptions
{
    QList<QWidget *> actions;
    QColor backgroundColor;
    bool centerTitle = false;
    QWidget *leading = nullptr;
    std::function<void()> onTap;
    bool tapScrollToTop = false;
    QWidget *titleWidget = nullptr;
    bool withDivider = true;
};
// A page's app bar with the title: no closing icon, the default icon colours, and a back
// button when the page can be closed.
PNAppBar *buildAppBar(const QString &title, AppBarOptions options = {});
} // namespace AppTheme

struct LazyLoadEmptyPageOptions
{
    QString title; // null: no app bar
    bool centerTitle = false;
    QColor backgroundColor;
};

// The bare page shown until a page's first data is ready: an app bar alone, or nothing.
class LazyLoadEmptyPage : public QWidget
{
    Q_OBJECT
public:
    explicit LazyLoadEmptyPage(LazyLoadEmptyPageOptions options = {}, QWidget *parent = nullptr);
    PNAppBar *appBar() const { return m_appBar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PNAppBar *m_appBar = nullptr;
};
