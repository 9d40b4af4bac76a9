/*
 * Builds a stack of placeholders, swaps a placeholder for the real page on request and links a
 * tab's refresh state to the app bar button.
 */
#include "ui/widget/lazy_tab_stack.h"

#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QStackedWidget>

QStackedWidget *buildLazyTabStack(const QString &objectName, int count)
{
    auto *pages = new QStackedWidget;
    pages->setObjectName(objectName);
    for (int i = 0; i < count; ++i)
        pages->addWidget(new QWidget);
    return pages;
}

void placeLazyTab(QStackedWidget *pages, int index, QWidget *page, int currentIndex)
{
    // Inserting pushes the placeholder to index + 1 and removing it restores the count; both can
    // move the stack's current page, so the current index is set again last.
    QWidget *placeholder = pages->widget(index);
    pages->insertWidget(index, page);
    pages->removeWidget(placeholder);
    placeholder->deleteLater();
    pages->setCurrentIndex(currentIndex);
}

std::function<void(bool)> tabRefreshReporter(PNRefreshAppBarButton *button)
{
    QPointer<PNRefreshAppBarButton> guard(button);
    return [guard](bool refreshing) {
        if (guard)
            guard->updateRefreshState(refreshing);
    };
}
