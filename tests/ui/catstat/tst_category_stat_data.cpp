// The plain functions of the category statistics: figures, throttle keys, bar data, pie
// slices and the sub-category order.
#include "../ui_fixture.h"
#include "bill_fixtures.h"

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/read_lane.h"
#include "core/kv/throttle.h"
#include "core/stat/category_stat_presenter.h"
#include "core/utils/clock.h"
#include "ui/catstat/bill_list_sheets.h"
#include "ui/catstat/category_stat_data.h"
#include "ui/chart/pie_chart.h"
#include "ui/chart/stat_colors.h"

#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <QCoroTask>

using namespace BillFixtures;

namespace {
DateFilter yearFilter(int year)
{
    DateFilter f;
    f.setYearFilter(year, false);
    return f;
}
DateFilter monthFilter(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    return f;
}
DateFilter rangeFilter(QDate a, QDate b)
{
    DateFilter f;
    f.setTimeRangeFilter(a, b, false);
    return f;
}

Category cate(qint64 id, const QString &name, int type = 0, qint64 parent = -1)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

CategoryStat row(const QString &name, double spend, int type = 0, double income = 0)
{
    CategoryStat r;
    r.category = cate(1, name, type);
    r.spend = spend;
    r.income = income;
    return r;
}

MemberStat member(const QString &name, double spend, double income)
{
    MemberStat m;
    m.userid = name;
    m.name = name;
    m.spend = spend;
    m.income = income;
    return m;
}

Bill at(qint64 id, int type, double money, QDate day, const Category &c)
{
    Bill b = bill(id, type, money);
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.cateid = c.id;
    b.category = c;
    return b;
}

// The bills of the family of category 57 (sub-categories 58 and 59) and a few others, of the
// user (empty: recorded without a login), from 2023-01-01 00:00:00 through 2024-12-31
// 23:59:59 (the newest), so sparse that the device read grows its slices fourfold from a day:
// they start at the newest second less 1, 5, 21, 85 and 341 days plus a second. Each of these
// seconds and the second before it hold several bills.
struct SlicedFixture
{
    static constexpr qint64 kFood = 57, kLunch = 58, kDinner = 59, kOther = 60;
    static qint64 newest() { return Clock::toSeconds(QDate(2024, 12, 31), QTime(23, 59, 59)); }
    static qint64 oldest() { return Clock::toSeconds(QDate(2023, 1, 1), QTime(0, 0, 0)); }

    static Category category(qint64 id, const QString &name, qint64 parent, const QString &user)
    {
        Category c = cate(id, name, 0, parent);
        c.userid = user.isEmpty() ? CategoryDao::kLogoutUserId : user; // as the category pages keep them
        c.bookId = -1;
        return c;
    }

    static bool store(const QString &user)
    {
        if (!CategoryDao().saveAll({category(kFood, QStringLiteral("餐饮"), -1, user),
                                    category(kLunch, QStringLiteral("午餐"), kFood, user),
                                    category(kDinner, QStringLiteral("晚餐"), kFood, user),
                                    category(kOther, QStringLiteral("交通"), -1, user)}))
            return false;
        QList<Bill> bills;
        qint64 id = 1000;
        auto add = [&](qint64 time, qint64 cateId, double money, int type = Bill::SPEND) -> Bill & {
            Bill b = bill(id++, type, money);
            b.time = time;
            b.cateid = cateId;
            b.bookId = -1;
            // Without a login, bills stored with an empty and with no user id.
            if (user.isEmpty() && id % 2 == 0)
                b.userid = std::nullopt;
            else
                b.userid = user;
            bills << b;
            return bills.last();
        };
        // The range's last and first seconds.
        add(newest(), kLunch, 11);
        add(newest(), kFood, 12);
        add(oldest(), kDinner, 13);
        add(oldest(), kFood, 14);
        // Ties where slices meet.
        for (const qint64 days : {1, 5, 21, 85, 341}) {
            const qint64 lower = newest() - days * 86400 + 1;
            add(lower, kFood, 20 + days);
            add(lower, kLunch, 21 + days);
            add(lower, kFood, 22 + days, Bill::INCOME);
            add(lower, kOther, 23 + days);
            add(lower - 1, kLunch, 24 + days);
            add(lower - 1, kDinner, 25 + days);
            add(lower - 1, kFood, 26 + days);
        }
        // Every ninth day at a changing hour, round the family and beyond.
        const qint64 cates[] = {kFood, kLunch, kDinner, kOther};
        for (qint64 t = oldest() + 3600; t < newest(); t += 9 * 86400 + 3599)
            add(t, cates[id % 4], double(id % 50) + 0.5);
        // Not counted: another user's, a deleted one; counted: one of another book.
        add(newest() - 100, kFood, 500).userid = QStringLiteral("u2");
        add(newest() - 200, kLunch, 600).status = Bill::STATUS_DELETED;
        add(newest() - 300, kDinner, 700).bookId = 7;
        return BillDao().saveAll(bills);
    }
};

// What the category page shows of the bills: the grouped rows (month groups, day groups for
// a month), the rows per category and the figures.
QStringList pageOf(const QList<Bill> &bills, const DateFilter &filter)
{
    std::unique_ptr<AbsRangeBillList> grouping;
    if (filter.shape() == DateFilter::Shape::Month)
        grouping = std::make_unique<RangeBillListDay>();
    else
        grouping = std::make_unique<RangeBillListMonth>();
    grouping->refresh(bills);
    QStringList out;
    for (qsizetype r = 0; r < grouping->size(); ++r) {
        if (const AbsBillGroup *g = grouping->groupAt(r))
            out << QStringLiteral("group ") + g->getTitle() + u' ' + g->getTotal();
        else
            out << QStringLiteral("bill %1").arg(grouping->billAt(r)->id.value_or(0));
    }
    const CategoryRows rows = categoryRowsOf(grouping->bills());
    for (const CategoryStat &row : rows.rows)
        out << QStringLiteral("row %1 %2 %3")
                   .arg(row.category ? row.category->name.value_or(QString()) : QString())
                   .arg(row.getValue())
                   .arg(row.count);
    const CategoryStatFigures f = categoryStatFigures(grouping->total(), rows.spendCount, rows.incomeCount, 0, filter);
    out << QStringLiteral("figures %1 %2 %3 %4 %5").arg(f.total).arg(f.count).arg(f.perCount).arg(f.periods).arg(f.perPeriod);
    return out;
}

QList<qint64> idsOf(const QList<Bill> &bills)
{
    QList<qint64> ids;
    for (const Bill &b : bills)
        ids << b.id.value_or(0);
    return ids;
}

// A view that keeps what it is given.
struct RecordingView : CategoryStatView
{
    QList<QList<qint64>> answers;
    void onGetData(std::optional<QList<Bill>> bills, bool) override { answers << idsOf(bills.value_or(QList<Bill>())); }
};
} // namespace

class TstCategoryStatData : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        loadChineseTexts();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2025, 4, 10), QTime(12, 0)) * 1000);
    }
    void cleanup() { env.reset(); }

    // Total, count, average per bill and per period, by period kind.
    void figures_data()
    {
        QTest::addColumn<int>("kind"); // 0 year, 1 month, 2 range, 3 all
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("periods");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("perPeriod");
        // 120 spent over 4 bills in every case.
        QTest::newRow("a past year: 12 months") << 0 << 2024 << -1 << 12 << "平均每月" << 10.0;
        QTest::newRow("the current year: 4 months") << 0 << 2025 << -1 << 4 << "平均每月" << 30.0;
        QTest::newRow("a past month: its 30 days") << 1 << 2024 << 6 << 30 << "平均每天" << 4.0;
        QTest::newRow("the current month: 10 days") << 1 << 2025 << 4 << 10 << "平均每天" << 12.0;
        QTest::newRow("a range: no average") << 2 << 0 << 0 << 0 << "" << 0.0;
        QTest::newRow("all time: no average") << 3 << 0 << 0 << 0 << "" << 0.0;
    }
    void figures()
    {
        QFETCH(int, kind);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, periods);
        QFETCH(QString, label);
        QFETCH(double, perPeriod);
        DateFilter filter = kind == 0   ? yearFilter(year)
                            : kind == 1 ? monthFilter(year, month)
                            : kind == 2 ? rangeFilter(QDate(2025, 1, 1), QDate(2025, 3, 31))
                                        : DateFilter();
        StatSet sums;
        sums.spend = 100;
        sums.baoxiaoSpend = 15;
        sums.transFee = 5;
        sums.income = 999; // the other side does not count for a spending category
        const CategoryStatFigures f = categoryStatFigures(sums, 4, 1, 0, filter);
        QCOMPARE(f.total, 120.0);
        QCOMPARE(f.count, 4);
        QCOMPARE(f.perCount, 30.0);
        QCOMPARE(f.periods, periods);
        QCOMPARE(f.periodLabel, label);
        QCOMPARE(f.perPeriod, perPeriod);
    }
    void figuresOfAnIncomeCategoryAndOfNoBills()
    {
        StatSet sums;
        sums.income = 50;
        sums.baoxiaoIncome = 5;
        sums.refundIncome = 5;
        sums.spend = 1000;
        const CategoryStatFigures f = categoryStatFigures(sums, 7, 3, 1, yearFilter(2024));
        QCOMPARE(f.total, 60.0);
        QCOMPARE(f.count, 3);
        QCOMPARE(f.perCount, 20.0);
        const CategoryStatFigures none = categoryStatFigures(StatSet(), 0, 0, 0, monthFilter(2024, 2));
        QCOMPARE(none.perCount, 0.0);
        QCOMPARE(none.perPeriod, 0.0);
        QCOMPARE(none.periods, 29);
    }

    // The rows per category, where each first occurs, and the counts of each side.
    void rowsPerCategory()
    {
        const Category food = cate(1, "餐饮");
        const Category lunch = cate(11, "午餐", 0, 1);
        Bill refunded = at(4, Bill::SPEND, 10, QDate(2025, 3, 1), food);
        withRefund(refunded, 15); // refunded beyond its amount: counts nothing as spending
        const QList<Bill> bills{at(1, Bill::SPEND, 30, QDate(2025, 3, 3), lunch),
                                at(2, Bill::SPEND, 20, QDate(2025, 3, 2), food),
                                at(3, Bill::SPEND, 5, QDate(2025, 3, 2), lunch), refunded};
        const CategoryRows rows = categoryRowsOf(bills);
        QCOMPARE(rows.rows.size(), 2);
        QCOMPARE(rows.rows[0].category->name, std::optional<QString>("午餐"));
        QCOMPARE(rows.rows[0].getValue(), 35.0);
        QCOMPARE(rows.rows[0].count, 2);
        QCOMPARE(rows.rows[1].getValue(), 20.0);
        QCOMPARE(rows.spendCount, 3);
        QCOMPARE(rows.incomeCount, 1);
    }

    // The throttle keys of the page and of the three sheets.
    void throttleKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("page, a month") << CategoryStatPresenterImpl::refreshKey(57, monthFilter(2024, 5))
                                       << "refresh_cate_57_time_2024,5";
        QTest::newRow("page, a year") << CategoryStatPresenterImpl::refreshKey(57, yearFilter(2024))
                                      << "refresh_cate_57_time_2024";
        const DateFilter range = rangeFilter(QDate(2024, 1, 1), QDate(2024, 1, 31));
        QTest::newRow("page, a range")
            << CategoryStatPresenterImpl::refreshKey(57, range)
            << QStringLiteral("refresh_cate_57_time_%1,%2").arg(range.getStartDayInSec()).arg(range.getEndDayInSec());
        QTest::newRow("page, all time") << CategoryStatPresenterImpl::refreshKey(57, DateFilter())
                                        << "refresh_cate_57_time_-1";
    }
    void throttleKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(key, expected);
    }
    void sheetKeys()
    {
        const DateFilter may = monthFilter(2024, 5);
        BookConfig config;
        BillListByCategorySheet plain(QStringLiteral("t"), std::nullopt, cate(57, "餐饮"), false, may);
        QCOMPARE(plain.refreshKey(), QStringLiteral("cate_bill_list_57_2024,5"));
        BillListByCategorySheet withSub(QStringLiteral("t"), std::nullopt, cate(57, "餐饮"), true, may);
        QCOMPARE(withSub.refreshKey(), QStringLiteral("cate_bill_list_sub_57_2024,5"));
        BillListByCategorySheet none(QStringLiteral("t"), std::nullopt, Category(), false, may);
        QCOMPARE(none.refreshKey(), QStringLiteral("cate_bill_list_-1_2024,5"));

        Book book;
        book.bookid = 101;
        BookFilter books(&book);
        DateFilter day;
        day.setSingleDayFilter(Clock::toSeconds(QDate(2024, 5, 3), QTime(9, 0)));
        const AbsBillListByFilterSheet dayFields{QStringLiteral("t"), QString(), &day, &books, nullptr};
        BillListByDay daySheet(dayFields);
        QCOMPARE(daySheet.refreshKey(), QStringLiteral("day_bill_list_") + day.getValue() + QStringLiteral("101"));
        const AbsBillListByFilterSheet memberFields{QStringLiteral("t"), QString(), &may, &books, nullptr};
        BillListByMemberSheet memberSheet(QStringLiteral("u2"), std::nullopt, memberFields);
        QCOMPARE(memberSheet.refreshKey(), QStringLiteral("member_bill_list_u2_2024,5_101"));
    }

    // The day chart: one bar per calendar day, labels of days 1, N/2 and N, grid every max/4.
    void dayBars_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("middle");
        QTest::newRow("31 days") << 5 << 31 << "15";
        QTest::newRow("30 days") << 6 << 30 << "15";
        QTest::newRow("29 days") << 2 << 29 << "14";
    }
    void dayBars()
    {
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QString, middle);
        const BarChartData data =
            categoryDayBarData(2024, month, 0, {{3, 40.0}, {9, 80.0}}, {QColor(Qt::red), QColor(Qt::gray)});
        QCOMPARE(data.groups.size(), days);
        QCOMPARE(data.groups[2].rods[0].toY, 40.0);
        QCOMPARE(data.groups[3].rods[0].toY, 0.0); // a day without bills draws a zero bar
        QCOMPARE(data.groups[0].rods[0].backgroundToY, 80.0);
        QCOMPARE(*data.gridInterval, 20.0);
        QCOMPARE(data.maxY, 100.0);
        QStringList labels = data.bottomLabels();
        QCOMPARE(labels.first(), QStringLiteral("01"));
        QCOMPARE(labels[middle.toInt() - 1], middle);
        QCOMPARE(labels.last(), QString::number(days));
        labels.removeAll(QString());
        QCOMPARE(labels.size(), 3);
        QCOMPARE(data.tooltipText(8), QStringLiteral("2024-%1-09\n支出 80.00").arg(month, 2, 10, QLatin1Char('0')));
        const QList<LeftChartTitle::Label> left = data.left.labels(data.minY, data.maxY, 200);
        QStringList texts;
        for (const auto &l : left)
            texts << l.text;
        QCOMPARE(texts, QStringList({"0", "20", "40", "60", "80", "100"}));
    }
    void dayBarsWithoutValuesStepBy100()
    {
        const BarChartData data = categoryDayBarData(2024, 5, 1, {{3, 0.0}}, {QColor(Qt::green), QColor(Qt::gray)});
        QCOMPARE(*data.gridInterval, 100.0);
        QCOMPARE(data.maxY, 0.0);
        QCOMPARE(data.tooltipText(2), QStringLiteral("2024-05-03\n收入 0.00"));
    }
    // Day groups are calendar dates: a month with a clock change has each of its days once.
    void dayBarsAcrossAClockChange()
    {
        Clock::setZone(QTimeZone("Europe/Berlin"));
        const Category food = cate(1, "餐饮");
        RangeBillListDay days;
        days.refresh({at(1, Bill::SPEND, 31, QDate(2024, 3, 31), food), at(2, Bill::SPEND, 30, QDate(2024, 3, 30), food),
                      at(3, Bill::SPEND, 1, QDate(2024, 3, 1), food)});
        const QHash<int, double> values = categoryDayValues(days, 0);
        QCOMPARE(values.value(31), 31.0);
        QCOMPARE(values.value(30), 30.0);
        QCOMPARE(values.value(1), 1.0);
        const BarChartData data = categoryDayBarData(2024, 3, 0, values, {QColor(Qt::red), QColor(Qt::gray)});
        QCOMPARE(data.groups.size(), 31);
        for (int i = 0; i < 31; ++i)
            QCOMPARE(data.groups[i].x, double(i + 1));
        QCOMPARE(data.groups[30].rods[0].toY, 31.0);
        QCOMPARE(data.groups[29].rods[0].toY, 30.0);
    }
    // The month chart: twelve bars, a value text above each month above 0 only.
    void monthBars()
    {
        RangeBillListMonth months;
        const Category food = cate(1, "餐饮");
        months.refresh({at(1, Bill::SPEND, 1500, QDate(2024, 3, 5), food), at(2, Bill::SPEND, 20, QDate(2024, 1, 5), food)});
        const BarChartData data = categoryMonthBarData(0, categoryMonthValues(months, 0), {QColor(Qt::red), Qt::gray});
        QCOMPARE(data.groups.size(), 12);
        QVERIFY(data.touch.showAllTooltips);
        QCOMPARE(data.tooltipText(0), LargeValueFormatter().getValue(20));
        QCOMPARE(data.tooltipText(1), QString());
        QCOMPARE(data.tooltipText(2), LargeValueFormatter().getValue(1500));
        QCOMPARE(data.bottomLabels().first(), QStringLiteral("1月"));
        QCOMPARE(data.bottomLabels().last(), QStringLiteral("12月"));
        QVERIFY(!data.left.show);
        QCOMPARE(data.maxY, 1875.0);
        QCOMPARE(data.groups[0].rods[0].width, 16.0);
    }
    void standardValueText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 25.0 << "25";
        QTest::newRow("a decimal") << 12.5 << "12.5";
        QTest::newRow("thousands") << 1500.0 << "1.5K";
        QTest::newRow("whole thousands") << 2000.0 << "2K";
        QTest::newRow("millions") << 3250000.0 << "3.3M";
        QTest::newRow("billions") << 1e9 << "1B";
        QTest::newRow("negative") << -1500.0 << "-1.5K";
    }
    void standardValueText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(chartStandardValueText(value), text);
    }

    // Slices: shares with two decimals, amounts with the switch, the palettes' wrap.
    void categorySlices()
    {
        const QList<PieSliceData> shares = categoryPieSlices({row("餐饮", 1), row("交通", 0), row("购物", 7)}, 8, 0, false);
        QCOMPARE(shares.size(), 3);
        QCOMPARE(shares[0].label, QStringLiteral("餐饮 12.50%"));
        QCOMPARE(shares[1].label, QStringLiteral("交通 0.00%"));
        QCOMPARE(shares[2].label, QStringLiteral("购物 87.50%"));
        QCOMPARE(shares[0].color, QColor::fromRgba(0xFFFD663F));
        const QList<PieSliceData> amounts = categoryPieSlices({row("餐饮", 1), row("购物", 7.5)}, 8.5, 0, true);
        QCOMPARE(amounts[0].label, QStringLiteral("餐饮 1"));
        QCOMPARE(amounts[1].label, QStringLiteral("购物 7.50"));
        CategoryStat nameless;
        nameless.income = 3; // without a category a row counts its income side
        QCOMPARE(categoryPieSlices({nameless}, 3, 0, false)[0].label, QStringLiteral(" 100.00%"));
    }
    void paletteWraps_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        QTest::newRow("14 income categories") << 1 << 14;
        QTest::newRow("12 spending categories") << 0 << 12;
    }
    void paletteWraps()
    {
        QFETCH(int, type);
        QFETCH(int, rows);
        QList<CategoryStat> list;
        for (int i = 0; i < rows; ++i)
            list << row(QString::number(i), type == 0 ? 1 : 0, type, type == 1 ? 1 : 0);
        const QList<PieSliceData> slices = categoryPieSlices(list, rows, type, false);
        const QList<QColor> &palette = type == 1 ? incomeStatColors() : spendStatColors();
        QCOMPARE(palette.size(), rows - 1);
        QCOMPARE(slices.last().color, palette.first());
        QCOMPARE(slices[rows - 2].color, palette.last());
    }
    void emptyRing()
    {
        const PieChartData data = categoryPieData({}, 42.5, 0, true, {0, false, true});
        QCOMPARE(data.slices.size(), 1);
        QCOMPARE(data.slices[0].value, 12.0);
        QCOMPARE(data.slices[0].label, QString());
        QCOMPARE(data.slices[0].color, QColor::fromRgba(0xFFE0E0E0));
        QCOMPARE(data.centreText, QStringLiteral("42.50"));
        QCOMPARE(data.ringWidth, 30.0);
        QCOMPARE(categoryPieData({}, 1, 0, false).ringWidth, 20.0);
        QCOMPARE(categoryPieData({}, 1, 0, false).centreText, QString());
    }
    // The member ring leaves out members at 0 for the type; colours follow the kept ones.
    void memberSlices()
    {
        const QList<MemberStat> members{member("甲", 0, 50), member("乙", 30, 0), member("丙", 10, 50)};
        const QList<PieSliceData> spend = memberPieSlices(members, 0, 40);
        QCOMPARE(spend.size(), 2);
        QCOMPARE(spend[0].label, QStringLiteral("乙 75.00%"));
        QCOMPARE(spend[0].color, spendStatColors()[0]);
        QCOMPARE(spend[1].label, QStringLiteral("丙 25.00%"));
        QCOMPARE(spend[1].color, spendStatColors()[1]);
        const QList<PieSliceData> income = memberPieSlices(members, 1, 100);
        QCOMPARE(income.size(), 2);
        QCOMPARE(income[0].label, QStringLiteral("甲 50.00%"));
        QCOMPARE(income[1].color, incomeStatColors()[1]);
        QVERIFY(memberPieSlices({member("甲", 0, 0)}, 0, 0).isEmpty());
    }
    void labelPlacement_data()
    {
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<double>("textHeight");
        QTest::addColumn<double>("sliceDegrees");
        QTest::addColumn<double>("middleDegrees");
        QTest::addColumn<bool>("inside");
        // outer radius 100, ring 30
        QTest::newRow("half ring, at the bottom") << 40.0 << 12.0 << 180.0 << 180.0 << true;
        QTest::newRow("whole ring") << 40.0 << 12.0 << 360.0 << 180.0 << true;
        QTest::newRow("thin slice") << 40.0 << 12.0 << 10.0 << 0.0 << false;
        QTest::newRow("text taller than the ring") << 40.0 << 32.0 << 180.0 << 0.0 << false;
        QTest::newRow("along the arc at the side") << 40.0 << 12.0 << 90.0 << 90.0 << true;
        QTest::newRow("along the arc at the other side") << 40.0 << 12.0 << 90.0 << 270.0 << true;
        QTest::newRow("level, wide text across the ring low on the side") << 40.0 << 12.0 << 60.0 << 150.0 << false;
        QTest::newRow("level, short text low on the side") << 16.0 << 12.0 << 60.0 << 150.0 << true;
        QTest::newRow("empty slice") << 0.0 << 12.0 << 0.0 << 0.0 << false;
        // A straight label's ends leave the curved ring: "日用品 100.00%" of a single category
        // ran out of the ring at the left.
        QTest::newRow("whole ring, a label wider than the ring's curve") << 100.0 << 12.0 << 360.0 << 180.0 << false;
        QTest::newRow("half ring, along the arc, too wide for the curve") << 100.0 << 12.0 << 180.0 << 0.0 << false;
    }
    void labelPlacement()
    {
        QFETCH(double, textWidth);
        QFETCH(double, textHeight);
        QFETCH(double, sliceDegrees);
        QFETCH(double, middleDegrees);
        QFETCH(bool, inside);
        QCOMPARE(pieLabelFitsInside(textWidth, textHeight, sliceDegrees, middleDegrees, 100, 30), inside);
    }

    // The sub-category sheet: the parent's own row only with an amount of its own.
    void subCategoryOrder_data()
    {
        QTest::addColumn<double>("own");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing on the parent") << 0.0 << QStringList{"晚餐", "午餐"};
        QTest::newRow("an amount on the parent") << 25.0 << QStringList{"晚餐", "餐饮", "午餐"};
    }
    void subCategoryOrder()
    {
        QFETCH(double, own);
        QFETCH(QStringList, names);
        CategoryStat parent = row("餐饮", 60 + own);
        if (own > 0)
            parent.selfvalue = own;
        CategoryStat lunch = row("午餐", 20);
        CategoryStat dinner = row("晚餐", 40);
        parent.sublist = QList<CategoryStat>{lunch, dinner};
        const QList<SubCateRow> rows = subCategoryRows(parent);
        QStringList got;
        for (const SubCateRow &r : rows)
            got << r.row.category->name.value_or(QString());
        QCOMPARE(got, names);
        if (own > 0)
            QCOMPARE(rows[1].value, own);
    }

    void periodTexts()
    {
        QCOMPARE(categoryStatPeriodText(yearFilter(2024)), QStringLiteral("2024年度"));
        QCOMPARE(categoryStatPeriodText(monthFilter(2024, 5)), QStringLiteral("2024.05"));
        QCOMPARE(categoryStatPeriodText(rangeFilter(QDate(2024, 1, 2), QDate(2024, 3, 31))),
                 QStringLiteral("2024-01-02~2024-03-31"));
        QCOMPARE(categoryStatPeriodText(DateFilter()), QStringLiteral("全部日期"));
    }

    // The device read of the page on a reading thread gives the bills of one read over the
    // whole period, in the order the page's grouping gives them, and so the same groups, rows
    // and figures: with bills of one second, at the period's first and last second, of the
    // sub-categories, with and without a login.
    void readingThreadEqualsOneRead_data()
    {
        QTest::addColumn<int>("kind"); // 0 year, 1 month, 2 range, 3 all
        QTest::addColumn<QString>("user");
        for (const QString &user : {QStringLiteral("u1"), QString()}) {
            const char *who = user.isEmpty() ? "logged out" : "logged in";
            QTest::addRow("all time, %s", who) << 3 << user;
            QTest::addRow("year 2024, %s", who) << 0 << user;
            QTest::addRow("2023-01-01~2024-12-31, %s", who) << 2 << user;
            QTest::addRow("2024.12, %s", who) << 1 << user;
        }
    }
    void readingThreadEqualsOneRead()
    {
        QFETCH(int, kind);
        QFETCH(QString, user);
        QVERIFY(SlicedFixture::store(user));
        const DateFilter filter = kind == 0   ? yearFilter(2024)
                                  : kind == 1 ? monthFilter(2024, 12)
                                  : kind == 2 ? rangeFilter(QDate(2023, 1, 1), QDate(2024, 12, 31))
                                              : DateFilter();
        const QList<Bill> once = BillDao().listByCategory(user, -1, SlicedFixture::kFood, filter, std::nullopt, true);
        Category food = SlicedFixture::category(SlicedFixture::kFood, QStringLiteral("餐饮"), -1, user);
        ReadLane lane;
        const std::optional<QList<Bill>> sliced = QCoro::waitFor(CategoryStatPresenterImpl::readLocal(
            user, food, BookConfig::getTimeRangeByDateFilter(filter, std::nullopt), lane));
        QVERIFY(sliced);
        // The one read's bills as the page's grouping sorts them: newest first, the bills of
        // one second in the read's order.
        QList<Bill> sorted = once;
        Bill::sortByTime(sorted);
        QCOMPARE(idsOf(*sliced), idsOf(sorted));
        // The sub-categories' bills and those of the first and the last second are there.
        QList<qint64> times;
        QSet<qint64> categories;
        for (const Bill &b : *sliced) {
            times << b.time.value_or(0);
            categories << b.cateid.value_or(0);
        }
        QCOMPARE(categories, (QSet<qint64>{SlicedFixture::kFood, SlicedFixture::kLunch, SlicedFixture::kDinner}));
        QVERIFY(times.contains(SlicedFixture::newest()));
        QCOMPARE(times.contains(SlicedFixture::oldest()), kind >= 2);
        QCOMPARE(pageOf(*sliced, filter), pageOf(once, filter));
    }

    // A load overtaken by a newer one, or whose presenter is gone, stops its device read and
    // shows nothing; the newer load shows its bills once.
    void anOvertakenLoadShowsNothing()
    {
        QVERIFY(SlicedFixture::store(QString()));
        const Category food = SlicedFixture::category(SlicedFixture::kFood, QStringLiteral("餐饮"), -1, QString());
        const DateFilter all;
        const DateFilter year = yearFilter(2024);
        for (const DateFilter *f : {&all, &year})
            recordExpire(CategoryStatPresenterImpl::refreshKey(SlicedFixture::kFood, *f)); // no server asked
        RecordingView view;
        {
            CategoryStatPresenterImpl presenter(&view);
            QCoro::Task<void> first = presenter.refresh(all, food, false);
            QCoro::Task<void> second = presenter.refresh(year, food, false);
            // The newer read can end while the older one is waited for: what counts is that only
            // the newer one is shown, once.
            QCoro::waitFor(first);
            QCoro::waitFor(second);
            QCOMPARE(view.answers.size(), 1);
            QList<Bill> yearBills =
                BillDao().listByCategory(QString(), -1, SlicedFixture::kFood, year, std::nullopt, true);
            Bill::sortByTime(yearBills);
            QCOMPARE(view.answers.first(), idsOf(yearBills));
        }
        auto *presenter = new CategoryStatPresenterImpl(&view);
        QCoro::Task<void> orphan = presenter->refresh(all, food, false);
        // A read that ended before the call came back has shown its bills already, rightly:
        // the presenter was still there. Nothing may come after it is gone.
        view.answers.clear();
        delete presenter;
        QCoro::waitFor(orphan);
        QVERIFY(view.answers.isEmpty());
    }

    void countedTitles()
    {
        QCOMPARE(StatBillListSheet::countedTitle(QStringLiteral("账单列表"), 4), QStringLiteral("账单列表"));
        QCOMPARE(StatBillListSheet::countedTitle(QStringLiteral("账单列表"), 5), QStringLiteral("账单列表（5）"));
    }
};

QTEST_MAIN(TstCategoryStatData)
#include "tst_category_stat_data.moc"
