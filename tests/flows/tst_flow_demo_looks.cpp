// What the demo user first sees, against the server's demo data: after a switch to the shared
// book the home page names that book and its chart names every category, those of the other
// member included.

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/db/category_dao.h"
#include "ui/home_page/main_dash_board.h"
#include "ui/home_page/main_left_side.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {
const QString kDemo = QStringLiteral("demo@example.com");
const QString kPassword = QStringLiteral("demo1234");
const QString kShared = QStringLiteral("家庭账本");
} // namespace

class TstFlowDemoLooks : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    void startAs(bool dark)
    {
        f = std::make_unique<FlowFixture>(QSize(1280, 800));
        static_cast<FixedSystemAppearance &>(SystemAppearance::instance()).setDark(dark);
        QVERIFY(f->startServer({QStringLiteral("--demo")}));
        QVERIFY(f->startApp());
        QVERIFY(f->logInInWindow(kDemo, kPassword));
    }

private Q_SLOTS:
    void cleanup()
    {
        f.reset();
        if (auto *fixed = dynamic_cast<FixedSystemAppearance *>(&SystemAppearance::instance()))
            fixed->setDark(false);
    }

    void theSharedBookNamesItselfAndEveryCategory()
    {
        startAs(false);
        QTRY_VERIFY_WITH_TIMEOUT(!f->shownRemarks().isEmpty(), Flow::kNetMs);
        auto *name = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("默认账本"));

        // This device has never loaded the shared book's categories.
        BookListPage *list = f->openBookList();
        QVERIFY(list);
        BookItemWidget *shared = FlowFixture::bookCard(list, kShared);
        QVERIFY(shared);
        const qint64 sharedId = shared->book().bookid.value_or(0);
        QVERIFY(CategoryDao().listAll({QStringLiteral("bookid")}, {sharedId}).isEmpty());
        QPointer<BookListPage> closing = list;
        tap(shared);
        QTRY_VERIFY_WITH_TIMEOUT(!closing && BookManager::instance().currentBookId() == sharedId, 5000);

        // The app bar names the book the next bill goes to.
        QTRY_VERIFY((name = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"))));
        QTRY_COMPARE(name->text(), kShared);

        // The category chart of the month names every category: no id stands in for a name.
        auto *pie =
            Flow::visibleChild<CategoryPieChartDashBoard>(f->home(), QStringLiteral("categoryPieChartDashBoard"));
        QVERIFY(pie);
        QStringList legend;
        const auto readLegend = [&] {
            legend.clear();
            for (CategoryStatItemSimpleWidget *row : Flow::visibleChildren<CategoryStatItemSimpleWidget>(pie))
                legend << row->text();
            return legend;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!readLegend().isEmpty(), Flow::kNetMs);
        static const QRegularExpression idForName(QStringLiteral("^\\d{6,}"));
        QTRY_VERIFY2_WITH_TIMEOUT(readLegend().filter(idForName).isEmpty(), qPrintable(legend.join(u'|')),
                                  Flow::kNetMs);
        QVERIFY2(!readLegend().filter(QStringLiteral("住房")).isEmpty(), qPrintable(legend.join(u'|')));
        f->shot(QStringLiteral("shared-home"));

        // The narrower arrangement's header card names it too.
        MainHeaderWidget *header = f->monthHeader();
        QVERIFY(header);
        QVERIFY(header->bookChip());
        QTRY_COMPARE(header->bookChip()->text(), kShared);
    }
};

FLOW_MAIN(TstFlowDemoLooks)
#include "tst_flow_demo_looks.moc"
