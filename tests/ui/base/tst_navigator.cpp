// The navigator's stack of pages and modal routes, and the event subscriptions of pages.
#include "../ui_fixture.h"

#include "core/eventbus/event_bus.h"
#include "ui/base/abs_page_view_sub_state.h"
#include "ui/base/base.h"
#include "ui/base/base_state.h"
#include "ui/widget/pn_app_bar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A page that follows "bill.add" (twice, to see a second handler skipped) and, when asked
// to, closes itself on the payload "close".
class FollowingPage : public QWidget, public BaseState
{
public:
    QStringList seen;
    bool withNullHandler = false;
    bool closesOnRequest = false;

protected:
    EventMap initEventBus() override
    {
        EventMap map;
        map.emplace_back(QStringLiteral("bill.add"), [this](const QVariant &payload) {
            seen << payload.toString();
            if (closesOnRequest && payload.toString() == QLatin1String("close"))
                closeRoute(this);
        });
        if (withNullHandler)
            map.emplace_back(QStringLiteral("bill.delete"), EventBus::Handler());
        map.emplace_back(QStringLiteral("bill.add"),
                         [this](const QVariant &payload) { seen << QStringLiteral("second:") + payload.toString(); });
        return map;
    }
};

// A tab's sub-page that follows "bill.add".
class FollowingSubPage : public AbsPageViewSubState
{
public:
    int seen = 0;

protected:
    EventMap initEventBus() override
    {
        EventMap map;
        map.emplace_back(QStringLiteral("bill.add"), [this](const QVariant &) { ++seen; });
        return map;
    }
};

QWidget *makeBox(int height)
{
    auto *box = new QWidget;
    box->setMinimumHeight(height);
    return box;
}

// A widget that notes, as it goes, whether the navigator it lies in is one still: its route
// and a focused field reach the navigator from the widget's destructor.
class ParentProbe : public QWidget
{
public:
    explicit ParentProbe(QList<bool> *notes) : m_notes(notes) { new QLineEdit(this); }
    ~ParentProbe() override { m_notes->append(qobject_cast<Navigator *>(window()) != nullptr); }

private:
    QList<bool> *m_notes;
};

// Takes every Esc that reaches the widget it watches.
class EscKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
};

ModalOptions centred(bool dismissible = true)
{
    ModalOptions options;
    options.dismissible = dismissible;
    options.placement = [](const QSize &area, const QWidget *) {
        return QRect(area.width() / 2 - 100, area.height() / 2 - 50, 200, 100);
    };
    return options;
}
} // namespace

class TstNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void coveredPagesStayAlive()
    {
        UiFixture ui;
        Navigator *nav = ui.navigator();
        QPointer<QWidget> home = nav->pages().constFirst();
        QPointer<QLineEdit> edit = new QLineEdit;
        auto *page = new QWidget;
        edit->setParent(page);
        gotoPage(home, page);
        QCOMPARE(nav->pages().size(), 2);
        QVERIFY(home && !home->isVisible());
        QVERIFY(page->isVisible());
        QCOMPARE(page->geometry(), nav->rect());

        edit->setText(QStringLiteral("kept"));
        auto *third = new QWidget;
        gotoPage(page, third);
        QVERIFY(!page->isVisible());
        QVERIFY(nav->pop());
        QVERIFY(page->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("kept"));
        QVERIFY(nav->pop());
        QVERIFY(!nav->pop()); // the last page stays
        QVERIFY(home->isVisible());
        QTRY_VERIFY(edit.isNull()); // closed pages go
    }

    void handleClosedTwice()
    {
        UiFixture ui;
        RouteHandle handle = ui.navigator()->showModal(makeBox(80), centred());
        QSignalSpy closed(handle.route(), &Route::closed);
        QVERIFY(handle.isOpen());
        handle.close();
        handle.close();
        QVERIFY(!handle.isOpen());
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(handle.route() == nullptr);
        handle.close(); // after the route is gone
        QVERIFY(ui.navigator()->topModal() == nullptr);
    }

    void barrierAndEscape_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }
    void barrierAndEscape()
    {
        QFETCH(bool, dismissible);
        UiFixture ui;
        Navigator *nav = ui.navigator();
        auto *frame = makeBox(100);
        RouteHandle handle = nav->showModal(frame, centred(dismissible));
        // A tap on the modal itself does nothing; a tap outside hits the barrier.
        tap(frame);
        QVERIFY(handle.isOpen());
        tapAt(nav, QPoint(10, 10));
        QCOMPARE(handle.isOpen(), !dismissible);
        if (!dismissible) {
            QTest::keyClick(frame, Qt::Key_Escape);
            QVERIFY(handle.isOpen());
            handle.close();
            return;
        }
        RouteHandle second = nav->showModal(makeBox(100), centred());
        RouteHandle third = nav->showModal(makeBox(100), centred());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!third.isOpen());
        QVERIFY(second.isOpen()); // only the top route
    }

    // Esc that no widget of the top page takes closes the page, or does what its app bar's
    // back button does; the first page, a key some widget keeps and the lock stop it.
    void escapeClosesTheTopPage_data()
    {
        QTest::addColumn<QString>("page"); // plain, back, keeps, root, locked
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("backs"); // runs of the app bar's back
        QTest::newRow("a page") << "plain" << true << 0;
        QTest::newRow("a page with its own back") << "back" << false << 1;
        QTest::newRow("a field that keeps Esc") << "keeps" << false << 0;
        QTest::newRow("the first page") << "root" << false << 0;
        QTest::newRow("under the lock") << "locked" << false << 0;
    }
    void escapeClosesTheTopPage()
    {
        QFETCH(QString, page);
        UiFixture ui;
        Navigator *nav = ui.navigator();
        int backs = 0;
        QPointer<QWidget> top = nav->pages().constFirst();
        QWidget *focus = top;
        if (page != QLatin1String("root")) {
            top = new QWidget;
            auto *column = new QVBoxLayout(top);
            if (page == QLatin1String("back"))
                column->addWidget(new PNAppBar({.onBack = [&backs] { ++backs; }, .title = QStringLiteral("t")}));
            auto *edit = new QLineEdit;
            if (page == QLatin1String("keeps")) {
                // A field that uses Esc itself (a completer closing, say).
                edit->installEventFilter(new EscKeeper(edit));
            }
            column->addWidget(edit);
            gotoPage(nav, top);
            focus = edit;
        }
        QWidget lock;
        if (page == QLatin1String("locked"))
            nav->setLockLayer(&lock);
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focus, Qt::Key_Escape);
        QFETCH(bool, closes);
        if (closes)
            QTRY_VERIFY(!top);
        QTest::qWait(20);
        QCOMPARE(bool(top), !closes);
        QTEST(backs, "backs");
        if (page == QLatin1String("locked"))
            nav->setLockLayer(nullptr);
    }

    // Keys never reach the page under a modal route, and focus cannot move there.
    void inputHeldBackUnderModal()
    {
        UiFixture ui;
        Navigator *nav = ui.navigator();
        auto *page = new QWidget;
        auto *edit = new QLineEdit(page);
        gotoPage(nav, page);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));

        auto *frame = makeBox(100);
        auto *inner = new QLineEdit(frame);
        RouteHandle handle = nav->showModal(frame, centred());
        QTest::keyClicks(edit, QStringLiteral("cd"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        edit->setFocus();
        QVERIFY(QApplication::focusWidget() != edit);
        inner->setFocus();
        QTest::keyClicks(inner, QStringLiteral("xy"));
        QCOMPARE(inner->text(), QStringLiteral("xy"));

        // A page pushed over the modal route takes input again.
        auto *above = new QWidget;
        auto *aboveEdit = new QLineEdit(above);
        gotoPage(inner, above);
        QVERIFY(!frame->isVisible());
        aboveEdit->setFocus();
        QTest::keyClicks(aboveEdit, QStringLiteral("ok"));
        QCOMPARE(aboveEdit->text(), QStringLiteral("ok"));
        QTest::keyClick(aboveEdit, Qt::Key_Escape); // Esc closes the page on top, and only it
        QTRY_VERIFY(frame->isVisible());
        QCOMPARE(nav->topRoute(), handle.route());
        handle.close();
        QTRY_COMPARE(QApplication::focusWidget(), edit); // focus returns where it was
    }

    void pageHandlersEndWithPage()
    {
        UiFixture ui;
        auto *first = new FollowingPage;
        first->withNullHandler = true;
        auto *second = new FollowingPage;
        gotoPage(ui.navigator(), first);
        gotoPage(ui.navigator(), second);
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 4);
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.delete")), 0);

        eventBus().sendEvent(QStringLiteral("bill.add"), QStringLiteral("a"));
        QCOMPARE(first->seen, QStringList({QStringLiteral("a"), QStringLiteral("second:a")}));
        QCOMPARE(second->seen, first->seen);

        QPointer<FollowingPage> gone = second;
        closeRoute(second);
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 2);
        eventBus().sendEvent(QStringLiteral("bill.add"), QStringLiteral("b"));
        QCOMPARE(first->seen.size(), 4);
        QTRY_VERIFY(gone.isNull());
    }

    // A page that closes itself from inside its handler: its other handler of the same
    // delivery is skipped, nothing of it stays registered, and the other page still hears.
    void pageClosesItselfInHandler()
    {
        UiFixture ui;
        auto *other = new FollowingPage;
        auto *closing = new FollowingPage;
        closing->closesOnRequest = true;
        gotoPage(ui.navigator(), other);
        gotoPage(ui.navigator(), closing);
        QPointer<FollowingPage> guard = closing;

        eventBus().sendEvent(QStringLiteral("bill.add"), QStringLiteral("close"));
        QVERIFY(guard);
        QCOMPARE(closing->seen, QStringList({QStringLiteral("close")}));
        QCOMPARE(other->seen.size(), 2);
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 2);
        QCOMPARE(ui.navigator()->pages().constLast(), other);
        QTRY_VERIFY(guard.isNull());
        eventBus().sendEvent(QStringLiteral("bill.add"), QStringLiteral("after"));
        QCOMPARE(other->seen.size(), 4);
    }

    // A page deleted by its owner while on the stack leaves the stack and the bus.
    void deletedPageLeavesStack()
    {
        UiFixture ui;
        auto *page = new FollowingPage;
        RouteHandle handle = ui.navigator()->push(page);
        delete page;
        QVERIFY(!handle.isOpen());
        QCOMPARE(ui.navigator()->pages().size(), 1);
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 0);
    }

    // A tab's sub-page follows its events from its first showing on, keeps them while another
    // tab hides it, and drops them when it goes.
    void tabSubPageKeepsItsHandlers()
    {
        UiFixture ui;
        auto *sub = new FollowingSubPage;
        QVERIFY(sub->wantKeepAlive());
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 0);
        sub->show();
        sub->hide();
        sub->show();
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 1);
        sub->hide();
        eventBus().sendEvent(QStringLiteral("bill.add"));
        QCOMPARE(sub->seen, 1);
        delete sub;
        QCOMPARE(eventBus().listenerCount(QStringLiteral("bill.add")), 0);
        eventBus().sendEvent(QStringLiteral("bill.add")); // nothing left to call
    }

    // The navigator's widgets go while it is still a navigator, so nothing they reach of it as
    // they go (their routes, the focus they hand on) runs on a navigator half destroyed.
    void widgetsGoWhileTheNavigatorIsOne()
    {
        QList<bool> notes;
        auto *navigator = new Navigator;
        navigator->resize(400, 600);
        navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(navigator));
        navigator->push(new ParentProbe(&notes));
        auto *page = new ParentProbe(&notes);
        navigator->push(page);
        auto *sheet = new ParentProbe(&notes);
        showSheet(page, sheet);
        sheet->findChild<QLineEdit *>()->setFocus();
        QVERIFY(sheet->findChild<QLineEdit *>()->hasFocus());
        delete navigator;
        QCOMPARE(notes, (QList<bool>{true, true, true}));
        QVERIFY(!QApplication::focusWidget());
    }

    void waitClosedCompletes()
    {
        UiFixture ui;
        RouteHandle handle = ui.navigator()->showModal(makeBox(40), centred());
        QTimer::singleShot(0, [handle] { handle.close(); });
        QCoro::waitFor(handle.waitClosed());
        QVERIFY(!handle.isOpen());
        QCoro::waitFor(handle.waitClosed()); // already closed: completes at once
    }
};

QTEST_MAIN(TstNavigator)
#include "tst_navigator.moc"
