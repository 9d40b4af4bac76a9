#include "ui/settings/replaced_bills_page.h"

#include "core/account/account_manager.h"
#include "core/bill/bill_data_helper.h"
#include "core/bill/replaced_bill_restore.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/category/category_item.h"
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
TextStyle captionStyle()
{
    const ThemeData &t = ThemeManager::current();
    return t.textTheme.bodySmall.withColor(t.hintColor);
}

StyledLabel *plainLabel(const QString &text, std::function<TextStyle()> style, const char *name)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One version of a bill as its bill row shows it: the category's icon, the title (the
// category's name) over the remark, the account and the date, the amount at the end; a
// caption above tells which version it is.
QWidget *versionView(const QString &caption, const Bill *bill, const char *name)
{
    auto *view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(caption, captionStyle, "replacedBillCaption"));
    if (!bill) {
        column->addStretch(1);
        return view;
    }
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    const QString title = bill->getTitle();
    const QString icon = bill->category ? bill->category->icon.value_or(QString()) : QString();
    line->addWidget(buildCategoryIconView(title, icon), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = plainLabel(
        title, [] { return ThemeManager::current().textTheme.bodyMedium; }, "replacedBillTitle");
    texts->addWidget(titleLabel);
    QStringList parts;
    const QString remark = bill->remark.value_or(QString()).trimmed();
    if (!remark.isEmpty())
        parts << remark;
    const QString account = ReplacedBills::accountOf(*bill);
    if (!account.isEmpty())
        parts << account;
    if (bill->time)
        parts << time2Date(*bill->time);
    auto *detail = plainLabel(parts.join(QStringLiteral(" · ")), captionStyle, "replacedBillDetail");
    detail->setWordWrap(true);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *money = plainLabel(
        BillDataHelper::getDisplayMoney(*bill).rowMoneyText,
        [] { return ThemeManager::current().textTheme.bodyMedium; }, "replacedBillMoney");
    money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(money, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addStretch(1);
    return view;
}

// The card of one replaced bill: this device's version over the one that stands now, "恢复"
// under them.
class ReplacedBillRow : public QWidget
{
public:
    ReplacedBillRow(QWidget *mine, QWidget *standing, QWidget *restore)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(10);
        column->addWidget(mine);
        column->addWidget(standing);
        column->addWidget(restore, 0, Qt::AlignRight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeManager::current().cardColor);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};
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
        const qint64 billId = version.billId;
        QWidget *mine = versionView(S::replaced_bills_mine(), &version.bill, "replacedBillMine");
        const std::optional<Bill> now = ReplacedBills::standing(billId);
        // Another device's edit shows as the bill stands now (only its caption when the device
        // holds no copy of it); a deletion has nothing to show.
        const bool deleted = version.reason == ReplacedBill::DeletedElsewhere;
        QWidget *standing = versionView(deleted ? S::replaced_bills_deleted() : S::replaced_bills_edited(),
                                        !deleted && now ? &*now : nullptr, "replacedBillStanding");
        QPointer<ReplacedBillsPage> self(this);
        auto *restoreButton =
            new PNSecondaryButton({.text = S::replaced_bills_restore(), .isSmall = true, .onPressed = [self, billId] {
                                       if (self)
                                           self->restore(billId);
                                   }});
        restoreButton->setObjectName(QStringLiteral("replacedBillRestore"));
        auto *card = new ReplacedBillRow(mine, standing, restoreButton);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("replacedBillRow"));
        box->setProperty("billId", billId);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 12, 12, 0);
        boxLayout->addWidget(card);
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
