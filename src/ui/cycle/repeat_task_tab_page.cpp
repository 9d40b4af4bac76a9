/*
 * Swaps two list pages in a stacked widget as the user taps a segmented control in the app bar.
 * The stack starts with two blank placeholders, and a real list replaces its placeholder the first
 * time its index is needed. The current index decides which list a refresh reaches, which guide
 * opens and which title is used. Each list gets a callback that stops the app bar's refresh button
 * when a load ends.
 */
#include "ui/cycle/repeat_task_tab_page.h"

#include "core/config/api_configs.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/cycle/installment/installment_list_page.h"
#include "ui/cycle/repeattask/repeat_task_list_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

// An initialTab other than 1 selects tab 0: passing 5 gives m_currentIndex 0, while m_initialTab
// keeps the 5.
RepeatTaskTabPage::RepeatTaskTabPage(int initialTab, QWidget *parent)
    : QWidget(parent), m_initialTab(initialTab), m_currentIndex(initialTab == 1 ? 1 : 0)
{
    setObjectName(QStringLiteral("repeatTaskTabPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_segments = new SwitchButton({S::installment_list_title(), S::repeattask_list_title()}, m_currentIndex,
                                  [this](int index) { _onSegmentChanged(index); });
    m_segments->setObjectName(QStringLiteral("repeatTaskSegments"));
    QList<QWidget *> actions;
    // Where the refresh indicator is enabled no button is made, so m_refreshButton stays null and
    // its users test it first.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([this] { _startRefresh(); });
        m_refreshButton->setObjectName(QStringLiteral("repeatTaskTabRefresh"));
        actions << m_refreshButton;
    }
    m_help = PNAppBar::buildSimpleBarAction([this] { _openGuide(); },
                                            {.icon = PNIcons::help(), .tooltips = S::common_help()});
    m_help->setObjectName(QStringLiteral("repeatTaskTabHelp"));
    actions << m_help;
    m_appBar = AppTheme::buildAppBar(title(), {.actions = actions, .centerTitle = true, .titleWidget = m_segments});
    root->addWidget(m_appBar);

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("repeatTaskTabPages"));
    // The placeholders make indexes 0 and 1 valid from the start, so tab 1 can be filled before
    // tab 0.
    m_pages->addWidget(new QWidget);
    m_pages->addWidget(new QWidget);
    root->addWidget(m_pages, 1);
    ensureTab(m_currentIndex);
    setAccessibleName(title());
}

QString RepeatTaskTabPage::title() const
{
    return m_currentIndex == 0 ? S::installment_list_title() : S::repeattask_list_title();
}

void RepeatTaskTabPage::ensureTab(int index)
{
    if ((index == 0 && m_installments) || (index == 1 && m_repeatTasks))
        return;
    // The list keeps this callback, which may run late, so it holds a guarded pointer instead of
    // this.
    QPointer<RepeatTaskTabPage> self(this);
    auto finished = [self] {
        if (self)
            self->onLoadFinished();
    };
    QWidget *tab = nullptr;
    if (index == 0) {
        m_installments = new InstallmentListPage(finished);
        tab = m_installments;
    } else {
        m_repeatTasks = new RepeatTaskListPage(finished);
        tab = m_repeatTasks;
    }
    // Inserting at index pushes the placeholder to index + 1, and removing it brings the stack
    // back to two pages. For index 0 the order goes from blank, other to list, blank, other to
    // list, other. The placeholder is fetched first because afterwards that index holds the list.
    QWidget *placeholder = m_pages->widget(index);
    m_pages->insertWidget(index, tab);
    m_pages->removeWidget(placeholder);
    // removeWidget takes the widget out of the stack without deleting it.
    placeholder->deleteLater();
    // The stack moves its own current index during the insert and the removal, so the wanted one
    // is set again.
    m_pages->setCurrentIndex(m_currentIndex);
}

void RepeatTaskTabPage::_onSegmentChanged(int index)
{
    vibrate_click();
    if (index < 0 || index > 1 || index == m_currentIndex)
        return;
    // Set before ensureTab and title(), which both read it.
    m_currentIndex = index;
    ensureTab(index);
    m_pages->setCurrentIndex(index);
    m_segments->setSelectedIndex(index);
    setAccessibleName(title());
}

void RepeatTaskTabPage::_startRefresh()
{
    // The button starts before the list is asked, so a quick answer still finds it running and can
    // stop it. The list's task is not awaited: the end arrives through onLoadFinished, which the
    // last branch calls itself when there is no list to load.
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    if (m_currentIndex == 0 && m_installments)
        (void)m_installments->startRefresh();
    else if (m_currentIndex == 1 && m_repeatTasks)
        (void)m_repeatTasks->startRefresh();
    else
        onLoadFinished();
}

void RepeatTaskTabPage::onLoadFinished()
{
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
}

void RepeatTaskTabPage::_openGuide()
{
    if (m_currentIndex == 0)
        openWebPage(this, S::installment_list_title(), ApiConfigs::getInstallmentGuideUrl());
    else
        openWebPage(this, S::repeattask_list_title(), ApiConfigs::getRepeatTaskGuideUrl());
}

void RepeatTaskTabPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
