/*
 * Draws a page's top bar and builds its action buttons, a separate bottom strip and the bare page
 * shown before data arrives. The constructor fills one row in order: leading slot, title, stretch,
 * actions. A back button implied by the page's route is left to the first show event, which puts
 * it where the constructor kept only spacing. A left press and release on the bar runs the tap
 * handler, which scrolls the area found by primaryScrollArea() or calls onTap. Theme colours are
 * read at paint time or through functions, so a new look needs no rebuilt bar.
 */
#include "ui/widget/pn_app_bar.h"

#include "core/config/vibrate.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/base/navigator.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kLineHeight = 0.5;

bool isAndroid()
{
    return DeviceInfo::instance().os() == OsKind::Android;
}

// The colour of the bar's text and icons.
QColor barColor()
{
    return ThemeManager::current().appBarToolbarTextStyle.color;
}

// A square icon button of the bar, the icon at 24.
PNButtonBase *barIconButton(const QIcon &icon, std::function<QColor()> color)
{
    auto *button = new PNButtonBase;
    // No surface colour, so the button is flat; the radius of 20 is half its size of 40, which
    // makes the veil a circle. That size is the icon's 24 plus 8 of padding on each side.
    button->setSurface({}, 20);
    button->setPadding(QMargins(8, 8, 8, 8));
    button->setMinimumButtonSize(QSize(40, 40));
    button->addContent(new PNIconView(icon, 24, std::move(color)));
    return button;
}

class BottomLine : public QWidget
{
public:
    BottomLine()
    {
        // Widget sizes are whole numbers, so the strip is 1 high and paints just the upper 0.5 of
        // it; at a device pixel ratio of 2 that is one physical pixel.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), kLineHeight), ThemeManager::current().dividerColor);
    }
};
} // namespace

// The leading view is picked in a fixed order: leadingIcon, then leading, then onBack. Widgets
// added to the row become children of the bar.
PNAppBar::PNAppBar(PNAppBarOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_row(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(4, 0, 4, 0);
    m_row->setSpacing(0);

    if (!m_options.leadingIcon.isNull()) {
        auto *close = barIconButton(m_options.leadingIcon, leadingIconColor());
        close->setObjectName(QStringLiteral("pnAppBarClose"));
        close->setOnPressed([this, onClose = m_options.onClose] {
            if (onClose)
                onClose();
            else
                closeRoute(this);
        });
        m_leading = close;
        // The caller's view does not enter the row, so the bar would not own it; it is deleted
        // here and the pointer cleared, so m_options keeps no dangling one.
        delete m_options.leading; // the icon replaces it
        m_options.leading = nullptr;
    } else if (m_options.leading) {
        m_leading = m_options.leading;
    } else if (m_options.onBack) {
        auto *back = barIconButton(PNIcons::back(), leadingIconColor());
        back->setObjectName(QStringLiteral("pnAppBarBack"));
        back->setOnPressed([onBack = m_options.onBack] { onBack(); });
        m_leading = back;
    }
    // Item 0 of the row is filled either way, by the view or by 12 of spacing.
    // addImpliedBackButton() relies on this when it takes item 0 out.
    if (m_leading)
        m_row->addWidget(m_leading);
    else
        m_row->addSpacing(12);

    if (m_options.titleWidget) {
        m_title = m_options.titleWidget;
    } else {
        auto *label = new QLabel(m_options.title);
        // QLabel detects rich text by default, so a title with markup characters could otherwise
        // lose them.
        label->setTextFormat(Qt::PlainText);
        applyTextStyle(label, [] { return ThemeManager::current().appBarTitleTextStyle; });
        m_title = label;
    }
    // Equal stretches on both sides centre the title in the room left between the leading view and
    // the actions, not in the whole bar: of 200 free, each side gets 100.
    if (m_options.centerTitle)
        m_row->addStretch(1);
    m_row->addWidget(m_title, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    for (QWidget *action : std::as_const(m_options.actions)) {
        if (action)
            m_row->addWidget(action, 0, Qt::AlignVCenter);
    }
    if (hasTapHandler())
        setCursor(Qt::ArrowCursor);
}

void PNAppBar::setTitle(const QString &title)
{
    // The cast holds because m_title is the constructor's own QLabel whenever no titleWidget was
    // given; with one, the call does nothing.
    if (!m_options.titleWidget)
        static_cast<QLabel *>(m_title)->setText(title);
}

bool PNAppBar::hasBottomLine() const
{
    return m_options.withDivider && !isDarkTheme() && !isAndroid();
}

std::function<void()> PNAppBar::tapHandler() const
{
    // The scroll area is looked up at the time of the tap, so a list made after the bar is found
    // too. An empty onTap is returned as an empty function, which hasTapHandler() reads as no
    // handler.
    if (m_options.tapScrollToTop)
        return [this] { commonScrollToTop(primaryScrollArea(this)); };
    return m_options.onTap;
}

std::function<QColor()> PNAppBar::leadingIconColor() const
{
    // Captured by value, so the returned function holds no pointer to the bar.
    const QColor iconColor = m_options.iconColor;
    return [iconColor] { return iconColor.isValid() ? iconColor : ThemeManager::current().appBarIconColor; };
}

// Runs from the first show and not from the constructor, because the bar may not stand in a page
// yet when it is made.
void PNAppBar::addImpliedBackButton()
{
    if (m_leading || !m_options.automaticallyImplyLeading)
        return;
    Route *route = Route::of(this);
    if (!route)
        return;
    bool canClose = route->kind() == Route::Kind::Modal;
    if (!canClose) {
        const Navigator *navigator = Navigator::of(this);
        // Index 0 is the first page, with none before it to go back to, and -1 means the page is
        // not in this navigator; both give no button, while index 1 gives one.
        canClose = navigator && navigator->pages().indexOf(route->widget()) > 0;
    }
    if (!canClose)
        return;
    auto *back = barIconButton(PNIcons::back(), leadingIconColor());
    back->setObjectName(QStringLiteral("pnAppBarBack"));
    back->setOnPressed([this] {
        if (m_options.onImpliedBack)
            m_options.onImpliedBack();
        else
            closeRoute(this);
    });
    // In place of the spacing that stands where no leading view is.
    delete m_row->takeAt(0);
    m_row->insertWidget(0, back);
    // Shown with the bar at once (a layout would show it only once the events have run).
    back->show();
    m_leading = back;
    // Made after its page, the button came last in the window's Tab chain: the page's stops
    // follow it, so Tab starts at the top left, where it stands.
    if (QWidget *page = route->widget(); page && page->isAncestorOf(back)) {
        QList<QWidget *> stops;
        // The stops are collected before any relinking, since setTabOrder() changes the chain
        // walked here. The chain is a ring, so the walk ends at the page itself or at the first
        // widget outside it.
        for (QWidget *w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (w != back && (w->focusPolicy() & Qt::TabFocus))
                stops << w;
        }
        // Each stop is linked behind the previous one: for A, B, back the calls are (back, A) and
        // (A, B), which gives back, A, B.
        QWidget *before = back;
        for (QWidget *stop : std::as_const(stops)) {
            QWidget::setTabOrder(before, stop);
            before = stop;
        }
    }
}

void PNAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor background =
        m_options.backgroundColor.isValid() ? m_options.backgroundColor : ThemeManager::current().scheme.surface;
    p.fillRect(rect(), background);
    // Painted after the background, which would cover it otherwise; at the fixed height of 56 it
    // runs from 55.5 to 56.
    if (hasBottomLine())
        p.fillRect(QRectF(0, height() - kLineHeight, width(), kLineHeight), ThemeManager::current().dividerColor);
}

void PNAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Checked once: later shows do not repeat it, even when the first one found no page that can
    // be closed.
    if (!m_leadingChecked) {
        m_leadingChecked = true;
        addImpliedBackButton();
    }
}

void PNAppBar::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores the event, so it goes on to the parent. Accepting it below keeps the
    // press here, and the matching release comes to the bar.
    if (!hasTapHandler() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    event->accept();
}

void PNAppBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the handler runs, because the handler may delete the bar; no member is
    // touched after it.
    m_pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (const auto handler = tapHandler())
            handler();
    }
}

QWidget *PNAppBar::buildSimpleBarAction(std::function<void()> onPressed, SimpleBarAction action)
{
    const QColor iconColor = action.iconColor;
    const auto color = [iconColor] { return iconColor.isValid() ? iconColor : barColor(); };
    PNButtonBase *button;
    if (!action.icon.isNull() || !action.iconAsset.isEmpty()) {
        const QIcon icon = !action.icon.isNull() ? action.icon : PNIcons::asset(action.iconAsset);
        button = barIconButton(icon, color);
        button->setToolTip(action.tooltips);
    } else {
        button = new PNButtonBase;
        button->setSurface({}, 4);
        button->setPadding(QMargins(12, 8, 12, 8));
        button->setMinimumButtonSize(QSize(48, 36));
        const std::optional<TextStyle> style = action.titleTextStyle;
        button->addLabel(action.title, [style] {
            return style ? *style : ThemeManager::current().textTheme.bodyMedium.withColor(barColor()).withWeight(400);
        });
    }
    // An icon button shows no text, so assistive tools get the title, or the tooltip when the
    // title is empty.
    button->setAccessibleName(action.title.isEmpty() ? action.tooltips : action.title);
    // A tap always gives click feedback, with or without an action.
    button->setOnPressed([onPressed = std::move(onPressed)] {
        // Feedback comes first, as onPressed may close the page. The wrapper is set even for an
        // empty onPressed, so the button still gets the hand cursor and the veil.
        vibrate_click();
        if (onPressed)
            onPressed();
    });
    return button;
}

// Callers must expect null on Android. Unlike hasBottomLine(), this does not leave out the dark
// look.
QWidget *buildAppBarBottomLine()
{
    if (isAndroid())
        return nullptr;
    return new BottomLine;
}

// Searches everything below the page in two passes: a marked area wins even while hidden, and
// visibility counts only when none is marked. Without a route the whole window is searched; null
// means neither pass found an area.
QAbstractScrollArea *primaryScrollArea(const QWidget *inside)
{
    if (!inside)
        return nullptr;
    const Route *route = Route::of(inside);
    const QWidget *page = route ? route->widget() : inside->window();
    if (!page)
        return nullptr;
    const auto areas = page->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        if (area->property("pnPrimaryScroll").toBool())
            return area;
    }
    for (QAbstractScrollArea *area : areas) {
        if (area->isVisible())
            return area;
    }
    return nullptr;
}

PNAppBar *AppTheme::buildAppBar(const QString &title, AppBarOptions options)
{
    // Fields not set here keep their defaults: leadingIcon and onBack stay empty, so without
    // options.leading the back button is decided at the first show.
    PNAppBarOptions bar;
    bar.title = title;
    bar.actions = std::move(options.actions);
    bar.backgroundColor = options.backgroundColor;
    bar.centerTitle = options.centerTitle;
    bar.leading = options.leading;
    bar.onTap = std::move(options.onTap);
    bar.tapScrollToTop = options.tapScrollToTop;
    bar.titleWidget = options.titleWidget;
    bar.withDivider = options.withDivider;
    return new PNAppBar(std::move(bar));
}

LazyLoadEmptyPage::LazyLoadEmptyPage(LazyLoadEmptyPageOptions options, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Null and empty differ here: an empty but non-null title still gets a bar, while a null one
    // leaves appBar() null.
    if (!options.title.isNull()) {
        m_appBar = AppTheme::buildAppBar(
            options.title, {.backgroundColor = options.backgroundColor, .centerTitle = options.centerTitle});
        column->addWidget(m_appBar);
    }
    // Takes the remaining height, so the bar stays at the top.
    column->addStretch(1);
}

void LazyLoadEmptyPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
