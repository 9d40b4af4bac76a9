#include "ui/baoxiao/bx_manage_page.h"

#include "core/config/user_api_configs.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_list_view.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/lazy_tab_stack.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The bar's corners and shadow.
constexpr int kBarRadius = 8;
constexpr int kBarShadow = 6;

QString money(double value)
{
    return formatMoney(value);
}

// A thin line between the rows of the bar, from the rows' text inset to the end.
class ThinDivider : public QWidget
{
public:
    ThinDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(16, 0, width() - 16, 0.5), ThemeManager::current().dividerColor);
    }
};

QWidget *thinDivider()
{
    return new ThinDivider;
}

// The bar under the list: the card colour, top corners of 8 and a soft shadow above.
class BxBottomBar : public QWidget
{
public:
    explicit BxBottomBar(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("bxBottomBar"));
        setContentsMargins(0, kBarShadow, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = ThemeManager::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(0, kBarShadow, width(), height() - kBarShadow);
        for (int i = kBarShadow; i > 0; --i) {
            QColor shadow(0, 0, 0, t.dark ? 10 : 6);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawPath(roundedPath(card.adjusted(0, -i, 0, 0), {kBarRadius + qreal(i), kBarRadius + qreal(i), 0, 0}));
        }
        p.setBrush(t.cardColor);
        p.drawPath(roundedPath(card, {kBarRadius, kBarRadius, 0, 0}));
    }
};

// One of the two equal buttons of the bar: an icon and a text in one colour.
PNInkWell *barButton(const char *name, const QIcon &icon, const QString &text, std::function<QColor()> color,
                     bool bold, std::function<void()> onTap)
{
    auto *button = new PNInkWell;
    button->setObjectName(QString::fromLatin1(name));
    button->setOnTap(std::move(onTap));
    button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new PNIconView(icon, 20, color));
    auto *label = new StyledLabel(text, [color, bold] {
        TextStyle style = ThemeManager::current().textTheme.bodyMedium.withColor(color());
        return bold ? style.withSize(12).withWeight(700) : style;
    });
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addStretch(1);
    return button;
}

// A row of the bar: the title (over a hint), the value at the end and an arrow.
PNInkWell *barRow(const char *name, const QString &title, const QString &hint, QWidget *value,
                  std::function<void()> onTap)
{
    auto *row = new PNInkWell;
    row->setObjectName(QString::fromLatin1(name));
    row->setOnTap(std::move(onTap));
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 12, 10);
    line->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleLabel = new StyledLabel(title, [] { return ThemeManager::current().textTheme.bodyLarge; });
    titleLabel->setTextFormat(Qt::PlainText);
    titles->addWidget(titleLabel);
    if (!hint.isEmpty()) {
        auto *hintLabel = new StyledLabel(hint, [] { return buildHintTextStyle(); });
        hintLabel->setTextFormat(Qt::PlainText);
        titles->addWidget(hintLabel);
    }
    line->addLayout(titles);
    line->addStretch(1);
    line->addWidget(value);
    line->addWidget(new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().hintColor; }));
    return row;
}

QColor secondary()
{
    return ThemeManager::current().scheme.secondary;
}

QColor redAccent()
{
    return QColor::fromRgba(0xFFFF5252);
}
} // namespace

// ---- one tab

BxSinglePage::BxSinglePage(bool done, RefreshState onRefreshState, QWidget *parent)
    : AbsPageViewSubState(parent), m_done(done), m_onRefreshState(std::move(onRefreshState)),
      m_presenter(new BxPresenterImpl(this)), m_selection(new SelectBillNotifier(this))
{
    setObjectName(done ? QStringLiteral("bxTabDone") : QStringLiteral("bxTabNotYet"));
    m_assetOpen = UserApiConfigs::isAssetOpen();
    m_billTimeOpen = UserApiConfigs::isBillTimeOpen();

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    auto *stack = new QWidget;
    auto *grid = new QGridLayout(stack);
    grid->setContentsMargins(12, 0, 12, 0);
    m_list = new BillListView;
    m_list->setObjectName(QStringLiteral("bxBillList"));
    m_list->setProperty("pnPrimaryScroll", true);
    m_list->billModel()->setCheckedTest([this](const Bill &bill) { return m_selection->contains(bill.id.value_or(0)); });
    connect(m_list, &BillListView::checkClicked, this, [this](int row) {
        if (const Bill *bill = m_list->billModel()->billAt(row))
            _toggle(*bill);
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar *bar = m_list->verticalScrollBar();
        if (bar->maximum() > 0 && value >= bar->maximum())
            (void)_loadMore();
    });
    QPointer<BxSinglePage> self(this);
    m_indicator = new PNRefreshIndicator(m_list, [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        self->setRefreshing(true);
        co_await self->_load(false, true);
    });
    m_indicator->setObjectName(QStringLiteral("bxRefreshIndicator"));
    grid->addWidget(m_indicator, 0, 0);
    m_empty = buildDefaultEmpty(QMargins(0, 48, 0, 48), done ? QStringLiteral("无已报销账单") : QStringLiteral("无未报销账单"));
    m_empty->setObjectName(QStringLiteral("bxEmptyHint"));
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->hide();
    grid->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    m_root->addWidget(stack, 1);

    m_moreSpinner = new PNActivityIndicator(32);
    m_moreSpinner->setObjectName(QStringLiteral("bxLoadingMore"));
    m_moreSpinner->hide();
    m_root->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);

    connect(m_selection, &ChangeNotifier::changed, this, &BxSinglePage::onSelectionChanged);
}

BxSinglePage::~BxSinglePage()
{
    endState();
}

BaseState::EventMap BxSinglePage::initEventBus()
{
    QPointer<BxSinglePage> self(this);
    auto reload = [self](const QVariant &) {
        if (self)
            (void)self->_load(false, false);
    };
    return {
        {QLatin1String(Events::billBaoxiaoChange), reload},
        {QLatin1String(Events::billOnSyncSuccess), reload},
        {QLatin1String(Events::billDelete),
         [self](const QVariant &payload) {
             if (!self || !payload.canConvert<Bill>())
                 return;
             const Bill bill = payload.value<Bill>();
             if (bill.id)
                 self->m_selection->remove(*bill.id);
         }},
    };
}

void BxSinglePage::onStateStarted()
{
    QPointer<BxSinglePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            (void)self->_load(true, false);
    });
}

double BxSinglePage::amountToReimburse() const
{
    return m_customAmount.value_or(m_selection->total());
}

void BxSinglePage::setRefreshing(bool refreshing)
{
    m_forcedRunning = std::max(0, m_forcedRunning + (refreshing ? 1 : -1));
    if (m_onRefreshState && (refreshing || m_forcedRunning == 0))
        m_onRefreshState(refreshing);
}

void BxSinglePage::doForceRefresh()
{
    setRefreshing(true);
    (void)_load(false, true);
}

void BxSinglePage::scrollToTop()
{
    commonScrollToTop(m_list);
}

QCoro::Task<> BxSinglePage::_load(bool localAndServer, bool force)
{
    QPointer<BxSinglePage> self(this);
    bool ask = force || localAndServer;
    if (!force) {
        BxLoad local = m_presenter->loadLocalList(m_done);
        show(std::move(local.bills), Shown::First);
        if (!localAndServer)
            ask = isExpired(ThrottleKeys::reimbursement(m_done), ThrottleIntervals::reimbursement);
    }
    // Nobody logged in: the device's bills are all there is.
    if (!ask || !CurrentUser::isLogin()) {
        if (force)
            setRefreshing(false);
        co_return;
    }
    BxLoad page = co_await m_presenter->refreshFromAPI(m_done);
    if (!self)
        co_return;
    if (force)
        setRefreshing(false);
    if (!page.isLoaded())
        co_return;
    show(std::move(page.bills), Shown::First);
    recordExpire(ThrottleKeys::reimbursement(m_done));
}

QCoro::Task<> BxSinglePage::_loadMore()
{
    if (!m_presenter->hasMore || m_loadingMore || !m_grouping || !CurrentUser::isLogin())
        co_return;
    m_loadingMore = true;
    m_moreSpinner->show();
    QPointer<BxSinglePage> self(this);
    BxLoad page = co_await m_presenter->loadMoreFromAPI(m_done);
    if (!self)
        co_return;
    m_loadingMore = false;
    m_moreSpinner->hide();
    if (page.isLoaded())
        show(std::move(page.bills), Shown::Next);
}

void BxSinglePage::show(QList<Bill> bills, Shown kind)
{
    if (!isStateStarted())
        return;
    const int position = m_list->verticalScrollBar()->value();
    if (kind == Shown::First || !m_grouping) {
        auto grouping = std::make_shared<RangeBillListMonth>();
        grouping->refresh(std::move(bills));
        m_grouping = std::move(grouping);
    } else {
        m_grouping->append(bills);
    }
    m_list->billModel()->setList(m_grouping, {.showDate = true, .checkMode = true});
    if (kind == Shown::Next) {
        QPointer<BillListView> list(m_list);
        m_list->verticalScrollBar()->setValue(position);
        QTimer::singleShot(0, m_list, [list, position] { list->verticalScrollBar()->setValue(position); });
    }
    m_empty->setVisible(m_grouping->bills().isEmpty());
    rebuildBar();
}

void BxSinglePage::_toggle(const Bill &bill)
{
    m_selection->toggle(bill);
    if (m_selection->length() != 1 && m_customAmount) {
        m_customAmount.reset();
        rebuildBar();
    }
}

void BxSinglePage::_selectAll()
{
    if (!m_grouping)
        return;
    if (m_selection->length() == m_grouping->bills().size()) {
        m_selection->clear();
        return;
    }
    m_selection->addAll(m_grouping->bills());
    if (m_selection->length() != 1 && m_customAmount) {
        m_customAmount.reset();
        rebuildBar();
    }
}

void BxSinglePage::onSelectionChanged()
{
    m_list->viewport()->update();
    rebuildBar();
}

void BxSinglePage::rebuildBar()
{
    FormParts::retire(m_bar);
    m_bar = nullptr;
    if (m_selection->isEmpty())
        return;
    m_bar = m_done ? buildDoneBar() : buildNotYetBar();
    m_root->addWidget(m_bar);
}

QWidget *BxSinglePage::buildSelectAllButton()
{
    const bool all = m_grouping && m_selection->length() == m_grouping->bills().size();
    auto color = [all] { return all ? secondary() : ThemeManager::current().textTheme.bodyMedium.color; };
    return barButton("bxSelectAll", PNIcons::selectAll(), all ? QStringLiteral("取消全选") : QStringLiteral("全选"),
                     color, false, [this] { _selectAll(); });
}

QWidget *BxSinglePage::buildNotYetBar()
{
    auto *bar = new BxBottomBar;
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, kBarShadow + 4, 0, 4);
    column->setSpacing(0);

    const double total = m_selection->total();
    auto *amounts = new QWidget;
    auto *amountColumn = new QVBoxLayout(amounts);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(2);
    auto *amount = new StyledLabel(money(amountToReimburse()), [] { return buildMoneyBoldText(secondary()); });
    amount->setObjectName(QStringLiteral("bxAmountText"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountColumn->addWidget(amount);
    auto *totalLabel = new StyledLabel(S::baoxiao_money_total_select() + QStringLiteral(": ") + money(total),
                                       [] { return buildHintTextStyle(); });
    totalLabel->setObjectName(QStringLiteral("bxTotalText"));
    totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountColumn->addWidget(totalLabel);
    column->addWidget(barRow("bxAmountRow", S::baoxiao_money(), S::baoxiao_money_hint(), amounts,
                             [this] { _inputAmount(); }));
    column->addWidget(thinDivider());

    const qint64 when = (m_bxDate ? *m_bxDate : Clock::now()).toSecsSinceEpoch();
    auto *date = new StyledLabel(m_billTimeOpen ? time2DateTimeNoSecond(when) : time2Date(when),
                                 [] { return ThemeManager::current().textTheme.bodyMedium; });
    date->setObjectName(QStringLiteral("bxDateText"));
    column->addWidget(barRow("bxDateRow", S::baoxiao_date(), QString(), date, [this] { _chooseDate(); }));
    column->addWidget(thinDivider());

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(buildSelectAllButton(), 1);
    buttons->addWidget(barButton("bxNextStep", PNIcons::doneAll(),
                                 QStringLiteral("下一步(") + money(amountToReimburse()) + u')', secondary, true,
                                 [this] { _nextStep(); }),
                       1);
    column->addLayout(buttons);
    return bar;
}

QWidget *BxSinglePage::buildDoneBar()
{
    auto *bar = new BxBottomBar;
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, kBarShadow + 4, 0, 4);
    buttons->setSpacing(0);
    buttons->addWidget(buildSelectAllButton(), 1);
    buttons->addWidget(barButton("bxCancelBaoxiao", PNIcons::doneAll(),
                                 QStringLiteral("取消报销(") + money(m_selection->total()) + u')', redAccent, true,
                                 [this] { _cancelBaoxiao(); }),
                       1);
    return bar;
}

void BxSinglePage::_inputAmount()
{
    QPointer<BxSinglePage> self(this);
    showTextFieldAlertDialog(
        this, S::baoxiao_custom_money(), QString(), formatMoney(amountToReimburse()),
        [self](const QString &text) {
            if (!self)
                return;
            self->m_customAmount = PNMoneyFormatter::string2Double(text);
            self->rebuildBar();
        },
        {.confirmColor = secondary(), .inputFormatters = getInputFormatterForMoney(),
         .keyboardType = KeyboardType::Decimal});
}

void BxSinglePage::_chooseDate()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<BxSinglePage> self(this);
    auto *picker = new DatePickerWidget({.initialDate = m_bxDate ? *m_bxDate : Clock::now(),
                                         .showTime = m_billTimeOpen,
                                         .onConfirm =
                                             [self, sheet](const QDateTime &chosen) {
                                                 sheet.close();
                                                 if (!self)
                                                     return;
                                                 self->m_bxDate = chosen;
                                                 self->rebuildBar();
                                             },
                                         .onCancel = [sheet] { sheet.close(); }});
    picker->setObjectName(QStringLiteral("bxDatePicker"));
    sheet.show(this, picker, {.compatForPC = true});
}

void BxSinglePage::_nextStep()
{
    if (m_selection->isEmpty() || m_posting)
        return;
    if (!m_assetOpen) {
        _confirmBaoxiao(std::nullopt);
        return;
    }
    FormParts::SelfClosingSheet sheet;
    QPointer<BxSinglePage> self(this);
    auto *chooser = new ChooseAssetSheetWidget(
        [self, sheet](const std::optional<Asset> &asset) {
            sheet.close();
            QTimer::singleShot(200, self, [self, asset] {
                if (self)
                    self->_confirmBaoxiao(asset);
            });
        },
        {.canChooseNull = true, .title = QStringLiteral("选择报销入账账户")});
    chooser->setObjectName(QStringLiteral("bxAssetSheet"));
    sheet.show(this, chooser);
}

void BxSinglePage::_confirmBaoxiao(std::optional<Asset> asset)
{
    QPointer<BxSinglePage> self(this);
    DialogReactOptions options;
    options.confirmCallback = [self, asset] {
        if (self)
            (void)self->_doBaoxiao(asset);
    };
    if (!asset) {
        showDialogReact(this, S::common_tips(), QStringLiteral("确定不选择账户而直接完成报销吗？"), options);
        return;
    }
    // The account's name in the accent colour between the two fixed parts.
    auto *message = new QWidget;
    message->setObjectName(QStringLiteral("bxConfirmMessage"));
    auto *line = new QHBoxLayout(message);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const auto body = [] { return ThemeManager::current().textTheme.bodyMedium; };
    auto *before = new StyledLabel(QStringLiteral("确定要将所选账单入账到 "), body);
    auto *name = new StyledLabel(asset->name.value_or(QString()), [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(secondary());
    });
    name->setObjectName(QStringLiteral("bxConfirmAccount"));
    auto *after = new StyledLabel(QStringLiteral(" 吗？"), body);
    for (QLabel *label : {static_cast<QLabel *>(before), static_cast<QLabel *>(name), static_cast<QLabel *>(after)}) {
        label->setTextFormat(Qt::PlainText);
        line->addWidget(label);
    }
    line->addStretch(1);
    options.messageWidget = message;
    showDialogReact(this, S::common_tips(), QString(), options);
}

QCoro::Task<> BxSinglePage::_doBaoxiao(std::optional<Asset> asset)
{
    if (m_posting || m_selection->isEmpty())
        co_return;
    m_posting = true;
    QPointer<BxSinglePage> self(this);
    const BxOutcome outcome = co_await BxPresenterImpl::doBaoxiao(
        std::move(asset), m_selection->values(), m_customAmount.value_or(m_selection->total()), m_bxDate);
    if (!self)
        co_return;
    m_posting = false;
    afterAccepted(outcome);
}

void BxSinglePage::_cancelBaoxiao()
{
    if (m_selection->isEmpty() || m_posting)
        return;
    QPointer<BxSinglePage> self(this);
    DialogReactOptions options;
    options.confirmCallback = [self] {
        if (self)
            (void)self->_doUnBaoxiao();
    };
    showDialogReact(this, S::common_cancel(), QStringLiteral("确定要取消已经报销的账单吗？"), options);
}

QCoro::Task<> BxSinglePage::_doUnBaoxiao()
{
    if (m_posting || m_selection->isEmpty())
        co_return;
    m_posting = true;
    QPointer<BxSinglePage> self(this);
    const BxOutcome outcome = co_await BxPresenterImpl::unDoBaoxiao(m_selection->values());
    if (!self)
        co_return;
    m_posting = false;
    afterAccepted(outcome);
}

void BxSinglePage::afterAccepted(BxOutcome outcome)
{
    if (outcome == BxOutcome::Refused)
        return;
    m_customAmount.reset();
    m_selection->clear();
    // The server has the change but the device could not store it: its list brings it back in step.
    if (outcome == BxOutcome::NotStored)
        doForceRefresh();
}

// ---- the page

BxManagePage::BxManagePage(int initialTab, QWidget *parent)
    : QWidget(parent), m_initialTab(initialTab == 1 ? 1 : 0), m_currentTab(m_initialTab)
{
    setObjectName(QStringLiteral("bxManagePage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_segments = new SwitchButton({S::baoxiao_not(), S::baoxiao_ed()}, m_currentTab,
                                  [this](int index) { _onPageChange(index); });
    m_segments->setObjectName(QStringLiteral("bxSegments"));
    QList<QWidget *> actions;
    if (DeviceUtils::isPCDevice() && CurrentUser::isLogin()) {
        m_refreshButton = new PNRefreshAppBarButton([this] {
            if (BxSinglePage *current = tab(m_currentTab))
                current->doForceRefresh();
        });
        m_refreshButton->setObjectName(QStringLiteral("bxRefreshButton"));
        actions << m_refreshButton;
    }
    m_appBar = AppTheme::buildAppBar(S::baoxiao_title(), {.actions = actions,
                                                          .centerTitle = true,
                                                          .onTap =
                                                              [this] {
                                                                  if (BxSinglePage *current = tab(m_currentTab))
                                                                      current->scrollToTop();
                                                              },
                                                          .titleWidget = m_segments,
                                                          .withDivider = true});
    root->addWidget(m_appBar);

    m_pages = buildLazyTabStack(QStringLiteral("bxPages"), 2);
    root->addWidget(m_pages, 1);
    ensureTab(m_currentTab);
}

BxManagePage::~BxManagePage()
{
    endState();
}

void BxManagePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

BxSinglePage *BxManagePage::tab(int index) const
{
    return index == 0 || index == 1 ? m_tabs[index].data() : nullptr;
}

BxSinglePage *BxManagePage::ensureTab(int index)
{
    if (m_tabs[index])
        return m_tabs[index];
    auto *tab = new BxSinglePage(index == 1, tabRefreshReporter(m_refreshButton));
    placeLazyTab(m_pages, index, tab, m_currentTab);
    m_tabs[index] = tab;
    return tab;
}

void BxManagePage::_onPageChange(int index)
{
    if (index < 0 || index > 1 || (index == m_currentTab && m_tabs[index]))
        return;
    m_currentTab = index;
    ensureTab(index);
    m_pages->setCurrentIndex(index);
    m_segments->setSelectedIndex(index);
}
