#include "ui/settings/replaced_bills_page.h"

#include "core/account/account_manager.h"
#include "core/bill/bill_data_helper.h"
#include "core/bill/replaced_bill_restore.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_simple_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// What a row names the bill by: its remark, else its category's name.
QString titleOf(const Bill &bill)
{
    const QString remark = bill.remark.value_or(QString()).trimmed();
    if (!remark.isEmpty())
        return remark;
    return bill.category ? bill.category->name.value_or(QString()) : QString();
}
} // namespace

ReplacedBillsPage::ReplacedBillsPage(QWidget *parent)
    : QWidget(parent), m_list(new QWidget), m_listLayout(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("replacedBillsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::replaced_bills_title(), {.tapScrollToTop = true}));

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 12);
    bodyLayout->setSpacing(0);
    auto *hint = new StyledLabel(S::replaced_bills_hint(), [] { return ThemeManager::current().textTheme.bodySmall; });
    hint->setObjectName(QStringLiteral("replacedBillsHint"));
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    hint->setContentsMargins(16, 12, 16, 0);
    bodyLayout->addWidget(hint);
    m_empty = new StyledLabel(S::replaced_bills_empty(), [] { return ThemeManager::current().textTheme.bodyMedium; });
    m_empty->setObjectName(QStringLiteral("replacedBillsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(16, 48, 16, 0);
    m_empty->hide();
    bodyLayout->addWidget(m_empty);
    m_list->setObjectName(QStringLiteral("replacedBillsList"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    bodyLayout->addWidget(m_list);
    bodyLayout->addStretch(1);

    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
}

ReplacedBillsPage::~ReplacedBillsPage() = default;

BaseState::EventMap ReplacedBillsPage::initEventBus()
{
    EventMap events;
    // A sync that replaced more while the page is open.
    events.emplace_back(QString::fromLatin1(Events::billReplacedElsewhere), [this](const QVariant &) { reload(); });
    return events;
}

void ReplacedBillsPage::onStateStarted()
{
    reload();
}

void ReplacedBillsPage::reload()
{
    m_versions = ReplacedBills::list(AccountManager::instance().userId());
    redraw();
}

void ReplacedBillsPage::restore(qint64 billId)
{
    if (ReplacedBills::restore(billId))
        toast(S::replaced_bills_restored());
    reload();
}

void ReplacedBillsPage::redraw()
{
    for (QWidget *row : std::as_const(m_rows)) {
        m_listLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_empty->setVisible(m_versions.isEmpty());
    for (const ReplacedBill &version : std::as_const(m_versions)) {
        const Bill &bill = version.bill;
        // At the end: the amount over the bill's date, then the restore button.
        auto *trailing = new QWidget;
        auto *trailingLayout = new QHBoxLayout(trailing);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        trailingLayout->setSpacing(12);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(2);
        auto *money = new StyledLabel(BillDataHelper::getDisplayMoney(bill).rowMoneyText,
                                      [] { return ThemeManager::current().textTheme.bodyMedium; });
        money->setObjectName(QStringLiteral("replacedBillMoney"));
        money->setTextFormat(Qt::PlainText);
        money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(money);
        if (bill.time) {
            auto *date =
                new StyledLabel(time2Date(*bill.time), [] { return ThemeManager::current().textTheme.bodySmall; });
            date->setObjectName(QStringLiteral("replacedBillDate"));
            date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            figures->addWidget(date);
        }
        trailingLayout->addLayout(figures);
        QPointer<ReplacedBillsPage> self(this);
        const qint64 billId = version.billId;
        auto *restoreButton =
            new PNSecondaryButton({.text = S::replaced_bills_restore(), .isSmall = true, .onPressed = [self, billId] {
                                       if (self)
                                           self->restore(billId);
                                   }});
        restoreButton->setObjectName(QStringLiteral("replacedBillRestore"));
        trailingLayout->addWidget(restoreButton);

        auto *tile =
            new PNListTile({.title = titleOf(bill),
                            .subtitle = version.reason == ReplacedBill::DeletedElsewhere ? S::replaced_bills_deleted()
                                                                                         : S::replaced_bills_edited(),
                            .trailing = trailing,
                            .shape = buildOptionBg()});
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("replacedBillRow"));
        box->setProperty("billId", billId);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 12, 12, 0);
        boxLayout->addWidget(tile);
        m_listLayout->addWidget(box);
        m_rows << box;
    }
}

void ReplacedBillsPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

RouteHandle showReplacedBillsNotice(const QWidget *context, int count)
{
    if (count < 1 || !context)
        return {};
    auto handle = std::make_shared<RouteHandle>();
    QPointer<const QWidget> origin(context);
    auto *view = new PNSimpleDialogOption(
        S::replaced_bills_view(),
        [handle, origin] {
            handle->close();
            if (origin)
                gotoPage(origin, new ReplacedBillsPage);
        },
        true);
    view->setObjectName(QStringLiteral("replacedBillsNoticeView"));
    auto *title = new PNSimpleDialogTitle(QString::number(count) + S::replaced_bills_count());
    title->setObjectName(QStringLiteral("replacedBillsNoticeTitle"));
    *handle = showSimpleDialog(context, {title, view, new PNSimpleDialogOptionCancel});
    return *handle;
}

BaseState::EventMap::value_type replacedBillsNoticeEvent(const QWidget *context)
{
    QPointer<const QWidget> origin(context);
    return {QString::fromLatin1(Events::billReplacedElsewhere), [origin](const QVariant &count) {
                if (origin)
                    showReplacedBillsNotice(origin, count.toInt());
            }};
}
