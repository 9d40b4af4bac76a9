#include "ui/cycle/installment/installment_list_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/cycle/installment/installment_item_widget.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/cycle/widget/sort_popup_menu.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kButtonHeight = 44;
constexpr int kButtonBottom = 16;

PNButtonBase *raisedButton(const char *name)
{
    auto *button = new PNButtonBase;
    button->setObjectName(QString::fromLatin1(name));
    button->setSurface([] { return ThemeManager::current().elevatedButtonBackground; }, 6);
    button->setMinimumButtonSize(QSize(kButtonHeight, kButtonHeight));
    button->setPadding(QMargins(12, 0, 12, 0));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCoro::Task<> refreshWhileAlive(QPointer<InstallmentListPage> page)
{
    if (page)
        co_await page->startRefresh();
}
} // namespace

InstallmentListPage::InstallmentListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : QWidget(parent), m_onLoadFinished(std::move(onLoadFinished))
{
    setObjectName(QStringLiteral("installmentListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("installmentListScroll"));
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QPointer<InstallmentListPage> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> { return refreshWhileAlive(self); });
    m_indicator->setObjectName(QStringLiteral("installmentRefreshIndicator"));
    layout->addWidget(m_indicator);

    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("installmentButtonRow"));
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    rebuildButtons();
    startState();
}

InstallmentListPage::~InstallmentListPage()
{
    m_sortMenu.close();
    endState();
}

BaseState::EventMap InstallmentListPage::initEventBus()
{
    return {{QString::fromLatin1(Events::installRefreshLoc), [this](const QVariant &) {
                 if (!m_presenter)
                     return;
                 m_presenter->refreshLocal();
                 // A load that is running now would drop its answer: start a new one.
                 if (m_indicator->isRefreshing())
                     (void)startRefresh();
                 else
                     m_indicator->showRefresh();
             }}};
}

void InstallmentListPage::onStateStarted()
{
    QPointer<InstallmentListPage> self(this);
    QTimer::singleShot(kStartDelayMs, this, [self] {
        if (!self)
            return;
        self->m_presenter = new InstallmentListPresenterImpl(self.data(), self.data());
        self->rebuildRows();
        self->m_indicator->showRefresh();
    });
}

QCoro::Task<> InstallmentListPage::startRefresh()
{
    QPointer<InstallmentListPresenterImpl> presenter(m_presenter);
    if (presenter) {
        co_await presenter->loadList();
    } else if (m_onLoadFinished) {
        // Not ready yet: nothing to load, the caller's spinner stops.
        m_onLoadFinished();
    }
}

void InstallmentListPage::startAdd()
{
    gotoPage(this, new InstallmentSubmitPage());
}

void InstallmentListPage::openSortMenu()
{
    if (!m_sortButton || !m_presenter)
        return;
    QPointer<InstallmentListPage> self(this);
    m_sortMenu = showSortPopupMenu(
        m_sortButton,
        {S::installment_sort_time(), S::installment_sort_start(), S::installment_sort_status(),
         S::installment_sort_total_money(), S::installment_sort_money()},
        m_presenter->sortFilter(),
        [self](SortFilter next) {
            if (self && self->m_presenter)
                self->m_presenter->sort(next.sortBy, next.asc);
        },
        InstallmentListPresenterImpl::kMenuCodes);
}

QList<InstallmentItemWidget *> InstallmentListPage::itemWidgets() const
{
    return m_body ? m_body->findChildren<InstallmentItemWidget *>() : QList<InstallmentItemWidget *>();
}

void InstallmentListPage::onGetList(std::optional<QList<Installment>> list)
{
    if (list && isStateStarted()) {
        const bool buttonsChange = (m_installments.size() >= kSortButtonFrom) != (list->size() >= kSortButtonFrom);
        m_installments = std::move(*list);
        rebuildRows();
        if (buttonsChange)
            rebuildButtons();
    }
    if (m_onLoadFinished)
        m_onLoadFinished();
}

void InstallmentListPage::rebuildRows()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("installmentListBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    for (const Installment &installment : m_installments)
        column->addWidget(new InstallmentItemWidget(installment));

    auto *tips = new QWidget;
    tips->setObjectName(QStringLiteral("installmentTips"));
    auto *tipsColumn = new QVBoxLayout(tips);
    tipsColumn->setContentsMargins(0, 0, 0, 96);
    tipsColumn->setSpacing(8);
    for (const QString &text :
         {S::installment_tips1(), S::installment_tips2(), S::installment_tips3(), S::installment_tips4()}) {
        auto *tip = new StyledLabel(text, [] { return buildHintTextStyle(); });
        tip->setTextFormat(Qt::PlainText);
        tip->setWordWrap(true);
        tipsColumn->addWidget(tip);
    }
    column->addWidget(tips);
    column->addStretch(1);

    const int position = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false);
    m_body = body;
    QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, m_scroll, [scroll, position] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(position);
    });
}

void InstallmentListPage::rebuildButtons()
{
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_sortButton = nullptr;
    if (m_installments.size() >= kSortButtonFrom) {
        PNButtonBase *sort = raisedButton("installmentSortButton");
        sort->setToolTip(S::installment_sort_title());
        sort->setAccessibleName(S::installment_sort_title());
        sort->addContent(
            new PNIconView(PNIcons::sort(), 22, [] { return ThemeManager::current().elevatedButtonForeground; }));
        sort->setOnPressed([this] { openSortMenu(); });
        row->addWidget(sort);
        m_sortButton = sort;
    }
    PNButtonBase *add = raisedButton("installmentAddButton");
    add->addLabel(S::common_add_with_plus(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyLarge.withColor(t.elevatedButtonForeground).withWeight(500);
    });
    add->contentRow()->setAlignment(Qt::AlignCenter);
    add->setOnPressed([this] { startAdd(); });
    row->addWidget(add, 1);
    m_addButton = add;
    placeButtons();
}

void InstallmentListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void InstallmentListPage::placeButtons()
{
    m_buttonRow->setGeometry(0, height() - kButtonBottom - kButtonHeight, width(), kButtonHeight);
    m_buttonRow->raise();
}
