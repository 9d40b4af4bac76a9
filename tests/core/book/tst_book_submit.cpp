// The book form's rules without widgets: the request it sends, the name check, the start day
// it opens with and shows, and what a saved book changes (stored row, current book, events).
#include "book_fixtures.h"
#include "core/book/book_manager.h"
#include "core/book/book_submit.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/message_catalogue.h"
#include "core/identity/current_user.h"
#include "test_env.h"

#include <QTest>

namespace {
// Wraps a raw period text such as "m10" or "y" in a config without checking it, so rows can also
// pass texts that are not a valid period.
BookConfig config(const QString &range)
{
    BookConfig c;
    c.setRangeValue(range);
    return c;
}

// A null range leaves the book without any config, while an empty one gives it a config whose
// range is "". The two are different inputs for the form, so don't merge the check into isEmpty().
Book bookWithRange(qint64 id, const QString &range)
{
    Book b = testBook(id, QStringLiteral("u1"));
    if (!range.isNull())
        b.config = config(range);
    return b;
}

BookType type(int number)
{
    BookType t;
    t.type = number;
    t.name = QStringLiteral("类型%1").arg(number);
    return t;
}
} // namespace

// The request, name and start day tests call pure rules. The two applySaved tests go through the
// database, BookManager and the event bus, and compare what the listeners from init() wrote into
// events.
class TstBookSubmit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    QStringList events; // "name" or "name:payload"

private Q_SLOTS:
    // Qt Test runs this before each data row as well, so every row starts with its own environment
    // and an empty event list.
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(QStringLiteral("zh"));
        events.clear();
        CurrentUser::setProvider([] { return QStringLiteral("u1"); });
        for (const char *name : {Events::bookRefreshLocal, Events::bookSubmit, Events::bookRangeChanged}) {
            const QString n = QLatin1String(name);
            // n is captured by value because it dies at the end of the loop pass, long before an
            // event arrives.
            eventBus().addListener(n, [this, n](const QVariant &payload) {
                // canConvert alone would also accept types that merely convert to a Book, so the
                // exact type is checked too. A Book is logged by its name, another valid payload
                // by its first list item (1 gives "book_refresh_local:1"), and an event without
                // payload by its bare name.
                if (payload.canConvert<Book>() && payload.userType() == qMetaTypeId<Book>())
                    events << n + u':' + payload.value<Book>().name.value_or(QString());
                else
                    events << (payload.isValid() ? n + u':' + payload.toList().value(0).toString() : n);
            });
        }
    }
    void cleanup()
    {
        // The provider is global, so it is taken back here or it would answer "u1" for whatever
        // runs next.
        CurrentUser::setProvider(nullptr);
        env.reset();
    }

    // The exact request text: keys in the order name, cover, type, bookid, range; the type
    // only for a new book that has one, the id only in edit mode, no range for the calendar
    // month, "y" kept for a yearly book.
    void request_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<int>("type");            // 0: none chosen
        QTest::addColumn<QString>("editedRange"); // null: create mode
        QTest::addColumn<int>("startDay");
        QTest::addColumn<QString>("json");
        const QString plain = QStringLiteral("https://img.example/default.png");
        // Type 0 and day 1 both leave their key out, and a cover equal to the default is still
        // sent. The blanks and the tab are cut by buildRequest itself.
        QTest::newRow("new, trimmed, default cover, no type")
            << "  家庭账本 \t" << plain << 0 << QString() << 1
            << R"({"name":"家庭账本","cover":"https://img.example/default.png"})";
        QTest::newRow("new with a type") << "旅行" << "-" << 2 << QString() << 1
                                         << R"({"name":"旅行","cover":"-","type":2})";
        QTest::newRow("new, day 10") << "旅行" << "-" << 2 << QString() << 10
                                     << R"({"name":"旅行","cover":"-","type":2,"range":"m10"})";
        // Going from "m10" back to day 1 sends no range key at all, neither "m1" nor an empty
        // text.
        QTest::newRow("edit, day 1") << "家" << "-" << 0 << "m10" << 1 << R"({"name":"家","cover":"-","bookid":7})";
        QTest::newRow("edit, day 28") << "家" << "-" << 0 << "" << 28
                                      << R"({"name":"家","cover":"-","bookid":7,"range":"m28"})";
        QTest::newRow("edit never sends a type") << "家" << "-" << 3 << "" << 10
                                                 << R"({"name":"家","cover":"-","bookid":7,"range":"m10"})";
        // -1 is the start day that stands for a whole year; it goes out as "y", never as a number.
        QTest::newRow("edit, yearly book") << "家" << "-" << 0 << "y" << -1
                                           << R"({"name":"家","cover":"-","bookid":7,"range":"y"})";
    }
    void request()
    {
        QFETCH(QString, name);
        QFETCH(QString, cover);
        QFETCH(int, type);
        QFETCH(QString, editedRange);
        QFETCH(int, startDay);
        QFETCH(QString, json);
        std::optional<Book> edited;
        // Null means create mode, so the row's "" still counts as an edit. It then becomes null
        // for bookWithRange, which gives an edited book without config.
        if (!editedRange.isNull())
            edited = bookWithRange(7, editedRange.isEmpty() ? QString() : editedRange);
        // The local variable type hides the helper of the same name, hence the leading ::.
        const std::optional<BookType> chosen = type ? std::optional<BookType>(::type(type)) : std::nullopt;
        const BookForm form = BookSubmit::buildRequest(name, cover, chosen, edited, startDay);
        QCOMPARE(form.toJson().toJsonText(), json);
    }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks only") << "   \t " << "请输入账本名称";
        QTest::newRow("empty") << "" << "请输入账本名称";
        // The limit is inclusive: 20 passes and 21 is the first length refused. A null error text
        // means the name is accepted.
        QTest::newRow("20 characters") << QString(20, u'账') << QString();
        QTest::newRow("21 characters") << QString(21, u'账') << "名称不能超过20个字符";
        QTest::newRow("20 characters between blanks") << "  " + QString(20, u'a') + "  " << QString();
    }
    void nameCheck()
    {
        QFETCH(QString, input);
        QFETCH(QString, error);
        // The input is trimmed here, before the call, as nameError is tested on trimmed text. The
        // last row has 24 characters typed and 20 checked.
        QCOMPARE(BookSubmit::nameError(input.trimmed()), error);
    }

    // The start day the form opens with and how its row shows it.
    void startDay_data()
    {
        QTest::addColumn<QString>("range"); // null: no config; "none": no book
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("new book") << "none" << 1 << "01号";
        QTest::newRow("no config") << QString() << 1 << "01号";
        QTest::newRow("calendar month") << "" << 1 << "01号";
        QTest::newRow("day 10") << "m10" << 10 << "10号";
        QTest::newRow("day 28") << "m28" << 28 << "28号";
        // Set on another device or the server: kept, so a save of the name keeps the period.
        QTest::newRow("day 30") << "m30" << 30 << "30号";
        QTest::newRow("day 31") << "m31" << 31 << "31号";
        // 31 is the last day accepted; anything the parser doesn't take, like "m32" or "w3", opens
        // the form on day 1 instead of failing.
        QTest::newRow("day 32: the calendar month") << "m32" << 1 << "01号";
        QTest::newRow("yearly") << "y" << -1 << "全年";
        QTest::newRow("unknown setting") << "w3" << 1 << "01号";
    }
    void startDay()
    {
        QFETCH(QString, range);
        QFETCH(int, day);
        QFETCH(QString, text);
        std::optional<Book> book;
        if (range != u"none")
            book = bookWithRange(7, range);
        QCOMPARE(BookSubmit::initialStartDay(book), day);
        // The text is made from the expected day and not from the result above, so a wrong initial
        // day does not hide or cause a wrong text. Days are padded to two digits: 1 gives "01号".
        QCOMPARE(BookSubmit::startDayText(day), text);
    }

    // After a save: the stored row, the current book and the events, in order.
    void applySaved_data()
    {
        QTest::addColumn<bool>("current");     // the edited book is the current one
        QTest::addColumn<QString>("before");   // its period text before
        QTest::addColumn<int>("startDay");     // what the form saved
        QTest::addColumn<QStringList>("sent"); // events
        QTest::addColumn<QString>("rangeAfter");
        // The order matters: the list refresh comes first, then the submit event with the new
        // name. A changed period adds book.rangechanged, without payload, after both.
        const QStringList refreshAndSubmit{"book_refresh_local:1", "book.submit:新名字"};
        QTest::newRow("current book, new name") << true << "m10" << 10 << refreshAndSubmit << "m10";
        QTest::newRow("current book, new start day")
            << true << "" << 10 << refreshAndSubmit + QStringList{"book.rangechanged"} << "m10";
        QTest::newRow("current book, back to day 1")
            << true << "m10" << 1 << refreshAndSubmit + QStringList{"book.rangechanged"} << "";
        QTest::newRow("current book, yearly kept") << true << "y" << -1 << refreshAndSubmit << "y";
        // The period changes here too, but for a book that is not current just the list refresh
        // goes out.
        QTest::newRow("another book, new start day")
            << false << "" << 10 << QStringList{"book_refresh_local:1"} << "m10";
    }
    void applySaved()
    {
        QFETCH(bool, current);
        QFETCH(QString, before);
        QFETCH(int, startDay);
        QFETCH(QStringList, sent);
        QFETCH(QString, rangeAfter);
        Book edited = bookWithRange(7, before.isEmpty() ? QString() : before);
        edited.cover = QStringLiteral("-");
        // Book 8 is stored as well, so that there is another book to make current when the edited
        // one must not be.
        QVERIFY(BookDao().saveAll({edited, testBook(8, QStringLiteral("u1"))}));
        BookManager::instance().init();
        QVERIFY(BookManager::instance().switchBook(current ? edited : testBook(8, QStringLiteral("u1")), false));
        // Drops whatever the setup above sent, leaving the events of the save alone.
        events.clear();

        Book saved = edited;
        saved.name = QStringLiteral("新名字");
        saved.cover = QStringLiteral("https://img.example/new.png");
        // Day 1 has an empty period text, and the saved book then carries no config instead of one
        // with an empty range.
        if (!BookSubmit::periodText(startDay).isEmpty())
            saved.config = config(BookSubmit::periodText(startDay));
        else
            saved.config.reset();
        const std::optional<Book> updated = BookSubmit::applySaved(saved, edited, startDay);

        QCOMPARE(events, sent);
        QVERIFY(updated);
        QCOMPARE(updated->name, saved.name);
        QCOMPARE(updated->cover, saved.cover);
        // The returned book has a config even for day 1, with range "" and start day 1, whereas
        // the stored row checked below has none in that case.
        QVERIFY(updated->config);
        QCOMPARE(updated->config->range(), rangeAfter);
        QCOMPARE(updated->config->startDay(), startDay);
        const std::optional<Book> stored = BookDao().findById(7);
        QVERIFY(stored);
        QCOMPARE(stored->name, saved.name);
        QCOMPARE(stored->config.has_value(), !rangeAfter.isEmpty());
        const Book &now = *BookManager::instance().currentBook();
        // Saving must not switch books: 7 stays current if it was, otherwise 8 does and keeps its
        // name "book 8".
        QCOMPARE(now.bookid, std::optional<qint64>(current ? 7 : 8));
        QCOMPARE(now.name, current ? saved.name : std::optional<QString>(QStringLiteral("book 8")));
    }

    // A new book is stored, announced for the book list and is not the current book.
    void applySavedNewBook()
    {
        BookManager::instance().init();
        events.clear();
        Book saved = testBook(9, QStringLiteral("u1"), QString(), 1);
        saved.name = QStringLiteral("新账本");
        // Without an edited book the result is empty, while an edit returns the updated book.
        QVERIFY(!BookSubmit::applySaved(saved, std::nullopt, 1));
        QCOMPARE(events, QStringList{"book_refresh_local:1"});
        QVERIFY(BookDao().findById(9));
    }
};

QTEST_MAIN(TstBookSubmit)
#include "tst_book_submit.moc"
