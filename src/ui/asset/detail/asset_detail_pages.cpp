/*
 * Supplies what differs between the two kinds of account page: the grouping, the bottom buttons
 * and, for credit accounts, the cycle rows with their popup. The shared base calls the overrides
 * while initPage builds the page, and createBillList again when the statement day changes. A tap
 * on a cycle's row goes through onGroupTapped to showGroupDetails, which finds the row's place on
 * screen and has InOutDetailsWidget show that cycle's sums beside it.
 */
#include "ui/asset/detail/asset_detail_pages.h"

#include "core/bean/billlist/abs_bill_group.h"
#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Cycle sums carry the common currency sign, while the header's amount uses the account's own.
QString sumText(double amount)
{
    MoneyFormat format;
    format.currencySign = CurrencyHelper::getCommonCurrencySign();
    return formatMoney(amount, format);
}

// The account id is fixed when the button is built; the page itself is checked at the tap, as it
// may be gone by then.
QWidget *buildAddBillButton(const QWidget *page, qint64 assetId)
{
    QPointer<const QWidget> context(page);
    auto *button = new PNButtonCommon(
        S::add_new_bill(),
        [context, assetId] {
            if (context)
                SubmitBillPage::open(context, {.initAssetId = assetId});
        },
        PNIcons::add());
    button->setObjectName(QStringLiteral("assetDetailAddBill"));
    button->setMinimumHeight(40);
    return button;
}
} // namespace

CommonAssetDetailPage::CommonAssetDetailPage(const Asset &asset, QWidget *parent) : AbsAssetDetailState(asset, parent)
{
    setObjectName(QStringLiteral("CommonAssetDetailPage"));
    // Called in the body, after the members' defaults are set. Run any earlier, the button pointer
    // stored by buildBottomActions would be reset to null.
    initPage();
}

std::unique_ptr<AbsRangeBillList> CommonAssetDetailPage::createBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListMonth>(asset);
}

QWidget *CommonAssetDetailPage::buildBottomActions()
{
    m_addBill = buildAddBillButton(this, asset().assetId.value_or(0));
    return m_addBill;
}

CreditAssetDetailPage::CreditAssetDetailPage(const Asset &asset, QWidget *parent) : AbsAssetDetailState(asset, parent)
{
    setObjectName(QStringLiteral("CreditAssetDetailPage"));
    initPage();
}

// The groups depend on the account's credit data, so the base calls this again after a new
// statement day.
std::unique_ptr<AbsRangeBillList> CreditAssetDetailPage::createBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListCredit>(asset);
}

QWidget *CreditAssetDetailPage::buildBottomActions()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_addBill = buildAddBillButton(this, asset().assetId.value_or(0));
    layout->addWidget(m_addBill, 1);
    QPointer<CreditAssetDetailPage> self(this);
    // Opens the bill form with this account as the receiving side. Unlike the add button, it reads
    // the account's id at the tap.
    auto *repay = new PNButtonCommon(S::tranfser_credit_simple(), [self] {
        if (self)
            SubmitBillPage::open(self, {.initType = 2, .transferInAssetId = self->asset().assetId});
    });
    repay->setObjectName(QStringLiteral("assetDetailRepay"));
    repay->setMinimumHeight(40);
    m_repay = repay;
    layout->addWidget(repay, 1);
    return row;
}

void CreditAssetDetailPage::buildGroupView(const AbsBillGroup &group, GroupHeaderContent &content)
{
    BillGroupInOutWidget::fill(group, content);
}

// Passes on just the row; showGroupDetails looks the group up again in the current list.
void CreditAssetDetailPage::onGroupTapped(int row, const AbsBillGroup &)
{
    showGroupDetails(row);
}

void CreditAssetDetailPage::showGroupDetails(int row)
{
    const AbsRangeBillList *list = billList();
    // The method is public, so the row can be anything: negative rows, rows past the end and rows
    // that hold a bill are ignored.
    if (!list || row < 0 || row >= list->size() || !list->isGroupAt(row))
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // visualRect answers in the viewport's coordinates, while the popup is placed in the
    // navigator's. mapTo requires the navigator to be an ancestor of the viewport.
    const QRect cell = listView()->visualRect(listView()->billModel()->index(row));
    const QRect anchor(listView()->viewport()->mapTo(navigator, cell.topLeft()), cell.size());
    InOutDetailsWidget::show(this, list->groupAt(row)->stat, anchor);
}

void BillGroupInOutWidget::fill(const AbsBillGroup &group, GroupHeaderContent &content)
{
    content.title = group.getTitle();
    // The cast gives null for other kinds of group, and those keep the hint they had.
    if (const auto *credit = dynamic_cast<const BillGroupCredit *>(&group))
        content.hint = credit->getSubTitle();
    content.total = S::inflow() + QStringLiteral(": ") + sumText(group.stat.inflow());
    content.totalSecond = S::outflow() + QStringLiteral(": ") + sumText(group.stat.outflow());
}

// Turns the sums into texts at once and keeps no reference to them, so an open popup does not
// follow later changes of the list. m_lines leaves out the title and the divider below it.
InOutDetailsWidget::InOutDetailsWidget(const StatSet &stat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inOutDetails"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    const auto body = [] { return ThemeManager::current().textTheme.bodyMedium.withSize(13); };
    const auto divider = [] {
        auto *line = new QFrame;
        line->setFixedHeight(1);
        // The colour is written into the style sheet when the line is built; HexArgb keeps its
        // alpha.
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(ThemeManager::current().dividerColor.name(QColor::HexArgb)));
        return line;
    };
    column->addWidget(new StyledLabel(S::asset_group_detail_title(),
                                      [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); }));
    column->addWidget(divider());
    for (const CreditCycleSums::Line &line : CreditCycleSums::detailLines(stat)) {
        if (line.isDivider()) {
            m_lines << QStringLiteral("|");
            column->addWidget(divider());
            continue;
        }
        const QString text = line.label + QStringLiteral(": ") + sumText(line.amount);
        m_lines << text;
        column->addWidget(new StyledLabel(text, body));
    }
}

void InOutDetailsWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = ThemeManager::current();
    p.setPen(QPen(t.dividerColor, 1));
    p.setBrush(t.dialogBackgroundColor);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels: a width of 200 is drawn
    // from 0.5 to 199.5 and no side is cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

RouteHandle InOutDetailsWidget::show(const QWidget *context, const StatSet &stat, const QRect &anchor)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return {};
    auto *menu = new InOutDetailsWidget(stat);
    menu->adjustSize();
    ModalOptions options;
    options.dismissible = true;
    // A fully transparent barrier leaves the page undimmed.
    options.barrierColor = QColor(0, 0, 0, 0);
    // Puts the menu at the row's right end, overlapping it by a few pixels. For a row at 0,100 of
    // 400 x 60 and a menu of 200 x 150 in an area of 400 x 800, x is 399 - 200 - 8 = 191 and y is
    // 159 - 4 = 155.
    options.placement = [anchor](const QSize &area, const QWidget *frame) {
        const QSize size = frame->sizeHint().boundedTo(area);
        int x = anchor.right() - size.width() - 8;
        int y = anchor.bottom() - 4;
        // Without room below, the menu goes above the row: with the row's top at 700, y would be
        // 755 and end at 905, so it becomes 700 - 150 + 4 = 554.
        if (y + size.height() > area.height())
            y = anchor.top() - size.height() + 4;
        // Above a row near the top y can turn negative; the bounds then move the menu back to 0,
        // over the row if need be.
        x = qBound(0, x, qMax(0, area.width() - size.width()));
        y = qBound(0, y, qMax(0, area.height() - size.height()));
        return QRect(QPoint(x, y), size);
    };
    return navigator->showModal(menu, std::move(options));
}
