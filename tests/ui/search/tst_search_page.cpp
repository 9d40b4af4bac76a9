// The search page as a person uses it, offscreen against FakeServer: typing, the server link,
// paging, deleting a result, the date panel, the filter panel and the filter button, and
// screenshots of the results, the date panel and the filter panel.

#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/search/more_filter_panel.h"
#include "ui/search/search_page.h"
#include "ui/widget/date_filter_panel.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/search_filter_button.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace BillFixtures;

namespace {
const QString kSearch = QStringLiteral("bill/listbysearchv2");
const QString kMe = QStringLiteral("u1");

Bill stored(qint64 id, double money, const QString &remark, const QDate &day, int type = Bill::SPEND,
            const QString &user = kMe)
{
    Bill b = bill(id, type, money);
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.userid = user;
    b.bookId = Book::DEFAULT_BOOK_ID;
    b.remark = remark;
    b.cateid = 0;
    return b;
}

QJsonObject billJson(qint64 id, double money, const QString &remark, qint64 time)
{
    return QJsonObject{{"id", id},         {"userid", kMe}, {"bookid", -1},      {"type", 0},
                       {"money", money},   {"status", 1},   {"time", time},      {"updatetime", time},
                       {"remark", remark}, {"cateid", 0},   {"createtime", time}};
}

FakeReply page(const QJsonArray &bills, bool more)
{
    return FakeReply::envelope(QJsonObject{{"list", bills}, {"hasmore", more ? 1 : 0}});
}

QStringList remarks(const SearchPage *p)
{
    QStringList out;
    for (const Bill &b : p->results().bills())
        out << b.remark.value_or(QString());
    return out;
}

// The remarks of the bills the result list shows, in its order (its first row, the group's,
// is hidden: the summary card stands for it).
QStringList shownRemarks(const SearchPage *p)
{
    const BillListView *view = p->resultsView();
    const BillListModel *model = view->billModel();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        const Bill *b = model->billAt(row);
        if (b && !view->isRowHidden(row))
            out << b->remark.value_or(QString());
    }
    return out;
}

// The model row of the shown bill with the id; -1 when none shows it.
int rowOf(const SearchPage *p, qint64 id)
{
    const BillListModel *model = p->resultsView()->billModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const Bill *b = model->billAt(row);
        if (b && b->id == id && !p->resultsView()->isRowHidden(row))
            return row;
    }
    return -1;
}

// The preview sheet that shows, once it does.
BillPreviewSheet *openSheet(QWidget *navigator)
{
    BillPreviewSheet *sheet = nullptr;
    (void)QTest::qWaitFor([&] { return (sheet = navigator->findChild<BillPreviewSheet *>()) && sheet->isVisible(); },
                          5000);
    return sheet;
}

// Closes the sheet and waits until it has gone.
void closeSheet(BillPreviewSheet *sheet)
{
    QPointer<BillPreviewSheet> guard(sheet);
    closeRoute(sheet);
    (void)QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 5000);
}

bool opaque(const QWidget *w)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(w->graphicsEffect());
    return w->isVisible() && (!effect || effect->opacity() > 0.99);
}

bool transparent(const QWidget *w)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(w->graphicsEffect());
    return !w->isVisible() || (effect && effect->opacity() < 0.01);
}
// Holds device reads of a keyword on their reading thread until released: every read of it
// (held == 0) or only its read of that number (1: its newest bills, 2: all of them). Keeps the
// keywords whose reads began; released and unhooked when it goes.
class HeldReads
{
public:
    HeldReads(const QString &keyword, int held) : m_state(std::make_shared<State>())
    {
        SearchPresenterImpl::setReadHookForTests([state = m_state, keyword, held](const QString &read) {
            std::unique_lock lock(state->m);
            state->started << read;
            if (read != keyword)
                return;
            if (++state->reads == held || held == 0)
                state->cv.wait_for(lock, std::chrono::seconds(30), [&] { return state->open; });
        });
    }
    ~HeldReads()
    {
        release();
        DBProvider::readerPool()->waitForDone();
        SearchPresenterImpl::setReadHookForTests({});
    }
    HeldReads(const HeldReads &) = delete;
    HeldReads &operator=(const HeldReads &) = delete;

    void release()
    {
        {
            const std::lock_guard lock(m_state->m);
            m_state->open = true;
        }
        m_state->cv.notify_all();
    }
    bool released() const
    {
        const std::lock_guard lock(m_state->m);
        return m_state->open;
    }
    bool started(const QString &keyword) const
    {
        const std::lock_guard lock(m_state->m);
        return m_state->started.contains(keyword);
    }
    // The reads of the keyword begun so far.
    int reads() const
    {
        const std::lock_guard lock(m_state->m);
        return m_state->reads;
    }

private:
    struct State
    {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        int reads = 0;
        QStringList started;
    };
    std::shared_ptr<State> m_state;
};
} // namespace

class TstSearchPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    void start(QSize size = QSize(1200, 700), bool dark = false, QDate today = QDate(2026, 5, 20))
    {
        ui = std::make_unique<UiFixture>(size, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(today, QTime(12, 0)) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void login()
    {
        User user;
        user.id = kMe;
        user.name = QStringLiteral("小明");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
    }
    SearchPage *open()
    {
        auto *p = new SearchPage;
        gotoPage(ui->context(), p);
        QTest::qWait(50);
        return p;
    }
    void type(SearchPage *p, const QString &text)
    {
        p->searchField()->setFocus();
        typeText(p->searchField(), text);
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
    }
    void storeMay()
    {
        const QDate d(2026, 5, 10);
        for (const Bill &b :
             {stored(1, 30, QStringLiteral("午饭 食堂"), d), stored(2, 12.5, QStringLiteral("书"), d.addDays(1)),
              stored(3, 8, QStringLiteral("果汁 100%"), d.addDays(2)),
              stored(4, 9, QStringLiteral("a_b 票"), d.addDays(3)),
              stored(5, 9, QStringLiteral("100 axb"), d.addDays(4)),
              stored(6, 200, QStringLiteral("工资 午饭补贴"), d.addDays(5), Bill::INCOME)})
            QVERIFY(BillDao().insert(b));
    }

private Q_SLOTS:
    void cleanup()
    {
        server.reset();
        ui.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // Typing searches the device: remark, amount (not 0), LIKE characters literally; the
    // summary adds up what was found.
    void typingSearchesTheDevice_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("summary");
        QTest::newRow("remark") << "午饭" << QStringList{"工资 午饭补贴", "午饭 食堂"} << "支出:30.00 收入:200.00 ";
        QTest::newRow("amount") << "12.5" << QStringList{"书"} << "支出:12.50 ";
        QTest::newRow("zero is no amount, only remarks with a 0")
            << "0" << QStringList{"100 axb", "果汁 100%"} << "支出:17.00 ";
        QTest::newRow("percent") << "100%" << QStringList{"果汁 100%"} << "支出:8.00 ";
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b 票"} << "支出:9.00 ";
    }
    void typingSearchesTheDevice()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        QFETCH(QString, summary);
        start();
        login();
        storeMay();
        SearchPage *p = open();
        type(p, keyword);
        QCOMPARE(remarks(p), found);
        QCOMPARE(shownRemarks(p).size(), found.size());
        QCOMPARE(p->summary()->isVisible(), !found.isEmpty());
        QCOMPARE(p->summary()->summaryText(), summary);
        QCOMPARE(server->requests().size(), 0);
        QTRY_VERIFY(opaque(p->cancelIcon()));
        // The cancel icon empties the field: no bills, the link fades.
        tap(p->cancelIcon());
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(p->searchField()->text(), QString());
        QVERIFY(p->results().bills().isEmpty());
        QTRY_VERIFY(transparent(p->cancelIcon()));
    }

    // A device search held on its reading thread keeps neither the field nor the window
    // waiting: the spinner shows beside the field, typing goes on, the newer keyword's bills
    // show while the held read still waits, and when that read ends its bills never show.
    void typingWhileAReadIsHeld()
    {
        HeldReads held(QStringLiteral("a"), 0);
        start();
        login();
        storeMay();
        SearchPage *p = open();
        p->searchField()->setFocus();
        QVERIFY(!p->busyIndicator()->isVisible());
        typeText(p->searchField(), QStringLiteral("a"));
        QTRY_VERIFY(held.started(QStringLiteral("a")));
        QTRY_VERIFY(p->busyIndicator()->isVisible());
        QVERIFY(ui->window.grab().save(screenshotDir() + QStringLiteral("/search_busy.png")));

        typeText(p->searchField(), QStringLiteral("x"));
        QCOMPARE(p->searchField()->text(), QStringLiteral("ax"));
        QTRY_COMPARE(remarks(p), QStringList{QStringLiteral("100 axb")});
        QCOMPARE(shownRemarks(p).size(), 1);
        QVERIFY(!p->busyIndicator()->isVisible());
        QVERIFY(!held.released()); // the first read still waits

        held.release();
        QTRY_VERIFY(!p->presenter()->isLocalPending());
        QTest::qWait(100);
        QCOMPARE(remarks(p), QStringList{QStringLiteral("100 axb")});
        QCOMPARE(shownRemarks(p).size(), 1);
        QVERIFY(!p->busyIndicator()->isVisible());
    }

    // The field keeps at most 100 characters of what is pasted or typed, and a null character
    // is one like the others: the device search finds what the field holds, nothing else and
    // nothing less.
    void anyPastedKeywordSearchesTheDevice_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("found");
        const QChar nul(u'\0');
        const QString withNull = QStringLiteral("abc") + nul + QStringLiteral("B 票");
        const QString longRemark = QString(150, u'长') + QStringLiteral("尾");
        QTest::newRow("60,000 characters") << QString(60000, u'长') << QString(100, u'长') << QStringList{longRemark};
        QTest::newRow("60,000 characters after a word")
            << (QStringLiteral("abc") + QString(59997, u'长')) << (QStringLiteral("abc") + QString(97, u'长'))
            << QStringList();
        QTest::newRow("a null inside") << (QStringLiteral("abc") + nul + u'B') << (QStringLiteral("abc") + nul + u'B')
                                       << QStringList{withNull};
        QTest::newRow("a null alone") << QString(nul) << QString(nul) << QStringList{withNull};
        QTest::newRow("before the null") << "abc"
                                         << "abc" << QStringList{withNull, "1abc"};
        QTest::newRow("100 characters and a null")
            << (QString(100, u'长') + nul) << QString(100, u'长') << QStringList{longRemark};
    }
    void anyPastedKeywordSearchesTheDevice()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QStringList, found);
        start();
        login();
        const QDate d(2026, 5, 10);
        for (const Bill &b : {stored(1, 5, QStringLiteral("1abc"), d),
                              stored(2, 6, QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("B 票"), d.addDays(1)),
                              stored(3, 7, QString(150, u'长') + QStringLiteral("尾"), d.addDays(2))})
            QVERIFY(BillDao().insert(b));
        SearchPage *p = open();
        QApplication::clipboard()->setText(pasted);
        p->searchField()->setFocus();
        QTest::keyClick(p->searchField(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(p->searchField()->text(), kept);
        QCOMPARE(remarks(p), found);
        QCOMPARE(shownRemarks(p).size(), found.size());
        // Typing on at the end adds nothing more.
        typeText(p->searchField(), QStringLiteral("x"));
        QCOMPARE(p->searchField()->text().size(), std::min<qsizetype>(kept.size() + 1, 100));
    }

    // The server link: absent logged out; with a login a tap replaces the results with the
    // first page, load-more appends the next one with its mark, typing goes back to the
    // device without the load-more row.
    void serverSearchAndPaging()
    {
        start();
        {
            SearchPage *loggedOut = open();
            type(loggedOut, QStringLiteral("午饭"));
            QVERIFY(!loggedOut->serverLink()->isVisible());
            closeRoute(loggedOut);
            QTest::qWait(50);
        }
        login();
        storeMay();
        SearchPage *p = open();
        QVERIFY(p->serverLink()->isVisible());
        QVERIFY(transparent(p->serverLink()));
        type(p, QStringLiteral("午饭"));
        QTRY_VERIFY(opaque(p->serverLink()));
        QCOMPARE(child<QLabel>(p, "searchServerLinkText")->text(),
                 QStringLiteral("没有找到？从服务器搜索:  <b>午饭</b>"));
        QVERIFY(!p->loadMoreButton()->isVisible());

        const qint64 t = Clock::toSeconds(QDate(2026, 4, 1), QTime(9, 0));
        server->reply(kSearch,
                      page({billJson(101, 11, "午饭 服务器一", t), billJson(102, 12, "午饭 服务器二", t - 60)}, true));
        tap(p->serverLink());
        QTRY_COMPARE(remarks(p), (QStringList{"午饭 服务器一", "午饭 服务器二"}));
        QCOMPARE(server->count(kSearch), 1);
        QCOMPARE(server->last().formValue("mt"), QString::number(Clock::nowMs()));
        QCOMPARE(server->last().formValue("flts"), QStringLiteral(R"({"year":"2026","books":"-1"})"));
        QVERIFY(p->isServerMode());
        QTRY_VERIFY(p->loadMoreButton()->isVisible());
        QCOMPARE(child<QLabel>(p, "searchSummaryCountText")->text(), QStringLiteral("2笔"));
        QVERIFY(p->summary()->countView()->isVisible());

        // The next page repeats bill 102 (same id): it is shown once.
        server->reply(
            kSearch,
            page({billJson(102, 12, "午饭 服务器二", t - 60), billJson(103, 13, "午饭 服务器三", t - 120)}, false));
        tap(p->loadMoreButton());
        QVERIFY(p->isLoadingMore());
        tap(p->loadMoreButton()); // one page at a time
        QTRY_COMPARE(remarks(p), (QStringList{"午饭 服务器一", "午饭 服务器二", "午饭 服务器三"}));
        QCOMPARE(server->count(kSearch), 2);
        QCOMPARE(server->last().formValue("mt"), QString::number(t - 60));
        QVERIFY(!p->loadMoreButton()->isVisible()); // no more pages
        QVERIFY(!p->summary()->countView()->isVisible());
        QVERIFY(BillDao().findById(103, false));

        // Typing again: the device's results, no load-more row.
        typeText(p->searchField(), QStringLiteral(" "));
        typeText(p->searchField(), QStringLiteral("食"));
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p), QStringList{"午饭 食堂"});
        QVERIFY(!p->isServerMode());
        QVERIFY(!p->loadMoreButton()->isVisible());
    }

    // A failed page changes nothing shown and the load-more row stays.
    void failedPagesChangeNothing()
    {
        start();
        login();
        storeMay();
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        server->reply(kSearch, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器错误")));
        tap(p->serverLink());
        QTRY_COMPARE(server->count(kSearch), 1);
        QTRY_VERIFY(!p->refreshIndicator()->isRefreshing());
        QCOMPARE(remarks(p), (QStringList{"工资 午饭补贴", "午饭 食堂"}));
        QVERIFY(p->loadMoreButton()->isVisible());
        // The load-more row then asks for the first page again.
        const qint64 t = Clock::toSeconds(QDate(2026, 4, 1), QTime(9, 0));
        server->reply(kSearch, page({billJson(101, 11, "午饭 服务器一", t)}, true));
        tap(p->loadMoreButton());
        QTRY_COMPARE(remarks(p), QStringList{"午饭 服务器一"});
        QCOMPARE(server->last().formValue("mt"), QString::number(Clock::nowMs()));
        // A failed later page: the list stays, and so does the row.
        server->reply(kSearch, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器错误")));
        tap(p->loadMoreButton());
        QTRY_COMPARE(server->count(kSearch), 3);
        QTRY_VERIFY(!p->isLoadingMore());
        QCOMPARE(remarks(p), QStringList{"午饭 服务器一"});
        QVERIFY(p->loadMoreButton()->isVisible());
        QCOMPARE(server->last().formValue("mt"), QString::number(t));
    }

    // A deleted result leaves the list at once.
    void deletingAResultRemovesIt()
    {
        start();
        login();
        storeMay();
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        QCOMPARE(shownRemarks(p).size(), 2);
        Bill gone = *BillDao().findById(1, false);
        gone.status = Bill::STATUS_DELETED;
        QVERIFY(BillDao().update(gone));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billDelete), QVariant::fromValue(gone));
        QCOMPARE(remarks(p), QStringList{"工资 午饭补贴"});
        QTRY_COMPARE(shownRemarks(p).size(), 1);
    }

    // The date panel: the button toggles it, the dim layer closes it, presets report at once.
    void datePanel()
    {
        start(QSize(1200, 700), false, QDate(2026, 1, 15));
        login();
        QVERIFY(BillDao().insert(stored(1, 30, QStringLiteral("午饭 去年"), QDate(2025, 12, 3))));
        QVERIFY(BillDao().insert(stored(2, 30, QStringLiteral("午饭 今年"), QDate(2026, 1, 3))));
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        QCOMPARE(remarks(p), QStringList{"午饭 今年"});
        QCOMPARE(p->dateButton()->title(), QStringLiteral("今年"));
        tap(p->dateButton());
        QVERIFY(p->isDatePanelOpen());
        QVERIFY(p->dateButton()->arrowUp());
        QTRY_VERIFY(opaque(p->dimLayer()));
        DateFilterPanel *panel = p->datePanel();
        QTRY_VERIFY(panel->isVisible() && panel->pos() == QPoint(0, 0));
        QVERIFY(panel->chip(DateFilterPanel::ThisYear)->isSelected());
        // In January "上月" is December of last year.
        tap(panel->chip(DateFilterPanel::LastMonth));
        QVERIFY(!p->isDatePanelOpen());
        QCOMPARE(p->dateButton()->title(), QStringLiteral("上月"));
        QCOMPARE(p->dateFilter().getValue(), QStringLiteral("2025,12"));
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p), QStringList{"午饭 去年"});
        QTRY_VERIFY(!panel->isVisible());
        tap(p->dateButton());
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->chip(DateFilterPanel::LastMonth)->isSelected());
        // The dim layer closes it.
        tapAt(&ui->window, p->dimLayer()->mapTo(&ui->window, p->dimLayer()->rect().bottomLeft() + QPoint(20, -20)));
        QVERIFY(!p->isDatePanelOpen());
        QTRY_VERIFY(!panel->isVisible());
        // "全部": no date condition.
        tap(p->dateButton());
        QTRY_VERIFY(panel->isVisible());
        tap(panel->chip(DateFilterPanel::All));
        QCOMPARE(p->dateButton()->title(), QStringLiteral("全部"));
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p), (QStringList{"午饭 今年", "午饭 去年"}));
    }

    // The two-year chip and the custom range; Confirm only with both days.
    void dateRanges()
    {
        start(QSize(1200, 700), false, QDate(2026, 1, 15));
        auto given = std::make_shared<DateFilter>(DateFilter::newYearFilter(2026));
        QList<QString> reported;
        auto *panel = new DateFilterPanel(
            [&](std::shared_ptr<DateFilter> f) { reported << f->getKey() + u'=' + f->getValue(); }, given, false);
        gotoPage(ui->context(), panel);
        QTest::qWait(30);
        QCOMPARE(panel->chip(DateFilterPanel::TwoYears)->title(), QStringLiteral("2025-2026"));
        tap(panel->chip(DateFilterPanel::TwoYears));
        QVERIFY(panel->chip(DateFilterPanel::TwoYears)->isSelected());
        QCOMPARE(panel->startChip()->title(), QStringLiteral("开始日期"));
        QCOMPARE(panel->endChip()->title(), QStringLiteral("截止日期"));
        QVERIFY(panel->confirmButton()->isHidden());
        QCOMPARE(reported.size(), 1);
        QVERIFY(panel->workingFilter()->isLast2Year());
        // A start day on the two-year range: a range with no end, Confirm hidden.
        tap(panel->startChip());
        QTRY_VERIFY(ui->navigator()->topModal());
        closeRoute(ui->navigator()->topModal()->widget());
        panel->onDatePicked(QDate(2025, 3, 1), true);
        QCOMPARE(panel->startChip()->title(), QStringLiteral("2025-03-01"));
        QVERIFY(panel->startChip()->isSelected());
        QCOMPARE(panel->endChip()->title(), QStringLiteral("截止日期"));
        QVERIFY(panel->confirmButton()->isHidden());
        QCOMPARE(reported.size(), 1);
        QCOMPARE(given->getValue(), QStringLiteral("2026")); // the caller's filter is untouched
        panel->onDatePicked(QDate(2025, 4, 30), false);
        QVERIFY(!panel->confirmButton()->isHidden());
        tap(panel->confirmButton());
        QCOMPARE(reported.size(), 2);
        const qint64 start = Clock::toSeconds(QDate(2025, 3, 1));
        const qint64 end = Clock::toSeconds(QDate(2025, 5, 1)) - 1;
        QCOMPARE(reported.last(), QStringLiteral("date=%1,%2").arg(start).arg(end));
        // A panel without a filter starts from the current month.
        auto *fresh = new DateFilterPanel([](std::shared_ptr<DateFilter>) {}, nullptr, false);
        gotoPage(ui->context(), fresh);
        QTest::qWait(30);
        for (int i = 0; i < DateFilterPanel::ChipCount; ++i)
            QVERIFY(!fresh->chip(DateFilterPanel::Chip(i))->isSelected());
        fresh->onDatePicked(QDate(2026, 1, 2), false);
        QVERIFY(!fresh->workingFilter()->start().isValid());
        QCOMPARE(fresh->workingFilter()->end(), QDate(2026, 1, 2));
    }

    // The filter panel: the money range, one type at a time, the book chooser; the filter
    // button's highlight.
    void moreFilterPanel()
    {
        start();
        login();
        QVERIFY(BookDao().saveAll({testBook(30, kMe)}));
        storeMay();
        Bill travel = stored(7, 150, QStringLiteral("午饭 旅行"), QDate(2026, 5, 2));
        travel.bookId = 30;
        QVERIFY(BillDao().insert(travel));
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        QCOMPARE(remarks(p), (QStringList{"工资 午饭补贴", "午饭 食堂"}));
        tap(p->filterButton());
        MoreFilterPanel *panel = p->moreFilterPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(p->filterButton()->isOpen());
        QVERIFY(panel->clearIcon()->isHidden());
        // "abc" as the minimum reads 0 and shows the clear icon.
        panel->minField()->setFocus();
        typeText(panel->minField(), QStringLiteral("abc"));
        QCOMPARE(panel->money().min, 0.0);
        QVERIFY(!panel->clearIcon()->isHidden());
        tap(panel->clearIcon());
        QCOMPARE(panel->minField()->text(), QString());
        QCOMPARE(panel->money(), MoneyFilter(-1, -1));
        QVERIFY(panel->clearIcon()->isHidden());
        // No limit of its own: a large amount is taken whole, a text that is no number reads 0.
        typeText(panel->minField(), QStringLiteral("1234567890123.5"));
        QCOMPARE(panel->minField()->text(), QStringLiteral("1234567890123.5"));
        QCOMPARE(panel->money(), MoneyFilter(1234567890123.5, -1));
        tap(panel->clearIcon());
        QCOMPARE(panel->money(), MoneyFilter(-1, -1));
        // A minimum alone: reported, yet no highlight and no narrowing.
        typeText(panel->minField(), QStringLiteral("100"));
        tap(panel->confirmButton());
        QVERIFY(!p->isMorePanelOpen());
        QVERIFY(!p->filterButton()->isHighlighted());
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p).size(), 2);
        // One type at a time.
        tap(p->filterButton());
        QTRY_VERIFY(panel->isVisible());
        tap(panel->typeChip(1));
        tap(panel->typeChip(0));
        QCOMPARE(panel->types().types(), QList<int>{0});
        QVERIFY(static_cast<FilterDatePeriodButton *>(panel->typeChip(0))->isSelected());
        QVERIFY(!static_cast<FilterDatePeriodButton *>(panel->typeChip(1))->isSelected());
        panel->maxField()->setFocus();
        typeText(panel->maxField(), QStringLiteral("200"));
        tap(panel->confirmButton());
        QVERIFY(p->filterButton()->isHighlighted());
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p), QStringList{}); // spending of 100 to 200: none in the default book
        // The book chooser: the travel book.
        tap(p->filterButton());
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->bookName()->text(), BookManager::instance().currentBook()->name.value_or(QString()));
        tap(panel->bookRow());
        ChooseBookSheet *books = nullptr;
        QTRY_VERIFY((books = ui->navigator()->findChild<ChooseBookSheet *>()));
        QCOMPARE(books->filter(), -1);
        QTRY_VERIFY(!books->isLoading());
        QWidget *travelRow = nullptr;
        for (QWidget *row : books->rowWidgets())
            for (QLabel *label : row->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("book 30"))
                    travelRow = row;
        QVERIFY(travelRow);
        QPointer<ChooseBookSheet> guard(books);
        tap(qobject_cast<BookItemForChooseWidget *>(travelRow)->tile());
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(panel->bookName()->text(), QStringLiteral("book 30"));
        tap(panel->confirmButton());
        QVERIFY(QTest::qWaitFor([p] { return !p->presenter()->isLocalPending(); }));
        QCOMPARE(remarks(p), QStringList{"午饭 旅行"});
        // "全部" clears the type: no highlight from the type, the range still applies.
        tap(p->filterButton());
        QTRY_VERIFY(panel->isVisible());
        tap(panel->typeChip(-1));
        tap(panel->clearIcon());
        tap(panel->confirmButton());
        QVERIFY(!p->filterButton()->isHighlighted());
    }

    // The help of the summary: "提示" with the fixed text and only its confirm button.
    void summaryTips()
    {
        start();
        login();
        storeMay();
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        QVERIFY(p->summary()->countView()->isVisible()); // the more-pages flag is set at first
        tap(p->summary()->helpIcon());
        PNDialogReact *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->navigator()->findChild<PNDialogReact *>()));
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("提示")));
        QVERIFY(texts.contains(
            QStringLiteral("如果搜索出的账单数量较多，则会分页加载，此处汇总数据如果不全，请往下翻页查看")));
        QVERIFY(dialog->confirmButton());
        QVERIFY(!dialog->cancelButton());
    }

    // Reaching the end of the list in server mode asks for the next page, once.
    void theEndOfTheListAsksTheNextPage()
    {
        start(QSize(375, 812));
        login();
        SearchPage *p = open();
        type(p, QStringLiteral("咖啡"));
        const qint64 t = Clock::toSeconds(QDate(2026, 4, 1), QTime(9, 0));
        QJsonArray first;
        for (int i = 0; i < 30; ++i)
            first.append(billJson(200 + i, 5, QStringLiteral("咖啡 %1").arg(i), t - i * 60));
        server->reply(kSearch, page(first, true));
        tap(p->serverLink());
        QTRY_COMPARE(p->results().bills().size(), qsizetype(30));
        QTRY_VERIFY(p->scrollArea()->verticalScrollBar()->maximum() > 0);
        FakeReply slow = page({billJson(300, 5, QStringLiteral("咖啡 末"), t - 3600)}, false);
        slow.dripIntervalMs = 20;
        slow.dripBytes = 64;
        server->reply(kSearch, slow);
        QScrollBar *bar = p->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(p->results().bills().size(), qsizetype(31));
        QCOMPARE(server->count(kSearch), 2);
        QCOMPARE(server->last().formValue("mt"), QString::number(t - 29 * 60));
    }

    // The results are rows of the bill list view, as in the month list: no row widget per
    // bill; a click opens the bill, a right click opens its menu, the arrow keys walk the rows
    // (the page follows them) and Enter opens the bill the keyboard stands on.
    void resultsThroughTheListView()
    {
        start(QSize(760, 560));
        login();
        storeMay();
        QVERIFY(BillDao().insert(stored(8, 45, QStringLiteral("午饭 同事聚餐"), QDate(2026, 5, 18))));
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        QCOMPARE(shownRemarks(p), (QStringList{"午饭 同事聚餐", "工资 午饭补贴", "午饭 食堂"}));
        QVERIFY(p->findChildren<BillItemWidget *>().isEmpty());
        BillListView *view = p->resultsView();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->isRowHidden(0));
        QCOMPARE(view->height(), view->visualRect(view->billModel()->index(3)).bottom() + 1);

        // A click on the second bill opens it.
        tap(view->viewport(), view->visualRect(view->billModel()->index(rowOf(p, 6))).center());
        BillPreviewSheet *sheet = openSheet(ui->navigator());
        QVERIFY(sheet);
        QCOMPARE(sheet->bill().id, std::optional<qint64>(6));
        closeSheet(sheet);

        // The keys go on from the clicked row: down to the third, Enter opens it.
        view->setFocus();
        QCOMPARE(view->currentIndex().row(), rowOf(p, 6));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), rowOf(p, 1));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY((sheet = openSheet(ui->navigator())));
        QCOMPARE(sheet->bill().id, std::optional<qint64>(1));
        closeSheet(sheet);
        // Up past the first bill stays on it (the group's row above is hidden).
        view->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->currentIndex().row(), rowOf(p, 8));
        QTest::keyClick(view, Qt::Key_Enter);
        QVERIFY((sheet = openSheet(ui->navigator())));
        QCOMPARE(sheet->bill().id, std::optional<qint64>(8));
        closeSheet(sheet);

        // A right click on the last bill: its menu; 复制金额 copies its amount.
        QApplication::clipboard()->clear();
        const QPoint at = view->visualRect(view->billModel()->index(rowOf(p, 1))).center();
        QTest::mouseClick(ui->window.windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(&ui->window, at));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"查看", "编辑", "复制金额", "删除"}));
        QAction *copy = menu->actions().at(2);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("30.00"));
        QCOMPARE(view->currentIndex().row(), rowOf(p, 1));
    }

    // A newer keystroke stops the reading of the older keyword's bills and sums: while the
    // older one's whole list is held on its reading thread the newer keyword's list and
    // summary show, and when the held read ends, nothing of it shows.
    void aNewerKeystrokeCancelsTheSummary()
    {
        // The first read finds the newest bills of "a"; the second, all of them, waits.
        HeldReads held(QStringLiteral("a"), 2);
        start();
        login();
        QList<Bill> bills;
        // 150 bills of 1 with "a", then 120 of 2 with "ab".
        for (int i = 0; i < 270; ++i)
            bills << stored(1000 + i, i < 150 ? 1 : 2,
                            i < 150 ? QStringLiteral("a %1").arg(i) : QStringLiteral("ab %1").arg(i),
                            QDate(2026, 1, 1).addDays(i % 130));
        QVERIFY(BillDao().saveAll(bills));
        SearchPage *p = open();
        p->searchField()->setFocus();
        typeText(p->searchField(), QStringLiteral("a"));
        QTRY_COMPARE(held.reads(), 2);
        // The newest bills of "a" show; its sums wait for all of them.
        QTRY_COMPARE(p->results().bills().size(), qsizetype(SearchPresenterImpl::kFirstBills));
        QVERIFY(!p->summary()->isVisible());

        typeText(p->searchField(), QStringLiteral("b"));
        QTRY_COMPARE(p->results().bills().size(), qsizetype(120));
        QTRY_VERIFY(p->summary()->isVisible());
        QCOMPARE(p->summary()->summaryText(), QStringLiteral("支出:240.00 "));
        QCOMPARE(child<QLabel>(p, "searchSummaryCountText")->text(), QStringLiteral("120笔"));

        held.release();
        QTRY_VERIFY(!p->presenter()->isLocalPending());
        QTest::qWait(150);
        QCOMPARE(p->results().bills().size(), qsizetype(120));
        QCOMPARE(p->summary()->summaryText(), QStringLiteral("支出:240.00 "));
        QCOMPARE(shownRemarks(p).size(), 100);
        QVERIFY(shownRemarks(p).first().startsWith(QStringLiteral("ab ")));
    }

    // All the bills of a keyword arrive after its newest ones are shown; the rows shown stay
    // the same rows: the keyboard stays on its bill (Down goes on from it, Enter opens the next
    // one) and a menu opened on a bill meanwhile still opens that bill with 查看.
    void theShownRowsStayWhenAllTheBillsArrive()
    {
        // The first read finds the newest bills of "a"; the second, all of them, waits.
        HeldReads held(QStringLiteral("a"), 2);
        start();
        login();
        QList<Bill> bills;
        for (int i = 0; i < 150; ++i)
            bills << stored(1000 + i, 1, QStringLiteral("a %1").arg(i), QDate(2026, 1, 1).addDays(i));
        QVERIFY(BillDao().saveAll(bills));
        SearchPage *p = open();
        p->searchField()->setFocus();
        typeText(p->searchField(), QStringLiteral("a"));
        QTRY_COMPARE(held.reads(), 2);
        QTRY_COMPARE(shownRemarks(p).size(), SearchPresenterImpl::kFirstBills);
        QVERIFY(!p->summary()->isVisible());

        // The keyboard a few bills down, the menu of its bill open.
        BillListView *view = p->resultsView();
        view->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        const Bill *onKeys = view->billModel()->billAt(view->currentIndex().row());
        QVERIFY(onKeys && onKeys->id.value_or(0) < 1149);
        const qint64 id = *onKeys->id;
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QTest::mouseClick(ui->window.windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(&ui->window, at));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));

        // All 150 arrive with their sums.
        held.release();
        QTRY_VERIFY(p->summary()->isVisible());
        QCOMPARE(child<QLabel>(p, "searchSummaryCountText")->text(), QStringLiteral("150笔"));
        QCOMPARE(shownRemarks(p).size(), SearchPage::kRowBatch);

        QVERIFY(menu == QApplication::activePopupWidget());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());
        BillPreviewSheet *sheet = openSheet(ui->navigator());
        QVERIFY(sheet);
        QCOMPARE(sheet->bill().id, std::optional<qint64>(id));
        closeSheet(sheet);

        view->setFocus();
        QVERIFY(view->currentIndex().isValid());
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY((sheet = openSheet(ui->navigator())));
        QCOMPARE(sheet->bill().id, std::optional<qint64>(id - 1));
        closeSheet(sheet);
    }

    // Page Down and Page Up move the keyboard's row by a screenful of the page, as the page
    // scrolls (the list is as tall as its rows, so its own height is no screenful).
    void pageKeysMoveByAScreen()
    {
        start(QSize(760, 560));
        login();
        QList<Bill> bills;
        for (int i = 0; i < 300; ++i)
            bills << stored(1000 + i, 1, QStringLiteral("a %1").arg(i), QDate(2026, 1, 1).addDays(i % 130));
        QVERIFY(BillDao().saveAll(bills));
        SearchPage *p = open();
        type(p, QStringLiteral("a"));
        QTRY_VERIFY(p->summary()->isVisible());
        BillListView *view = p->resultsView();
        QTRY_VERIFY(view->isVisible());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        const int first = view->currentIndex().row();
        QCOMPARE(first, 1);
        const int rowHeight = view->visualRect(view->currentIndex()).height();
        QVERIFY(rowHeight > 0);
        const int screen = p->scrollArea()->viewport()->height() / rowHeight;
        const auto inSight = [&] {
            const QRect current = view->visualRect(view->currentIndex());
            const QRect inPage(view->viewport()->mapTo(p->scrollArea()->viewport(), current.topLeft()), current.size());
            return p->scrollArea()->viewport()->rect().contains(inPage);
        };

        QTest::keyClick(view, Qt::Key_PageDown);
        const int down = view->currentIndex().row();
        QVERIFY2(down > first && down <= first + screen,
                 qPrintable(QStringLiteral("row %1 after Page Down from %2 (a screen holds %3 rows)")
                                .arg(down)
                                .arg(first)
                                .arg(screen)));
        QTRY_VERIFY(inSight());
        QTest::keyClick(view, Qt::Key_PageDown);
        const int twice = view->currentIndex().row();
        QVERIFY2(twice > down && twice <= down + screen,
                 qPrintable(QStringLiteral("row %1 after Page Down from %2").arg(twice).arg(down)));
        QTRY_VERIFY(inSight());
        QTest::keyClick(view, Qt::Key_PageUp);
        const int up = view->currentIndex().row();
        QVERIFY2(up < twice && up >= twice - screen,
                 qPrintable(QStringLiteral("row %1 after Page Up from %2").arg(up).arg(twice)));
        QTRY_VERIFY(inSight());
        // Up at the top: the first bill (the group's row above it is hidden).
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key_PageUp);
        QCOMPARE(view->currentIndex().row(), first);
    }

    // 20,000 found bills: the summary counts and adds up all of them, the list shows them a
    // hundred at a time (no row widget is made), the next hundred when the page is scrolled
    // to the end or the keyboard walks there.
    void aLargeResultShowsPageByPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("search_large_1280x800") << QSize(1280, 800);
        QTest::newRow("search_large_760x560") << QSize(760, 560);
    }
    void aLargeResultShowsPageByPage()
    {
        QFETCH(QSize, size);
        start(size);
        login();
        QList<Bill> bills;
        bills.reserve(20000);
        for (int i = 0; i < 20000; ++i)
            bills << stored(10000 + i, i % 2 ? 2 : 1, QStringLiteral("咖啡 %1").arg(i),
                            QDate(2026, 1, 1).addDays(i % 140));
        QVERIFY(BillDao().saveAll(bills));
        SearchPage *p = open();
        type(p, QStringLiteral("咖啡"));
        QTRY_COMPARE(p->results().bills().size(), qsizetype(20000));
        QTRY_VERIFY(p->summary()->isVisible());
        QCOMPARE(p->summary()->summaryText(), QStringLiteral("支出:30000.00 "));
        QCOMPARE(child<QLabel>(p, "searchSummaryCountText")->text(), QStringLiteral("20000笔"));
        QCOMPARE(p->shownBillCount(), SearchPage::kRowBatch);
        QCOMPARE(shownRemarks(p).size(), SearchPage::kRowBatch);
        QVERIFY(p->findChildren<BillItemWidget *>().isEmpty());
        QTest::qWait(100);
        QVERIFY(!saveWindowShot(ui->window).isNull());

        // Scrolled to the end: the next hundred.
        QScrollBar *bar = p->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(p->shownBillCount(), 2 * SearchPage::kRowBatch);
        QCOMPARE(shownRemarks(p).size(), 2 * SearchPage::kRowBatch);
        // The keyboard: End goes to the last shown bill, the page follows it and shows the
        // next hundred, and Down goes on into them.
        BillListView *view = p->resultsView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 2 * SearchPage::kRowBatch);
        QTRY_COMPARE(p->shownBillCount(), 3 * SearchPage::kRowBatch);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 2 * SearchPage::kRowBatch + 1);
        const QRect current = view->visualRect(view->currentIndex());
        const QRect inPage(view->viewport()->mapTo(p->scrollArea()->viewport(), current.topLeft()), current.size());
        QVERIFY2(p->scrollArea()->viewport()->rect().contains(inPage),
                 qPrintable(QStringLiteral("%1,%2").arg(inPage.top()).arg(inPage.bottom())));
        QVERIFY(p->findChildren<BillItemWidget *>().isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true}) {
            for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                for (const char *scene : {"results", "date_panel", "filter_panel"})
                    QTest::addRow("search_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        start(size, dark);
        login();
        storeMay();
        QVERIFY(BillDao().insert(stored(8, 45, QStringLiteral("午饭 同事聚餐"), QDate(2026, 5, 18))));
        SearchPage *p = open();
        type(p, QStringLiteral("午饭"));
        if (scene == QStringLiteral("date_panel")) {
            tap(p->dateButton());
            QTRY_VERIFY(p->datePanel()->pos() == QPoint(0, 0) && opaque(p->dimLayer()));
        } else if (scene == QStringLiteral("filter_panel")) {
            tap(p->filterButton());
            p->moreFilterPanel()->minField()->setFocus();
            typeText(p->moreFilterPanel()->minField(), QStringLiteral("10"));
            QTRY_VERIFY(p->moreFilterPanel()->pos() == QPoint(0, 0) && opaque(p->dimLayer()));
        }
        QTest::qWait(300);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstSearchPage)
#include "tst_search_page.moc"
