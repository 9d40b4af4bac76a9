// The chart cards of the statistics page, driven as a person does: the card that a period
// shows, the bar-or-line button and its stored mode, the type switch, and the tooltip that
// the pointer over a bar shows. Screenshots of the four charts.

#include "../ui_fixture.h"
#include "bill_fixtures.h"

#include "core/db/bill_dao.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/chart/line_chart_widget.h"
#include "ui/chart/month_chart_builder.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/statistics/chart/chart_wrappers.h"
#include "ui/widget/pn_switch.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace BillFixtures;

namespace {
Bill stored(qint64 id, int type, double money, const QDate &day)
{
    Bill b = bill(id, type, money);
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.userid = QString();
    return b;
}

DateFilter monthFilter(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    return f;
}

QList<DayStat> days(const QList<std::pair<int, double>> &spend, int year = 2024, int month = 12)
{
    QList<DayStat> rows;
    for (const auto &[day, amount] : spend) {
        DayStat d;
        d.datetime = Clock::toSeconds(QDate(year, month, day), QTime(8, 0));
        d.spend = amount;
        d.income = amount / 2;
        rows << d;
    }
    return rows;
}

QList<MonthStat> months(const QList<std::pair<int, double>> &balance)
{
    QList<MonthStat> rows;
    for (const auto &[m, amount] : balance) {
        MonthStat r;
        r.monthint = m;
        r.spend = amount < 0 ? -amount + 100 : 100;
        r.income = amount < 0 ? 100 : amount + 100;
        rows << r;
    }
    return rows;
}
} // namespace

class TstStatChartCards : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;

    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2025, 1, 15), QTime(12, 0)) * 1000);
    }
    // A card alone on a page of the window.
    template <typename Card> Card *show(Card *card)
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(card);
        layout->addStretch(1);
        gotoPage(ui->context(), page);
        QTest::qWait(50);
        return card;
    }

private Q_SLOTS:
    void cleanup()
    {
        ui.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // A month of the page shows the daily card on spending, in the bar chart while nothing is
    // stored; the button toggles bar and line and stores the mode each time.
    void pageShowsTheDailyCardAndTheModeToggles()
    {
        start();
        const QDate d10(2024, 12, 10);
        QVERIFY(BillDao().insert(stored(1, Bill::SPEND, 100, d10)));
        QVERIFY(BillDao().insert(stored(2, Bill::INCOME, 40, d10.addDays(1))));
        QVERIFY(!KV::getSysInt(QStringLiteral("stat_chart_mode")));
        auto *page = new BillStatPage(2024, 12);
        gotoPage(ui->context(), page);
        QTRY_VERIFY(page->dailyChart());
        DailyChartWrapper *card = page->dailyChart();
        QVERIFY(!page->monthChart());
        QCOMPARE(card->title(), QStringLiteral("日收支统计"));
        QCOMPARE(card->type(), 0);
        QCOMPARE(card->mode(), 1);
        QVERIFY(qobject_cast<DailyChartBarWrapper *>(card->chart()));
        QCOMPARE(card->switchButton()->selectedIndex(), 0);

        tap(card->modeButton());
        QCOMPARE(card->mode(), 0);
        QVERIFY(qobject_cast<PNLineChart *>(card->chart()));
        QTRY_COMPARE(KV::getSysInt(QStringLiteral("stat_chart_mode")).value_or(-1), 0);
        tap(card->modeButton());
        QCOMPARE(card->mode(), 1);
        QVERIFY(qobject_cast<DailyChartBarWrapper *>(card->chart()));
        QTRY_COMPARE(KV::getSysInt(QStringLiteral("stat_chart_mode")).value_or(-1), 1);
    }

    // A stored line mode starts both kinds of card on the line chart; a year shows the monthly card.
    void storedModeAndTheMonthlyCard()
    {
        start();
        KV::saveSysInt(QStringLiteral("stat_chart_mode"), 0);
        QVERIFY(BillDao().insert(stored(1, Bill::INCOME, 300, QDate(2024, 5, 3))));
        auto *page = new BillStatPage(2024, 5);
        gotoPage(ui->context(), page);
        QTRY_VERIFY(page->dailyChart());
        QCOMPARE(page->dailyChart()->mode(), 0);
        // A period without spending starts on income.
        QCOMPARE(page->dailyChart()->type(), 1);
        QCOMPARE(page->dailyChart()->switchButton()->selectedIndex(), 1);

        auto *card = show(new MonthChartWrapper(0, DateFilter::newYearFilter(2024), nullptr, months({{3, -300}, {5, 500}})));
        QCOMPARE(card->mode(), 0);
        QCOMPARE(card->title(), QStringLiteral("月收支统计"));
        QVERIFY(qobject_cast<PNLineChart *>(card->chart()));
    }

    void switchPositions_data()
    {
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("selected");
        QTest::newRow("daily spend") << false << 0 << 0;
        QTest::newRow("daily income") << false << 1 << 1;
        QTest::newRow("daily both") << false << -1 << 2;
        QTest::newRow("monthly spend") << true << 0 << 0;
        QTest::newRow("monthly income") << true << 1 << 1;
        QTest::newRow("monthly balance") << true << -2 << 2;
        QTest::newRow("monthly both") << true << -1 << 3;
    }
    // Each label shows its type and the type maps back to the label; tapping the selected label
    // changes and redraws nothing.
    void switchPositions()
    {
        QFETCH(bool, monthly);
        QFETCH(int, type);
        QFETCH(int, selected);
        start();
        BaseChartWrapper *card =
            monthly ? static_cast<BaseChartWrapper *>(
                          show(new MonthChartWrapper(0, DateFilter::newYearFilter(2024), nullptr, months({{3, 200}}))))
                    : static_cast<BaseChartWrapper *>(
                          show(new DailyChartWrapper(0, monthFilter(2024, 12), nullptr, days({{3, 200}}))));
        QCOMPARE(card->switchButton()->count(), monthly ? 4 : 3);
        tap(card->switchButton()->item(selected));
        QCOMPARE(card->type(), type);
        QCOMPARE(card->switchButton()->selectedIndex(), selected);
        const int redraws = card->redrawCount();
        tap(card->switchButton()->item(selected));
        QCOMPARE(card->redrawCount(), redraws);
        QCOMPARE(monthly ? MonthChartWrapper::switchIndexOfType(type) : DailyChartWrapper::switchIndexOfType(type),
                 selected);
    }

    // The pointer over a bar highlights its day and shows its tooltip with the row value; the
    // highlight stays when the type changes; leaving the chart hides both.
    void hoveringABarShowsItsTooltip()
    {
        start();
        auto *card = show(new DailyChartWrapper(0, monthFilter(2024, 12), nullptr, days({{5, 1000}, {6, 300}})));
        auto *view = qobject_cast<DailyChartBarWrapper *>(card->chart());
        QVERIFY(view);
        PNBarChart *chart = view->chart();
        QCOMPARE(view->values().barOffset, 25);
        const QPoint at = chart->rodRect(5, 0).center().toPoint();
        QTest::mouseMove(chart, at);
        QTRY_COMPARE(view->touchedIndex(), 5);
        QCOMPARE(chart->tooltipText(), QStringLiteral("2024-12-06\n支出 300.00"));
        // Highlighted: raised by the offset, as 300 + 25 + 25 stays below the top.
        QCOMPARE(chart->data().groups[5].rods[0].toY, 350.0);
        QVERIFY(chart->tooltipRect().bottom() <= chart->rodRect(5, 0).top());
        // Anywhere in the column counts.
        QTest::mouseMove(chart, QPoint(int(chart->groupColumn(4).center().x()), int(chart->plotRect().top()) + 2));
        QTRY_COMPARE(view->touchedIndex(), 4);
        QCOMPARE(chart->tooltipText(), QStringLiteral("2024-12-05\n支出 1000.00"));

        tap(card->switchButton()->item(2));
        QCOMPARE(card->type(), -1);
        QCOMPARE(qobject_cast<DailyChartBarWrapper *>(card->chart()), view);
        QCOMPARE(view->touchedIndex(), 4);
        QCOMPARE(chart->data().groups[4].rods.size(), 2);
        QCOMPARE(chart->data().tooltipText(4), QStringLiteral("2024-12-05\n支出 1000.00\n收入 500.00"));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        QCOMPARE(view->touchedIndex(), -1);
        QCOMPARE(chart->tooltipText(), QString());
    }

    // The bar chart works its layout out (plot beside the measured left labels, the bottom labels
    // that stand apart) once per change of its data, size or font: paints and the look-ups of
    // where a bar or a point lies reuse it.
    void theBarChartIsLaidOutOncePerChange()
    {
        start();
        auto *card = show(new DailyChartWrapper(0, monthFilter(2024, 12), nullptr, days({{5, 1000}, {6, 300}})));
        auto *view = qobject_cast<DailyChartBarWrapper *>(card->chart());
        QVERIFY(view);
        PNBarChart *chart = view->chart();
        chart->repaint();
        const int laidOut = chart->layoutCount();
        QVERIFY(laidOut >= 1);
        const QList<QRectF> labels = chart->bottomLabelRects();
        for (int i = 0; i < 5; ++i)
            chart->repaint();
        for (int day = 0; day < 31; ++day)
            QCOMPARE(chart->hitTest(chart->rodRect(day, 0).center()).first, day);
        chart->repaint();
        QCOMPARE(chart->layoutCount(), laidOut);
        QCOMPARE(chart->bottomLabelRects(), labels);

        // New values: laid out once more, whatever the paints after them.
        tap(card->switchButton()->item(1));
        QCOMPARE(card->type(), 1);
        QCOMPARE(qobject_cast<DailyChartBarWrapper *>(card->chart()), view);
        for (int i = 0; i < 3; ++i)
            chart->repaint();
        QCOMPARE(chart->layoutCount(), laidOut + 1);

        // Another size: once more, and the plot fills the new width.
        const QRectF plot = chart->plotRect();
        chart->resize(chart->width() - 100, chart->height());
        for (int i = 0; i < 3; ++i)
            chart->repaint();
        QCOMPARE(chart->layoutCount(), laidOut + 2);
        QCOMPARE(chart->plotRect().right(), plot.right() - 100);
    }

    // The pointer over a line chart marks the nearest day and shows one box for all series.
    void hoveringALineShowsOneBox()
    {
        start();
        KV::saveSysInt(QStringLiteral("stat_chart_mode"), 0);
        auto *card = show(new DailyChartWrapper(-1, monthFilter(2024, 12), nullptr, days({{5, 100}})));
        auto *line = qobject_cast<PNLineChart *>(card->chart());
        QVERIFY(line);
        QTest::mouseMove(line->viewport(), line->pointPosition(0, 4).toPoint());
        QTRY_COMPARE(line->touchedIndex(), 4);
        QCOMPARE(line->tooltipText(), QStringLiteral("2024-12-05\n支出 100.00\n收入 50.00\n结余 -50.00"));
    }

    void screenshots_data()
    {
        addThemedScenes({"daily_bar", "daily_line", "month_bar", "month_line", "daily_bar_phone",
                         "month_bar_phone"});
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool phone = scene.endsWith(QStringLiteral("_phone"));
        start(phone ? QSize(375, 812) : QSize(1200, 700), dark);
        KV::saveSysInt(QStringLiteral("stat_chart_mode"), scene.contains(QStringLiteral("line")) ? 0 : 1);
        if (scene.startsWith(QStringLiteral("daily"))) {
            auto *card = show(new DailyChartWrapper(
                0, monthFilter(2024, 12), nullptr,
                days({{1, 120}, {3, 48}, {5, 1000}, {6, 300}, {9, 75}, {12, 640}, {18, 210}, {24, 990}, {28, 30}})));
            if (auto *view = qobject_cast<DailyChartBarWrapper *>(card->chart()))
                QTest::mouseMove(view->chart(), view->chart()->rodRect(11, 0).center().toPoint());
        } else {
            auto *card = show(new MonthChartWrapper(
                -2, DateFilter::newYearFilter(2024), nullptr,
                months({{1, 200}, {2, -300}, {3, 500}, {4, 120}, {6, -80}, {7, 260}, {9, 410}, {11, -150}})));
            if (auto *view = qobject_cast<MonthChartBarWidget *>(card->chart()))
                QTest::mouseMove(view->chart(), view->chart()->rodRect(2, 0).center().toPoint());
        }
        QTest::qWait(250);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstStatChartCards)
#include "tst_stat_chart_cards.moc"
