/*
 * Draws two cards that show a period's totals as a ring chart. The category card is laid out once
 * in its constructor, and its switch only reports the tapped type to the callback, so showing the
 * other type is up to the owner. The member card keeps its own copy of the statistics and changes
 * type by itself: setType makes rebuild discard the whole body and create ring, switch and rows
 * again. Both read type 0 as spending and other values as income, and count a missing total as 0.
 */
#include "ui/statistics/chart/pie_wrappers.h"

#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "ui/base/decorations.h"
#include "ui/chart/pie_chart.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}
} // namespace

// ---- category pie card

CategoryPieChartWrapper::CategoryPieChartWrapper(bool showSwitch, int type, const TimeRangeStatistics &statistics,
                                                 std::function<void(int)> onSwitch, QWidget *parent)
    : QWidget(parent), m_type(type)
{
    setObjectName(QStringLiteral("categoryPieChartWrapper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    column->addWidget(buildStatTitle(QStringLiteral("分类统计")));
    column->addSpacing(12);
    // Every value but 0 counts as income: -1 would pick the income rows, the income total and
    // switch position 1. m_type still keeps the value as it was passed.
    const bool income = type != 0;
    const QList<CategoryStat> rows =
        (income ? statistics.incatebills : statistics.catebills).value_or(QList<CategoryStat>());
    CategoryPieOptions options;
    options.withTotal = true;
    m_pie = buildCategoryPieChart(this, rows, income ? v(statistics.totalincome) : v(statistics.totalspend),
                                  income ? 1 : 0, options);
    m_pie->setObjectName(QStringLiteral("categoryPie"));
    column->addWidget(m_pie);
    column->addSpacing(12);
    // Without the switch the item list is empty and the widget is created but hidden, so
    // switchButton() returns a widget in both cases.
    const QStringList items = showSwitch ? QStringList{QStringLiteral("支出"), QStringLiteral("收入")} : QStringList();
    m_switch = new SwitchButton(items, income ? 1 : 0, [onSwitch](int index) {
        if (onSwitch)
            onSwitch(index == 0 ? 0 : 1);
    });
    m_switch->setObjectName(QStringLiteral("categoryPieSwitch"));
    m_switch->setVisible(showSwitch);
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
}

void CategoryPieChartWrapper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxDecoration box = buildCardBg();
    // Only the top corners are rounded; the bottom edge stays square.
    box.radii = CornerRadii{8, 8, 0, 0};
    paintBox(p, QRectF(rect()), box);
}

// ---- member pie card

MemberPieChartWrapper::MemberPieChartWrapper(const TimeRangeStatistics &statistics,
                                             std::function<void(const MemberStat &)> onRow, QWidget *parent)
    : QWidget(parent), m_stat(statistics), m_onRow(std::move(onRow))
{
    setObjectName(QStringLiteral("memberPieChartWrapper"));
    // The layout has to exist before rebuild() runs, because rebuild() reaches it through
    // layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void MemberPieChartWrapper::setType(int type)
{
    // A tap on the type already shown stops here and keeps the present body.
    if (m_type == type)
        return;
    m_type = type;
    rebuild();
}

QStringList MemberPieChartWrapper::rowTexts() const
{
    QStringList out;
    for (QWidget *row : m_rows) {
        // Relies on rebuild() adding the name label to the row before the amount label. Further
        // labels in a row are ignored, and a row with fewer than two is left out.
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        if (labels.size() >= 2)
            out << labels[0]->text() + u'=' + labels[1]->text();
    }
    return out;
}

void MemberPieChartWrapper::rebuild()
{
    // A tap on the switch arrives here through setType while the switch, a child of this body, is
    // still running its callback. Deleting the body at once would destroy that switch under its
    // own call, so deletion waits for the event loop and the old body is hidden meanwhile.
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_rows.clear();
    auto *body = new QWidget;
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildStatTitle(S::title_member_stat()));
    column->addSpacing(12);
    const QList<MemberStat> members = m_stat.memberdata.value_or(QList<MemberStat>());
    const double total = m_type != 0 ? v(m_stat.totalincome) : v(m_stat.totalspend);
    PieChartData data;
    data.slices = memberPieSlices(members, m_type, total);
    data.ringWidth = 30;
    data.borderWidth = 0.1;
    m_pie = new PNPieChart(data);
    m_pie->setObjectName(QStringLiteral("memberPie"));
    column->addWidget(m_pie);
    column->addSpacing(12);
    QPointer<MemberPieChartWrapper> self(this);
    m_switch = new SwitchButton({S::spend(), S::income()}, m_type != 0 ? 1 : 0, [self](int index) {
        if (self)
            self->setType(index == 0 ? 0 : 1);
    });
    m_switch->setObjectName(QStringLiteral("memberPieSwitch"));
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    MoneyFormat format;
    format.currencySign = CurrencySigns::getCommonCurrencySign();
    for (int i = 0; i < members.size(); ++i) {
        // The tap handler captures this copy, so it does not depend on the local list, which is
        // gone once rebuild() returns.
        const MemberStat member = members[i];
        auto *row = new PNInkWell;
        row->setObjectName(QStringLiteral("memberStatRow"));
        // The last row closes the card with rounded bottom corners: of three members, the row with
        // i = 2 gets them, and a single member's row gets them too.
        const bool last = i == members.size() - 1;
        row->setSurface([] { return ThemeManager::current().cardColor; },
                        last ? CornerRadii{0, 0, 8, 8} : CornerRadii{});
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        auto *name = new QLabel(member.name.value_or(QString()));
        name->setTextFormat(Qt::PlainText);
        applyTextStyle(name, [] { return ThemeManager::current().textTheme.bodyMedium; });
        auto *amount = new QLabel(formatMoney(member.getValue(m_type), format));
        amount->setTextFormat(Qt::PlainText);
        applyTextStyle(amount, [] { return ThemeManager::current().textTheme.bodyMedium; });
        line->addWidget(name, 1);
        line->addWidget(amount);
        line->addWidget(buildArrowIndicator());
        row->setOnTap([self, member] {
            if (self && self->m_onRow)
                self->m_onRow(member);
        });
        column->addWidget(row);
        m_rows << row;
    }
    layout()->addWidget(body);
}

void MemberPieChartWrapper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), buildCardBg());
}
