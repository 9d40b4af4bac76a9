/*
 * One category's statistics are shown for the period held by categoryDateProvider: a card with
 * figures and charts, the bills below it, and a date panel that drops over both. A change of that
 * period, a bill event or a refresh runs loadData, which starts the presenter; its answers return
 * through onGetData or onGetGrouped and end in showFigures. The frame is only built at the first
 * answer, so the title, list and layer code checks for it first. Title, figures and charts read
 * m_shownFilter, the copy taken by loadData, not the shared period itself. Slider, dim layer and
 * panel overlap the scroll area and are placed by hand in placeLayers.
 */
#include "ui/catstat/category_stat_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/billview/bill_list_view.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/pie_chart.h"
#include "ui/common/category_date_provider.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/category/category_date_filter_panel.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kSliderHeight = 56; // the 48-high strip with 4 above and below
// The slider strip floats over the scroll area, so the content starts 12 below its 56; raise this
// together with kSliderHeight or the strip covers the card.
constexpr int kCardTop = 68;
constexpr int kPanelMs = 250;

// The refresh indicator wants a task to wait for, but loadData reports through callbacks, so it is
// given one that ends at once.
QCoro::Task<> nothingToRun()
{
    co_return;
}

// The layer that darkens the page under the open date panel; a tap closes the panel.
class DimLayer : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Alpha 51 of 255 is 20% black; the opacity effect on the layer scales it further during
        // the fade.
        p.fillRect(rect(), QColor(0, 0, 0, 51));
    }
    // Accepting the press keeps it from going on to the parent widget and makes this layer receive
    // the matching release, where the tap is acted on.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onTap)
            onTap();
    }
};

// The strip behind the month slider: card colour with a divider line below.
class SliderStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeData &t = ThemeManager::current();
        p.fillRect(rect(), t.cardColor);
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), t.dividerColor);
    }
};

QString money(double value)
{
    MoneyFormat format;
    format.currencySign = CurrencySigns::getBaseCurrencySign();
    return formatMoney(value, format);
}

bool isYearOrMonth(const DateFilter &filter)
{
    return filter.shape() == DateFilter::Shape::Year || filter.shape() == DateFilter::Shape::Month;
}
} // namespace

CategoryStatPage::CategoryStatPage(Category category, StatColorPositions colorPositions, QWidget *parent)
    : QWidget(parent), m_category(std::move(category)), m_colorPositions(std::move(colorPositions)),
      m_presenter(new CategoryStatPresenterImpl(this, this)), m_grouping(std::make_shared<RangeBillListMonth>()),
      m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("categoryStatPage"));
    setAutoFillBackground(true);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_lazy = new LazyLoadEmptyPage({.title = m_category.name.value_or(QString())});
    m_root->addWidget(m_lazy);
    watchCategoryDate(this);
    // Connected before the first load, so a period change within the 250 ms of the timer already
    // loads; the timer then loads once more.
    connect(&categoryDateProvider(), &ChangeNotifier::changed, this, [this] { loadData(false); });
    QPointer<CategoryStatPage> self(this);
    QTimer::singleShot(250, this, [self] {
        if (self)
            self->loadData(false);
    });
}

CategoryStatPage::~CategoryStatPage()
{
    // The shared period may change while the children go (the last watcher resets it).
    disconnect(&categoryDateProvider(), nullptr, this, nullptr);
}

PNBarChart *CategoryStatPage::barChart() const
{
    return m_bar;
}

PNPieChart *CategoryStatPage::pie() const
{
    return m_pie;
}

SwitchButton *CategoryStatPage::pieSwitch() const
{
    return m_pieSwitch;
}

BillListView *CategoryStatPage::billList() const
{
    return m_list;
}

BaseState::EventMap CategoryStatPage::initEventBus()
{
    // Adding, editing, deleting or syncing bills reloads the page without forcing, unlike the
    // refresh button.
    EventMap events;
    for (const char *name : {Events::billOnSyncSuccess, Events::billAdd, Events::billEdit, Events::billDelete})
        events.emplace_back(QString::fromLatin1(name), [this](const QVariant &) { loadData(false); });
    return events;
}

void CategoryStatPage::loadData(bool refreshForce)
{
    const DateFilter &filter = categoryDateProvider();
    // The bar charts depend on this choice: a month is drawn from day groups and a year from month
    // groups. Ranges and all time also use month groups, though they have no bar chart.
    if (filter.shape() == DateFilter::Shape::Month)
        m_grouping = std::make_shared<RangeBillListDay>();
    else
        m_grouping = std::make_shared<RangeBillListMonth>();
    // The copy is first put back to a range without dates, the form togglePanel uses for all time,
    // and then takes over the shared period.
    m_shownFilter.setTimeRangeFilter(QDate(), QDate(), false);
    m_shownFilter.copy(&filter, false);
    // Ranges and all time are forced on each load; year and month filters only when the caller
    // asks for it.
    const bool force = refreshForce || filter.shape() == DateFilter::Shape::Range || filter.isAll();
    // The button exists only after the first answer has built the frame, and only where the pull
    // indicator is disabled.
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    // The presenter gets its own copy of the period, so a later change of the shared one does not
    // alter this request.
    m_presenter->refresh(DateFilter(filter), m_category, force);
}

void CategoryStatPage::onGetData(std::optional<QList<Bill>> bills, bool isFinal)
{
    m_loaded = true;
    // An answer that is not final shows its rows but leaves the button turning until the last one
    // arrives.
    if (isFinal && m_refreshButton)
        m_refreshButton->stopRefresh();
    if (!m_appBar)
        buildFrame();
    // Without rows the title still moves to the new period, while the list on screen is left as it
    // was.
    if (!bills) {
        rebuildTitle();
        return;
    }
    // The grouping made by loadData takes the bills first, because the category rows on the next
    // line are read back from it.
    m_grouping->refresh(std::move(*bills));
    m_rows = categoryRowsOf(m_grouping->bills());
    showFigures();
}

void CategoryStatPage::onGetGrouped(std::shared_ptr<AbsRangeBillList> grouping, CategoryRows rows, bool isFinal)
{
    m_loaded = true;
    if (isFinal && m_refreshButton)
        m_refreshButton->stopRefresh();
    if (!m_appBar)
        buildFrame();
    // Here grouping and rows arrive ready made, so both are replaced as a pair and nothing is
    // grouped again on this side.
    m_grouping = std::move(grouping);
    m_rows = std::move(rows);
    showFigures();
}

void CategoryStatPage::showFigures()
{
    // Figures come first, as the card built by rebuildList reads them. Callers must have set
    // m_grouping and m_rows beforehand, or the card would mix two periods.
    m_figures = categoryStatFigures(m_grouping->total(), m_rows.spendCount, m_rows.incomeCount,
                                    m_category.type.value_or(0), m_shownFilter);
    rebuildTitle();
    rebuildList();
    // Scrolling comes after the rebuild, so it applies to the new content; an empty result is not
    // scrolled.
    if (!m_grouping->isEmpty() && m_scroll)
        commonScrollToTop(m_scroll);
}

void CategoryStatPage::buildFrame()
{
    // Hidden at once because deleteLater only removes the widget when control returns to the event
    // loop.
    if (m_lazy) {
        m_root->removeWidget(m_lazy);
        m_lazy->hide();
        m_lazy->deleteLater();
    }
    auto *titleBox = new QWidget;
    auto *titleColumn = new QVBoxLayout(titleBox);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    m_title = new QLabel(m_category.name.value_or(QString()));
    m_title->setObjectName(QStringLiteral("categoryStatTitle"));
    m_title->setTextFormat(Qt::PlainText);
    applyTextStyle(m_title, [] { return ThemeManager::current().appBarTitleTextStyle; });
    m_period = new QLabel;
    m_period->setObjectName(QStringLiteral("categoryStatPeriod"));
    m_period->setTextFormat(Qt::PlainText);
    applyTextStyle(m_period, [] { return ThemeManager::current().textTheme.bodySmall; });
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_period);

    QPointer<CategoryStatPage> self(this);
    PNAppBarOptions bar;
    bar.titleWidget = titleBox;
    bar.withDivider = false;
    bar.centerTitle = false;
    bar.tapScrollToTop = true;
    // Only one manual refresh is offered: this button where the pull indicator is disabled,
    // otherwise the indicator alone.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([self] {
            if (self)
                self->loadData(true);
        });
        bar.actions << m_refreshButton;
    }
    // An empty box inside the bar, filled by rebuildTitle, lets the filter icon be exchanged
    // without building the bar again.
    m_actionsBox = new QWidget;
    auto *actionsRow = new QHBoxLayout(m_actionsBox);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    bar.actions << m_actionsBox;
    // The frame's parts are made where they go: moved there afterwards, each would be styled
    // again with all it holds.
    m_appBar = new PNAppBar(bar, this);
    m_root->addWidget(m_appBar);

    // The children of this widget overlap, so it has no layout. The event filter reports its size
    // changes, and placeLayers then sets their geometry.
    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("categoryStatStack"));
    m_stack->installEventFilter(this);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_indicator = new PNRefreshIndicator(
        m_scroll,
        [self]() -> QCoro::Task<> {
            if (self)
                self->loadData(true);
            return nothingToRun();
        },
        m_stack);
    m_sliderStrip = new SliderStrip(m_stack);
    auto *stripLayout = new QVBoxLayout(m_sliderStrip);
    stripLayout->setContentsMargins(0, 4, 0, 4);
    m_slider = new MonthSlider(m_sliderStrip);
    stripLayout->addWidget(m_slider);
    auto *dim = new DimLayer(m_stack);
    dim->setObjectName(QStringLiteral("categoryStatDim"));
    dim->onTap = [self] {
        if (!self)
            return;
        self->setFocus();
        // togglePanel flips the state, so without this check a tap on the layer while the panel is
        // closed would open it.
        if (self->m_panelOpen)
            self->togglePanel();
    };
    m_dim = dim;
    // The layer exists from the start but is fully clear and lets the mouse through, so the list
    // below can be used until the panel opens.
    auto *effect = new QGraphicsOpacityEffect(m_dim);
    effect->setOpacity(0);
    m_dim->setGraphicsEffect(effect);
    m_dim->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_root->addWidget(m_stack, 1);
    // Gives the layers a first position; later changes come through eventFilter and resizeEvent.
    placeLayers();
}

void CategoryStatPage::rebuildTitle()
{
    if (!m_period)
        return;
    m_period->setText(categoryStatPeriodText(m_shownFilter));
    // The icon is made anew because its colour depends on the filter. The old one is hidden right
    // away, since it would otherwise stand beside the new one until its deferred deletion.
    if (m_filterAction) {
        m_filterAction->hide();
        m_filterAction->deleteLater();
    }
    PNAppBar::SimpleBarAction action;
    action.iconAsset = QStringLiteral("assets/icons/ic_appbar_filter.png");
    // The secondary colour marks a range or all time; a year or month keeps the default icon
    // colour.
    if (!isYearOrMonth(m_shownFilter))
        action.iconColor = ThemeManager::current().scheme.secondary;
    QPointer<CategoryStatPage> self(this);
    m_filterAction = PNAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                self->togglePanel();
        },
        action);
    m_filterAction->setObjectName(QStringLiteral("categoryStatFilterAction"));
    m_actionsBox->layout()->addWidget(m_filterAction);
}

QStringList CategoryStatPage::figureTexts() const
{
    QStringList out;
    // Each figure becomes label=value, in the order the card shows them; pairs with a missing side
    // are left out.
    for (const auto &[label, value] : m_figureLabels) {
        if (label && value)
            out << label->text() + u'=' + value->text();
    }
    return out;
}

QWidget *CategoryStatPage::buildCard(QWidget *parent)
{
    // A category without a type is treated as spending, as in showFigures, so the figures, the
    // charts and the bar colour use the same side.
    const int type = m_category.type.value_or(0);
    auto *card = new PNInkWell(parent);
    card->setObjectName(QStringLiteral("categoryStatCard"));
    card->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    // The figures.
    m_figureLabels.clear();
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    QList<QPair<QString, QString>> figures{{S::total_amount(), money(m_figures.total)},
                                           {S::total_count(), QString::number(m_figures.count)},
                                           {S::average_per_count(), money(m_figures.perCount)}};
    // The period average is added only when it has a label, so a range or all time shows three
    // figures and a month or year four.
    if (!m_figures.periodLabel.isEmpty())
        figures.append({m_figures.periodLabel, money(m_figures.perPeriod)});
    // The fourth figure (index 3) lands in row 1, column 1 with two columns, and in row 0, column
    // 3 with four.
    const int columns = Responsive::isMobile(this) ? 2 : 4;
    for (int i = 0; i < figures.size(); ++i) {
        auto *cell = new QWidget;
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 4, 0, 4);
        cellColumn->setSpacing(4);
        auto *label = new QLabel(figures[i].first);
        label->setTextFormat(Qt::PlainText);
        applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodySmall; });
        auto *value = new QLabel(figures[i].second);
        value->setTextFormat(Qt::PlainText);
        applyTextStyle(value, [] { return buildMoneyBoldText(); });
        cellColumn->addWidget(label);
        cellColumn->addWidget(value);
        grid->addWidget(cell, i / columns, i % columns);
        m_figureLabels.append(qMakePair(label, value));
    }
    column->addLayout(grid);

    // The bar chart of the days of a month or the months of a year.
    const CategoryBarColors colors{getBillColor(type), ThemeManager::current().hintColor};
    // Cleared first because ranges and all time make no bar chart, and barChart() must then return
    // null instead of the previous chart.
    m_bar = nullptr;
    if (m_shownFilter.shape() == DateFilter::Shape::Year) {
        BarChartData data = categoryMonthBarData(type, categoryMonthValues(*m_grouping, type), colors);
        // The year chart takes its proportions from the page, replacing any default; the day chart
        // keeps the 1.7 set in its data.
        data.aspectRatio = getChartRatio(this);
        m_bar = new PNBarChart(data);
    } else if (m_shownFilter.shape() == DateFilter::Shape::Month) {
        // The day table is keyed by day of the month, which holds here because loadData chose day
        // groups for a month filter.
        m_bar = new PNBarChart(categoryDayBarData(m_shownFilter.year(), m_shownFilter.month(), type,
                                                  categoryDayValues(*m_grouping, type), colors));
    }
    if (m_bar)
        m_bar->setObjectName(QStringLiteral("categoryBarChart"));

    // The pie of the category and its sub-categories, with its % / ¥ switch.
    QWidget *pieBox = nullptr;
    m_pie = nullptr;
    m_pieSwitch = nullptr;
    // Without category rows there is neither pie nor switch, and both pointers stay null.
    if (!m_rows.rows.isEmpty()) {
        pieBox = new QWidget;
        auto *pieColumn = new QVBoxLayout(pieBox);
        pieColumn->setContentsMargins(0, 0, 0, 0);
        pieColumn->setSpacing(0);
        CategoryPieOptions options;
        // The choice is kept in a member because pie and switch are made anew on each rebuild; the
        // switch below starts at index 1 for amounts and 0 for percentages.
        options.showValueLabel = m_showValueLabel;
        options.withTotal = true;
        options.colorPositions = m_colorPositions;
        m_pie = buildCategoryPieChart(this, m_rows.rows, m_figures.total, type, options);
        pieColumn->addWidget(m_pie);
        QPointer<CategoryStatPage> self(this);
        m_pieSwitch = new SwitchButton({QStringLiteral(" % "), QStringLiteral(" ¥ ")}, m_showValueLabel ? 1 : 0,
                                       [self](int) {
                                           if (self)
                                               self->toggleValueLabel();
                                       });
        m_pieSwitch->setObjectName(QStringLiteral("categoryPieSwitch"));
        pieColumn->addWidget(m_pieSwitch, 0, Qt::AlignHCenter | Qt::AlignBottom);
    }
    // Side by side, chart and pie share the width equally; if one is missing the other takes the
    // whole row. Elsewhere they are stacked, and with neither of them no spacing is added.
    if (Responsive::isDesktop(this) && (m_bar || pieBox)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        if (m_bar)
            row->addWidget(m_bar, 1, Qt::AlignTop);
        if (pieBox)
            row->addWidget(pieBox, 1);
        column->addSpacing(16);
        column->addLayout(row);
    } else {
        if (m_bar) {
            column->addSpacing(12);
            column->addWidget(m_bar);
        }
        if (pieBox) {
            column->addSpacing(16);
            column->addWidget(pieBox);
        }
    }
    return card;
}

void CategoryStatPage::rebuildList()
{
    if (!m_scroll)
        return;
    // Made where they go (see buildFrame).
    auto *body = new QWidget(m_scroll->viewport());
    body->setObjectName(QStringLiteral("categoryStatList"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, kCardTop, 12, 0);
    column->setSpacing(0);
    // These point into the body that is about to be replaced, so they are cleared first and only
    // the ones made below are set again.
    m_card = nullptr;
    m_list = nullptr;
    m_emptySquare = nullptr;
    if (m_grouping->bills().isEmpty()) {
        auto *square = new QLabel(S::no_bill_data());
        square->setObjectName(QStringLiteral("categoryStatEmpty"));
        square->setAlignment(Qt::AlignCenter);
        applyTextStyle(square, [] {
            return ThemeManager::current().textTheme.bodyMedium.withColor(ThemeManager::current().hintColor);
        });
        // The height follows the width within limits: a page 375 wide gives 351, one 1200 wide
        // gives 360, and a very narrow one never less than 200.
        square->setMinimumHeight(std::min(360, std::max(200, width() - 24)));
        m_emptySquare = square;
        column->addWidget(square);
    } else {
        m_card = buildCard(body);
        column->addWidget(m_card);
        auto *list = new BillListView(body);
        list->setObjectName(QStringLiteral("categoryStatBills"));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setSlideRatio(Responsive::getItemSlideRatio(this));
        // The list must be set before the height is read. With its full height fixed and no scroll
        // bar of its own, the bill list moves with the card in the outer scroll area.
        list->billModel()->setList(m_grouping);
        list->setFixedHeight(list->billModel()->totalHeight());
        m_list = list;
        column->addWidget(list);
        column->addSpacing(48);
    }
    column->addStretch(1);
    // QScrollArea deletes its previous widget here, and with it the old card, charts and bill
    // list, so pointers to them must not be used afterwards.
    m_scroll->setWidget(body);
}

void CategoryStatPage::toggleValueLabel()
{
    m_showValueLabel = !m_showValueLabel;
    // Read before the rebuild, which puts in a new body; setting it again afterwards keeps the
    // reader's place when only the pie labels change.
    const int scrollTop = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    rebuildList();
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(scrollTop);
}

void CategoryStatPage::togglePanel()
{
    if (!m_stack)
        return;
    m_panelOpen = !m_panelOpen;
    if (m_panelOpen) {
        // The panel of the last opening is kept until now so that its closing slide could play;
        // each opening starts with a new one.
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
        QPointer<CategoryStatPage> self(this);
        // The panel edits a copy of the shown period, so closing it without choosing leaves the
        // page as it is.
        auto working = std::make_shared<DateFilter>(m_shownFilter);
        m_panel = new CategoryDateFilterPanel(
            [self](std::shared_ptr<DateFilter> chosen) {
                if (!self || !chosen)
                    return;
                // The panel is closed before the shared period is written, since a change signal
                // from that write leads straight into loadData.
                if (self->m_panelOpen)
                    self->togglePanel();
                DateFilter &shared = categoryDateProvider();
                // All time is written as a range with two null dates instead of being copied.
                if (chosen->isAll())
                    shared.setTimeRangeFilter(QDate(), QDate());
                else
                    shared.copy(chosen.get());
            },
            working, true, m_stack);
        m_panel->setOpen(false);
    }
    runPanelAnimation();
}

void CategoryStatPage::runPanelAnimation()
{
    // Sizes the panel before its slide is created, as a new panel has not been laid out yet.
    placeLayers();
    if (m_dimAnimation)
        m_dimAnimation->stop();
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_dim->graphicsEffect());
    // Once closing starts, clicks pass through to the list at once, even while the layer is still
    // fading.
    m_dim->setAttribute(Qt::WA_TransparentForMouseEvents, !m_panelOpen);
    m_dim->raise();
    if (effect) {
        // No start value is set, so the fade begins at the current opacity: closing at 0.4 runs
        // from 0.4 to 0 without a jump.
        auto *fade = new QPropertyAnimation(effect, "opacity", this);
        fade->setDuration(kPanelMs);
        fade->setEndValue(m_panelOpen ? 1.0 : 0.0);
        m_dimAnimation = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (!m_panel)
        return;
    m_panel->raise();
    if (m_panelAnimation)
        m_panelAnimation->stop();
    m_panel->move(0, 0);
    m_panel->setOpen(m_panelOpen);
    if (m_panelOpen)
        m_panel->show();
    auto *slide = AnimationUtils::buildDropDownPanelAnim(m_panel);
    slide->setDuration(kPanelMs);
    // Closing plays the same drop-down slide from its end to its start.
    if (!m_panelOpen)
        slide->setDirection(QAbstractAnimation::Backward);
    QPointer<CategoryDateFilterPanel> panel(m_panel);
    const bool open = m_panelOpen;
    // The panel must stay visible until the closing slide ends. The state is checked again then,
    // so a panel that was deleted or opened meanwhile is not touched.
    connect(slide, &QAbstractAnimation::finished, this, [panel, open] {
        if (panel && !open && !panel->isOpen())
            panel->hide();
    });
    m_panelAnimation = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CategoryStatPage::placeLayers()
{
    if (!m_stack)
        return;
    const QRect area = m_stack->rect();
    m_indicator->setGeometry(area);
    m_sliderStrip->setGeometry(0, 0, area.width(), kSliderHeight);
    m_sliderStrip->raise();
    m_dim->setGeometry(area);
    if (m_panel) {
        // The larger of the two heights is used, capped by the area: a hint of 400 and a height
        // for width of 450 in an area 420 high give 420.
        const int h = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(area.width()) : m_panel->sizeHint().height();
        m_panel->resize(area.width(), std::min(area.height(), std::max(h, m_panel->sizeHint().height())));
    }
    // The strip was raised just above, so the dim layer must be raised again while it is open or
    // still fading, or the strip would show undimmed.
    if (m_panelOpen || (m_dim->graphicsEffect() && static_cast<QGraphicsOpacityEffect *>(m_dim->graphicsEffect())->opacity() > 0))
        m_dim->raise();
    // Raised last, so the panel ends up over both the strip and the dim layer.
    if (m_panel && m_panel->isVisible())
        m_panel->raise();
}

void CategoryStatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

bool CategoryStatPage::eventFilter(QObject *watched, QEvent *event)
{
    // The layout may resize the stack without the page itself changing size, for example when the
    // app bar's height changes, so the stack is watched separately. The event is not consumed.
    if (watched == m_stack && event->type() == QEvent::Resize)
        placeLayers();
    return QWidget::eventFilter(watched, event);
}
