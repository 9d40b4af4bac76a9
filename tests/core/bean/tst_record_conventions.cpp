/*
 * Pins down the shared JSON rules that records rest on, from the bottom up: how a JsonMap orders
 * its keys and writes its values, how JSON text or objects become maps, and how single values,
 * whole records and lists of records are read. The tests are mostly table driven: Qt Test runs a
 * function ending in _data first, then the function of the same name once per row. In the expected
 * columns "-" stands for no value without an error and "error" for a read error, so the two kinds
 * of empty result stay apart. KeyValue serves as the sample record.
 */
#include "core/bean/ibean.h"
#include "core/bean/key_value.h"
#include "record_test_util.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace RecordTest;

class TstRecordConventions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The keys go in as id, b, a, list, which is not sorted order, so a map that sorted its keys
    // would fail the text comparison. The nested map has z before a for the same reason, and
    // checks that an invalid QVariant is written as null, both directly and inside a list.
    void jsonMapKeepsInsertionOrder()
    {
        JsonMap inner{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QVariant()}};
        JsonMap m;
        // This id is above 2^53, so a detour through a double would turn it into
        // 123456789012345680. The text check and the toInteger() check below both need the exact
        // digits.
        m.insert(QStringLiteral("id"), qint64(123456789012345678));
        m.insert(QStringLiteral("b"), QStringLiteral("x"));
        m.insert(QStringLiteral("a"), inner);
        m.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("t"), QVariant::fromValue(inner)});
        m.insert(QStringLiteral("b"), QStringLiteral("y")); // replaced in place
        QCOMPARE(m.toJsonText(), QStringLiteral(R"({"id":123456789012345678,"b":"y","a":{"z":1,"a":null},)"
                                                R"("list":[1,"t",{"z":1,"a":null}]})"));
        QCOMPARE(m.keys(), QStringList({"id", "b", "a", "list"}));
        QVERIFY(m.remove(QStringLiteral("b")));
        QVERIFY(!m.contains(QStringLiteral("b")));
        QCOMPARE(m.toJsonObject().value(QStringLiteral("id")).toInteger(), 123456789012345678);
        // An empty text stays a text in a table row (a null QString would bind as NULL).
        m.insert(QStringLiteral("e"), QString());
        QVERIFY(!m.value(QStringLiteral("e")).toString().isNull());
    }

    // Pairs a value with the exact JSON text expected for it. An invalid QVariant is written as
    // null, but a QVariant holding a null QString still counts as text and is written as an empty
    // string.
    void jsonMapScalars_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("null") << QVariant() << "null";
        QTest::newRow("null QString") << QVariant(QString()) << "\"\"";
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "\"\"";
        QTest::newRow("bool") << QVariant(true) << "true";
        QTest::newRow("whole double") << QVariant(12.0) << "12";
        // The sum is not exactly 0.3 in binary. All 17 digits are needed for the text to read back
        // to the same double; a shorter "0.3" would be another number.
        QTest::newRow("double") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative") << QVariant(-1.0) << "-1";
        // JSON has no way to write NaN or infinity, so both are expected as null.
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "null";
        QTest::newRow("inf") << QVariant(std::numeric_limits<double>::infinity()) << "null";
        QTest::newRow("escapes") << QVariant(QStringLiteral("a\"b\\c\n\t\x01中")) << "\"a\\\"b\\\\c\\n\\t\\u0001中\"";
        QTest::newRow("string list") << QVariant(QStringList{"k1", "k2"}) << "[\"k1\",\"k2\"]";
        QTest::newRow("qt json array") << QVariant(QJsonArray{1, "a"}) << "[1,\"a\"]";
    }
    // Rows expected as null are not read back, because that text no longer tells whether it came
    // from a missing value, NaN or infinity.
    void jsonMapScalars()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, json);
        QCOMPARE(JsonMap::valueToJsonText(value), json);
        // Qt's own reader takes the text back to the same value.
        if (json != QLatin1String("null"))
            QCOMPARE(parseValue(json), JsonMap::toJsonValue(value));
    }

    void stringToMap_data()
    {
        QTest::addColumn<QJsonValue>("input");
        QTest::addColumn<QString>("expected"); // JSON of the map; "-" none; "error" read error
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "-";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "-";
        // The text "null" counts as no map without an error, just like a JSON null, while the
        // empty text further down is a read error.
        QTest::newRow("text null") << QJsonValue(QStringLiteral("null")) << "-";
        QTest::newRow("object text") << QJsonValue(QStringLiteral(R"({"a":1})")) << R"({"a":1})";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << R"({"a":1})";
        QTest::newRow("empty object text") << QJsonValue(QStringLiteral("{}")) << "{}";
        // From here on the input is present but is no object, either as text that parses to
        // something else or not at all, or as a JSON value of another kind. These must be
        // reported, not passed off as an absent map.
        QTest::newRow("list text") << QJsonValue(QStringLiteral("[1]")) << "error";
        QTest::newRow("invalid text") << QJsonValue(QStringLiteral("{")) << "error";
        QTest::newRow("empty text") << QJsonValue(QStringLiteral("")) << "error";
        QTest::newRow("number text") << QJsonValue(QStringLiteral("12")) << "error";
        QTest::newRow("number") << QJsonValue(12) << "error";
        QTest::newRow("bool") << QJsonValue(true) << "error";
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << "error";
    }
    void stringToMap()
    {
        QFETCH(QJsonValue, input);
        QFETCH(QString, expected);
        ReadError error;
        const auto map = string_to_map(input, &error);
        // Rows marked "-" and "error" both give no map, so this check of the error is what
        // separates them.
        QCOMPARE(error.isSet(), expected == QLatin1String("error"));
        if (expected == QLatin1String("-") || error) {
            QVERIFY(!map);
        } else {
            QVERIFY(map);
            // Compared as parsed objects, so the order of the keys plays no part here.
            QCOMPARE(*map, parseObject(expected));
        }
    }

    // The second argument chooses the form: false gives a JsonMap inside the QVariant, true gives
    // its JSON text. An empty optional becomes an invalid QVariant in the first form but the
    // four-letter text null in the second, which string_to_map takes back as no map.
    void convertToJson()
    {
        const std::optional<KeyValue> none;
        QVERIFY(!convert_to_json(none, false).isValid());
        QCOMPARE(convert_to_json(none, true), QVariant(QStringLiteral("null")));

        const std::optional<KeyValue> kv = KeyValue(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(convert_to_json(kv, false).value<JsonMap>(), kv->toJson());
        const QString text = convert_to_json(kv, true).toString();
        QCOMPARE(text, QStringLiteral(R"({"key":"k","value":"v"})"));
        QCOMPARE(*string_to_map(text), kv->toJson().toJsonObject());
    }

    // The integer and amount rules every reader shares.
    void valueReaders_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("acceptText");
        QTest::addColumn<QString>("integer"); // "-" none, "error"
        QTest::addColumn<QString>("amount");
        QTest::newRow("null") << "null" << false << "-"
                              << "-";
        QTest::newRow("integer") << "12" << false << "12"
                                 << "12";
        QTest::newRow("whole double") << "12.0" << false << "12"
                                      << "12";
        QTest::newRow("fraction") << "12.5" << false << "error"
                                  << "12.5";
        // Read as an integer the digits stay exact. Read as an amount the number becomes a double,
        // and doubles of this size lie 16 apart, so the nearest one is written as
        // 123456789012345680.
        QTest::newRow("18 digits") << "123456789012345678" << false << "123456789012345678"
                                   << "123456789012345680";
        // The same text "12" is an error here and the number 12 in the next row; only the
        // acceptText flag differs.
        QTest::newRow("number as text, rejected") << "\"12\"" << false << "error"
                                                  << "error";
        QTest::newRow("number as text, accepted") << "\"12\"" << true << "12"
                                                  << "12";
        QTest::newRow("18-digit text") << "\"123456789012345678\"" << true << "123456789012345678"
                                       << "123456789012345680";
        QTest::newRow("fraction text") << "\"7.25\"" << true << "error"
                                       << "7.25";
        QTest::newRow("word text") << "\"abc\"" << true << "error"
                                   << "error";
        QTest::newRow("nan text") << "\"nan\"" << true << "error"
                                  << "error";
        // Accepting text widens the rule for strings alone: a bool, a list and an object stay
        // errors although the flag is set.
        QTest::newRow("bool") << "true" << true << "error"
                              << "error";
        QTest::newRow("list") << "[1]" << true << "error"
                              << "error";
        QTest::newRow("object") << "{}" << true << "error"
                                << "error";
        // A signed 64-bit integer ends near 9.2e18, so 1e30 must be an error as an integer, while
        // a double holds it as an amount.
        QTest::newRow("beyond 64 bits") << "1e30" << false << "error"
                                        << "1e+30";
    }
    void valueReaders()
    {
        QFETCH(QString, json);
        QFETCH(bool, acceptText);
        QFETCH(QString, integer);
        QFETCH(QString, amount);
        const QJsonValue v = parseValue(json);

        // Each reader gets its own ReadError because the outcomes can differ for one value: 12.5
        // fails as an integer and passes as an amount.
        ReadError intError;
        const auto i = JsonValues::toInt64(v, acceptText, QStringLiteral("x"), intError);
        QCOMPARE(intError.isSet(), integer == QLatin1String("error"));
        // For an "error" row the expected text becomes "-", so the test also demands that a failed
        // read returns no value.
        QCOMPARE(i ? QString::number(*i) : QStringLiteral("-"), intError ? QStringLiteral("-") : integer);

        ReadError doubleError;
        const auto d = JsonValues::toDouble(v, acceptText, QStringLiteral("x"), doubleError);
        QCOMPARE(doubleError.isSet(), amount == QLatin1String("error"));
        QCOMPARE(d ? JsonMap::valueToJsonText(*d) : QStringLiteral("-"), doubleError ? QStringLiteral("-") : amount);
    }

    // Keys a, c and d read well, d being an object given as JSON text. Key b is a list where an
    // integer is wanted, and e is broken JSON text.
    void readerCollectsTheFirstErrorAndGivesNoRecord()
    {
        JsonReader r(parseObject("{\"a\":\"x\",\"b\":[],\"c\":{\"k\":1},\"d\":\"{\\\"k\\\":2}\",\"e\":\"{\"}"), "Rec");
        QCOMPARE(r.text(QStringLiteral("a")), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(r.object(QStringLiteral("c"))->value(QStringLiteral("k")).toInt(), 1);
        QCOMPARE(r.object(QStringLiteral("d"))->value(QStringLiteral("k")).toInt(), 2);
        QVERIFY(!r.failed());
        QVERIFY(!r.int32(QStringLiteral("b")));
        // This second failure must not replace the first: the message checked next still speaks of
        // "b".
        QVERIFY(!r.object(QStringLiteral("e")));
        QCOMPARE(r.error().message(), QStringLiteral("Rec \"b\" must be an integer, not a list"));
        ReadError error;
        // The 1 stands in for a finished record. Once a read has failed, finish() must hold it
        // back and hand the first error to the caller.
        QCOMPARE(r.finish(1, &error), std::nullopt);
        QCOMPARE(error.message(), QStringLiteral("Rec \"b\" must be an integer, not a list"));
    }

    void recordListsDropEmptyItemsAndFailOnErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("keys"); // {"error"} for a read error
        // A null gives an empty list rather than no list, as the test dereferences the result for
        // this row.
        QTest::newRow("null") << "null" << QStringList();
        // The third item is a record given as JSON text.
        QTest::newRow("items") << "[{\"key\":\"a\"},{\"value\":\"x\"},\"{\\\"key\\\":\\\"b\\\"}\",null]"
                               << QStringList{"a", "b"};
        // One bad item fails the whole list, though the first item is readable. Compare the row
        // above, where an item without a key and a null are merely dropped, leaving a and b.
        QTest::newRow("bad item") << R"([{"key":"a"},{"key":5}])" << QStringList{"error"};
        QTest::newRow("item of another kind") << R"([{"key":"a"},3])" << QStringList{"error"};
        QTest::newRow("not a list") << R"({"key":"a"})" << QStringList{"error"};
    }
    void recordListsDropEmptyItemsAndFailOnErrors()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, keys);
        ReadError error;
        const auto list = readRecordList<KeyValue>(parseValue(json), &error);
        if (keys == QStringList{"error"}) {
            QVERIFY(error);
            QVERIFY(!list);
            return;
        }
        QVERIFY2(!error, qPrintable(error.message()));
        QStringList got;
        for (const auto &kv : *list)
            got << *kv.key;
        QCOMPARE(got, keys);
    }

    // What makes a record is that the key is present, not that it has a value: {"key":null} gives
    // a record, while an object with a value alone, or an empty one, gives none and no error.
    void keyValue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written"); // "-" none, "error"
        // A missing value is written out as null, so the written form has both keys.
        QTest::newRow("key only") << R"({"key":"a"})"
                                  << R"({"key":"a","value":null})";
        QTest::newRow("null key") << R"({"key":null,"value":"v"})"
                                  << R"({"key":null,"value":"v"})";
        QTest::newRow("value only") << R"({"value":"x"})"
                                    << "-";
        QTest::newRow("empty") << "{}"
                               << "-";
        QTest::newRow("list value") << R"({"key":"a","value":[1]})"
                                    << "error";
        QTest::newRow("number key") << R"({"key":1})"
                                    << "error";
    }
    void keyValue()
    {
        QFETCH(QString, json);
        QFETCH(QString, written);
        ReadError error;
        const auto kv = KeyValue::fromJson(parseObject(json), &error);
        QCOMPARE(error.isSet(), written == QLatin1String("error"));
        QCOMPARE(kv ? kv->toJson().toJsonText() : QStringLiteral("-"), error ? QStringLiteral("-") : written);
        if (kv) {
            // With a null key the id must be an invalid QVariant, not one holding an empty text.
            QCOMPARE(kv->getId(), kv->key ? QVariant(*kv->key) : QVariant());
            // A table row of the map reads back to the same row.
            QCOMPARE(KeyValue::fromJson(kv->toDbJson().toJsonObject()), kv);
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class. The guiless main creates a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstRecordConventions)
#include "tst_record_conventions.moc"
