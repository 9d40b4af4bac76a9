#include "core/i18n/s.h"

#include <QTest>

// A page reads dozens of texts each time it builds: an accessor is one hash lookup.
class BenchMessageCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessorInChinese()
    {
        S::load(QStringLiteral("zh"), QString(), QStringLiteral("CN"));
        QString text;
        QBENCHMARK
        {
            text = S::common_confirm();
        }
        QCOMPARE(text, QStringLiteral("确定"));
    }

    void englishOnlyKeyInChinese() // a miss in the current table, then the default
    {
        S::load(QStringLiteral("zh"));
        QString text;
        QBENCHMARK
        {
            text = S::title_book_detail();
        }
        QCOMPARE(text, QStringLiteral("账本设置"));
    }
};

QTEST_GUILESS_MAIN(BenchMessageCatalogue)
#include "bench_message_catalogue.moc"
