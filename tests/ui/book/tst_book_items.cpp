// The book cards and the member cell as the statistics filters use them: free selection lets a
// hidden book through, the check mark sits at the centre of the right edge, no more button
// without its callback; the member cell's check veil and tap.
#include "book_ui_fixture.h"

#include "ui/book/book_functions.h"
#include "ui/book/book_items.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_buttons.h"

class TstBookItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tapGuard_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("free");
        QTest::addColumn<int>("guard");
        using G = BookUi::TapGuard;
        QTest::newRow("shown") << 1 << false << false << int(G::Allowed);
        QTest::newRow("hidden") << 0 << false << false << int(G::Hidden);
        QTest::newRow("current") << 1 << true << false << int(G::Current);
        QTest::newRow("hidden and current") << 0 << true << false << int(G::Hidden);
        QTest::newRow("hidden, free selection") << 0 << false << true << int(G::Allowed);
        QTest::newRow("current, free selection") << 1 << true << true << int(G::Allowed);
    }
    void tapGuard()
    {
        QFETCH(int, visible);
        QFETCH(bool, current);
        QFETCH(bool, free);
        QFETCH(int, guard);
        const Book book = BookUiWorld::storedBook(4, QStringLiteral("旧账"), visible);
        QCOMPARE(int(BookUi::checkTap(book, current, free)), guard);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("books");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("ipad");
        QTest::addColumn<int>("columns");
        QTest::newRow("none") << 0 << true << false << 1;
        QTest::newRow("one, landscape") << 1 << true << true << 1;
        QTest::newRow("two, portrait") << 2 << false << false << 2;
        QTest::newRow("two, landscape") << 2 << true << false << 3;
        QTest::newRow("two, iPad portrait") << 2 << false << true << 3;
    }
    void gridColumns()
    {
        QFETCH(int, books);
        QFETCH(bool, landscape);
        QFETCH(bool, ipad);
        QFETCH(int, columns);
        QCOMPARE(BookUi::gridColumns(books, landscape, ipad), columns);
    }

    // A card of the statistics filter: a hidden book can be chosen, the check mark is centred
    // on the right edge, and there is no more button.
    void filterCard()
    {
        UiFixture ui;
        QList<qint64> tapped;
        BookItemWidget card(BookUiWorld::storedBook(4, QStringLiteral("旧账"), 0, 3),
                            {.selected = true,
                             .onTap = [&](const Book &b) { tapped << b.bookid.value_or(0); },
                             .checkAtCenterRight = true,
                             .freeSelection = true});
        card.resize(300, 150);
        card.show();
        QVERIFY(!card.moreButton());
        QVERIFY(card.checkMark());
        QCOMPARE(card.checkMark()->geometry().top(), (150 - card.checkMark()->height()) / 2);
        QCOMPARE(card.checkMark()->geometry().right(), 299);
        QCOMPARE(labelTexts(&card), (QStringList{QStringLiteral("旧账"), QStringLiteral("3")}));
        tap(&card, QPoint(20, 20));
        QCOMPARE(tapped, QList<qint64>{4});
        QVERIFY(ui.env.toasts().texts().isEmpty());
    }

    // The grid card: the check at the bottom right, the more button at the top right calling
    // back with the book; one member shows no member line.
    void gridCard()
    {
        UiFixture ui;
        QList<qint64> more;
        BookItemWidget card(BookUiWorld::storedBook(5, QStringLiteral("日常")),
                            {.selected = true, .onMore = [&](const Book &b) { more << b.bookid.value_or(0); }});
        card.resize(300, 150);
        card.show();
        QCOMPARE(card.checkMark()->geometry().bottom(), 149);
        QCOMPARE(card.moreButton()->geometry().top(), 0);
        QCOMPARE(card.moreButton()->geometry().right(), 299);
        QCOMPARE(card.moreButton()->size(), QSize(48, 48));
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("bookMembers")));
        QVERIFY(!card.coverImage()); // a plain cover has no picture layer
        tap(card.moreButton());
        QCOMPARE(more, QList<qint64>{5});
    }

    // The member cell: the avatar with the check veil when selected, the name, a tap anywhere.
    void memberCell()
    {
        UiFixture ui;
        BookMember member;
        member.id = QStringLiteral("u2");
        member.name = QStringLiteral("Bob");
        int taps = 0;
        BookMemberForChoose selected(member, true, [&] { ++taps; });
        selected.show();
        QVERIFY(selected.findChild<QWidget *>(QStringLiteral("memberSelectedVeil")));
        QCOMPARE(selected.avatar()->size(), QSize(64, 64));
        tap(&selected);
        QCOMPARE(taps, 1);
        BookMemberForChoose plain(member, false, {});
        QVERIFY(!plain.findChild<QWidget *>(QStringLiteral("memberSelectedVeil")));
    }
};

QTEST_MAIN(TstBookItems)
#include "tst_book_items.moc"
