/*
 * Builds a page in two steps around rows that the caller adds in between. begin installs the
 * page's layout and hands out the column of a body widget that has no parent yet; finish reaches
 * that body again through the column and moves it into the scroll area. So both calls need the
 * same page, finish comes last, and rows added after it would land below the stretch.
 */
#include "ui/book/book_danger_page.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QVBoxLayout>

namespace BookDangerPage {

QVBoxLayout *begin(QWidget *page, const QString &title)
{
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(title));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    return column;
}

QLabel *valueLabel(const QString &text)
{
    // The style is a function, so the colour is read from the theme current at the time it runs.
    return new StyledLabel(text, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
}

ProcessButton *finish(QWidget *page, QVBoxLayout *column, const QString &objectPrefix, const QString &warning,
                      const QString &buttonText, std::function<void()> onPressed)
{
    auto *warningLabel = new StyledLabel(warning, [] { return buildHintTextStyle(); });
    warningLabel->setObjectName(objectPrefix + QStringLiteral("Warning"));
    warningLabel->setWordWrap(true);
    warningLabel->setContentsMargins(16, 16, 16, 0);
    column->addWidget(warningLabel);

    auto *button =
        new ProcessButton(buttonText, std::move(onPressed), {.bgColor = ThemeManager::current().scheme.error});
    button->setObjectName(objectPrefix + QStringLiteral("Button"));
    column->addWidget(buildButtonBox(button, QMargins(16, 32, 16, 24)));
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(column->parentWidget(), true);
    scroll->setProperty("pnPrimaryScroll", true);
    // The cast relies on begin having given the page a QVBoxLayout; stretch 1 leaves the scroll
    // area all height below the app bar.
    static_cast<QVBoxLayout *>(page->layout())->addWidget(scroll, 1);

    onThemeChanged(page, [page] {
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().scaffoldBackgroundColor);
        page->setPalette(palette);
    });
    return button;
}

} // namespace BookDangerPage
