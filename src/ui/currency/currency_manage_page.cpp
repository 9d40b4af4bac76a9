/*
 * Keeps two lists behind the rows: m_fullList holds the last loaded result and m_list what is
 * shown now, and a row's place in m_rows is its index in m_list. A load runs from the indicator or
 * the refresh button through _startRefresh() to the presenter and comes back in
 * onGetCurrencyList(). Typed text goes through _doSearch() and comes back in onSearch(). Both ways
 * end in rebuildRows(), while a tick changes the lists and its row in place and then goes to the
 * presenter and the event bus.
 */
#include "ui/currency/currency_manage_page.h"

#include "core/config/vibrate.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "ui/base/base.h"
#include "ui/currency/base_currency_widget.h"
#include "ui/currency/currency_widgets.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A 1-px line in the divider colour between the rows of the list.
QWidget *dividerLine(int height = 1)
{
    auto *line = new QWidget;
    line->setFixedHeight(height);
    // A plain child widget paints no background of its own; without this flag the Window colour
    // set below would not show.
    line->setAutoFillBackground(true);
    onThemeChanged(line, [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().dividerColor);
        line->setPalette(palette);
    });
    return line;
}

// The search bar: a search icon in the hint colour and a borderless field in the accent
// colour on the card colour.
QWidget *buildSearchBar(QLineEdit *field)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("currencySearchBar"));
    bar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    row->addWidget(new PNIconView(PNIcons::asset(QStringLiteral("assets/icons/search.svg")), 20,
                                  [] { return ThemeManager::current().hintColor; }));
    row->addWidget(field, 1);
    onThemeChanged(bar, [bar, field] {
        const ThemeData &t = ThemeManager::current();
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, t.cardColor);
        bar->setPalette(palette);
        field->setFont(t.textTheme.bodyMedium.font(field->font()));
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 8px 0; "
                                            "color: %1; }")
                                 .arg(cssRgba(t.scheme.secondary)));
        // The style sheet colours the typed text; the placeholder gets its hint colour through the
        // palette.
        QPalette fieldPalette = field->palette();
        fieldPalette.setColor(QPalette::PlaceholderText, t.hintColor);
        field->setPalette(fieldPalette);
    });
    return bar;
}
} // namespace

// The presenter gets the page before the widgets exist, so it must not call back into the view
// while it is being constructed: m_rowsLayout is still null then.
CurrencyManagePage::CurrencyManagePage(QWidget *parent)
    : QWidget(parent), m_presenter(new CurrencyManagePresenterImpl(this, this))
{
    setObjectName(QStringLiteral("currencyManagePage"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QList<QWidget *> actions;
    // Where the indicator is enabled no button is made and m_refreshButton stays null, which is
    // why its other uses check it first.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([this] { _startRefresh(); });
        m_refreshButton->setObjectName(QStringLiteral("currencyRefreshButton"));
        actions << m_refreshButton;
    }
    m_help = PNAppBar::buildSimpleBarAction(
        [this] {
            openWebPage(this, S::multiple_currency_title(), QString::fromUtf8(BuildSettings::multiCurrencyGuideUrl));
        },
        {.icon = PNIcons::asset(QStringLiteral("assets/icons/help.svg")), .tooltips = S::common_help()});
    m_help->setObjectName(QStringLiteral("currencyHelpAction"));
    actions << m_help;
    column->addWidget(AppTheme::buildAppBar(S::currency_manage_title(), {.actions = actions, .tapScrollToTop = true}));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("currencyListContent"));
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 12, 0, 0);
    list->setSpacing(0);
    m_base = new BaseCurrencyWidget(std::nullopt, true);
    list->addWidget(m_base);
    list->addWidget(dividerLine(0));
    list->addWidget(new OptionGroup({.titleBuilder = [] {
        auto *head = new QWidget;
        auto *texts = new QVBoxLayout(head);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(S::currency_list(),
                                         [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); }));
        texts->addWidget(new StyledLabel(S::currency_list_switch_hint(),
                                         [] { return ThemeManager::current().textTheme.bodySmall; }));
        return head;
    }}));
    list->addWidget(dividerLine());
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("currencySearchField"));
    m_search->setPlaceholderText(S::common_search());
    m_search->setFrame(false);
    // textChanged also fires when code sets the text, so setText() on the field searches just as
    // typing does.
    connect(m_search, &QLineEdit::textChanged, this, &CurrencyManagePage::_doSearch);
    // The done action: the input ends.
    connect(m_search, &QLineEdit::returnPressed, m_search, [this] { m_search->clearFocus(); });
    list->addWidget(buildSearchBar(m_search));
    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    list->addWidget(rows);
    // The stretch takes the spare height, so a short list stays at the top.
    list->addStretch(1);

    auto *scroll = new ContentScrollArea(content, true);
    scroll->setProperty("pnPrimaryScroll", true);
    m_scroll = scroll;
    // The callback hands back the task of the load, so the indicator can wait for its end.
    m_indicator = new PNRefreshIndicator(scroll, [this]() -> QCoro::Task<> { return _startRefresh(); });
    column->addWidget(m_indicator, 1);

    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().scaffoldBackgroundColor);
        setPalette(palette);
    });
}

CurrencyManagePage::~CurrencyManagePage()
{
    // Runs while the page's own members still exist; they are destroyed right after this body.
    endState();
}

void CurrencyManagePage::onStateStarted()
{
    // After the first frame the indicator runs the first load.
    QTimer::singleShot(0, this, [this] { m_indicator->showRefresh(); });
}

// The first load passes force = false and later ones true. m_firstLoad is cleared only once the
// load has returned, so a second call made while the first is still running is not forced either.
QCoro::Task<> CurrencyManagePage::_startRefresh()
{
    // The page can be deleted while the coroutine is suspended, so no member may be touched after
    // the co_await until this guard has been checked.
    QPointer<CurrencyManagePage> guard(this);
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    const bool force = !m_firstLoad;
    // The presenter belongs to the page: if the page goes, the load stops where it is.
    QPointer<CurrencyManagePresenterImpl> presenter(m_presenter);
    co_await presenter->startRefresh(force);
    if (!guard)
        co_return;
    m_firstLoad = false;
}

// An unset list leaves the rows as they are, while a set but empty one clears them. The button
// keeps running until a call with final set, so an earlier answer can already be shown while the
// load goes on.
void CurrencyManagePage::onGetCurrencyList(const std::optional<QList<Currency>> &list, bool final)
{
    if (list) {
        m_list = *list;
        m_fullList = *list;
        rebuildRows();
    }
    if (final && m_refreshButton)
        m_refreshButton->stopRefresh();
}

// Replaces only the shown list; m_fullList stays whole so that clearing the field can bring it
// back.
void CurrencyManagePage::onSearch(const QList<Currency> &list)
{
    m_list = list;
    rebuildRows();
}

// Spaces around the text do not count: " usd " searches for "usd", and a field with nothing but
// spaces is treated as cleared. Clearing restores the list from memory without a new load.
void CurrencyManagePage::_doSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        m_presenter->search(trimmed);
        return;
    }
    m_list = m_fullList;
    m_presenter->clearSearch();
    rebuildRows();
}

// The index is a position in m_list, not in m_fullList; during a search the two differ. An index
// outside the list is ignored.
void CurrencyManagePage::_toggleSelected(int index)
{
    if (index < 0 || index >= m_list.size())
        return;
    vibrate_click();
    // A reference into m_list, so the new state is stored in the shown list itself. Any value of
    // iscommon other than 1 counts as unticked and turns into ticked.
    Currency &currency = m_list[index];
    currency.setSelected(currency.iscommon != 1);
    // The full list is a separate copy and may be ordered differently, so the entry is found by
    // symbol. Without this step, ending a search would bring back the old tick.
    for (Currency &entry : m_fullList) {
        if (entry.symbol == currency.symbol)
            entry.iscommon = currency.iscommon;
    }
    if (index < m_rows.size())
        m_rows[index]->setCurrency(currency);
    // The presenter gets the choice before the event goes out, so listeners run after it has been
    // handed over.
    m_presenter->setSelect(currency);
    eventBus().sendEvent(QString::fromLatin1(Events::currencySelectChange));
}

void CurrencyManagePage::rebuildRows()
{
    // deleteLater() keeps a row alive until control is back in the event loop, so a row whose
    // callback is still running is not destroyed under it; hide() takes it out of sight at once.
    for (CurrencyManageItemWidget *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // takeAt() gives up the layout item but not its widget. The rows were scheduled for deletion
    // above, so only the divider lines are left to delete here.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && !qobject_cast<CurrencyManageItemWidget *>(w))
            w->deleteLater();
        delete item;
    }
    // Lines go between rows only: three currencies give row, line, row, line, row.
    for (int i = 0; i < m_list.size(); ++i) {
        if (i > 0)
            m_rowsLayout->addWidget(dividerLine());
        // The index is captured by value and stays right because the rows are made anew whenever
        // m_list is replaced. The wished state is ignored, as _toggleSelected() works it out from
        // the list.
        auto *row = new CurrencyManageItemWidget(m_list[i], [this, i](bool) { _toggleSelected(i); });
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
}
