/*
 * Shows the totals of a time range as a card with a grid of cells and opens details on a tap. The
 * constructor derives the sums from its own copy of the statistics and adds the cells in display
 * order; the set of cells does not change afterwards. Geometry is done by hand: place() runs on
 * each resize and sets the heading, the grid and every cell, while heightForWidth() reports the
 * height this needs. The two repeat the same arithmetic, so a change to one must be made in the
 * other.
 */
#include "ui/statistics/widget/stat_top_items_widget.h"

#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/stat_providers.h"
#include "ui/statistics/stat_routes.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kOuterTop = 12;
constexpr int kInner = 12;
constexpr int kGap = 0;

// An absent total counts as 0, so it adds nothing to the sums and fails the tests that decide
// whether a cell is shown.
double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}
} // namespace

StatTopItemsCellWidget::StatTopItemsCellWidget(const QString &title, const QString &value, std::function<void()> onTap,
                                               QWidget *parent)
    : PNInkWell(parent), m_title(new QLabel(title)), m_value(new QLabel(value))
{
    setObjectName(QStringLiteral("statTopCell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // Equal stretches above and below the two labels keep them vertically centred however high the
    // grid makes the cell.
    column->addStretch(1);
    for (QLabel *l : {m_title, m_value}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
    }
    column->addStretch(1);
    applyTextStyle(m_title, [] { return buildHintTextStyle(FontConfigs::getTextColorCaption()); });
    applyTextStyle(m_value, [] { return buildMoneyBoldText(); });
    // An empty function marks a cell for display only: it gets neither a handler nor the
    // card-coloured surface.
    if (onTap) {
        setOnTap(std::move(onTap));
        setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    }
}

QString StatTopItemsCellWidget::title() const
{
    return m_title->text();
}

QString StatTopItemsCellWidget::value() const
{
    return m_value->text();
}

StatTopItemsWidget::StatTopItemsWidget(const TimeRangeStatistics &statistics, std::shared_ptr<StatProviders> providers,
                                       QWidget *parent)
    : QWidget(parent), m_stat(statistics), m_providers(std::move(providers)), m_heading(new QLabel(S::stat_title_preview(), this)),
      m_grid(new QWidget(this))
{
    setObjectName(QStringLiteral("statTopItems"));
    m_heading->setAlignment(Qt::AlignCenter);
    applyTextStyle(m_heading, [] { return ThemeManager::current().textTheme.titleLarge; });
    const TimeRangeStatistics &s = m_stat;
    // Transfer fees count as spending, and reimbursement and refund income count as income. With
    // spending 100 and fees 2, income 300, reimbursed 50 and refunded 10, the cells show 102, 360
    // and a balance of 258.
    const double spendValue = v(s.totalspend) + v(s.totaltransfee);
    const double incomeValue = v(s.totalincome) + v(s.totalbaoxiaoincome) + v(s.refundincome);
    const double balance = incomeValue - spendValue;

    // The tips split the sum into pure spending and fee, so without a fee there is nothing to
    // explain and the cell gets an empty function. The lambda copies what it uses, including the
    // statistics behind the reference s, and so does not depend on this constructor's locals.
    addCell(S::spend(), spendValue,
            v(s.totaltransfee) > 0 ? std::function<void()>([=, this] {
                showTips({S::total_spend() + QStringLiteral(": ") + getValue(spendValue),
                          S::total_pure_spend() + QStringLiteral(": ") + getValue(s.totalspend),
                          S::fee() + QStringLiteral(": ") + getValue(s.totaltransfee)});
            })
                                   : std::function<void()>());
    addCell(S::income(), incomeValue,
            v(s.totalbaoxiaoincome) > 0 ? std::function<void()>([=, this] {
                showTips({S::total_income() + QStringLiteral(": ") + getValue(incomeValue),
                          S::total_pure_income() + QStringLiteral(": ") + getValue(s.totalincome),
                          S::baoxiao_income() + QStringLiteral(": ") + getValue(s.totalbaoxiaoincome)});
            })
                                        : std::function<void()>());
    addCell(S::balance(), balance, [=, this] {
        showTips({S::total_income() + QStringLiteral(": ") + getValue(incomeValue),
                  S::total_spend() + QStringLiteral(": ") + getValue(spendValue),
                  S::balance() + QStringLiteral(": ") + getValue(incomeValue) + QStringLiteral(" - ") +
                      getValue(spendValue) + QStringLiteral(" = ") + getValue(balance)});
    });
    // Without providers the period is not taken for a year and the daily average is shown. This
    // cell has no tap action.
    const bool year = m_providers && m_providers->statDateFilterProvider.shape() == DateFilter::Shape::Year;
    addCell(year ? QStringLiteral("月均支出") : QStringLiteral("日均支出"), year ? s.monthaveragespend : s.dayaveragespend);
    using Kind = StatBillSheetRequest::Kind;
    if (v(s.totaltransfer) > 0)
        addCell(S::tranfser(), s.totaltransfer, [this] { openBills(int(Kind::ByType), S::tranfser(), 2); });
    if (v(s.totalcredithuankuan) > 0)
        addCell(S::credit_huankuan(), s.totalcredithuankuan,
                [this] { openBills(int(Kind::ByType), S::credit_huankuan(), 3); });
    // The page builder may return null, in which case the tap does nothing.
    if (v(s.totalbaoxiao) > 0)
        addCell(S::baoxiao(), s.totalbaoxiao, [this] {
            if (QWidget *page = StatRoutes::buildBxManagePage(0))
                gotoPage(this, page);
        });
    if (v(s.totalbaoxiaoincome) > 0)
        addCell(S::baoxiao_income(), s.totalbaoxiaoincome, [this] {
            if (QWidget *page = StatRoutes::buildBxManagePage(1))
                gotoPage(this, page);
        });
    if (v(s.totaltransfee) > 0)
        addCell(S::fee(), s.totaltransfee, [this] { openBills(int(Kind::ByTransfee), S::fee(), -1, true); });
    if (v(s.totalcoupon) > 0)
        addCell(S::coupon_short(), s.totalcoupon,
                [this] { openBills(int(Kind::ByTransfee), S::coupon_short(), -1, false); });
    if (v(s.totalrefund) > 0)
        addCell(S::refund_title(), s.totalrefund,
                [this] { openBills(int(Kind::ByType), S::refund_title_records(), 20); });
    if (v(s.refundincome) > 0)
        addCell(S::refund_income_title(), s.refundincome,
                [this] { openBills(int(Kind::ByRefundIncome), S::refund_income_title()); });
    // Tested against 0 and not for being positive, unlike the cells above, so a negative total
    // also gets its cell.
    if (v(s.totalflag) != 0)
        addCell(S::bill_flag_both_short(), s.totalflag, [this] {
            openBills(int(Kind::ByBillFlag), S::bill_flag_both(), -1, true, S::bill_flag_list_hint());
        });
}

QString StatTopItemsWidget::getValue(std::optional<double> amount)
{
    MoneyFormat format;
    format.currencySign = CurrencySigns::getCommonCurrencySign();
    return formatMoney(amount.value_or(0.0), format);
}

// The ratio is width divided by height. A tablet window with fewer than 5 cells keeps two columns;
// from 5 on it has four, with flatter cells in landscape (2.5) than in portrait (1.5).
StatTopItemsWidget::GridShape StatTopItemsWidget::gridShape(const QSizeF &window, int cells)
{
    switch (Responsive::windowClass(window.width())) {
    case WindowClass::Tablet:
        if (cells < 5)
            return {2, 3.0};
        return {4, window.width() > window.height() ? 2.5 : 1.5};
    case WindowClass::Desktop:
        return {4, 3.0};
    default:
        return {2, 3.0};
    }
}

// Looks a cell up by its displayed, translated title; null means that no such cell was added, as
// for an optional total of 0.
StatTopItemsCellWidget *StatTopItemsWidget::cell(const QString &title) const
{
    for (StatTopItemsCellWidget *c : m_cells) {
        if (c->title() == title)
            return c;
    }
    return nullptr;
}

// The grid widget owns the cell and the list only refers to it. The position in the list decides
// the place in the grid, row by row.
void StatTopItemsWidget::addCell(const QString &title, std::optional<double> amount, std::function<void()> onTap)
{
    auto *c = new StatTopItemsCellWidget(title, getValue(amount), std::move(onTap), m_grid);
    m_cells << c;
}

void StatTopItemsWidget::showTips(const QStringList &lines)
{
    DialogReactOptions options;
    options.confirmText = S::common_close();
    options.withCancel = false;
    showDialogReact(this, S::common_tips(), lines.join(u'\n'), options);
}

// The kind travels as an int because the header does not know the request type, and is cast back
// here. The request gets filter objects of its own, built from the shared ones at the moment of
// the tap.
void StatTopItemsWidget::openBills(int kind, const QString &title, int billType, bool fee, const QString &hint)
{
    if (!m_providers)
        return;
    StatBillSheetRequest request{StatBillSheetRequest::Kind(kind),
                                 title,
                                 billType,
                                 fee,
                                 hint,
                                 DateFilter(m_providers->statDateFilterProvider),
                                 BookFilter(m_providers->statBookFilterProvider),
                                 BookMemberFilter(m_providers->statMemberFilterProvider)};
    if (QWidget *sheet = StatRoutes::buildBillSheet(request))
        showSheet(this, sheet);
}

int StatTopItemsWidget::gridTop() const
{
    return kOuterTop + kInner + m_heading->sizeHint().height() + 8;
}

// For a width of 324 and 5 cells in two columns at ratio 3, the inner width is 300, a cell 150 by
// 50, and (5 + 2 - 1) / 2 gives 3 rows. The height is gridTop() + 150 + 12.
int StatTopItemsWidget::heightForWidth(int width) const
{
    const GridShape shape = gridShape(Responsive::windowSize(this), int(m_cells.size()));
    const int inner = width - 2 * kInner;
    const qreal cellW = (inner - (shape.columns - 1) * kGap) / qreal(shape.columns);
    // No cell gets lower than 44: at a width of 120 and ratio 3 it would be 40 and is raised.
    const int cellH = qMax(44, int(cellW / shape.ratio));
    const int rows = int((m_cells.size() + shape.columns - 1) / shape.columns);
    return gridTop() + rows * cellH + (rows - 1) * kGap + kInner;
}

QSize StatTopItemsWidget::sizeHint() const
{
    // A width below 300, as a widget may have before it is laid out, would give a misleading
    // height, so 300 is the least assumed.
    const int w = qMax(width(), 300);
    return {w, heightForWidth(w)};
}

void StatTopItemsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StatTopItemsWidget::place()
{
    const GridShape shape = gridShape(Responsive::windowSize(this), int(m_cells.size()));
    const int inner = width() - 2 * kInner;
    const qreal cellW = (inner - (shape.columns - 1) * kGap) / qreal(shape.columns);
    const int cellH = qMax(44, int(cellW / shape.ratio));
    m_heading->setGeometry(kInner, kOuterTop + kInner, inner, m_heading->sizeHint().height());
    const int rows = int((m_cells.size() + shape.columns - 1) / shape.columns);
    m_grid->setGeometry(kInner, gridTop(), inner, rows * cellH + (rows - 1) * kGap);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int r = i / shape.columns, c = i % shape.columns;
        // The left edge is taken from the fractional cell width, so rounding does not add up: with
        // 75.75 per cell the fourth starts at 227, not at 3 * 75 = 225.
        m_cells[i]->setGeometry(QRect(int(c * (cellW + kGap)), r * (cellH + kGap), int(cellW), cellH));
    }
    // Raising the minimum height can cause another resize and bring control back here. The needed
    // height depends on the width, the window and the cell count but not on the current height, so
    // the comparison ends the cycle.
    if (minimumHeight() != heightForWidth(width()))
        setMinimumHeight(heightForWidth(width()));
}

void StatTopItemsWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card starts 12 pixels below the top edge, leaving a gap to what is above; gridTop()
    // counts the same offset.
    paintBox(p, QRectF(rect()).adjusted(0, kOuterTop, 0, 0), buildCardBg());
}
