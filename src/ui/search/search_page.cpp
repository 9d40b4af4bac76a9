/*
 * Runs the bill search page: a keyword field, two filter panels that drop over the results, a
 * summary card and the rows. A change of keyword or filter ends in loadFromLocal(), which gives
 * the presenter a fresh query; the results come back through the onGet methods and meet in
 * showResults(). A server search starts with loadFromServer() and goes on page by page through
 * requestMore(). m_list holds all loaded bills and m_rowsShown how many of them have rows, while
 * m_serverMode, m_hasMore, m_loadingMore and m_pageCount steer the paging.
 */
#include "ui/search/search_page.h"

#include "core/book/book_manager.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_list_view.h"
#include "ui/responsive/responsive.h"
#include "ui/search/more_filter_panel.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/date_filter_panel.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/search_filter_button.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kFadeMs = 250;

std::optional<Bill> billOf(const QVariant &payload)
{
    // A payload of another kind gives no bill; the delete event then only repeats the local
    // search.
    if (!payload.canConvert<Bill>())
        return std::nullopt;
    return payload.value<Bill>();
}

// Fades the widget to fully visible or to transparent; a transparent widget takes no taps.
void fadeTo(QWidget *widget, bool visible, bool animate = true)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        // A first call puts the effect straight at its end value, so there is nothing to fade even
        // with animate set.
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(visible ? 1.0 : 0.0);
        widget->setGraphicsEffect(effect);
    }
    // Taps and the "pnVisible" property switch at once, not at the end of the fade. The property
    // therefore tells where the widget is heading, and onKeywordChanged() compares with it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    widget->setProperty("pnVisible", visible);
    auto *running = widget->findChild<QPropertyAnimation *>(QStringLiteral("pnFade"), Qt::FindDirectChildrenOnly);
    if (running)
        running->stop();
    if (!animate) {
        effect->setOpacity(visible ? 1.0 : 0.0);
        return;
    }
    // No start value is set, so the fade begins at the current opacity: one stopped at 0.4 goes on
    // from 0.4 and does not jump. The animation is kept after it ends and found again by its name.
    auto *fade = running ? running : new QPropertyAnimation(effect, "opacity", widget);
    fade->setObjectName(QStringLiteral("pnFade"));
    fade->setDuration(kFadeMs);
    fade->setEndValue(visible ? 1.0 : 0.0);
    fade->start();
}

// The dim layer: black at 20 %.
class DimLayer : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An alpha of 51 out of 255 is the 20 %.
        p.fillRect(rect(), QColor(0, 0, 0, 51));
    }
    // A plain widget ignores the press, which would then go on to its parent. Accepting it keeps
    // the tap in this layer, and the release arrives here too.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onTap)
            onTap();
    }
};
} // namespace

// ---- summary card

SearchSummaryWidget::SearchSummaryWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 14, 28, 14);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *title = new QLabel(S::search_summary());
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    row->addWidget(title);
    row->addStretch(1);
    auto *count = new PNInkWell;
    count->setObjectName(QStringLiteral("searchSummaryCount"));
    auto *countRow = new QHBoxLayout(count);
    countRow->setContentsMargins(4, 0, 4, 0);
    countRow->setSpacing(4);
    m_countLabel = new QLabel;
    m_countLabel->setObjectName(QStringLiteral("searchSummaryCountText"));
    m_countLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(m_countLabel, [] { return ThemeManager::current().textTheme.bodySmall; });
    countRow->addWidget(m_countLabel);
    auto *help = new PNInkWell;
    help->setObjectName(QStringLiteral("searchSummaryHelp"));
    auto *helpRow = new QHBoxLayout(help);
    helpRow->setContentsMargins(0, 0, 0, 0);
    helpRow->addWidget(new PNIconView(PNIcons::help(), 16, [] { return ThemeManager::current().hintColor; }));
    countRow->addWidget(help);
    count->setOnTap([this] { showMoreTips(); });
    help->setOnTap([this] { showMoreTips(); });
    m_count = count;
    m_help = help;
    row->addWidget(count);
    column->addLayout(row);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("searchSummaryText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    applyTextStyle(m_text, [] { return ThemeManager::current().textTheme.bodySmall; });
    column->addWidget(m_text);
    // Hidden until setData() brings a list with bills.
    hide();
}

void SearchSummaryWidget::setData(const AbsRangeBillList &list, bool hasMore)
{
    setVisible(!list.bills().isEmpty());
    m_text->setText(SearchPresenterImpl::summaryText(list.total()));
    m_countLabel->setText(QString::number(list.bills().size()) + S::search_page_count_suffix());
    // The count shows only while more bills may come, since the count and the sums then cover just
    // the bills loaded so far. Its tap explains this to the user.
    m_count->setVisible(hasMore);
}

QString SearchSummaryWidget::summaryText() const
{
    return m_text->text();
}

void SearchSummaryWidget::showMoreTips()
{
    DialogReactOptions options;
    options.withCancel = false;
    showDialogReact(this, S::common_tips(),
                    QStringLiteral("如果搜索出的账单数量较多，则会分页加载，此处汇总数据如果不全，请往下翻页查看"),
                    options);
}

void SearchSummaryWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeManager::current().cardColor);
    // The card is drawn 12 and 4 inside the widget, so the layout's margins of 28 and 14 leave 16
    // and 10 between the card's edge and its text.
    p.drawRoundedRect(QRectF(rect()).adjusted(12, 4, -12, -4), 8, 8);
}

// ---- page

SearchPage::SearchPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchPage"));
    // The search starts with the current year. The filter is made before buildStack(), which
    // passes it to the date panel.
    m_date = std::make_shared<DateFilter>(DateFilter::newYearFilter(Clock::now().date().year()));
    // The current book (restored first when none is set yet).
    const std::optional<Book> &current = BookManager::instance().currentBook();
    const Book book = current ? *current : BookManager::instance().init();
    m_books = std::make_shared<BookFilter>(&book);
    m_presenter = new SearchPresenterImpl(this, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("searchFilterRow"));
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    m_dateButton = new SearchFilterButton(DateFilter::getTitle(*m_date), [this] { toggleDatePanel(); });
    m_dateButton->setObjectName(QStringLiteral("searchDateButton"));
    m_filterButton = new SearchFilterButton(QStringLiteral("筛选"), [this] { toggleMorePanel(); });
    m_filterButton->setObjectName(QStringLiteral("searchMoreButton"));
    buttonRow->addWidget(m_dateButton, 1);
    buttonRow->addWidget(m_filterButton, 1);
    layout->addWidget(buttons);
    layout->addWidget(buildStack(), 1);
    // An empty list from the start: later methods use m_list without a null check. It has to
    // follow buildStack(), which makes the rows view, the summary and the button that
    // showResults() fills.
    showResults(SearchPresenterImpl::makeResults({}), false);
}

SearchPage::~SearchPage()
{
    // Called while the page is still whole. From a base class's destructor a virtual call would no
    // longer reach this class's onStateEnded().
    endState();
}

QWidget *SearchPage::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("searchHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);
    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(4);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(S::search_input_hint());
    m_field->setMaxLength(SearchQuery::kMaxKeywordLength); // longer text, pasted or typed, is cut
    m_field->setMinimumHeight(40);
    onThemeChanged(m_field, [field = m_field] {
        const ThemeData &t = ThemeManager::current();
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; %1 }")
                                 .arg(t.textTheme.bodyMedium.css()));
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] { onKeywordChanged(); });
    auto *cancel = new PNInkWell;
    cancel->setObjectName(QStringLiteral("searchCancel"));
    auto *cancelRow = new QHBoxLayout(cancel);
    cancelRow->setContentsMargins(6, 6, 6, 6);
    cancelRow->addWidget(new PNIconView(PNIcons::close(), 18, [] { return ThemeManager::current().hintColor; }));
    cancel->setOnTap([this] {
        clearFocus();
        m_field->clear(); // runs the local search
    });
    m_cancel = cancel;
    fadeTo(m_cancel, false, false);
    // The field stays centred: a slot as wide as the icon on the other side, where a spinner
    // shows while a device search keeps its bills waiting.
    auto *balance = new QWidget;
    balance->setFixedWidth(30);
    auto *balanceRow = new QHBoxLayout(balance);
    balanceRow->setContentsMargins(0, 0, 0, 0);
    m_busy = new PNActivityIndicator(18, [] { return ThemeManager::current().hintColor; });
    m_busy->setObjectName(QStringLiteral("searchBusy"));
    m_busy->hide();
    balanceRow->addWidget(m_busy, 0, Qt::AlignCenter);
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    // A search that ends within this time shows no spinner, so quick searches don't make it
    // flicker.
    m_busyDelay->setInterval(kBusyDelayMs);
    connect(m_busyDelay, &QTimer::timeout, m_busy, &QWidget::show);
    inputRow->addWidget(balance);
    inputRow->addWidget(m_field, 1);
    inputRow->addWidget(cancel);
    column->addLayout(inputRow);

    auto *link = new PNInkWell;
    link->setObjectName(QStringLiteral("searchServerLink"));
    auto *linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 6, 0, 6);
    m_serverLinkText = new QLabel;
    m_serverLinkText->setObjectName(QStringLiteral("searchServerLinkText"));
    m_serverLinkText->setTextFormat(Qt::RichText);
    m_serverLinkText->setAlignment(Qt::AlignCenter);
    m_serverLinkText->setWordWrap(true);
    applyTextStyle(m_serverLinkText, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodySmall.withColor(t.scheme.secondary);
    });
    linkRow->addWidget(m_serverLinkText, 1);
    link->setOnTap([this] {
        clearFocus();
        // Goes through the indicator, whose callback is loadFromServer(true), so the link and a
        // pull start the same first page.
        m_indicator->showRefresh();
    });
    // Into the header first: shown without a parent the link would be a window of its own for a
    // moment, and the program's window would lose the keyboard to it.
    column->addWidget(link);
    // Visibility depends on the login and opacity on the keyword. A link that is only faded out
    // keeps its place, so the results below don't jump while the user types.
    link->setVisible(CurrentUser::isLogin());
    m_serverLink = link;
    fadeTo(m_serverLink, false, false);
    return header;
}

QWidget *SearchPage::buildStack()
{
    m_stack = new QWidget;
    m_stack->setObjectName(QStringLiteral("searchStack"));
    // The indicator, the dim layer and the panels lie over the content outside any layout, so each
    // resize of the stack has to place them by hand.
    m_stack->installEventFilter(this);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("searchContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_summary = new SearchSummaryWidget;
    column->addWidget(m_summary);
    // The rows scroll with the page: the list is as tall as its shown rows, and only those in
    // view are drawn.
    m_rowsView = new BillListView;
    m_rowsView->setObjectName(QStringLiteral("searchResults"));
    m_rowsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its rows come a page at a time: each page is laid out at once, so that the keys reach
    // the rows of a page just added.
    m_rowsView->setLayoutMode(QListView::SinglePass);
    connect(m_rowsView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { followCurrentRow(); });
    column->addWidget(m_rowsView);
    ProcessButtonOptions flat;
    flat.withElevation = false;
    flat.fullWidth = false;
    flat.textColor = ThemeManager::current().scheme.secondary;
    QColor press = ThemeManager::current().scheme.secondary;
    press.setAlphaF(0.12);
    flat.bgColor = press;
    m_loadMore = new ProcessButton(
        S::common_load_more(), [this] { requestMore(); }, flat);
    m_loadMore->setObjectName(QStringLiteral("searchLoadMore"));
    column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("searchScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    // Rows that don't fill the view give nothing to scroll. The change of range then leads to
    // onScrolled(), which adds rows until the view is filled or all are shown.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });
    m_indicator = new PNRefreshIndicator(
        m_scroll, [this] { return loadFromServer(true); }, m_stack);

    auto *dim = new DimLayer(m_stack);
    dim->setObjectName(QStringLiteral("searchDim"));
    dim->onTap = [this] {
        clearFocus();
        closePanels();
    };
    m_dim = dim;
    fadeTo(m_dim, false, false);

    m_datePanel = new DateFilterPanel(
        [this](std::shared_ptr<DateFilter> filter) {
            // Without a filter nothing changes, and the panel's open state stays as it is.
            if (!filter)
                return;
            m_date = std::move(filter);
            m_dateButton->setTitle(DateFilter::getTitle(*m_date));
            // The flag alone closes nothing: runAnimations() compares it with the panel and starts
            // the slide.
            m_dateOpen = false;
            loadFromLocal();
            runAnimations();
        },
        m_date, true, m_stack);
    // Closed and hidden at first, so that runAnimations() sees a difference at the first tap and
    // slides the panel in.
    m_datePanel->setOpen(false);
    m_datePanel->hide();
    m_morePanel = new MoreFilterPanel(
        [this](const MoneyFilter &money, const TypesFilter &types, const BookFilter &books) {
            // Copies, as the arguments are the panel's own values. Until the first confirm m_money
            // and m_types are empty, and query() passes null for them.
            m_money = money;
            m_types = types;
            m_books = std::make_shared<BookFilter>(books);
            m_moreOpen = false;
            updateFilterButtons();
            loadFromLocal();
            runAnimations();
        },
        true, m_stack);
    m_morePanel->setOpen(false);
    m_morePanel->hide();
    return m_stack;
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stack && event->type() == QEvent::Resize)
        placePanels();
    // The event is only observed; the stack still handles its resize itself.
    return QWidget::eventFilter(watched, event);
}

void SearchPage::showEvent(QShowEvent *event)
{
    // The bar is made once the page is in its window: its title is centred except in the
    // mobile layout.
    if (!m_appBar) {
        const bool mobile = Responsive::isMobile(Responsive::windowSize(this));
        m_appBar = new PNAppBar({.title = S::search_title(), .centerTitle = !mobile, .onTap = [this] {
                                     if (m_scroll)
                                         commonScrollToTop(m_scroll);
                                 }});
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_appBar);
        // The keyword field takes the keyboard when the page opens (once the navigator has
        // given the page its focus).
        QPointer<QLineEdit> field(m_field);
        // The zero timer runs after the events in progress. By then the field may be hidden or
        // deleted, so both are checked; with the page as context the call is dropped if the page
        // is gone.
        QTimer::singleShot(0, this, [field] {
            if (field && field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
    }
    QWidget::showEvent(event);
}

void SearchPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

// Fits the overlays to the stack. It runs on resizes and before each slide, because a panel's
// height depends on its width and its content.
void SearchPage::placePanels()
{
    if (!m_stack)
        return;
    const QRect area = m_stack->rect();
    m_indicator->setGeometry(area);
    m_dim->setGeometry(area);
    for (QWidget *panel : {static_cast<QWidget *>(m_datePanel), static_cast<QWidget *>(m_morePanel)}) {
        // In an area 500 high, a panel that needs 300 gets 300 and one that needs 700 gets 500.
        // The panel's minimum height still wins: with a minimum of 520 it would get 520.
        const int h =
            qMin(panel->hasHeightForWidth() ? panel->heightForWidth(area.width()) : panel->sizeHint().height(),
                 area.height());
        panel->resize(area.width(), qMax(h, panel->minimumSizeHint().height()));
        // While a slide runs, the position belongs to the animation, and moving the panel here
        // would make it jump. The pointers turn null when the animation deletes itself.
        const bool sliding = !(panel == m_datePanel ? m_dateSlide : m_moreSlide).isNull();
        if (!sliding)
            panel->move(0, 0);
    }
    // The order counts: the dim layer covers the content, and the panels come above it, or it
    // would take their taps.
    m_dim->raise();
    m_datePanel->raise();
    m_morePanel->raise();
}

SearchQuery SearchPage::query() const
{
    return SearchQuery::of(m_field->text(), m_date.get(), m_money ? &*m_money : nullptr, m_types ? &*m_types : nullptr,
                           m_books.get());
}

bool SearchPage::moneyApplies(const std::optional<MoneyFilter> &money)
{
    // With -1 for an empty field, 20 to 100 and -1 to 100 count as a range; 20 to -1 and 100 to 20
    // do not. This decides the highlight of the filter button only.
    return money && money->max >= 0 && money->max >= money->min;
}

void SearchPage::onKeywordChanged()
{
    const QString keyword = m_field->text().trimmed();
    const bool hasText = !keyword.isEmpty();
    // Compared first, so that a further letter doesn't start the fade again; only the change
    // between empty and not empty does. Spaces alone count as empty.
    if (m_cancel->property("pnVisible").toBool() != hasText)
        fadeTo(m_cancel, hasText);
    // The label reads rich text, so the keyword is escaped: "a<b" shows as typed instead of
    // opening a tag.
    m_serverLinkText->setText(
        QStringLiteral("没有找到？从服务器搜索:  <b>%1</b>").arg(m_field->text().toHtmlEscaped()));
    if (m_serverLink->property("pnVisible").toBool() != hasText)
        fadeTo(m_serverLink, hasText);
    loadFromLocal();
}

void SearchPage::loadFromLocal()
{
    // Leaving server mode hides the button and stops onScrolled() from asking for further pages,
    // which would not belong to the local results.
    m_serverMode = false;
    m_loadingMore = false;
    updateLoadMore();
    if (m_presenter)
        m_presenter->searchFromLocal(query());
}

QCoro::Task<void> SearchPage::loadFromServer(bool firstPage)
{
    // Only a later page shows the spinner on the button; a first page started by the indicator
    // does not.
    return loadPage(firstPage, !firstPage);
}

QCoro::Task<void> SearchPage::loadPage(bool firstPage, bool loadingMore)
{
    qint64 mark = 0;
    if (firstPage) {
        // With the count at 0 the answer replaces the list instead of being appended. A later page
        // takes its mark from the bills loaded so far.
        m_pageCount = 0;
        mark = SearchPresenterImpl::pageMark({}, true);
    } else {
        mark = SearchPresenterImpl::pageMark(m_list->bills(), false);
    }
    m_serverMode = true;
    SearchQuery q = query();
    m_loadingMore = loadingMore && !q.keyword.isEmpty();
    updateLoadMore();
    // Without a keyword nothing is sent, and m_loadingMore was left false above, so the button
    // doesn't spin for an answer that won't come.
    if (q.keyword.isEmpty() || !m_presenter)
        co_return;
    QPointer guard(this);
    co_await m_presenter->searchFromServer(std::move(q), mark);
    // The page can be closed during the wait. Code added below may touch its members only after
    // this check.
    if (!guard)
        co_return;
}

void SearchPage::requestMore()
{
    // Several scroll events can arrive at the bottom in a row; m_loadingMore keeps them from
    // asking for the same page again.
    if (!m_serverMode || !m_hasMore || m_loadingMore)
        return;
    // After a failed first page the next one is the first again.
    (void)loadPage(m_pageCount == 0, true);
}

void SearchPage::onGetListFromLocal(const QList<Bill> &bills)
{
    showResults(SearchPresenterImpl::makeResults(bills), false);
}

void SearchPage::onGetFirstFromLocal(const QList<Bill> &newest)
{
    // showResults() also fills and shows the summary, so the card can be hidden only after it.
    showResults(SearchPresenterImpl::makeResults(newest), false);
    // The sums wait for all the bills.
    m_summary->hide();
}

void SearchPage::onGetWholeFromLocal(std::shared_ptr<RangeBillListSingleGroup> list)
{
    // They begin with the newest ones shown: those stay where they are.
    showResults(std::move(list), true);
}

void SearchPage::onGetListFromServer(const QList<Bill> &bills, bool hasMore)
{
    // Read before the count goes up: 0 means that this is the first page, which starts a new list.
    const bool later = m_pageCount != 0;
    if (later) {
        QSet<qint64> shown;
        for (const Bill &b : m_list->bills())
            shown.insert(b.id.value_or(0));
        QList<Bill> fresh;
        // Pages may overlap. With 5, 4, 3 shown and 3, 2, 1 arriving, only 2 and 1 are appended,
        // so no row appears twice.
        for (const Bill &b : bills) {
            if (!shown.contains(b.id.value_or(0)))
                fresh << b;
        }
        m_list->append(fresh);
    }
    ++m_pageCount;
    m_loadingMore = false;
    m_hasMore = hasMore;
    showResults(later ? m_list : SearchPresenterImpl::makeResults(bills), later);
}

void SearchPage::onLocalSearchBusy(bool busy)
{
    if (busy) {
        // Repeated busy calls don't restart a running timer; otherwise quick typing would put the
        // spinner off again and again.
        if (!m_busy->isVisible() && !m_busyDelay->isActive())
            m_busyDelay->start();
        return;
    }
    m_busyDelay->stop();
    m_busy->hide();
}

void SearchPage::onServerPageFailed()
{
    m_loadingMore = false;
    // Keeps the button in place for another try. m_pageCount is unchanged, so requestMore()
    // repeats the page that failed: the first if none has come yet, else the next.
    m_hasMore = true;
    updateLoadMore();
    m_summary->setData(*m_list, m_hasMore);
}

// Puts a list on the page, whichever search it comes from. The list may be m_list itself, changed
// in place by a new server page or a removed bill; the model is then set afresh. With keepShown
// the number of rows does not fall back to one batch.
void SearchPage::showResults(std::shared_ptr<RangeBillListSingleGroup> list, bool keepShown)
{
    // Another list that begins with the bills shown (all of a keyword's bills after its newest
    // ones): the rows stay the same rows, with the keyboard's row and an open menu's.
    bool sameRows = keepShown && m_list && list != m_list && m_rowsView->billModel()->list() == m_list.get() &&
                    list->bills().size() >= m_rowsShown;
    // Compares the ids of the shown rows only and ends at the first difference. One differing bill
    // means that the model gets the list as a new one.
    for (int i = 0; sameRows && i < m_rowsShown; ++i)
        sameRows = m_list->bills().at(i).id == list->bills().at(i).id;
    m_list = std::move(list);
    const int bills = int(m_list->bills().size());
    // With a batch of, say, 50 and 300 bills, 120 shown rows stay 120 with keepShown and become 50
    // without it. A list of 30 shows 30.
    m_rowsShown = qMin(bills, qMax(keepShown ? m_rowsShown : 0, kRowBatch));
    m_rowsView->setSlideRatio(Responsive::getItemSlideRatio(this));
    BillListModel *model = m_rowsView->billModel();
    // Under the limit of the rows shown so far; the limit lets in the new ones after them.
    if (sameRows)
        model->replaceList(m_list);
    BillRowOptions options;
    options.showDate = true;
    options.fullDate = true;
    // The list first (the one shown may have just changed in place), then its shown part.
    if (!sameRows)
        model->setList(m_list, options);
    // The group's own row comes on top of the bills, so 50 shown bills need a limit of 51. An
    // empty list gets 0, and then no group row either.
    model->setRowLimit(bills > 0 ? 1 + m_rowsShown : 0);
    // The group's own row: the summary card above the list stands for it.
    if (bills > 0)
        m_rowsView->setRowHidden(0, true);
    fitRowsView();
    m_summary->setData(*m_list, m_hasMore);
    updateLoadMore();
}

// Raises the limit by one batch within the loaded bills. False means that all of them have rows,
// and onScrolled() may then turn to the server.
bool SearchPage::showMoreRows()
{
    const int bills = int(m_list->bills().size());
    if (m_rowsShown >= bills)
        return false;
    // Raised before the view is fitted: the new height changes the scroll range, which can call
    // onScrolled() and this method again. Each such round shows more rows, so it ends when the
    // bills run out.
    m_rowsShown = qMin(bills, m_rowsShown + kRowBatch);
    m_rowsView->billModel()->setRowLimit(1 + m_rowsShown);
    fitRowsView();
    return true;
}

void SearchPage::fitRowsView()
{
    const BillListModel *model = m_rowsView->billModel();
    int height = 0;
    // Adds up the rows within the limit and skips the hidden group row, which would otherwise
    // leave a gap below the last bill.
    for (int row = 0, n = model->rowCount(); row < n; ++row) {
        if (!m_rowsView->isRowHidden(row))
            height += model->rowHeight(row);
    }
    m_rowsView->setFixedHeight(height);
    m_rowsView->setVisible(height > 0);
    // The scroll area takes the new height at once: a row the keys move to right after a page
    // was added can then be scrolled to.
    if (QWidget *content = m_scroll->widget(); content && content->layout()) {
        content->layout()->activate();
        // Sent directly, not posted, so the scroll area has updated its range when this method
        // returns.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scroll, &request);
    }
}

void SearchPage::followCurrentRow()
{
    // The row the keyboard moved to comes into view in the page's scroll area.
    m_rowsView->showRowIn(m_scroll, m_rowsView->currentIndex(), 1);
}

void SearchPage::updateLoadMore()
{
    // The button follows these flags only when this method runs, so whoever changes one of them
    // calls it afterwards, directly or through showResults().
    m_loadMore->setVisible(m_serverMode && m_hasMore);
    m_loadMore->setLoading(m_loadingMore);
}

void SearchPage::onScrolled()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Rows are added ahead of the end: with a maximum of 1000 nothing happens at 790, and at 800
    // the next batch comes.
    if (bar->maximum() - bar->value() > 200)
        return;
    if (showMoreRows())
        return;
    // The server is asked only at the very end, once all loaded bills have rows. If the content
    // fits without scrolling the maximum is 0, and the next page waits for a tap on the button.
    if (bar->maximum() > 0 && bar->value() == bar->maximum() && m_serverMode && !m_list->bills().isEmpty())
        requestMore();
}

void SearchPage::updateFilterButtons()
{
    // The chip for all types is no restriction and leaves the button plain.
    const bool typed = m_types && m_types->single && !m_types->isAll();
    m_filterButton->setHighlighted(moneyApplies(m_money) || typed);
}

void SearchPage::toggleDatePanel()
{
    m_dateOpen = !m_dateOpen;
    // At most one panel is open, so opening this one closes the other in the same run.
    m_moreOpen = false;
    runAnimations();
}

void SearchPage::toggleMorePanel()
{
    m_moreOpen = !m_moreOpen;
    m_dateOpen = false;
    runAnimations();
}

void SearchPage::closePanels()
{
    m_dateOpen = false;
    m_moreOpen = false;
    runAnimations();
}

// Brings the buttons, the dim layer and the panels in line with the two open flags. Callers set
// the flags first; a panel that already matches its flag is left alone.
void SearchPage::runAnimations()
{
    m_dateButton->setOpen(m_dateOpen);
    m_filterButton->setOpen(m_moreOpen);
    fadeTo(m_dim, m_dateOpen || m_moreOpen);
    // Before the slides, so that a panel has its current size when its animation is built.
    placePanels();
    const auto slide = [this](BaseFilterPanel *panel, bool open, QPointer<QPropertyAnimation> &running) {
        if (panel->isOpen() == open)
            return;
        if (running) {
            running->stop();
            running->deleteLater();
        }
        // A slide that was stopped halfway leaves the panel out of place; the new animation is
        // built with the panel at its resting position.
        panel->move(0, 0);
        panel->setOpen(open);
        if (open)
            panel->show();
        auto *animation = AnimationUtils::buildDropDownPanelAnim(panel);
        animation->setDuration(BaseFilterPanel::kAnimationMs);
        // Closing plays the opening animation backwards.
        if (!open)
            animation->setDirection(QAbstractAnimation::Backward);
        QPointer<BaseFilterPanel> guard(panel);
        connect(animation, &QAbstractAnimation::finished, panel, [guard, open] {
            // The panel stays visible during the closing slide and is hidden at its end, unless it
            // has been opened again by then.
            if (guard && !open && !guard->isOpen())
                guard->hide();
        });
        running = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    };
    slide(m_datePanel, m_dateOpen, m_dateSlide);
    slide(m_morePanel, m_moreOpen, m_moreSlide);
}

void SearchPage::removeBill(const Bill &bill)
{
    // A bill that is not in the list leaves the rows alone; otherwise the same list is shown again
    // with the rows revealed so far.
    if (m_list->remove(bill))
        showResults(m_list, true);
}

BaseState::EventMap SearchPage::initEventBus()
{
    EventMap events;
    events.emplace_back(QString::fromLatin1(Events::billEdit), [this](const QVariant &) { loadFromLocal(); });
    events.emplace_back(QString::fromLatin1(Events::billDelete), [this](const QVariant &payload) {
        // Takes the row away at once, without waiting for the local search that follows. That
        // search also ends server mode.
        if (const auto bill = billOf(payload))
            removeBill(*bill);
        loadFromLocal();
    });
    return events;
}

void SearchPage::onStateEnded()
{
    // Results that arrive after the page has closed are dropped.
    if (m_presenter)
        m_presenter->deleteLater();
}
