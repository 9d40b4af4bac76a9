// The page benchmark: the program's own window over the data set of the benchmarks (1,000,000
// bills by default), driven as a person drives it (taps and keys). Each step is timed from the
// tap or key to its result, and the longest time the window's thread was held meanwhile is taken
// by a probe. Beside each step, where one exists, the same figures or rows read with plain SQL on
// the window's connection. One table closes the run; the machine's load is printed with it.
//
// Offscreen (the default): the result is the page's own state (its rows, its figures), and the
// probe is a timer due every millisecond, whose longest wait is the longest hold (the tap or
// key's own handling counts as a hold too).
//
// Real window (--real-window): the window on an X display (the xcb platform; run it under
// xvfb-run or on a desktop). Beside the page's state, each frame the window paints is compared
// with the one before, which gives the first change on screen after the input, the first change
// once the result is there ("shown") and the last change before the window stays still; the
// hold is the longest wait of a ping posted to the window's thread every 3 ms from a thread of
// its own. A step ends when its result is there, the page has finished its work and nothing
// changed on screen for a while.
//
//   pennora_page_bench [--bills=N] [--db-cache=DIR] [--repetitions=N] [--steps=month,bills,...]
//                      [--all-synced] [--real-window] [--broad-keyword=TEXT] [--window-size=WxH]
//
// --steps runs only some groups of steps (month, bills, statistics, category, account, search);
// --all-synced marks every bill as in step with the server before the start (the data set has
// some waiting for upload, which every month's request carries); --broad-keyword is the
// keyword that many bills hold, searched after the rare one ("e" by default); --window-size
// the window's size (1200x700, the program's first size, by default).
//
// The program runs for the data set's user, logged in, with no server to answer (requests fail
// at once), at a pinned "now" in the data set's middle year.

#include "bench_data_generator.h"
#include "bench_options.h"

#include "../tests/flows/flow_fixture.h"

#include "core/bean/book_config.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "ui/asset/detail/abs_asset_detail_state.h"
#include "ui/asset/preview/asset_helper.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/billview/bill_list_view.h"
#include "ui/search/search_page.h"
#include "ui/widget/search_filter_button.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/statistics/stat_filter/bill_stat_filter_list.h"
#include "ui/statistics/stat_providers.h"
#include "ui/widget/date_filter_panel.h"
#include "ui/widget/filter_panel.h"

#include <QBackingStore>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

using BenchText::number;

namespace {

struct Options
{
    qint64 bills = 1000000;
    QString cacheDir = qEnvironmentVariable("PENNORA_BENCH_DB");
    int repetitions = 3;
    // Only these groups of steps (month, bills, statistics, category, account, search); all
    // when empty.
    QStringList steps;
    // Every bill in step with the server first (none waits for upload).
    bool allSynced = false;
    // The window on an X display, timed to its frames, the hold taken by a ping.
    bool realWindow = false;
    // The window's size (the program's default one unless given: "1920x1080").
    QSize windowSize{1200, 700};
    // The keyword that many bills hold, searched beside the rare one (one character of many
    // remarks of the data set).
    QString broadKeyword = QStringLiteral("e");
};

bool parseOptions(const QStringList &args, Options &options, QString *error)
{
    QString size;
    if (!BenchOptions()
             .number(QStringLiteral("--bills"), &options.bills, 100)
             .text(QStringLiteral("--db-cache"), &options.cacheDir)
             .number(QStringLiteral("--repetitions"), &options.repetitions, 1)
             .list(QStringLiteral("--steps"), &options.steps)
             .flag(QStringLiteral("--all-synced"), &options.allSynced)
             .flag(QStringLiteral("--real-window"), &options.realWindow)
             .text(QStringLiteral("--broad-keyword"), &options.broadKeyword)
             .text(QStringLiteral("--window-size"), &size)
             .parse(args, error))
        return false;
    if (options.broadKeyword.isEmpty()) {
        *error = QStringLiteral("--broad-keyword needs a keyword");
        return false;
    }
    if (!size.isEmpty()) {
        const QStringList parts = size.split(u'x');
        bool wide = false, high = false;
        const int width = parts.size() == 2 ? parts.at(0).toInt(&wide) : 0;
        const int height = parts.size() == 2 ? parts.at(1).toInt(&high) : 0;
        if (!wide || !high || width < 400 || height < 500) {
            *error = QStringLiteral("--window-size takes WIDTHxHEIGHT, at least 400x500: ") + size;
            return false;
        }
        options.windowSize = QSize(width, height);
    }
    return true;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString ms(double value)
{
    if (value < 0)
        return QStringLiteral("-");
    return QString::number(value, 'f', value < 10 ? 2 : (value < 100 ? 1 : 0));
}

// The frames of the real window: every time the window's thread has painted (a turn that sent
// paint events, its frame then handed to the display), the frame of each window painted (the
// main window, and any dialog, popup or message that is a window of its own) is compared with
// its frame before; the times of the frames that differ are kept (and of a window of its own
// going away), and the time of the first frame painted while the step's result is there (the
// result on screen, even where its pixels are those of the frame before). Painting that leaves
// every pixel as it was is no change.
class FrameWatch
{
public:
    // Times from now on are taken from the clock; result tells whether the step's result is
    // there.
    void restart(const QElapsedTimer *clock, std::function<bool()> result)
    {
        check();
        m_clock = clock;
        m_result = std::move(result);
        m_changes.clear();
        m_shown = -1;
    }
    void stop()
    {
        m_clock = nullptr;
        m_result = {};
    }
    const QList<double> &changes() const { return m_changes; }
    double shown() const { return m_shown; }

    // After the window's thread has handled an event: a paint marks its window's frame as to be
    // looked at, the end of a turn of painting looks at the frames, and a window that hides is
    // a change.
    void afterEvent(QObject *receiver, QEvent::Type type)
    {
        if (type == QEvent::UpdateRequest) {
            check();
            return;
        }
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (!widget)
            return;
        if (type == QEvent::Paint) {
            QWidget *window = widget->window();
            if (!m_painted.contains(window))
                m_painted << window;
        } else if (type == QEvent::Hide && widget->isWindow() && m_last.remove(widget) > 0) {
            changed(now());
        }
    }

    // Compares the frames of the windows painted since the last look with their frames before.
    void check()
    {
        if (m_painted.isEmpty())
            return;
        const QList<QPointer<QWidget>> painted = std::exchange(m_painted, {});
        const double at = now();
        if (m_clock && m_shown < 0 && m_result && m_result())
            m_shown = at;
        bool change = false;
        for (const QPointer<QWidget> &window : painted) {
            QBackingStore *store = window && window->isVisible() ? window->backingStore() : nullptr;
            const auto *frame = store ? dynamic_cast<const QImage *>(store->paintDevice()) : nullptr;
            if (!frame || frame->isNull())
                continue;
            QImage &last = m_last[window.data()];
            const bool same = frame->size() == last.size() && frame->format() == last.format() &&
                              frame->bytesPerLine() == last.bytesPerLine() &&
                              std::memcmp(frame->constBits(), last.constBits(), size_t(frame->sizeInBytes())) == 0;
            if (!same) {
                last = frame->copy();
                change = true;
            }
        }
        if (change)
            changed(at);
    }

private:
    double now() const { return m_clock ? m_clock->nsecsElapsed() / 1e6 : -1; }
    void changed(double at)
    {
        if (m_clock)
            m_changes << at;
    }

    // The last frame of each window (a window made anew at the address of a gone one only
    // counts as a change).
    QHash<const QWidget *, QImage> m_last;
    QList<QPointer<QWidget>> m_painted;
    const QElapsedTimer *m_clock = nullptr;
    std::function<bool()> m_result;
    QList<double> m_changes;
    double m_shown = -1;
};

// The program's application with the frame watch after every event it handles.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    FrameWatch *frames = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!frames || (type != QEvent::Paint && type != QEvent::UpdateRequest && type != QEvent::Hide))
            return QApplication::notify(receiver, event);
        // The receiver may be gone once the event is handled.
        const QPointer<QObject> target(receiver);
        const bool handled = QApplication::notify(receiver, event);
        frames->afterEvent(target.data(), type);
        return handled;
    }
};

// A thread of its own posts a call to the window's thread every 3 ms (after the last one was
// answered) and keeps the longest wait for an answer: the longest time an input would have
// waited for the window.
class PingProbe
{
public:
    static constexpr auto kEvery = std::chrono::milliseconds(3);

    // Made on the window's thread.
    PingProbe()
    {
        m_thread = std::thread([this] { loop(); });
    }
    ~PingProbe()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // A ping still on its way is dropped with m_target.
    }

    // From now on: the waits counted from now (a ping sent before waits only from now).
    void restart()
    {
        std::lock_guard lock(m_mutex);
        m_longest = 0;
        m_since = Clock::now();
    }

    // The longest wait of a ping since the restart (the one waiting now too), in ms.
    double longest()
    {
        std::lock_guard lock(m_mutex);
        double longest = m_longest;
        if (m_waiting)
            longest = std::max(longest, msSince(std::max(m_sent, m_since)));
        return longest;
    }

private:
    using Clock = std::chrono::steady_clock;
    static double msSince(Clock::time_point t)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_sent = Clock::now();
            m_waiting = true;
            const Clock::time_point sent = m_sent;
            QMetaObject::invokeMethod(
                &m_target,
                [this, sent] {
                    {
                        std::lock_guard answered(m_mutex);
                        m_longest = std::max(m_longest, msSince(std::max(sent, m_since)));
                        m_waiting = false;
                    }
                    m_wake.notify_all();
                },
                Qt::QueuedConnection);
            m_wake.wait(lock, [this] { return m_stop || !m_waiting; });
            m_wake.wait_for(lock, kEvery, [this] { return m_stop; });
        }
    }

    QObject m_target; // lives on the window's thread: the pings are answered there
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_waiting = false;
    Clock::time_point m_sent;
    Clock::time_point m_since;
    double m_longest = 0;
};

// The real window's watches, when the run has one.
struct RealWindow
{
    FrameWatch *frames = nullptr;
    PingProbe *ping = nullptr;
};
RealWindow g_real;

// One timed run of a step: from the action to its result, and the longest hold of the window's
// thread from the action to the end of the settling time after the result. In the real window,
// the first change on screen, the first one once the result was there and the last one too.
struct Run
{
    double resultMs = -1; // none: the result did not come in time
    double holdMs = 0;
    double firstMs = -1; // the real window's changes; none: no change seen
    double shownMs = -1;
    double lastMs = -1;
    double settledMs = -1; // the page's work done (the settled check of the step)
};

// The real window stays still this long after a step's result before the step ends.
constexpr int kQuietMs = 400;

// Runs the action, then turns the event loop until done answers true (checked at every turn of
// the probe) and for settleMs more; the times of the run. In the real window the run goes on
// until settled answers true too (the page's work after its first result) and the window has
// not changed for kQuietMs.
Run measure(const std::function<void()> &act, const std::function<bool()> &done, int settleMs = 150,
            int timeoutMs = 60000, const std::function<bool()> &settled = {})
{
    Run run;
    QElapsedTimer clock;
    FrameWatch *frames = g_real.frames;
    if (frames)
        frames->restart(&clock, done);
    if (g_real.ping)
        g_real.ping->restart();
    clock.start();
    act();
    run.holdMs = clock.nsecsElapsed() / 1e6;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    if (done())
        run.resultMs = clock.nsecsElapsed() / 1e6;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        run.holdMs = std::max(run.holdMs, sinceTurn.nsecsElapsed() / 1e6);
        const double now = clock.nsecsElapsed() / 1e6;
        if (run.resultMs < 0 && done())
            run.resultMs = now;
        if (run.resultMs >= 0 && run.settledMs < 0 && (!settled || settled()))
            run.settledMs = now;
        bool finished = false;
        if (!frames) {
            finished = run.resultMs >= 0 && now >= run.resultMs + settleMs;
        } else if (run.resultMs >= 0) {
            frames->check();
            const double lastChange = frames->changes().isEmpty() ? 0 : frames->changes().constLast();
            finished = run.settledMs >= 0 && now >= std::max({run.resultMs, run.settledMs, lastChange}) + kQuietMs;
        }
        // The probe's own look at the page (some read every shown row) is no hold of the
        // program's: the next wait starts after it.
        sinceTurn.restart();
        if (finished || now > timeoutMs)
            loop.quit();
    });
    probe.start();
    loop.exec();
    if (frames) {
        frames->check();
        const QList<double> &changes = frames->changes();
        frames->stop();
        if (!changes.isEmpty()) {
            run.firstMs = changes.constFirst();
            run.lastMs = changes.constLast();
        }
        run.shownMs = frames->shown();
        run.holdMs = g_real.ping->longest();
    }
    return run;
}

// Waits, turning the event loop, until done answers true; false after the time-out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// The rows of the table.
struct Row
{
    QString step;
    QString size;
    QList<Run> runs;
    double plainMs = -1;
    QString goal;        // "result <= 100 ms" …
    double resultGoal = -1; // ms; none: no goal on the time to the result
    double ratioGoal = -1;  // times the plain time; none: no such goal
    double holdGoal = 50;
    // The real window's goal: the time to the result shown or to the last change (ms; none: no
    // such goal).
    enum class On { Shown, Last };
    double windowGoal = -1;
    On windowOn = On::Last;
};

// The plain side: runs a statement with its values n times on the window's connection, every
// value of every row read; the median time.
double plainTime(const QString &sql, const QVariantList &values, int n)
{
    QList<double> times;
    QSqlQuery q(DBProvider::database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        std::cerr << "plain statement refused: " << sql.toStdString() << '\n';
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < values.size(); ++k)
            q.bindValue(k, values.at(k));
        if (!q.exec())
            return -1;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                (void)q.value(c);
        }
        times << t.nsecsElapsed() / 1e6;
    }
    return median(times);
}

QString loadText()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

class PageBench
{
public:
    PageBench(const Options &options) : m_options(options), f(options.windowSize) {}

    int run()
    {
        QString error;
        if (!BenchDataGenerator::prepareDatabase(m_options.bills, m_options.cacheDir, f.env.dataDir(), &error)) {
            std::cerr << "cannot prepare the database: " << error.toStdString() << '\n';
            return 1;
        }
        if (m_options.allSynced) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_setup"));
            db.setDatabaseName(QDir(f.env.dataDir()).filePath(QLatin1String(DBProvider::FILE_NAME)));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("DELETE FROM user_bill WHERE status=0"));
                q.exec(QStringLiteral("UPDATE user_bill SET status=1 WHERE status!=1"));
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("bench_setup"));
        }
        if (m_options.realWindow) {
            // A blinking text cursor would be a change on screen every half second.
            QGuiApplication::styleHints()->setCursorFlashTime(0);
        }
        // "Now" in the middle of the data set; nobody answers requests.
        Clock::setNowMs(Clock::toSeconds(QDate(kYear, 7, 20), QTime(12, 0)) * 1000);
        if (!f.startApp()) {
            std::cerr << "the program did not start\n";
            return 1;
        }
        Configs::updateAPIHost(QStringLiteral("http://127.0.0.1:9"));
        User user;
        user.id = BenchDataGenerator::userId();
        user.name = QStringLiteral("Bench");
        if (!QCoro::waitFor(AccountManager::instance().takeOverLogin(user, QStringLiteral("bench-token"), {}))) {
            std::cerr << "no session\n";
            return 1;
        }
        if (!waitFor([this] { return monthShown(kYear, 7); })) {
            std::cerr << "the home month did not show\n";
            return 1;
        }
        if (m_options.realWindow) {
            f.window()->activateWindow();
            if (!QTest::qWaitForWindowActive(f.window(), 2000))
                std::cerr << "the window did not become active (no window manager?); keys go to its fields directly\n";
            static_cast<BenchApplication *>(qApp)->frames = &m_frames;
            m_ping = std::make_unique<PingProbe>();
            g_real = {&m_frames, m_ping.get()};
        }
        std::cerr << "load before: " << loadText().toStdString() << '\n';
        const auto wanted = [this](const char *group) {
            return m_options.steps.isEmpty() || m_options.steps.contains(QLatin1String(group));
        };
        if (wanted("month"))
            monthSwitches();
        if (wanted("bills"))
            saveEditDelete();
        if (wanted("statistics"))
            statistics();
        if (wanted("category"))
            categoryPage();
        if (wanted("account"))
            accountDetail();
        if (wanted("search"))
            search();
        printTable();
        if (m_options.realWindow) {
            g_real = {};
            static_cast<BenchApplication *>(qApp)->frames = nullptr;
            m_ping.reset();
        }
        return 0;
    }

private:
    static constexpr int kYear = BenchDataGenerator::kFirstYear + BenchDataGenerator::kYears / 2;

    Navigator *nav() const { return f.nav(); }

    // The home month list shows the month of the year (its newest bill in it, or no bills).
    bool monthShown(int year, int month) const
    {
        const DateFilter &shown = homeTimeProvider();
        if (shown.year() != year || shown.month() != month)
            return false;
        const MonthBillList &list = homeDataProvider()->list();
        if (list.dayList.bills().isEmpty())
            return false;
        const QDate first = Clock::fromSeconds(list.dayList.bills().first().time.value_or(0)).date();
        return first.year() == year && first.month() == month && f.monthList() &&
               f.monthList()->billModel()->rowCount() > 0;
    }

    void add(Row row) { m_rows << std::move(row); }

    // The preview sheet of the bill in the month list. A tap while the list is still being laid
    // out (a busy machine) may miss its row: the tap is tried again.
    BillPreviewSheet *openBill(const QString &remark)
    {
        for (int i = 0; i < 5; ++i) {
            if (BillPreviewSheet *sheet = f.openBill(remark))
                return sheet;
        }
        return nullptr;
    }

    // ---- the home month: back a month and forward again, each switch one run
    void monthSwitches()
    {
        Row row{QStringLiteral("month switch"), QString(), {}, -1, QStringLiteral("result <= 100 ms"), 100, -1, 50};
        row.windowGoal = 100;
        row.windowOn = Row::On::Last;
        QWidget *previous = Flow::visibleChild(f.home(), QStringLiteral("calendarPreviousMonth"));
        QWidget *next = Flow::visibleChild(f.home(), QStringLiteral("calendarNextMonth"));
        if (!previous || !next) {
            std::cerr << "no month switch\n";
            return;
        }
        for (int i = 0; i < m_options.repetitions; ++i) {
            row.runs << measure([&] { tap(previous); }, [this] { return monthShown(kYear, 6); });
            row.runs << measure([&] { tap(next); }, [this] { return monthShown(kYear, 7); });
        }
        row.size = number(homeDataProvider()->list().dayList.bills().size()) + QStringLiteral(" bills");
        const TimeRangeInSec range = BookConfig::getTimeRangeInSec(kYear, 7, std::nullopt);
        row.plainMs = plainTime(QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                                               "WHERE b.userid=? AND b.bookid=-1 AND b.time>=? AND b.time<=? AND "
                                               "b.status!=0 ORDER BY b.time DESC"),
                                {BenchDataGenerator::userId(), range.start, range.end}, 5);
        add(row);
    }

    // ---- a bill saved, edited and deleted on the home page
    void saveEditDelete()
    {
        Row save{QStringLiteral("save a bill, shown in the list"), QStringLiteral("1 bill"), {}, -1,
                 QStringLiteral("result <= 50 ms"), 50, -1, 50};
        save.windowGoal = 50;
        save.windowOn = Row::On::Shown;
        Row edit{QStringLiteral("edit a bill, shown in the list"), QStringLiteral("1 bill"), {}, -1, QString(), -1, -1, 50};
        Row remove{QStringLiteral("delete a bill, gone from the list"), QStringLiteral("1 bill"), {}, -1, QString(), -1,
                   -1, 50};
        for (int i = 0; i < m_options.repetitions; ++i) {
            const QString remark = QStringLiteral("测速%1").arg(i);
            QPointer<SubmitBillPage> page = f.openEntry();
            if (!page) {
                std::cerr << "no bill entry\n";
                return;
            }
            FlowFixture::typeRemark(page, remark);
            FlowFixture::tapKeys(page, QStringLiteral("12"));
            save.runs << measure([&] { FlowFixture::tapKeys(page, QStringLiteral("保存")); },
                                 [&] { return !page && f.shownRemarks().contains(remark); });

            BillPreviewSheet *sheet = openBill(remark);
            QWidget *editAction = nullptr;
            if (!sheet || !waitFor([&] { return (editAction = Flow::visibleChild(sheet, QStringLiteral("previewEdit"))); })) {
                std::cerr << "no bill sheet\n";
                return;
            }
            tap(editAction);
            QPointer<SubmitBillPage> entry = f.waitEntry();
            if (!entry) {
                std::cerr << "no bill entry to edit\n";
                return;
            }
            for (int k = 0; k < 8 && entry->amountLabel()->text() != u"0" && entry->amountLabel()->text() != u"0.00"; ++k)
                QTest::keyClick(entry, Qt::Key_Backspace);
            FlowFixture::tapKeys(entry, QStringLiteral("35"));
            edit.runs << measure([&] { FlowFixture::tapKeys(entry, QStringLiteral("保存")); }, [&] {
                if (entry)
                    return false;
                BillListView *view = f.monthList();
                for (int r = 0; view && r < view->billModel()->rowCount(); ++r) {
                    const Bill *bill = view->billModel()->billAt(r);
                    if (bill && bill->remark == remark)
                        return bill->money == 35.0;
                }
                return false;
            });

            sheet = openBill(remark);
            QWidget *deleteAction = nullptr;
            if (!sheet || !waitFor([&] { return (deleteAction = Flow::visibleChild(sheet, QStringLiteral("previewDelete"))); })) {
                std::cerr << "no bill sheet to delete from\n";
                return;
            }
            tap(deleteAction);
            QWidget *confirm = nullptr;
            if (!waitFor([&] { return (confirm = Flow::visibleChild(f.window(), QStringLiteral("pnDialogConfirm"))); })) {
                std::cerr << "no confirmation of the deletion\n";
                return;
            }
            remove.runs << measure([&] { tap(confirm); }, [&] { return !f.shownRemarks().contains(remark); });
        }
        save.plainMs = -1;
        add(save);
        add(edit);
        add(remove);
    }

    // ---- statistics: the month on opening, then this year and all time of the book
    void statistics()
    {
        const Book book = BenchDataGenerator::defaultBook();
        Row open{QStringLiteral("open statistics (a month)"), QStringLiteral("1 book"), {}, -1, QString(), -1, -1, 50};
        Row year{QStringLiteral("statistics of a year"), QStringLiteral("1 book"), {}, -1,
                 QStringLiteral("result <= 300 ms and <= 2x plain"), 300, 2, 50};
        year.windowGoal = 300;
        year.windowOn = Row::On::Last;
        Row all{QStringLiteral("statistics of all time (the page's presenter)"), QStringLiteral("1 book"), {}, -1,
                QString(), -1, -1, 50};
        Row back{QStringLiteral("back to home"), QString(), {}, -1, QString(), -1, -1, 50};
        const auto yearShown = [](BillStatPage *page) {
            return page && page->statistics().monthbills && !page->statistics().monthbills->isEmpty();
        };
        for (int i = 0; i < m_options.repetitions; ++i) {
            QWidget *action = Flow::visibleChild(f.home(), QStringLiteral("homeStatAction"));
            if (!action) {
                std::cerr << "no statistics action\n";
                return;
            }
            open.runs << measure([&] { tap(action); }, [this] {
                BillStatPage *page = f.top<BillStatPage>();
                return page && page->statistics().daybills && !page->statistics().daybills->isEmpty();
            });
            BillStatPage *page = f.top<BillStatPage>();
            FilterDatePeriodButton *thisYear =
                page && page->filterList() ? page->filterList()->timePanel()->chip(QStringLiteral("今年")) : nullptr;
            if (!thisYear) {
                std::cerr << "no year chip\n";
                return;
            }
            year.runs << measure([&] { tap(thisYear); }, [&] { return yearShown(f.top<BillStatPage>()); });
            // A logged-in user's statistics of a range, of several books or of members come from
            // the server; all dates of one book are read on the device as for a user without a
            // login: the page's own presenter is asked for them.
            all.runs << measure(
                [&] {
                    (void)page->presenter()->refresh(DateFilter(), page->providers().statBookFilterProvider,
                                                     page->providers().statMemberFilterProvider, false);
                },
                [&] {
                    BillStatPage *shown = f.top<BillStatPage>();
                    return shown && !shown->statistics().monthbills && !shown->statistics().daybills &&
                           shown->statistics().totalspend.value_or(0) > 0;
                });
            back.runs << measure([&] { f.closeTopPage(); }, [this] { return f.topPage() == f.home() || !f.top<BillStatPage>(); });
        }
        DateFilter yearFilter;
        yearFilter.setYearFilter(kYear, false);
        const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(yearFilter, std::nullopt);
        const QString aggregate = QStringLiteral(
            "SELECT strftime('%Y-%m', time, 'unixepoch', 'localtime') AS p, type, cateid, SUM(money), COUNT(*) "
            "FROM user_bill WHERE userid=? AND bookid=-1 AND time>=? AND time<=? AND status!=0 GROUP BY p, type, cateid");
        year.plainMs = plainTime(aggregate, {BenchDataGenerator::userId(), range.start, range.end}, 5);
        all.plainMs = plainTime(aggregate, {BenchDataGenerator::userId(), 0, std::numeric_limits<qint32>::max()}, 3);
        year.size = QStringLiteral("a year of 1 book");
        all.size = QStringLiteral("5 years of 1 book");
        add(open);
        add(year);
        add(all);
        add(back);
        Q_UNUSED(book);
    }

    // ---- the category page of the spending category with the most bills, all dates
    void categoryPage()
    {
        Row row{QStringLiteral("category page, all dates"), QString(), {}, -1, QString(), -1, -1, 50};
        QSqlQuery q(DBProvider::database());
        q.prepare(QStringLiteral("SELECT c.id FROM category c WHERE c.level=1 AND c.type=0 AND c.bookid=-1 "
                                 "ORDER BY (SELECT COUNT(*) FROM user_bill b WHERE b.cateid IN "
                                 "(SELECT id FROM category WHERE id=c.id OR parentid=c.id)) DESC LIMIT 1"));
        if (!q.exec() || !q.next())
            return;
        const qint64 id = q.value(0).toLongLong();
        std::optional<Category> category = CategoryDao().findById(id);
        if (!category)
            return;
        category->bookId = Book::DEFAULT_BOOK_ID;
        for (int i = 0; i < m_options.repetitions; ++i) {
            QPointer<CategoryStatPage> page;
            row.runs << measure(
                [&] {
                    page = new CategoryStatPage(*category);
                    gotoPage(f.home(), page);
                },
                [&] { return page && page->isLoaded() && page->grouping().size() > 0; });
            f.closeTopPage();
        }
        QSqlQuery count(DBProvider::database());
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE userid=? AND status!=0 AND cateid IN "
                                     "(SELECT id FROM category WHERE id=? OR parentid=?)"));
        count.addBindValue(BenchDataGenerator::userId());
        count.addBindValue(id);
        count.addBindValue(id);
        if (count.exec() && count.next())
            row.size = number(count.value(0).toLongLong()) + QStringLiteral(" bills");
        row.plainMs = plainTime(QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                                               "WHERE b.userid=? AND b.status!=0 AND b.cateid IN (SELECT id FROM "
                                               "category WHERE id=? OR parentid=?) ORDER BY b.time DESC"),
                                {BenchDataGenerator::userId(), id, id}, 3);
        add(row);
    }

    // ---- the detail of the account with the most bills: its first page, then the list
    // scrolled to its end five times (each time the next page)
    void accountDetail()
    {
        Row first{QStringLiteral("largest account, first page"), QString(), {}, -1, QStringLiteral("result <= 100 ms"),
                  100, -1, 50};
        first.windowGoal = 100;
        first.windowOn = Row::On::Shown;
        Row scroll{QStringLiteral("largest account, next page on scrolling"), QString(), {}, -1, QString(), -1, -1, 50};
        QSqlQuery q(DBProvider::database());
        q.prepare(QStringLiteral("SELECT assetid, COUNT(*) AS n FROM user_bill WHERE userid=? AND assetid>0 "
                                 "GROUP BY assetid ORDER BY n DESC LIMIT 1"));
        q.addBindValue(BenchDataGenerator::userId());
        if (!q.exec() || !q.next())
            return;
        const qint64 assetId = q.value(0).toLongLong();
        std::optional<Asset> asset = AssetDao().findById(assetId);
        if (!asset) {
            Asset plain;
            plain.assetId = assetId;
            plain.type = 1;
            plain.name = QStringLiteral("account %1").arg(assetId);
            asset = plain;
        }
        for (int i = 0; i < m_options.repetitions; ++i) {
            AbsAssetDetailState *page = nullptr;
            first.runs << measure([&] { AssetHelper::gotoDetail(f.home(), *asset); }, [&] {
                page = qobject_cast<AbsAssetDetailState *>(f.topPage());
                return page && page->billList() && page->billList()->size() > 0;
            });
            for (int k = 0; k < 5 && page; ++k) {
                const qsizetype before = page->billList()->size();
                QScrollBar *bar = page->listView()->verticalScrollBar();
                scroll.runs << measure([&] { bar->setValue(bar->maximum()); },
                                       [&] { return page->billList()->size() > before; });
            }
            f.closeTopPage();
        }
        first.size = QStringLiteral("%1 of %2 bills").arg(AbsAssetDetailState::kLocalPage).arg(number(assetBills(assetId)));
        scroll.size = number(AbsAssetDetailState::kLocalPage) + QStringLiteral(" bills");
        const QString page = QStringLiteral(
            "SELECT * FROM user_bill WHERE userid=? AND (assetid=? OR (fromid>0 AND fromid=?) OR (targetid>0 AND "
            "targetid=?)) AND status!=0 ORDER BY time DESC, id DESC LIMIT 300");
        first.plainMs = plainTime(page, {BenchDataGenerator::userId(), assetId, assetId, assetId}, 3);
        add(first);
        add(scroll);
    }

    qint64 assetBills(qint64 assetId) const
    {
        QSqlQuery q(DBProvider::database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE userid=? AND status!=0 AND (assetid=? OR "
                                 "fromid=? OR targetid=?)"));
        q.addBindValue(BenchDataGenerator::userId());
        for (int i = 0; i < 3; ++i)
            q.addBindValue(assetId);
        return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    }

    // The bills noted for the remark index and not yet in it.
    static qint64 noted()
    {
        QSqlQuery q(DBProvider::database());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM bill_remark_pending")) && q.next() ? q.value(0).toLongLong()
                                                                                            : -1;
    }

    static bool anyNoted()
    {
        QSqlQuery q(DBProvider::database());
        return q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM bill_remark_pending)")) && q.next() &&
               q.value(0).toBool();
    }

    // ---- search: a keyword typed key by key (1, 2, 3 and 6 characters) over this year (the
    // page's first period) and over all dates, and a keyword that many bills hold
    void search()
    {
        const QString keyword = QStringLiteral("瑞幸咖啡 l");
        QWidget *box = Flow::visibleChild(f.home(), QStringLiteral("homeSearchBox"));
        if (!box)
            return;
        tap(box);
        QPointer<SearchPage> page;
        if (!waitFor([&] { return (page = f.top<SearchPage>()); }))
            return;
        // The page's first search brings the bills written since the last one into the remark
        // index (here: the whole data set, written by the generator); timed on its own.
        {
            Row fold{QStringLiteral("search, first keystroke of the page"), QStringLiteral("remark index brought up"),
                     {}, -1, QString(), -1, -1, 50};
            QLineEdit *field = page->searchField();
            field->setFocus();
            fold.runs << measure([&] { typeText(field, QStringLiteral("x")); },
                                 [&] { return !page->presenter()->isLocalPending(); });
            add(fold);
            // The index then takes in the rest of the noted bills, a run at a time on the
            // background writer (its hold is what the window's thread waits meanwhile); the
            // keystrokes below are timed once it holds them all (as after any large import, a
            // search meanwhile also reads the bills still noted).
            Row caughtUp{QStringLiteral("search, remark index takes in every noted bill"),
                         number(noted()) + QStringLiteral(" noted bills"), {}, -1, QString(), -1, -1, 50};
            caughtUp.runs << measure([] {}, [] { return !anyNoted(); }, 150, 900000);
            add(caughtUp);
        }
        for (const bool allDates : {false, true}) {
            if (!page) {
                std::cerr << "the search page closed before the searches over "
                          << (allDates ? "all dates" : "this year") << "\n";
                return;
            }
            if (allDates) {
                tap(page->dateButton());
                if (!waitFor([&] { return page->datePanel()->isVisible(); }))
                    return;
                tap(page->datePanel()->chip(DateFilterPanel::All));
                waitFor([&] { return !page->presenter()->isLocalPending(); });
            }
            // The rare keyword key by key, then the broad one (the rows of the newest matches
            // first, then all of them and the sums).
            QList<std::pair<QString, QString>> keystrokes; // the text typed, the step's name
            for (const int length : {1, 2, 3, 6})
                keystrokes.append({keyword.left(length), QStringLiteral("search, %1 characters, %2")
                                                             .arg(length)
                                                             .arg(allDates ? u"all dates" : u"this year")});
            keystrokes.append(
                {m_options.broadKeyword,
                 QStringLiteral("search, broad keyword, %1").arg(allDates ? u"all dates" : u"this year")});
            for (const auto &[typed, step] : keystrokes) {
                const bool broad = typed == m_options.broadKeyword;
                Row row{step, QStringLiteral("\"") + typed + u'"', {}, -1, QStringLiteral("result <= 150 ms"), 150, -1,
                        50};
                row.windowGoal = 150;
                row.windowOn = Row::On::Shown;
                QList<double> all;
                for (int i = 0; i < m_options.repetitions; ++i) {
                    if (!page) {
                        std::cerr << "the search page closed before: " << qPrintable(row.step) << "\n";
                        return;
                    }
                    QLineEdit *field = page->searchField();
                    field->setFocus();
                    field->selectAll();
                    QTest::keyClick(field, Qt::Key_Delete);
                    typeText(field, typed.left(typed.size() - 1));
                    waitFor([&] { return !page->presenter()->isLocalPending(); });
                    QElapsedTimer complete;
                    complete.start();
                    // The result: the list shows the keyword's bills anew (its first row is the
                    // group's, hidden).
                    const BillListModel *model = page->resultsView()->billModel();
                    const AbsRangeBillList *before = model->list();
                    // Every match found and its sums on the card.
                    const auto allFound = [&] {
                        return page && !page->presenter()->isLocalPending() &&
                               (page->results().bills().isEmpty() || page->summary()->isVisible());
                    };
                    row.runs << measure([&] { typeText(field, typed.right(1)); },
                                        [&] {
                                            if (model->list() == before || model->rowCount() < 2)
                                                return false;
                                            const Bill *first = model->billAt(1);
                                            return first && first->remark.value_or(QString()).contains(
                                                                typed.trimmed(), Qt::CaseInsensitive);
                                        },
                                        150, 60000, allFound);
                    waitFor(allFound);
                    // As seen by the run's probe (the real window's run waits for them itself);
                    // else when the wait after it saw them.
                    const double settledMs = row.runs.constLast().settledMs;
                    all << (settledMs >= 0 ? settledMs : complete.nsecsElapsed() / 1e6);
                }
                if (broad && page)
                    row.size +=
                        QStringLiteral(", ") + number(page->results().bills().size()) + QStringLiteral(" found");
                row.goal += QStringLiteral("; all found in ") + ms(median(all)) + QStringLiteral(" ms");
                DateFilter year;
                year.setYearFilter(kYear, false);
                QString sql = QStringLiteral(
                    "SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid WHERE b.userid=? AND "
                    "b.bookid=-1 AND b.status!=0 AND b.remark LIKE ? ESCAPE '/' ");
                QVariantList values{QVariant(BenchDataGenerator::userId()), QVariant(u'%' + typed.trimmed() + u'%')};
                if (!allDates) {
                    sql += QStringLiteral("AND b.time>=? AND b.time<=? ");
                    values << year.getStartDayInSec() << year.getEndDayInSec();
                }
                sql += QStringLiteral("ORDER BY b.time DESC LIMIT 100");
                row.plainMs = plainTime(sql, values, 3);
                add(row);
            }
        }
        f.closeTopPage();
    }

    void printTable() const
    {
        const bool real = m_options.realWindow;
        std::cout << "Pennora page benchmark"
                  << (real ? ", real window (" + QGuiApplication::platformName().toStdString() + ")" : ", offscreen")
                  << ", window " << m_options.windowSize.width() << "x" << m_options.windowSize.height() << ": "
                  << number(m_options.bills).toStdString() << " bills, " << m_options.repetitions
                  << " repetitions (medians; hold: the longest of all runs"
                  << (real ? ", taken by a ping every 3 ms" : "") << "); load average " << loadText().toStdString()
                  << "\n";
        if (real)
            std::cout << "first/shown/last: the first change on screen, the first once the result was there, the last "
                         "before the window stayed still\n";
        const auto line = [real](const QString &step, const QString &size, const QString &result, const QString &first,
                                 const QString &shown, const QString &last, const QString &hold, const QString &plain,
                                 const QString &ratio, const QString &goals) {
            QString text = QStringLiteral("%1  %2  %3  ").arg(step, -44).arg(size, -28).arg(result, 9);
            if (real)
                text += QStringLiteral("%1  %2  %3  ").arg(first, 8).arg(shown, 8).arg(last, 8);
            text += QStringLiteral("%1  %2  %3  %4\n").arg(hold, 8).arg(plain, 8).arg(ratio, 6).arg(goals);
            std::cout << text.toStdString();
        };
        line(QStringLiteral("step"), QStringLiteral("size"), QStringLiteral("result ms"), QStringLiteral("first ms"),
             QStringLiteral("shown ms"), QStringLiteral("last ms"), QStringLiteral("hold ms"),
             QStringLiteral("plain ms"), QStringLiteral("ratio"), QStringLiteral("goals"));
        for (const Row &row : m_rows) {
            QList<double> results, firsts, showns, lasts;
            double hold = 0;
            bool missing = false;
            for (const Run &run : row.runs) {
                if (run.resultMs < 0)
                    missing = true;
                else
                    results << run.resultMs;
                if (run.firstMs >= 0)
                    firsts << run.firstMs;
                if (run.shownMs >= 0)
                    showns << run.shownMs;
                if (run.lastMs >= 0)
                    lasts << run.lastMs;
                hold = std::max(hold, run.holdMs);
            }
            const double result = median(results);
            const double shown = median(showns);
            const double last = median(lasts);
            const double ratio = row.plainMs > 0 && result >= 0 ? result / row.plainMs : -1;
            // The real window's goals are on its own times; what follows the first goal
            // ("all found in …") holds for both.
            const QString goal = real ? row.goal.section(QStringLiteral("; "), 1) : row.goal;
            QStringList verdicts;
            if (missing)
                verdicts << QStringLiteral("a result did not come");
            if (real && row.windowGoal > 0) {
                const bool onLast = row.windowOn == Row::On::Last;
                const double time = onLast ? last : shown;
                const bool met = time >= 0 && time <= row.windowGoal && !missing;
                verdicts << QStringLiteral("%1 <= %2 ms %3")
                                .arg(onLast ? u"last" : u"shown")
                                .arg(row.windowGoal)
                                .arg(met ? u"met" : u"NOT met");
            } else if (!real && row.resultGoal > 0) {
                verdicts << QStringLiteral("result %1").arg(result >= 0 && result <= row.resultGoal ? u"met" : u"NOT met");
            }
            if (row.ratioGoal > 0)
                verdicts << QStringLiteral("ratio %1").arg(ratio >= 0 && ratio <= row.ratioGoal ? u"met" : u"NOT met");
            verdicts << QStringLiteral("hold <= %1 ms %2").arg(row.holdGoal).arg(hold <= row.holdGoal ? u"met" : u"NOT met");
            line(row.step, row.size, ms(result), ms(median(firsts)), ms(shown), ms(last), ms(hold), ms(row.plainMs),
                 ratio >= 0 ? QString::number(ratio, 'f', 2) + u'x' : QStringLiteral("-"),
                 (goal.isEmpty() ? QString() : goal + QStringLiteral(": ")) + verdicts.join(QStringLiteral(", ")));
        }
        std::cout.flush();
    }

    Options m_options;
    FlowFixture f;
    QList<Row> m_rows;
    FrameWatch m_frames;
    std::unique_ptr<PingProbe> m_ping;
};

} // namespace

int main(int argc, char **argv)
{
    const bool realWindow =
        std::any_of(argv + 1, argv + argc, [](const char *arg) { return std::strcmp(arg, "--real-window") == 0; });
    if (realWindow) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::cerr << "--real-window shows the window on an X display, and none is set (DISPLAY): run it under\n"
                         "  xvfb-run -a -s '-screen 0 1920x1080x24' "
                      << argv[0] << " --real-window ...\n";
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qputenv("LANGUAGE", "zh_CN");
    BenchApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Options options;
    QString error;
    if (!parseOptions(QCoreApplication::arguments(), options, &error)) {
        std::cerr << error.toStdString() << '\n';
        return 2;
    }
    PageBench bench(options);
    return bench.run();
}
