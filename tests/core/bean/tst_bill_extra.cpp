/*
 * Feeds small JSON texts to BillExtra and checks what it reads, what it writes back and what its
 * refund queries then answer. Each table function fills rows that the test function of the same
 * name fetches one at a time, so a new case normally needs just a new row. Rows expecting a
 * failure carry the word "error" in place of a result. The image and loose number tests call the
 * static parsing helpers directly, while newExtra() looks at an object that was never read from
 * JSON.
 */
#include "core/bean/bill_extra.h"
#include "record_test_util.h"

#include <QTest>

using namespace RecordTest;

class TstBillExtra : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reading and writing, with the refund queries of what was read.
    void readAndWrite_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written"); // "error" for a read error
        QTest::addColumn<double>("refundTotal");
        QTest::addColumn<QString>("refundIds");
        QTest::addColumn<int>("refundCount");

        // Reading an empty object still writes four keys: absent baoxiaoed and baoxiaotime become
        // null, baoxiaov becomes -1 and transfee 0. The optional keys refund, refundid, refundsid,
        // flag and curr stay out.
        QTest::newRow("empty") << "{}"
                               << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0}" << 0.0 << "" << 0;
        // When both forms are present the pair decides alone: the total is 3, not 3 + 1.5, and the
        // map is not written back. The id given as text '12' comes back as a number.
        QTest::newRow("single pair wins over the map")
            << "{'refundid':'12','refundv':3,'refund':{'5':1.5}}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0,'refundid':12,'refundv':3}" << 3.0
            << "12" << 1;
        QTest::newRow("refund map") << "{'refund':{'5':1.5,'6':2}}"
                                    << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0,"
                                       "'refund':{'5':1.5,'6':2}}"
                                    << 3.5 << "5,6" << 2;
        QTest::newRow("refund amounts as text") << "{'refund':{'5':'1.5'}}"
                                                << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,"
                                                   "'transfee':0,'refund':{'5':1.5}}"
                                                << 1.5 << "5" << 1;
        // Keys are compared as numbers, so '05' and '5' are both id 5. The amount 1 is kept and 2
        // is dropped, not added, which gives a total of 1 and a count of 1.
        QTest::newRow("same id twice: the first stays")
            << "{'refund':{'05':1,'5':2}}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0,'refund':{'5':1}}" << 1.0 << "5" << 1;
        // A pair counts only with an amount: with refundv 0 the id 12 is neither reported nor
        // written back.
        QTest::newRow("pair without amount")
            << "{'refundid':12,'refundv':0}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0}" << 0.0 << "" << 0;
        QTest::newRow("pair without refundv key") << "{'refundid':12}"
                                                  << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,"
                                                     "'transfee':0}"
                                                  << 0.0 << "" << 0;
        QTest::newRow("empty refund map")
            << "{'refund':{}}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0}" << 0.0 << "" << 0;
        // A negative baoxiaov is normalised on the way through, so -3 is written as -1. A null
        // transfee ends up as 0, the same as an absent one.
        QTest::newRow("reimbursement state, negative amount")
            << "{'baoxiaoed':1,'baoxiaotime':1700000000,'baoxiaov':-3,'transfee':null}"
            << "{'baoxiaoed':1,'baoxiaotime':1700000000,'baoxiaov':-1,'transfee':0}" << 0.0 << "" << 0;
        // refundsid is separate from the bill's own refunds: 77 is kept and written, yet the
        // refund count stays 0.
        QTest::newRow("fee as text, flags, refunded spending")
            << "{'transfee':'2.5','flag':3,'refundsid':'77'}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':2.5,'refundsid':77,'flag':3}" << 0.0 << ""
            << 0;
        QTest::newRow("zero flag and refundsid are not written")
            << "{'flag':0,'refundsid':0}"
            << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0}" << 0.0 << "" << 0;
        // Inside curr, numeric text such as '12.5' becomes a number, the missing ts and bs are
        // written as null, and the bool given for bv ends up as 0 without an error.
        QTest::newRow("currency part") << "{'curr':{'ss':'USD','sv':'12.5','tv':7,'bv':true}}"
                                       << "{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0,"
                                          "'curr':{'ss':'USD','sv':12.5,'ts':null,'tv':7,'bs':null,'bv':0}}"
                                       << 0.0 << "" << 0;
        // From here on the rows must fail to read. Their last three columns are only fillers,
        // because the test returns before it compares them.
        QTest::newRow("refund list") << "{'refund':[1]}"
                                     << "error" << 0.0 << "" << 0;
        QTest::newRow("refund id as word") << "{'refund':{'x':1}}"
                                           << "error" << 0.0 << "" << 0;
        QTest::newRow("refund amount as word") << "{'refund':{'5':'abc'}}"
                                               << "error" << 0.0 << "" << 0;
        QTest::newRow("refundid as bool") << "{'refundid':true}"
                                          << "error" << 0.0 << "" << 0;
        QTest::newRow("flag as word") << "{'flag':'x'}"
                                      << "error" << 0.0 << "" << 0;
        // baoxiaoed is stricter than refundid or transfee: the number 1 is accepted above, but the
        // text '1' is an error.
        QTest::newRow("baoxiaoed as text") << "{'baoxiaoed':'1'}"
                                           << "error" << 0.0 << "" << 0;
        // One bad value inside curr makes the whole read fail; the part is not just skipped.
        QTest::newRow("currency amount as word") << "{'curr':{'sv':'abc'}}"
                                                 << "error" << 0.0 << "" << 0;
        QTest::newRow("currency code as number") << "{'curr':{'ss':840}}"
                                                 << "error" << 0.0 << "" << 0;
    }
    void readAndWrite()
    {
        QFETCH(QString, json);
        QFETCH(QString, written);
        QFETCH(double, refundTotal);
        QFETCH(QString, refundIds);
        QFETCH(int, refundCount);
        ReadError error;
        const auto extra = BillExtra::fromJson(parseObject(json), &error);
        // A failed read must both return nothing and set the error. The return is needed because
        // the code below dereferences extra.
        if (written == QLatin1String("error")) {
            QVERIFY(!extra);
            QVERIFY(error);
            return;
        }
        QVERIFY2(extra, qPrintable(error.message()));
        // The comparison is made on text, so the order of the keys and the form of the numbers are
        // checked along with the values.
        QCOMPARE(extra->toJson().toJsonText(), jq(written));
        QCOMPARE(extra->getTotalRefundMoney(), refundTotal);
        // The ids are joined in the order they are returned, which makes that order part of the
        // expectation.
        QStringList ids;
        for (qint64 id : extra->getRefundBillIds())
            ids << QString::number(id);
        QCOMPARE(ids.join(u','), refundIds);
        QCOMPARE(extra->getRefundCount(), refundCount);
        QCOMPARE(extra->hasRefunded(), refundCount > 0);
    }

    void newExtra()
    {
        // A default object differs from one read from "{}": here baoxiaotime is 0 and transfee
        // null, while the read one has null and 0.
        const BillExtra e;
        QCOMPARE(e.toJson().toJsonText(), jq("{'baoxiaoed':null,'baoxiaotime':0,'baoxiaov':-1,'transfee':null}"));
        QVERIFY(!e.hasRefunded());
        BillExtra flagged;
        // 3 is 1 + 2, so both flags are set at once. The value 2 further down has bit 1 clear and
        // must no longer match FLAG_NOT_COUNT.
        flagged.flag = 3;
        QVERIFY(flagged.isHasFlag(BillExtra::FLAG_NOT_COUNT));
        QVERIFY(flagged.isHasFlag(BillExtra::FLAG_NOT_BUDGET));
        flagged.flag = 2;
        QVERIFY(!flagged.isHasFlag(BillExtra::FLAG_NOT_COUNT));
    }

    void images_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("images"); // {"<none>"} for no list
        // Only a missing key gives no list at all. Null, unparsable text and values of the wrong
        // type give an empty list, and no row reports an error.
        QTest::newRow("absent") << "{}" << QStringList{"<none>"};
        QTest::newRow("null") << "{'images':null}" << QStringList();
        QTest::newRow("list") << "{'images':['a','b']}" << QStringList{"a", "b"};
        // A string that itself holds a JSON list is parsed again and yields the same elements as a
        // real list.
        QTest::newRow("text of a list") << "{'images':'[\\'a\\',\\'b\\']'}" << QStringList{"a", "b"};
        QTest::newRow("text null") << "{'images':'null'}" << QStringList();
        QTest::newRow("invalid text") << "{'images':'[a'}" << QStringList();
        QTest::newRow("number") << "{'images':5}" << QStringList();
        QTest::newRow("object") << "{'images':{'a':1}}" << QStringList();
        // Six elements go in and five come out: null is dropped, numbers turn into text, and
        // nested objects and lists become compact JSON text.
        QTest::newRow("odd elements") << "{'images':['a',5,null,1.5,{'k':1},[2]]}"
                                      << QStringList{"a", "5", "1.5", "{\"k\":1}", "[2]"};
    }
    void images()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, images);
        const auto read = BillExtra::parseJsonImages(parseObject(json));
        // The marker list stands in for a missing result, so that it cannot be confused with an
        // empty list.
        QCOMPARE(read.value_or(QStringList{"<none>"}), images);
    }

    void looseNumbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("asInt"); // "-" none, "error"
        QTest::addColumn<QString>("asDouble");
        // Null is no error in either reading, but the integer one returns nothing while the double
        // one returns 0.
        QTest::newRow("null") << "null"
                              << "-"
                              << "0";
        QTest::newRow("integer") << "12"
                                 << "12"
                                 << "12";
        QTest::newRow("text integer") << "'12'"
                                      << "12"
                                      << "12";
        // The integer reading keeps all 18 digits. A double is exact only up to about 9 * 10^15
        // for whole numbers, so there the last digits round from 678 to 680.
        QTest::newRow("18-digit text") << "'123456789012345678'"
                                       << "123456789012345678"
                                       << "123456789012345680";
        // The integer reading refuses a fraction instead of cutting it to 2.
        QTest::newRow("text fraction") << "'2.5'"
                                       << "error"
                                       << "2.5";
        QTest::newRow("word") << "'abc'"
                              << "error"
                              << "error";
        QTest::newRow("bool") << "true"
                              << "error"
                              << "error";
    }
    void looseNumbers()
    {
        QFETCH(QString, json);
        QFETCH(QString, asInt);
        QFETCH(QString, asDouble);
        const QJsonValue v = parseValue(json);
        // Each reading gets its own error object, so a failure as integer, as with '2.5', cannot
        // colour the result of the double reading.
        ReadError intError;
        const auto i = BillExtra::parseJsonAsInt(v, intError);
        QCOMPARE(intError ? QStringLiteral("error") : (i ? QString::number(*i) : QStringLiteral("-")), asInt);
        ReadError doubleError;
        const double d = BillExtra::parseJsonAsDouble(v, doubleError);
        QCOMPARE(doubleError ? QStringLiteral("error") : JsonMap::valueToJsonText(d), asDouble);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(TstBillExtra)
#include "tst_bill_extra.moc"
