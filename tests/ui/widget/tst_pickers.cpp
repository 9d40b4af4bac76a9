// The date picker (bounds, quick choices, confirming, the time step) and the month chooser
// (enable rules at the latest year, year switches, the whole-year entry, the delayed report)
// and the month slider's chips.
#include "../ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/common/category_date_provider.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/month_chooser.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// 2025-03-07 10:30 local time.
const QDateTime kNow = QDateTime(QDate(2025, 3, 7), QTime(10, 30));

void pinNow(const QDateTime &now = kNow)
{
    Clock::setZone(QTimeZone("Asia/Shanghai"));
    Clock::setNowMs(Clock::localDateTime(now.date(), now.time()).toMSecsSinceEpoch());
}

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return Clock::localDateTime(QDate(y, m, d), QTime(h, min));
}
} // namespace

class TstPickers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quickDaysOffered_data()
    {
        QTest::addColumn<QDateTime>("firstDate");
        QTest::addColumn<bool>("yesterday");
        QTest::addColumn<bool>("dayBefore");
        QTest::newRow("default first date") << QDateTime() << true << true;
        QTest::newRow("first date today 00:00") << QDateTime(QDate(2025, 3, 7), QTime(0, 0)) << false << false;
        QTest::newRow("first date yesterday 00:00") << QDateTime(QDate(2025, 3, 6), QTime(0, 0)) << true << false;
        QTest::newRow("first date two days ago 00:00") << QDateTime(QDate(2025, 3, 5), QTime(0, 0)) << true << true;
    }
    void quickDaysOffered()
    {
        QFETCH(QDateTime, firstDate);
        QFETCH(bool, yesterday);
        QFETCH(bool, dayBefore);
        UiFixture ui;
        pinNow();
        DatePickerOptions options{.showQuickDays = true};
        if (firstDate.isValid())
            options.firstDate = local(firstDate.date().year(), firstDate.date().month(), firstDate.date().day());
        DatePickerWidget picker(options);
        QVERIFY(picker.quickChip(QStringLiteral("today")));
        QCOMPARE(picker.quickChip(QStringLiteral("yesterday")) != nullptr, yesterday);
        QCOMPARE(picker.quickChip(QStringLiteral("qiantian")) != nullptr, dayBefore);
        QVERIFY(!picker.quickChip(QStringLiteral("time")));
        QCOMPARE(picker.quickChip(QStringLiteral("today"))->property("pnMarked").toBool(), true);
    }

    // In a small phone's window (375 wide or less) the day chips read 今, 昨 and 前 over a
    // bottom padding of 4; in a wider one 今天, 昨天 and 前天 over 32.
    void quickChipsOnSmallPhones_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("bottom");
        QTest::newRow("375") << 375 << QStringList{"今", "昨", "前"} << 4;
        QTest::newRow("376") << 376 << QStringList{"今天", "昨天", "前天"} << 32;
    }
    void quickChipsOnSmallPhones()
    {
        QFETCH(int, width);
        QFETCH(QStringList, labels);
        QFETCH(int, bottom);
        UiFixture ui(QSize(width, 700));
        pinNow();
        auto *picker = new DatePickerWidget({.showQuickDays = true});
        showSheet(ui.context(), picker);
        const auto shown = [picker] {
            QStringList out;
            for (const char *name : {"today", "yesterday", "qiantian"}) {
                QWidget *chip = picker->quickChip(QString::fromLatin1(name));
                out << (chip ? child<QLabel>(chip, "pnQuickLabel")->text() : QString());
            }
            return out;
        };
        QTRY_COMPARE(shown(), labels);
        QCOMPARE(picker->quickChip(QStringLiteral("today"))->parentWidget()->layout()->contentsMargins().bottom(),
                 bottom);
    }

    // Without limits the calendar runs from January 2000 to December of next year; an
    // initial date before the first date opens on the first date.
    void calendarBounds()
    {
        UiFixture ui;
        pinNow();
        DatePickerWidget picker({.initialDate = local(1999, 5, 1, 8, 15)});
        QCOMPARE(picker.firstDate(), local(2000, 1, 1));
        QCOMPARE(picker.lastDate(), local(2026, 12, 31));
        QCOMPARE(picker.selection(), local(2000, 1, 1));
        PNMonthCalendar *calendar = picker.calendar();
        QCOMPARE(calendar->shownMonth(), QDate(2000, 1, 1));
        QVERIFY(!calendar->canGoBack());
        calendar->showPreviousMonth();
        QCOMPARE(calendar->shownMonth(), QDate(2000, 1, 1));

        DatePickerWidget late({.initialDate = local(2026, 12, 20)});
        QCOMPARE(late.calendar()->shownMonth(), QDate(2026, 12, 1));
        QVERIFY(!late.calendar()->canGoForward());
        // The selection is not limited by the last date.
        DatePickerWidget beyond({.initialDate = local(2030, 1, 1)});
        QCOMPARE(beyond.selection(), local(2030, 1, 1));
    }

    // Without the time step a day or a quick chip confirms at once, keeping the hour and
    // minute; a chip whose day lies before the first date selects the first date itself.
    void quickChoicesConfirmAtOnce()
    {
        UiFixture ui;
        pinNow();
        QList<QDateTime> confirmed;
        DatePickerWidget picker({.initialDate = local(2025, 3, 7, 9, 45),
                                 .showQuickDays = true,
                                 .onConfirm = [&](const QDateTime &dt) { confirmed << dt; },
                                 .firstDate = local(2025, 3, 5, 10, 0)});
        picker.resize(400, 500);
        picker.show();
        tap(picker.quickChip(QStringLiteral("yesterday")));
        QCOMPARE(confirmed, QList<QDateTime>{local(2025, 3, 6, 9, 45)});
        tap(picker.quickChip(QStringLiteral("qiantian")));
        QCOMPARE(confirmed.last(), local(2025, 3, 5, 10, 0));
        PNMonthCalendar *calendar = picker.calendar();
        tap(calendar, calendar->dayRect(QDate(2025, 3, 20)).center());
        QCOMPARE(confirmed.last(), local(2025, 3, 20, 10, 0));
        tap(picker.cancelButton());
    }

    // With the time step a day leads on to the time dialog (a desktop computer); its time
    // goes into the selection and "确定" confirms.
    void timeStepOnDesktop()
    {
        UiFixture ui;
        pinNow();
        QList<QDateTime> confirmed;
        auto *picker = new DatePickerWidget({.initialDate = local(2025, 3, 7, 9, 45),
                                             .showTime = true,
                                             .showQuickDays = true,
                                             .onConfirm = [&](const QDateTime &dt) { confirmed << dt; }});
        showSheet(ui.context(), picker);
        QCOMPARE(child<QLabel>(picker->quickChip(QStringLiteral("time")), "pnQuickLabel")->text(),
                 QStringLiteral("时间 09:45"));
        tap(picker->quickChip(QStringLiteral("yesterday")));
        QVERIFY(confirmed.isEmpty());
        QCOMPARE(picker->mode(), DatePickerWidget::Mode::date);
        Route *dialog = ui.navigator()->topModal();
        QVERIFY(dialog && dialog->widget() != picker->parentWidget());
        auto *wheel = dialog->widget()->findChild<PNTimeWheel *>();
        QCOMPARE(wheel->time(), QTime(9, 45));
        wheel->setTime(QTime(21, 5));
        tap(child(dialog->widget(), "pnTimeConfirm"));
        QTRY_COMPARE(picker->selection(), local(2025, 3, 6, 21, 5));
        QCOMPARE(child<QLabel>(picker->quickChip(QStringLiteral("time")), "pnQuickLabel")->text(),
                 QStringLiteral("时间 21:05"));
        tap(picker->confirmButton());
        QCOMPARE(confirmed, QList<QDateTime>{local(2025, 3, 6, 21, 5)});
    }

    void monthEnableRules_data()
    {
        QTest::addColumn<bool>("disableLatter");
        QTest::addColumn<int>("chosenYear");
        QTest::addColumn<int>("latestYear");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("enabled");
        // The current month is 3.
        QTest::newRow("latest year, current month") << true << 2025 << 2025 << 3 << true;
        QTest::newRow("latest year, next month") << true << 2025 << 2025 << 4 << false;
        QTest::newRow("latest year, December") << true << 2025 << 2025 << 12 << false;
        QTest::newRow("earlier year, December") << true << 2024 << 2025 << 12 << true;
        QTest::newRow("switch off") << false << 2025 << 2025 << 12 << true;
        QTest::newRow("default latest (+2), this year") << true << 2025 << 2027 << 12 << true;
        QTest::newRow("default latest (+2), that year") << true << 2027 << 2027 << 4 << false;
    }
    void monthEnableRules()
    {
        QFETCH(bool, disableLatter);
        QFETCH(int, chosenYear);
        QFETCH(int, latestYear);
        QFETCH(int, month);
        QFETCH(bool, enabled);
        QCOMPARE(MonthChooserRules::isMonthEnabled(disableLatter, chosenYear, latestYear, month, 3), enabled);
    }

    // maxYear this year: months after the current one are disabled there and enabled in an
    // earlier year; switching years clears and restores the month mark; the whole-year check
    // follows the chosen year.
    void monthChooserAtLatestYear()
    {
        UiFixture ui;
        pinNow();
        auto *chooser = buildChooseMonthSheet(2025, 2, 2025, true, {});
        showSheet(ui.context(), chooser);
        QCOMPARE(chooser->latestYear(), 2025);
        QVERIFY(chooser->yearTile(2025) && chooser->yearTile(2000) && !chooser->yearTile(2026) &&
                !chooser->yearTile(1999));
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(chooser->monthTile(m)->property("pnEnabled").toBool(), m <= 3);
        QCOMPARE(chooser->chosenMonth(), 2);
        QVERIFY(!child(chooser->fullYearButton(), "pnFullYearCheck"));

        tap(chooser->yearTile(2024));
        QCOMPARE(chooser->chosenYear(), 2024);
        QCOMPARE(chooser->chosenMonth(), 0);
        for (int m = 1; m <= 12; ++m)
            QVERIFY(chooser->monthTile(m)->property("pnEnabled").toBool());
        tap(chooser->yearTile(2025));
        QCOMPARE(chooser->chosenMonth(), 2);

        auto *fullYear = buildChooseMonthSheet(2024, -1, std::nullopt, true, {});
        showSheet(ui.context(), fullYear);
        QCOMPARE(fullYear->latestYear(), 2027);
        QVERIFY(fullYear->yearTile(2027));
        QVERIFY(child(fullYear->fullYearButton(), "pnFullYearCheck"));
        tap(fullYear->yearTile(2023));
        QVERIFY(!child(fullYear->fullYearButton(), "pnFullYearCheck"));
    }

    // A pick closes the sheet at once and reports 250 ms later; the whole year reports -1.
    void pickReportsAfterTheSheetCloses()
    {
        UiFixture ui;
        pinNow();
        QList<QPair<int, int>> picks;
        auto *chooser =
            buildChooseMonthSheet(2025, 2, std::nullopt, true, [&](int y, int m) { picks << qMakePair(y, m); });
        RouteHandle sheet = showSheet(ui.context(), chooser);
        tap(chooser->monthTile(1));
        QVERIFY(!sheet.isOpen());
        QVERIFY(picks.isEmpty());
        QTRY_COMPARE(picks, (QList<QPair<int, int>>{{2025, 1}}));

        auto *second =
            buildChooseMonthSheet(2025, 2, std::nullopt, true, [&](int y, int m) { picks << qMakePair(y, m); });
        showSheet(ui.context(), second);
        tap(second->fullYearButton()->findChild<QAbstractButton *>());
        QTRY_COMPARE(picks.size(), 2);
        QCOMPARE(picks.last(), qMakePair(2025, -1));
    }

    // A page that goes within the 250 ms gets no report (its callback would reach a closed page).
    void pickDroppedWhenTheOpenerHasGone()
    {
        UiFixture ui;
        pinNow();
        int picks = 0;
        auto *page = new QWidget;
        gotoPage(ui.navigator(), page);
        auto *chooser = buildChooseMonthSheet(2025, 2, std::nullopt, false, [&](int, int) { ++picks; });
        showSheet(page, chooser);
        tap(chooser->monthTile(1));
        delete page;
        QTest::qWait(2 * ChooseMonthWidget::kReportDelayMs);
        QCOMPARE(picks, 0);
    }

    // The month-start row reads "自定义起始日" for a book without a custom start and closes
    // the sheet.
    void rangeConfigRow()
    {
        UiFixture ui;
        pinNow();
        int opened = 0;
        ChooseMonthWidget::setRangeConfigPage([&] {
            ++opened;
            return new QWidget;
        });
        auto *chooser = buildChooseMonthSheet(2025, 3, std::nullopt, false, {}, true, true);
        RouteHandle sheet = showSheet(ui.context(), chooser);
        QCOMPARE(chooser->rangeConfigRow()->findChild<QLabel *>()->text(), QStringLiteral("自定义起始日"));
        tap(chooser->rangeConfigRow());
        QVERIFY(!sheet.isOpen());
        QCOMPARE(opened, 1);
        ChooseMonthWidget::setRangeConfigPage({});
    }

    // In January the strip holds 12 year chips and 11 × 12 + 1 month chips; a tap stores the
    // chip's period in the shared filter.
    void monthSlider()
    {
        UiFixture ui;
        pinNow(QDateTime(QDate(2025, 1, 15), QTime(12, 0)));
        const auto items = monthSliderItems(QDate(2025, 1, 15));
        QCOMPARE(items.size(), 12 + 11 * 12 + 1);
        QCOMPARE(items.mid(0, 3), (QList<QPair<int, int>>{{2025, -1}, {2025, 1}, {2024, -1}}));
        QCOMPARE(items.last(), qMakePair(2014, 1));

        auto *slider = new MonthSlider;
        // The first chips come with the strip, the others a slice per turn of the event loop.
        QCOMPARE(slider->chips().size(), MonthSlider::kFirstChips);
        QVERIFY(!slider->isComplete());
        gotoPage(ui.context(), slider);
        QCOMPARE(categoryDateProvider().year(), 2025);
        QVERIFY(slider->isSelected(0)); // the year filter of this year
        tap(slider->chips()[3]);        // December 2024
        QCOMPARE(categoryDateProvider().year(), 2024);
        QCOMPARE(categoryDateProvider().month(), 12);
        QVERIFY(slider->isSelected(3));
        QVERIFY(!slider->isSelected(0));
        QCOMPARE(slider->chips()[3]->findChild<QLabel *>()->text(), QStringLiteral(" 12月 "));
        QCOMPARE(slider->chips()[0]->findChild<QLabel *>()->text(), QStringLiteral("2025年"));
        // The wheel moves the strip sideways; it never scrolls up and down.
        QScrollArea *strip = slider->strip();
        QTRY_VERIFY(strip->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(strip->verticalScrollBar()->maximum(), 0);
        const QPointF at(50, 20);
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &wheel);
        QVERIFY(strip->horizontalScrollBar()->value() > 0);
        QCOMPARE(strip->verticalScrollBar()->value(), 0);
        // Once all are made, the last chip, January twelve years back, works as the first.
        QTRY_VERIFY(slider->isComplete());
        QCOMPARE(slider->chips().size(), items.size());
        QCOMPARE(slider->chips().last()->findChild<QLabel *>()->text(), QStringLiteral(" 1月 "));
        tap(slider->chips().last());
        QCOMPARE(categoryDateProvider().year(), 2014);
        QCOMPARE(categoryDateProvider().month(), 1);
        QVERIFY(slider->isSelected(items.size() - 1));
        QVERIFY(!slider->isSelected(3));
        delete slider;
        QCOMPARE(categoryDateProvider().year(), 2025); // back to this year once unwatched
        QCOMPARE(categoryDateProvider().month(), -1);
    }
};

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"
