/*
 * Shows one installment with its money figures, the state of its plan and its bills, and lets the
 * user delete it. Loads go through refreshBillList() to the presenter and come back in
 * onGetBillList(), which fills the shared m_list and calls rebuild() when there is something new
 * to show. rebuild() makes the whole body anew from m_installment and m_list, and it also runs
 * when the window crosses the narrow width. Bill events from the bus go to the presenter. Deletion
 * asks first, then removes the installment on the server, then from the local table, and closes
 * the page.
 */
#include "ui/cycle/installment/installment_detail_page.h"

#include "core/db/installment_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/installment/installment_utils.h"
#include "core/network/api/installment_api.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/cycle/installment/installment_plan_bills_sheet.h"
#include "ui/cycle/widget/cycle_bills_page.h"
#include "ui/cycle/widget/cycle_scroll.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

// A plain card in the card colour.
class Card : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, QRectF(rect()), buildCardBg());
    }
};
} // namespace

// The scroll area has to exist before rebuild() is called at the end, because rebuild() puts the
// body into it. The first body is built from the still empty bill list, so the figures and the
// plan show before any load.
InstallmentDetailPage::InstallmentDetailPage(Installment installment, QWidget *parent)
    : QWidget(parent), m_installment(std::move(installment)), m_list(std::make_shared<RangeBillListSingleGroup>())
{
    setObjectName(QStringLiteral("installmentDetailPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget *> actions;
    m_refreshButton =
        buildBillsRefreshButton(QStringLiteral("installmentDetailRefresh"), [this] { (void)refreshBillList(); });
    // The builder may return no button, in which case only the delete action goes into the bar.
    if (m_refreshButton)
        actions << m_refreshButton;
    m_deleteAction = PNAppBar::buildSimpleBarAction([this] { _startDelete(); }, {.title = S::common_delete()});
    m_deleteAction->setObjectName(QStringLiteral("installmentDeleteAction"));
    actions << m_deleteAction;
    m_appBar = AppTheme::buildAppBar(S::installment_detail_title(), {.actions = actions, .tapScrollToTop = true});
    layout->addWidget(m_appBar);

    m_scroll = buildPrimaryScrollArea(QStringLiteral("installmentDetailScroll"));
    m_indicator = buildBillsRefreshIndicator(
        m_scroll, this, [this] { return refreshBillList(); }, QStringLiteral("installmentDetailRefreshIndicator"));
    layout->addWidget(m_indicator, 1);

    m_presenter = new InstallmentDetailPresenterImpl(this, this);
    rebuild();
}

InstallmentDetailPage::~InstallmentDetailPage()
{
    // Ends the page's state while its members still exist.
    endState();
}

// The count is read from m_list at call time, so a title asked for later shows the number of bills
// held then.
QString InstallmentDetailPage::headerTitle() const
{
    return S::installment_bill_record() + u'(' + QString::number(m_list->bills().size()) + S::common_tiao() + u')';
}

// A status of -1 is finished and -3 is an error; other values, and a missing one, give the
// progress text. With a count of 3 out of 12 it names 3 and the remaining 9.
QString InstallmentDetailPage::planStatusText(const Installment &installment)
{
    const int status = installment.status.value_or(0);
    if (status == -1)
        return S::installment_status_finished();
    if (status == -3)
        return S::installment_status_error();
    const int count = installment.count.value_or(0);
    const int total = installment.totalCount.value_or(0);
    return S::installment_status_count_1() + u' ' + QString::number(count) + u' ' + S::installment_status_count_2() +
           u' ' + QString::number(total - count) + u' ' + S::installment_status_count_3();
}

// A single changed bill goes to the presenter together with the installment, while the general
// refresh event starts a load with true as second argument, unlike the one from the indicator or
// the button.
BaseState::EventMap InstallmentDetailPage::initEventBus()
{
    return billsPageEvents([this](const Bill &bill) { m_presenter->onBillChanged(m_installment, bill); },
                           [this] { (void)m_presenter->refreshBillList(m_installment, true); });
}

// The first load is started by showing the indicator, whose callback is refreshBillList().
void InstallmentDetailPage::onStateStarted()
{
    showRefreshAfterFirstFrame(this, m_indicator, kStartDelayMs);
}

// The presenter is held in a local guarded pointer and nothing of the page is used after the
// co_await, so the page may go away while the load is suspended.
QCoro::Task<> InstallmentDetailPage::refreshBillList()
{
    QPointer<InstallmentDetailPresenterImpl> presenter(m_presenter);
    if (presenter)
        co_await presenter->refreshBillList(m_installment);
}

// The body is rebuilt only when takeLoadedBills() returns true; otherwise the old one stays, with
// its scroll position.
void InstallmentDetailPage::onGetBillList(std::optional<QList<Bill>> bills)
{
    if (takeLoadedBills(m_refreshButton, std::move(bills), m_list))
        rebuild();
}

BillListView *InstallmentDetailPage::billList() const
{
    return m_billList;
}

// Six figures: the total money, fee and their sum, then the same three for what is left. In the
// wide form each group fills one row of three; in the narrow form they run on in pairs.
QWidget *InstallmentDetailPage::buildHeaderCard(bool narrow)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("installmentHeaderCard"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(0);
    const Installment &i = m_installment;
    const QList<QPair<double, QString>> figures = {
        {i.totalMoney, S::installment_total_money()},
        {i.totalFee, S::installment_total_fee()},
        {Decimal::add(i.totalMoney, i.totalFee), S::installment_total_pay()},
        {i.money, S::installment_left_money()},
        {i.fee, S::installment_left_fee()},
        {Decimal::add(i.money, i.fee), S::installment_left_pay()},
    };
    const int perRow = narrow ? 2 : 3;
    for (int n = 0; n < figures.size(); ++n) {
        auto *item = new HeaderMoneyItemWidget(figures[n].first, figures[n].second);
        item->setObjectName(QStringLiteral("installmentHeaderFigure"));
        item->setMinimumHeight(56);
        // Row and column come from the running number: figure 4 goes to row 2, column 0 with two
        // per row, and to row 1, column 1 with three.
        grid->addWidget(item, n / perRow, n % perRow);
    }
    // Equal stretch keeps the columns equally entitled to spare width, whatever the length of
    // their figures.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    return card;
}

// The labels and the arrow let mouse events through, so a tap on any of them reaches the card and
// opens the plan. A new child without that attribute could take taps away from the card.
QWidget *InstallmentDetailPage::buildPlanCard()
{
    auto *card = new PNInkWell;
    card->setObjectName(QStringLiteral("installmentPlanCard"));
    const BoxDecoration decoration = buildCardBg();
    card->setSurface([] { return ThemeManager::current().cardColor; }, decoration.radii);
    card->setCursor(Qt::PointingHandCursor);
    card->setOnTap([this] { openPlan(); });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    const int status = m_installment.status.value_or(0);
    const bool error = status == -3;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The status is captured by value, so the style function can run again after a theme change
    // without reaching back into the page.
    auto *state = new StyledLabel(planStatusText(m_installment), [status] {
        const ThemeData &t = ThemeManager::current();
        if (status == -1)
            return t.textTheme.bodyMedium.withSize(14).withColor(t.hintColor);
        if (status == -3)
            return t.textTheme.bodyMedium.withSize(14).withColor(t.errorColor);
        return buildHintTextStyle();
    });
    state->setObjectName(QStringLiteral("installmentPlanStatus"));
    state->setTextFormat(Qt::PlainText);
    state->setWordWrap(true);
    state->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(state);
    // A finished plan or one in error has no next date to show. For the others the date is worked
    // out from the start and the present time, when the card is built.
    if (status != -1 && status != -3) {
        const QDateTime next = getInstallmentNextRepeatDate(m_installment.startInSec.value_or(0), Clock::now());
        auto *nextView = new StyledLabel(S::installment_next_date_prefix() + u' ' + format2Date(next.date()),
                                         [] { return buildHintTextStyle(); });
        nextView->setObjectName(QStringLiteral("installmentPlanNextDate"));
        nextView->setTextFormat(Qt::PlainText);
        nextView->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(nextView);
    }
    row->addLayout(texts, 1);
    // Shared by the progress text and the arrow so that both turn to the error colour together. It
    // captures only a bool and reads the theme at each call.
    auto color = [error] {
        const ThemeData &t = ThemeManager::current();
        return error ? t.errorColor : t.hintColor;
    };
    auto *progress = new StyledLabel(
        QString::number(m_installment.count.value_or(0)) + u'/' + QString::number(m_installment.totalCount.value_or(0)),
        [color] { return ThemeManager::current().textTheme.bodyMedium.withSize(14).withColor(color()); });
    progress->setObjectName(QStringLiteral("installmentPlanProgress"));
    // The property holds the colour as it was at build time; the label itself asks the function
    // for it.
    progress->setProperty("textColor", color());
    progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(progress, 0, Qt::AlignVCenter);
    auto *arrow = new PNIconView(PNIcons::arrowRight(), 18, color);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    m_planCard = card;
    return card;
}

void InstallmentDetailPage::rebuild()
{
    // Remembers which form was built, so that resizeEvent() can tell when the other one is needed.
    // A width equal to the limit counts as narrow.
    m_narrow = Responsive::windowSize(this).width() <= kNarrowWidth;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("installmentDetailBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 24);
    column->setSpacing(0);
    column->addWidget(buildHeaderCard(m_narrow));
    column->addSpacing(12);
    column->addWidget(buildPlanCard());

    // The old list view belongs to the body being replaced. Without bills no new one is made, so
    // billList() returns null and callers must allow for it.
    m_billList = nullptr;
    if (m_list->isEmpty()) {
        BillGroupHeader *header = buildCommonGroup(headerTitle(), QString());
        header->setObjectName(QStringLiteral("installmentBillGroup"));
        column->addWidget(header);
    } else {
        // The header and the bills, shown whole in the page's scroll area: only the rows in
        // view are painted.
        auto *list = new BillListView(body);
        list->setObjectName(QStringLiteral("installmentBillList"));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setSlideRatio(Responsive::getItemSlideRatio(this));
        // The model keeps this function and may call it later, so it holds a guarded pointer and
        // gives an empty title once the page is gone.
        QPointer<InstallmentDetailPage> self(this);
        list->billModel()->setGroupTitle(
            [self](const AbsBillGroup &) { return self ? self->headerTitle() : QString(); });
        BillRowOptions options;
        options.showDate = true;
        options.fullDate = true;
        list->billModel()->setList(m_list, options);
        // The total height is known only after setList(). Fixing the view to it leaves nothing to
        // scroll inside, so the page's area does the scrolling and the header and plan cards move
        // along with the bills.
        list->setFixedHeight(list->billModel()->totalHeight());
        // The bill the keyboard moves to comes into view in the page.
        list->followCurrentIn(m_scroll, 8);
        m_billList = list;
        column->addWidget(list);
    }
    column->addStretch(1);

    // The body is put in only when it is complete, and the scroll area itself stays the same
    // across rebuilds, so the indicator remains attached to it.
    replaceScrollBody(m_scroll, body);
    m_body = body;
}

void InstallmentDetailPage::openPlan()
{
    showSheet(this, new InstallmentPlanBillsSheet(m_installment));
}

// The answer can come after the page has been closed, so the dialog's callback holds a guarded
// pointer and not the page itself.
void InstallmentDetailPage::_startDelete()
{
    QPointer<InstallmentDetailPage> guard(this);
    showDialogReact(this, S::common_delete(), S::installment_delete_message(),
                    {.confirmCallback =
                         [guard] {
                             if (guard)
                                 (void)guard->_doDelete();
                         },
                     .themeColor = ThemeManager::current().errorColor});
}

// Does nothing while a deletion is running or when the installment has no dataId. The id is copied
// before the wait, so the later steps do not depend on m_installment.
QCoro::Task<> InstallmentDetailPage::_doDelete()
{
    if (m_deleting || !m_installment.dataId)
        co_return;
    m_deleting = true;
    const qint64 id = *m_installment.dataId;
    RouteHandle loading = showLoadingDialog(this, false);
    QPointer<InstallmentDetailPage> guard(this);
    const APIResult result = co_await InstallmentAPI::deleteById(userIdOrEmpty(), id);
    // The handle is local to the coroutine, so the loading dialog is closed even if the page went
    // away during the request. Members may be used only after the guard check that follows.
    loading.close();
    if (!guard)
        co_return;
    // Cleared before the result is looked at, so that after a failure the user can try again.
    m_deleting = false;
    if (!result.isSuccess() || !isStateStarted())
        co_return;
    // Reached only when the server has confirmed and the page is still started, so a failed
    // request leaves the local row in place. The row is removed before the event is sent, so
    // listeners that read the table no longer find it.
    InstallmentDao().deleteById(id);
    eventBus().sendEvent(QString::fromLatin1(Events::installRefreshLoc));
    closeRoute(this);
}

void InstallmentDetailPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// Rebuilds only when the width crosses the limit between the two forms; other resizes are left to
// the layouts, which spares making the whole body again at each step of a drag.
void InstallmentDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if ((Responsive::windowSize(this).width() <= kNarrowWidth) != m_narrow)
        rebuild();
}
