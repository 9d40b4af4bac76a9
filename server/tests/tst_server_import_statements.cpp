// import/* with statement files: QIF (every account kind, splits, transfers, both date orders)
// and OFX (1.x SGML, 2.x XML) read into pending packs, each compared with the bills expected;
// the encodings they may come in; truncated and hostile files; the date order question; bills
// that look stored already; two-level categories made on keeping.

#include "base/ids.h"
#include "controllers/import_statements.h"
#include "raw_client.h"
#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QTest>

#include <functional>

using namespace TestData;

namespace {
// The codec is asked for by name because GB18030 has no value in QStringConverter::Encoding.
// Whether Qt finds it depends on how Qt was built; without it the encoder is invalid, and the rows
// that use this helper get no usable input.
QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// GBK also holds traditional characters, which the rows of Taiwanese bank names need. Like gb18030
// above, it rests on Qt knowing the codec by name.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// The text in UTF-16 of that byte order, with its byte-order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding order)
{
    // Without WriteBom an encoder of a fixed byte order writes no mark, and a file without one is
    // refused: see the row "qif utf-16 without a mark" in badFiles_data.
    QStringEncoder encoder(order, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Latin-1 and Windows-1252 agree from U+00A0 to U+00FF only, and toLatin1 cannot write what lies
// past U+00FF. A character such as the euro sign (byte 0x80 in Windows-1252) therefore has to be
// appended as a raw byte by the caller.
QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

// A pack's bills as one line each: type, amount, local time, category (parent first), the two
// accounts, remark, and "dup" where the bill looks stored already.
QStringList shown(const QJsonArray &bills)
{
    QStringList out;
    for (const QJsonValue &v : bills) {
        const QJsonObject b = v.toObject();
        QString category = b.value(QStringLiteral("cate")).toString();
        // A bill without a parent category shows the bare name, so "Salary" is a top-level
        // category and "Housing:Rent" a child. The joining colon is also the one QIF paths use, so
        // the text does not tell where a path of three names was divided.
        if (!b.value(QStringLiteral("pcate")).toString().isEmpty())
            category = b.value(QStringLiteral("pcate")).toString() + u':' + category;
        // The time is written in the machine's local zone, so an expected "00:00" means local
        // midnight and holds in whatever zone the tests run. Seven fields are always written,
        // empty ones included: a bill with no more than type, amount and time ends in four bars,
        // as in "0|1.00|2024-12-31 00:00||||".
        QStringList parts{QString::number(b.value(QStringLiteral("type")).toInt()),
                          QString::number(b.value(QStringLiteral("money")).toDouble(), 'f', 2),
                          QDateTime::fromSecsSinceEpoch(b.value(QStringLiteral("time")).toInteger())
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                          category,
                          b.value(QStringLiteral("a1")).toString(),
                          b.value(QStringLiteral("a2")).toString(),
                          b.value(QStringLiteral("remark")).toString()};
        // QJsonValue::toBool gives true for a JSON true alone, not for the number 1, so the stored
        // pack has to carry a boolean here. The preview in the reply carries a number instead,
        // which duplicatesAreLeftOutUnlessKept reads with toInt.
        if (b.value(QStringLiteral("dup")).toBool())
            parts << QStringLiteral("dup");
        out << parts.join(u'|');
    }
    return out;
}

// Three records that differ in how dates, amounts and categories are written. The 31 in the first
// date fits month first only, and this settles 01/06/2025 as 6 January. U repeats the amount of T
// and must not add to it; the "/Work" after the category, the number and the cleared mark are
// dropped. The last record has no payee, so its remark is the memo alone.
const QByteArray kBankQif = "!Account\nNChecking\nTBank\n^\n"
                            "!Type:Bank\n"
                            "D12/31'24\nT-1,234.50\nPRent & Co\nMDecember\nLHousing:Rent\nN101\nCX\n^\n"
                            "D1/ 5/25\nU2,000.00\nT2,000.00\nPEmployer\nLSalary\n^\n"
                            "D01/06/2025\nT-3.20\nMCoffee\nLFood:Drinks:Coffee/Work\n^\n";

QByteArray ofxSgml(const QByteArray &transactions, const QByteArray &account = "000123455555")
{
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
           "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
           "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20250110</SONRS>"
           "</SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>USD\r\n"
           "<BANKACCTFROM><BANKID>121000248<ACCTID>" +
           account +
           "<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n<BANKTRANLIST><DTSTART>20250101<DTEND>20250110\r\n" + transactions +
           "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20250110</LEDGERBAL></STMTRS></STMTTRNRS>"
           "</BANKMSGSRSV1>\r\n</OFX>\r\n";
}

// One transaction of a statement. Its values go in as they are, without escaping or conversion, so
// a row can pass entities, raw bytes or a malformed date. TRNTYPE is OTHER throughout, which
// leaves the sign of the amount to tell spending from income.
QByteArray sgmlTransaction(const QByteArray &date, const QByteArray &amount, const QByteArray &fitid,
                           const QByteArray &name, const QByteArray &memo = QByteArray())
{
    QByteArray out = "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>" + date + "\r\n<TRNAMT>" + amount + "\r\n<FITID>" + fitid +
                     "\r\n<NAME>" + name + "\r\n";
    // Without a memo the tag is left out altogether, so such rows show a transaction that has no
    // MEMO element rather than an empty one.
    if (!memo.isEmpty())
        out += "<MEMO>" + memo + "\r\n";
    return out + "</STMTTRN>\r\n";
}

// An investment statement: a cash line (given), a purchase and a dividend, and the holdings.
QByteArray ofxInvestment(const QByteArray &cashLines)
{
    // The purchase and the dividend are the two records that "invest_count" reports; the holding
    // at the end is not counted. With no cash lines the INVBANKTRAN element stays but holds no
    // transaction, which gives the file without bills used in badFiles_data. The account X12345678
    // is known by its last digits, 5678.
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n<OFX>\r\n"
           "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<INVSTMTRS><DTASOF>20250331<CURDEF>USD\r\n"
           "<INVACCTFROM><BROKERID>broker.example<ACCTID>X12345678</INVACCTFROM>\r\n"
           "<INVTRANLIST><DTSTART>20250301<DTEND>20250331\r\n"
           "<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20250302</INVTRAN><SECID><UNIQUEID>000000001"
           "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>20<TOTAL>-200<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY>"
           "<BUYTYPE>BUY</BUYSTOCK>\r\n"
           "<INCOME><INVTRAN><FITID>D1<DTTRADE>20250315</INVTRAN><SECID><UNIQUEID>000000001<UNIQUEIDTYPE>CUSIP"
           "</SECID><INCOMETYPE>DIV<TOTAL>4.5<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INCOME>\r\n"
           "<INVBANKTRAN>" +
           cashLines +
           "<SUBACCTFUND>CASH</INVBANKTRAN>\r\n</INVTRANLIST>\r\n"
           "<INVPOSLIST><POSSTOCK><INVPOS><SECID><UNIQUEID>000000001<UNIQUEIDTYPE>CUSIP</SECID><HELDINACCT>CASH"
           "<POSTYPE>LONG<UNITS>10<UNITPRICE>21<MKTVAL>210<DTPRICEASOF>20250331</INVPOS></POSSTOCK></INVPOSLIST>"
           "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\r\n</OFX>\r\n";
}

// A credit card statement in XML. The encoding is only named in the declaration, nothing is
// converted: the body must already be in it, while the markup around it is plain ASCII. The card
// number ends in 6789, the digits in the name of the account that files() adds, so these bills
// find that account.
QByteArray ofxXml(const QByteArray &encoding, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\" standalone=\"no\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" "
           "OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1</TRNUID>"
           "<CCSTMTRS><CURDEF>CNY</CURDEF><CCACCTFROM><ACCTID>6225880112346789</ACCTID></CCACCTFROM>"
           "<BANKTRANLIST><DTSTART>20250101</DTSTART><DTEND>20250131</DTEND>" +
           body + "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";
}
} // namespace

// Drives the import calls against a server of the test's own. A test uploads and submits a file,
// reads the pending pack back from the database, and where it matters confirms or deletes the pack
// and counts what is left. Most tests are tables: the _data function lists files and expected
// results, and the function of the same name runs once per row.
class TstServerImportStatements : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Registered anew by init, so the id and the login belong to the current fixture and must not
    // be kept from one row to the next.
    TestUser ann;

    // Uploads the bytes and submits what the upload returned, so each call goes through both
    // steps. The number pt names the format, 3 for QIF and 4 for OFX as in the list that sources()
    // checks, and the file name follows it. The reply is handed back unchecked, because some
    // callers expect a refusal.
    TestReply submit(const QByteArray &data, int pt, const ServerFixture::Fields &more = {})
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id},
                                     {QStringLiteral("bookid"), QStringLiteral("-1")},
                                     {QStringLiteral("v"), uploadImportFile(*f, ann, data)},
                                     {QStringLiteral("pt"), QString::number(pt)},
                                     {QStringLiteral("filename"), pt == 3 ? QStringLiteral("a.qif") : QStringLiteral("a.ofx")}};
        // The extra fields are appended, not merged: a name already in the list above would be
        // sent twice. Callers pass other names only, such as assetid, dateorder, spendcate and
        // incomecate.
        fields += more;
        return f->call(QStringLiteral("import/submitfile"), fields, ann);
    }
    // Turns a pending pack into stored bills. Bills marked as duplicates are left out unless keep
    // gives their number within the pack, as "2" does for the second bill.
    TestReply confirm(qint64 pack, const QString &keep = QString())
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id},
                                     {QStringLiteral("v"), QStringLiteral("1")},
                                     {QStringLiteral("did"), QString::number(pack)}};
        // The test is for null, not for empty: by default no keep field is sent at all, whereas an
        // empty but non-null string would be sent as an empty field.
        if (!keep.isNull())
            fields.append({QStringLiteral("keep"), keep});
        return f->call(QStringLiteral("import/confirmresult"), fields, ann);
    }
    // Gives an empty object when the reply has no pack, in which case its id reads as 0 and the
    // counts as 0. A test that could be misled by this checks the reply's code first.
    static QJsonObject packOf(const TestReply &reply) { return reply.data.value(QStringLiteral("pack")).toObject(); }
    // The bills the pending pack holds, as `shown` writes them.
    QStringList pending(qint64 pack)
    {
        // Read from the table rather than from the reply, so the comparison covers what was really
        // stored for confirming. If there is no such pack the text is empty and so is the list.
        const QString data = f->db().value(QStringLiteral("SELECT data FROM import_packs WHERE id=?"), {pack}).toString();
        return shown(QJsonDocument::fromJson(data.toUtf8()).array());
    }
    // Puts an account straight into the table, without a call to the server. The name is what
    // matters to the tests: an OFX account is matched by the last four digits found in it. The id
    // is returned so that it can be sent as assetid or used in a stored bill.
    qint64 addAccount(const QString &name)
    {
        const qint64 id = Ids::newRecordId(f->db(), "assets", "id", 1);
        f->db().exec(QStringLiteral("INSERT INTO assets (id, userid, name, money, type, stype, createtime) "
                                    "VALUES (?, ?, ?, 0, 1, 11, 0)"),
                     {id, ann.id, name});
        return id;
    }
    // The first value of the query as a number, and 0 where there is no row. It also serves to
    // read a single column, such as the count stored with a pack.
    int count(const QString &sql, const QVariantList &values = {}) { return f->db().value(sql, values).toInt(); }

private Q_SLOTS:
    // QTest calls this before every test function and before every row of a table. Accounts, packs
    // and remembered bank ids of one row therefore never reach the next, and a check such as "no
    // pack was made" can count the whole table.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
    }
    // Called after a failed row too. The old fixture is thus gone before init builds the next; the
    // assignment there would otherwise construct the new one while the old one still existed.
    void cleanup() { f.reset(); }

    // The ids in this list are the values the other tests send as pt, so the order and the numbers
    // are both checked. Only the start of each name is compared, which leaves the rest of the
    // wording free.
    void sources()
    {
        const TestReply reply = f->call(QStringLiteral("import/platforms"), {{QStringLiteral("uid"), ann.id}}, ann);
        QStringList names;
        for (const QJsonValue &s : reply.data.value(QStringLiteral("list")).toArray())
            names << QString::number(s.toObject().value(QStringLiteral("id")).toInt()) + u' ' +
                         s.toObject().value(QStringLiteral("name")).toString();
        // Checked first because a failed QCOMPARE leaves the function, and the two lines below
        // index the list without looking at its size.
        QCOMPARE(names.size(), 4);
        QVERIFY(names[2].startsWith(QStringLiteral("3 QIF")));
        QVERIFY(names[3].startsWith(QStringLiteral("4 OFX")));
    }

    // Each file is read into a pending pack whose bills are compared one by one.
    void files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("pt");
        // Extra fields for submit. QTest runs this function before init, when there is no fixture
        // and so no account id to write here; "@chosen" and "@other" mark the places where files()
        // puts the ids of the accounts it adds.
        QTest::addColumn<ServerFixture::Fields>("fields");
        QTest::addColumn<QStringList>("bills");
        // What the pack counts as left out ("opening_count", "invest_count", "zero_count"; 0 unless named).
        QTest::addColumn<QJsonObject>("leftOut");
        const ServerFixture::Fields none;

        QTest::newRow("qif bank: payee and memo, two levels, U beside T, deeper path joined")
            << kBankQif << 3 << none
            << QStringList{QStringLiteral("0|1234.50|2024-12-31 00:00|Housing:Rent|Checking||Rent & Co December"),
                           QStringLiteral("1|2000.00|2025-01-05 00:00|Salary|Checking||Employer"),
                           QStringLiteral("0|3.20|2025-01-06 00:00|Food:Drinks:Coffee|Checking||Coffee")}
            << QJsonObject();
        // The sign of the amount decides the type whatever the kind of account: the -800 of a
        // liability is spending, the +100 of an asset is income. Each account block changes the
        // account for the records that follow it.
        QTest::newRow("qif every account kind")
            << QByteArray(
                   "!Account\nNWallet\nTCash\n^\n!Type:Cash\nD2025-02-01\nT-5\nPBus\n^\n"
                   "!Account\nNVisa\nTCCard\n^\n!Type:CCard\nD2025-02-02\nT-60.5\nPShop\n^\n"
                   "!Account\nNHouse\nTOth A\n^\n!Type:Oth A\nD2025-02-03\nT100\nPRevaluation\n^\n"
                   "!Account\nNMortgage\nTOth L\n^\n!Type:Oth L\nD2025-02-04\nT-800\nPInterest\nLBank:Interest\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("0|5.00|2025-02-01 00:00||Wallet||Bus"),
                           QStringLiteral("0|60.50|2025-02-02 00:00||Visa||Shop"),
                           QStringLiteral("1|100.00|2025-02-03 00:00||House||Revaluation"),
                           QStringLiteral("0|800.00|2025-02-04 00:00|Bank:Interest|Mortgage||Interest")}
            << QJsonObject();
        // The parts are -100, -30 and -20, which make up the -150 of the record, and the total
        // itself gives no bill. The line with its own memo reads "Supermarket Fruit", the one
        // without takes the record's "Weekly". Brackets around a category mean an account, so the
        // last part becomes a transfer to Savings.
        QTest::newRow("qif splits: one bill a line, a transfer among them, the record's memo where a line has none")
            << QByteArray(
                   "!Account\nNChecking\n^\n!Type:Bank\nD03/15/2025\nT-150.00\nPSupermarket\nMWeekly\nL--Split--\n"
                   "SFood:Groceries\nEFruit\n$-100.00\nSHousehold\n$-30.00\nS[Savings]\nESet aside\n$-20.00\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("0|100.00|2025-03-15 00:00|Food:Groceries|Checking||Supermarket Fruit"),
                           QStringLiteral("0|30.00|2025-03-15 00:00|Household|Checking||Supermarket Weekly"),
                           QStringLiteral("2|20.00|2025-03-15 00:00||Checking|Savings|Supermarket Set aside")}
            << QJsonObject();
        // Checking sends 200 twice on one day, but Savings shows it once. That one entry is the
        // other side of one of the two transfers, and must not swallow both, so two bills of 200
        // remain. The 50 is met first on the receiving side, as +50 from Checking, and still comes
        // out as Checking to Savings. The first record names its own account and is counted as an
        // opening balance.
        QTest::newRow("qif transfers written in both accounts are one bill; the opening balance is none")
            << QByteArray(
                   "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNSavings\nTBank\n^\n!Clear:AutoSwitch\n"
                   "!Account\nNChecking\n^\n!Type:Bank\nD2025-04-01\nT500\nPOpening Balance\nL[Checking]\n^\n"
                   "D2025-04-02\nT-200\nPTo savings\nL[Savings]\n^\nD2025-04-02\nT-200\nPTo savings\nL[Savings]\n^\n"
                   "!Account\nNSavings\n^\n!Type:Bank\nD2025-04-02\nT200\nPTo savings\nL[Checking]\n^\n"
                   "D2025-04-03\nT50\nPBack\nL[Checking]\n^\n"
                   "!Account\nNChecking\n^\n!Type:Bank\nD2025-04-03\nT-50\nPBack\nL[Savings]\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("2|200.00|2025-04-02 00:00||Checking|Savings|To savings"),
                           QStringLiteral("2|200.00|2025-04-02 00:00||Checking|Savings|To savings"),
                           QStringLiteral("2|50.00|2025-04-03 00:00||Checking|Savings|Back")}
            << QJsonObject{{"opening_count", 1}};
        // The 31 in the first date fits day first only, and so 01.02.2025 becomes 1 February. The
        // ISO date names its parts in a fixed order and is not touched by that choice.
        QTest::newRow("qif dotted dates, day first, beside ISO")
            << QByteArray("!Type:Bank\nD31.12.2024\nT-1\n^\nD01.02.2025\nT-2\n^\nD2024-12-30\nT-4\n^\n") << 3 << none
            << QStringList{QStringLiteral("0|1.00|2024-12-31 00:00||||"), QStringLiteral("0|2.00|2025-02-01 00:00||||"),
                           QStringLiteral("0|4.00|2024-12-30 00:00||||")}
            << QJsonObject();
        // After an apostrophe 24 is 2024 and a lone 5 is 2005; after a slash 99 is 1999. With the
        // 25 of kBankQif read as 2025, a two-digit year after a slash can fall in either century.
        // The blank in "1/ 5" pads a one-digit day.
        QTest::newRow("qif two-digit years after an apostrophe and a slash")
            << QByteArray("!Type:Bank\nD12/31'24\nT-2\n^\nD1/ 5/99\nT-3\n^\nD2/ 1'5\nT-5\n^\n") << 3 << none
            << QStringList{QStringLiteral("0|2.00|2024-12-31 00:00||||"), QStringLiteral("0|3.00|1999-01-05 00:00||||"),
                           QStringLiteral("0|5.00|2005-02-01 00:00||||")}
            << QJsonObject();
        // None of the first two numbers goes past 12, so both orders fit. The dateorder field has
        // to settle it: 03/04 is 4 March with "md" and 3 April with "dm". Without the field the
        // server asks instead of making a pack, as theDateOrderIsAsked shows.
        const QByteArray ambiguous = "!Type:Bank\nD03/04/2025\nT-1\n^\nD05/04/2025\nT-2\n^\n";
        QTest::newRow("qif month first, as asked")
            << ambiguous << 3 << ServerFixture::Fields{{QStringLiteral("dateorder"), QStringLiteral("md")}}
            << QStringList{QStringLiteral("0|1.00|2025-03-04 00:00||||"), QStringLiteral("0|2.00|2025-05-04 00:00||||")}
            << QJsonObject();
        QTest::newRow("qif day first, as asked")
            << ambiguous << 3 << ServerFixture::Fields{{QStringLiteral("dateorder"), QStringLiteral("dm")}}
            << QStringList{QStringLiteral("0|1.00|2025-04-03 00:00||||"), QStringLiteral("0|2.00|2025-04-05 00:00||||")}
            << QJsonObject();
        // One date is enough to settle the whole file: 25/04 can only be day first, so 03/04
        // before it is read as 3 April and nothing is asked.
        QTest::newRow("qif day first, as a date past the 12th says")
            << QByteArray("!Type:Bank\nD03/04/2025\nT-1\n^\nD25/04/2025\nT-2\n^\n") << 3 << none
            << QStringList{QStringLiteral("0|1.00|2025-04-03 00:00||||"), QStringLiteral("0|2.00|2025-04-25 00:00||||")}
            << QJsonObject();
        // The chosen account stands in the first place of both bills. The other side of the
        // transfer keeps the name from the file, although no account called Savings exists yet.
        QTest::newRow("qif without an account: the one chosen on the page")
            << QByteArray("!Type:Bank\nD2025-01-02\nT-9.99\nPBook\n^\nD2025-01-03\nT-10\nL[Savings]\n^\n") << 3
            << ServerFixture::Fields{{QStringLiteral("assetid"), QStringLiteral("@chosen")}}
            << QStringList{QStringLiteral("0|9.99|2025-01-02 00:00||招商银行 6789||Book"),
                           QStringLiteral("2|10.00|2025-01-03 00:00||招商银行 6789|Savings|")}
            << QJsonObject();
        // The three bytes of the mark come before the "!" of the first header and have to be taken
        // off, or the file would not begin as a QIF file does.
        QTest::newRow("qif utf-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") +
                   QStringLiteral("!Type:Cash\nD2025-01-02\nT-12\nP早餐\nL餐饮:早餐\n^\n").toUtf8()
            << 3 << none << QStringList{QStringLiteral("0|12.00|2025-01-02 00:00|餐饮:早餐|||早餐")} << QJsonObject();
        // Neither a mark nor a declaration tells the encoding here, as QIF has no place for one;
        // it has to be found from the bytes themselves.
        QTest::newRow("qif gb18030")
            << gb18030(
                   QStringLiteral("!Account\nN工商银行\n^\n!Type:Bank\nD2025-01-02\nT-35.5\nP超市购物\nL日用品\n^\n"))
            << 3 << none << QStringList{QStringLiteral("0|35.50|2025-01-02 00:00|日用品|工商银行||超市购物")}
            << QJsonObject();
        // The byte E9 (é) before a space is valid neither in UTF-8 nor in GB18030, which leaves
        // Windows-1252. The second record tells that apart from Latin-1: 0x80 is the euro sign in
        // the former and a control character in the latter.
        QTest::newRow("qif windows-1252")
            << latin1(QStringLiteral("!Type:Bank\nD2025-01-02\nT-4.5\nPCaf\u00e9 M\u00fcller\nM\u00e0 emporter\n^\n")) +
                   QByteArray("!Type:Bank\nD2025-01-03\nT-1\nP\x80uro\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("0|4.50|2025-01-02 00:00||||Caf\u00e9 M\u00fcller \u00e0 emporter"),
                           QStringLiteral("0|1.00|2025-01-03 00:00||||\u20acuro")}
            << QJsonObject();

        // The zone in brackets is not applied: 12:00 in the file is 12:00 in the bill, with no
        // shift from EST to local time. No account of the user ends in 5555, and none was chosen,
        // so the bills get a name made from those digits.
        QTest::newRow("ofx 1.x sgml: name and memo, entities, the time of day, an unknown account's digits")
            << ofxSgml(sgmlTransaction("20250103120000.000[-5:EST]", "-42.10", "T1", "GROCER &amp; SONS", "Card 1234") +
                       sgmlTransaction("20250105", "1500.00", "T2", "PAYROLL") +
                       sgmlTransaction("20250106", "-0.99", "T3", "Caf\xe9"))
            << 4 << none
            << QStringList{QStringLiteral("0|42.10|2025-01-03 12:00||尾号5555||GROCER & SONS Card 1234"),
                           QStringLiteral("1|1500.00|2025-01-05 00:00||尾号5555||PAYROLL"),
                           QStringLiteral("0|0.99|2025-01-06 00:00||尾号5555||Caf\u00e9")}
            << QJsonObject();
        // OFX transactions carry no category, so the two default fields supply one by type:
        // spendcate for the -88, incomecate for the +20. The second memo equals its name and is
        // written once. A date with a time keeps it, 083000 becoming 08:30.
        QTest::newRow("ofx 2.x xml credit card, gb18030 as it says, matched by its last digits, default categories")
            << ofxXml("GB18030",
                      gb18030(QStringLiteral("<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20250110083000</DTPOSTED>"
                                             "<TRNAMT>-88.00</TRNAMT><FITID>X1</FITID><NAME>美团外卖</NAME></STMTTRN>"
                                             "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20250111</DTPOSTED>"
                                             "<TRNAMT>20.00</TRNAMT><FITID>X2</FITID><NAME>退款</NAME>"
                                             "<MEMO>退款</MEMO></STMTTRN>")))
            << 4
            << ServerFixture::Fields{{QStringLiteral("spendcate"), QStringLiteral("餐饮")},
                                     {QStringLiteral("incomecate"), QStringLiteral("其他收入")}}
            << QStringList{QStringLiteral("0|88.00|2025-01-10 08:30|餐饮|招商银行 6789||美团外卖"),
                           QStringLiteral("1|20.00|2025-01-11 00:00|其他收入|招商银行 6789||退款")}
            << QJsonObject();
        // The digits 6789 in the file win over the account sent as assetid, which serves only
        // statements that match no account. The transaction has no TRNTYPE and is read all the
        // same.
        QTest::newRow("ofx 2.x xml utf-8, the account of its last digits before the one chosen on the page")
            << ofxXml("UTF-8", QStringLiteral("<STMTTRN><DTPOSTED>20250110</DTPOSTED><TRNAMT>-1</TRNAMT>"
                                              "<FITID>Y1</FITID><NAME>地铁</NAME></STMTTRN>")
                                   .toUtf8())
            << 4 << ServerFixture::Fields{{QStringLiteral("assetid"), QStringLiteral("@other")}}
            << QStringList{QStringLiteral("0|1.00|2025-01-10 00:00||招商银行 6789||地铁")} << QJsonObject();

        // Files as other programs and banks write them.
        const QByteArray openingOnly =
            "!Type:Bank\nD2025-05-01\nT5,762.36\nPOpening Balance\nL[Compte courant]\n^\n"
            "D2025-05-02\nT-20\nPBoulangerie\n^\nD2025-05-03\nT-100\nPTo savings\nL[Epargne]\n^\n";
        // The opening balance is a transfer to the account itself, so its bracketed name tells
        // which account the file is about. It goes to the bills that follow, while the 5,762.36 is
        // only counted.
        QTest::newRow("qif without an account block: the opening balance names the account, and is no bill")
            << openingOnly << 3 << none
            << QStringList{QStringLiteral("0|20.00|2025-05-02 00:00||Compte courant||Boulangerie"),
                           QStringLiteral("2|100.00|2025-05-03 00:00||Compte courant|Epargne|To savings")}
            << QJsonObject{{"opening_count", 1}};
        // The chosen account takes precedence over the name in the opening balance. The record
        // added here is an opening balance of zero, spelt with a small b: it counts under
        // "opening_count" and not under "zero_count", which is expected to stay 0.
        QTest::newRow("qif without an account block, one chosen: the opening balance is no bill")
            << openingOnly + "!Type:CCard\nD2025-05-04\nT0\nPopening balance\nL[招商银行 6789]\n^\n"
            << 3 << ServerFixture::Fields{{QStringLiteral("assetid"), QStringLiteral("@chosen")}}
            << QStringList{QStringLiteral("0|20.00|2025-05-02 00:00||招商银行 6789||Boulangerie"),
                           QStringLiteral("2|100.00|2025-05-03 00:00||招商银行 6789|Epargne|To savings")}
            << QJsonObject{{"opening_count", 2}};
        // With no "!Type" line, the T of the account block says how the records after it are read.
        // N changes its meaning at the "^": in the block it is the account's name, in a record the
        // cheque number. The Brokerage record has an amount but still gives no bill, as its
        // account is of the type Invst.
        QTest::newRow("qif records right after an account's block: of its type, a bank's without one")
            << QByteArray("!Account\nNWallet\nTCash\n^\nD2025-06-01\nT-8\nPNoodles\n^\n"
                          "!Account\nNSavings\n^\nD2025-06-02\nN101\nT50\nPInterest\n^\nD2025-06-03\nT-5\nPFee\n^\n"
                          "!Account\nNBrokerage\nTInvst\n^\nD2025-06-04\nNBuy\nYACME\nQ5\nT-50\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("0|8.00|2025-06-01 00:00||Wallet||Noodles"),
                           QStringLiteral("1|50.00|2025-06-02 00:00||Savings||Interest"),
                           QStringLiteral("0|5.00|2025-06-03 00:00||Savings||Fee")}
            << QJsonObject{{"invest_count", 1}};
        // The third record moves 100 to Checking, yet it is not turned into a transfer: whatever
        // an investment account holds is counted only. The bank records after it are read as
        // usual, so the state must end with the next account block.
        QTest::newRow("qif an investment account's records are counted, not read")
            << QByteArray("!Account\nNBrokerage\nTInvst\n^\n!Type:Invst\nD2025-07-01\nNBuy\nYACME\nI10\nQ5\nT50\n^\n"
                          "D2025-07-02\nNDiv\nYACME\nT3.2\n^\nD2025-07-02\nNXOut\nT100\nL[Checking]\n$100\n^\n"
                          "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2025-07-03\nT-9\nPLunch\n^\n")
            << 3 << none << QStringList{QStringLiteral("0|9.00|2025-07-03 00:00||Checking||Lunch")}
            << QJsonObject{{"invest_count", 3}};
        // The year comes first in all three, which fixes the order of month and day, so no
        // question about the order arises even though every number is 12 or less.
        QTest::newRow("qif dates of eight digits and with apostrophes")
            << QByteArray("!Type:Bank\nD20250105\nT-1\n^\nD2025'01'06\nT-2\n^\nD2025'1'7\nT-3\n^\n") << 3 << none
            << QStringList{QStringLiteral("0|1.00|2025-01-05 00:00||||"), QStringLiteral("0|2.00|2025-01-06 00:00||||"),
                           QStringLiteral("0|3.00|2025-01-07 00:00||||")}
            << QJsonObject();
        QTest::newRow("qif a comment and a blank line before the first header")
            << QByteArray("# Exported by a household ledger\n\n!Type:Bank\nD2025-01-07\nT-3\nPBakery\n^\n") << 3 << none
            << QStringList{QStringLiteral("0|3.00|2025-01-07 00:00||||Bakery")} << QJsonObject();
        // The date inside the split lines does not start a new record or move the parts after it:
        // both stay on 8 January, and -6 and -4 make up the record's -10.
        QTest::newRow("qif a second date among the split lines keeps the first")
            << QByteArray("!Type:Bank\nD2025-01-08\nT-10\nPMarket\nSFood\n$-6\nD2025-01-09\nSHousehold\n$-4\n^\n") << 3
            << none
            << QStringList{QStringLiteral("0|6.00|2025-01-08 00:00|Food|||Market"),
                           QStringLiteral("0|4.00|2025-01-08 00:00|Household|||Market")}
            << QJsonObject();
        // Counted once for the record of 0.00 and once for the split line of 0, hence 2. The other
        // line of that split still gives its bill of 7.
        QTest::newRow("qif lines of no amount are left out and counted")
            << QByteArray("!Type:Bank\nD2025-01-10\nT0.00\nPFee waived\n^\nD2025-01-11\nT-5\nPBus\n^\n"
                          "D2025-01-12\nT-7\nPShop\nSFood\n$-7\nSDiscount\n$0\n^\n")
            << 3 << none
            << QStringList{QStringLiteral("0|5.00|2025-01-11 00:00||||Bus"),
                           QStringLiteral("0|7.00|2025-01-12 00:00|Food|||Shop")}
            << QJsonObject{{"zero_count", 2}};
        QTest::newRow("qif utf-16 little-endian with a byte-order mark")
            << utf16(QStringLiteral("!Type:Cash\nD2025-01-02\nT-12\nP早餐\nL餐饮:早餐\n^\n"), QStringConverter::Utf16LE)
            << 3 << none << QStringList{QStringLiteral("0|12.00|2025-01-02 00:00|餐饮:早餐|||早餐")} << QJsonObject();
        // The blank inside the category is part of the name and is kept, and only a colon would
        // divide it.
        QTest::newRow("qif gbk of traditional characters")
            << gbk(QStringLiteral(
                   "!Account\nN臺灣銀行\n^\n!Type:Bank\nD2025-01-02\nT-35.5\nP櫃員機提款\nL轉帳 國泰\n^\n"))
            << 3 << none << QStringList{QStringLiteral("0|35.50|2025-01-02 00:00|轉帳 國泰|臺灣銀行||櫃員機提款")}
            << QJsonObject();

        // The first account ends in 6789 and finds the added account. The second ends in 4321,
        // which none of the user's accounts has, so it falls back on the one chosen. Together with
        // the first OFX row this gives the order: matching digits, then the account chosen, then a
        // name made from the digits.
        QTest::newRow("ofx several statements: each by its last digits, else the account chosen")
            << ofxSgml(sgmlTransaction("20250201", "-10", "M1", "Rent"), "000111106789")
                   .replace(
                       QByteArray("</BANKMSGSRSV1>"),
                       QByteArray("<STMTTRNRS><TRNUID>2<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>000111104321"
                                  "<ACCTTYPE>SAVINGS</BANKACCTFROM><BANKTRANLIST>" +
                                  sgmlTransaction("20250202", "5", "M2", "Interest") +
                                  "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"))
            << 4 << ServerFixture::Fields{{QStringLiteral("assetid"), QStringLiteral("@other")}}
            << QStringList{QStringLiteral("0|10.00|2025-02-01 00:00||招商银行 6789||Rent"),
                           QStringLiteral("1|5.00|2025-02-02 00:00||现金||Interest")}
            << QJsonObject();
        // The deposit is an ordinary STMTTRN inside INVBANKTRAN and becomes a bill; the purchase
        // and the dividend are the 2 that are left out.
        QTest::newRow("ofx investment statement: its cash lines under its account, its trades counted")
            << ofxInvestment(sgmlTransaction("20250301", "1000.00", "I1", "Deposit")) << 4 << none
            << QStringList{QStringLiteral("1|1000.00|2025-03-01 00:00||尾号5678||Deposit")}
            << QJsonObject{{"invest_count", 2}};
        // When one text begins with the other, the longer is kept: the memo in R1, the name in R2.
        // Capitals do not matter for this, and in R3 the memo's spelling is the one kept. Texts
        // that have nothing in common, as in R4, are joined by a blank.
        QTest::newRow("ofx the memo that repeats the name or cuts it short")
            << ofxSgml(sgmlTransaction("20250103", "-1", "R1", "GREEN LEAF GROCERY",
                                       "GREEN LEAF GROCERY #112 SPRINGFIELD") +
                       sgmlTransaction("20250104", "-2", "R2", "CITY PARKING GARAGE NORTH", "CITY PARKING") +
                       sgmlTransaction("20250105", "-3", "R3", "Metro card", "METRO CARD TOP-UP") +
                       sgmlTransaction("20250106", "-4", "R4", "BOOKSHOP", "Gift for Ann"))
            << 4 << none
            << QStringList{QStringLiteral("0|1.00|2025-01-03 00:00||尾号5555||GREEN LEAF GROCERY #112 SPRINGFIELD"),
                           QStringLiteral("0|2.00|2025-01-04 00:00||尾号5555||CITY PARKING GARAGE NORTH"),
                           QStringLiteral("0|3.00|2025-01-05 00:00||尾号5555||METRO CARD TOP-UP"),
                           QStringLiteral("0|4.00|2025-01-06 00:00||尾号5555||BOOKSHOP Gift for Ann")}
            << QJsonObject();
        // The -0.001 is not zero as written but is zero to the cent, so it is left out with the
        // 0.00; that makes 2.
        QTest::newRow("ofx lines of no amount are left out and counted")
            << ofxSgml(sgmlTransaction("20250103", "0.00", "Z1", "Card check") +
                       sgmlTransaction("20250104", "-6", "Z2", "Taxi") +
                       sgmlTransaction("20250105", "-0.001", "Z3", "Rounding"))
            << 4 << none << QStringList{QStringLiteral("0|6.00|2025-01-04 00:00||尾号5555||Taxi")}
            << QJsonObject{{"zero_count", 2}};
        // The whole file is encoded here, markup included, so the body is first given as UTF-8 and
        // the finished text then turned into UTF-16. The mark comes before the declaration, which
        // could not be read without knowing the byte order.
        QTest::newRow("ofx utf-16 big-endian with a byte-order mark")
            << utf16(
                   QString::fromUtf8(ofxXml("UTF-16", QStringLiteral("<STMTTRN><DTPOSTED>20250110</DTPOSTED><TRNAMT>-2"
                                                                     "</TRNAMT><FITID>W1</FITID><NAME>公交</NAME>"
                                                                     "</STMTTRN>")
                                                          .toUtf8())),
                   QStringConverter::Utf16BE)
            << 4 << none << QStringList{QStringLiteral("0|2.00|2025-01-10 00:00||招商银行 6789||公交")}
            << QJsonObject();
        // Only the CHARSET line changes; ENCODING still says USASCII. The bytes of the name have
        // to be read by the code page the header gives, not by the 1252 of the other rows.
        QTest::newRow("ofx CHARSET 936 honoured")
            << ofxSgml(gbk(QStringLiteral("<STMTTRN><DTPOSTED>20250107<TRNAMT>-9<FITID>G1<NAME>1號 A棟</STMTTRN>")))
                   .replace("CHARSET:1252", "CHARSET:936")
            << 4 << none << QStringList{QStringLiteral("0|9.00|2025-01-07 00:00||尾号5555||1號 A棟")} << QJsonObject();
    }
    void files()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, pt);
        QFETCH(ServerFixture::Fields, fields);
        QFETCH(QStringList, bills);
        QFETCH(QJsonObject, leftOut);
        // Both accounts exist for every row, QIF ones included. Only the first has digits in its
        // name, so a statement ending in 6789 finds it, and the second is there to be chosen by a
        // row that wants a different one.
        const qint64 card = addAccount(QStringLiteral("招商银行 6789"));
        const qint64 cash = addAccount(QStringLiteral("现金"));
        // Puts the ids just made in place of the two markers. Other values, such as "md" or a
        // category name, pass through as they are.
        for (auto &field : fields) {
            if (field.second == u"@chosen")
                field.second = QString::number(card);
            else if (field.second == u"@other")
                field.second = QString::number(cash);
        }
        const TestReply read = submit(file, pt, fields);
        // Compared before the code, so that a refused file fails with the server's own message in
        // the output instead of a bare 400.
        QCOMPARE(read.em, QString());
        QCOMPARE(read.ec, 200);
        const QJsonObject pack = packOf(read);
        // The order counts as well: bills are expected in the order the file gives them.
        QCOMPARE(pending(pack.value(QStringLiteral("id")).toInteger()), bills);
        QCOMPARE(pack.value(QStringLiteral("count")).toInt(), bills.size());
        QCOMPARE(pack.value(QStringLiteral("billlist")).toArray().size(), bills.size());
        // A missing key reads as -1, which no row expects, so the pack must name each of the three
        // counts even when it is 0. On the other side a row names only the counts that are not 0,
        // since a key missing there reads as 0.
        for (const char *key : {"opening_count", "invest_count", "zero_count"})
            QVERIFY2(pack.value(QLatin1String(key)).toInt(-1) == leftOut.value(QLatin1String(key)).toInt(), key);
    }

    // Two of the user's accounts end in a statement's last four digits: the one chosen on the
    // page when it is one of them; otherwise the first of them, as for a single match.
    void digitsThatFitTwoAccounts_data()
    {
        QTest::addColumn<QString>("chosen"); // the account chosen on the page; none when empty
        QTest::addColumn<QString>("account");
        // In this name the digits are followed by a closing bracket and so are not its very last
        // characters, yet the account has to count as a match.
        QTest::newRow("the chosen one is one of them")
            << QStringLiteral("工资卡（尾号6789）") << QStringLiteral("工资卡（尾号6789）");
        QTest::newRow("none chosen") << QString() << QStringLiteral("招商银行 6789");
        QTest::newRow("another account chosen") << QStringLiteral("现金") << QStringLiteral("招商银行 6789");
    }
    void digitsThatFitTwoAccounts()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, account);
        // In the order of the user's accounts (their sort numbers).
        QHash<QString, qint64> ids;
        for (const QString &name :
             {QStringLiteral("招商银行 6789"), QStringLiteral("工资卡（尾号6789）"), QStringLiteral("现金")}) {
            ids.insert(name, addAccount(name));
            // The size is taken after the insert, so the accounts get the sort numbers 1, 2 and 3
            // in the order of the list. That makes 招商银行 6789 the first of the two that match.
            f->db().exec(QStringLiteral("UPDATE assets SET sort=? WHERE id=?"), {ids.size(), ids.value(name)});
        }
        ServerFixture::Fields fields;
        // With none chosen the field is not sent at all, rather than sent empty.
        if (!chosen.isEmpty())
            fields.append({QStringLiteral("assetid"), QString::number(ids.value(chosen))});
        const TestReply read =
            submit(ofxSgml(sgmlTransaction("20250201", "-10", "M1", "Rent"), "000111106789"), 4, fields);
        QCOMPARE(read.ec, 200);
        QCOMPARE(pending(packOf(read).value(QStringLiteral("id")).toInteger()),
                 QStringList{QStringLiteral("0|10.00|2025-02-01 00:00||") + account + QStringLiteral("||Rent")});
    }

    // Each file here is refused as a whole with one message, compared to the letter. Good records
    // before the bad one do not help: there is no partial import, and badFiles() checks that no
    // pack remains.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("pt");
        QTest::addColumn<QString>("em");
        const QString incomplete = QStringLiteral("文件不完整，可能在下载或复制时被截断，请重新导出后再导入");
        const QString encoding =
            QStringLiteral("无法识别文件的编码，请将文件以 UTF-8、GB18030 或 Windows-1252 编码保存后再导入");
        const QString notQif = QStringLiteral("该文件不是 QIF 格式的文件，请确认导入来源");
        const QString notOfx = QStringLiteral("该文件不是 OFX 格式的文件，请确认导入来源");
        const QString tooMany = QStringLiteral("一个文件最多导入 20000 条账单");
        // The last record has a date and an amount but no "^". It might be "T-12" or the start of
        // "T-12.50", so it cannot be taken as it stands.
        QTest::newRow("qif cut in its last record") << QByteArray("!Type:Bank\nD2025-01-02\nT-1\n^\nD2025-01-03\nT-12") << 3
                                                    << incomplete;
        QTest::newRow("qif a csv") << QByteArray("date,amount\n2025-01-02,3\n") << 3 << notQif;
        // This is proper QIF, a list of categories, so the message says that no bills were found
        // and not that the format is wrong.
        QTest::newRow("qif without bills") << QByteArray("!Type:Cat\nNFood\nE\n^\n") << 3
                                           << QStringLiteral("文件中没有找到账单");
        // Lines are counted from 1 over the whole file: the header is 1, the first record 2 to 4,
        // and the bad date stands on 5.
        QTest::newRow("qif bad date") << QByteArray("!Type:Bank\nD2025-01-02\nT-1\n^\nD13/13/2025\nT-1\n^\n") << 3
                                      << QStringLiteral("第 5 行的日期无法识别");
        // With no date line to point at, the message gives the line where the record begins. The
        // row without an amount does the same.
        QTest::newRow("qif no date") << QByteArray("!Type:Bank\nT-1\n^\n") << 3 << QStringLiteral("第 2 行的日期无法识别");
        QTest::newRow("qif dates of both orders") << QByteArray("!Type:Bank\nD13/01/2025\nT-1\n^\nD01/13/2025\nT-1\n^\n")
                                                  << 3 << QStringLiteral("第 2 行的日期无法识别");
        // The amount is not taken as a number with an exponent; 1e400 would in any case be past
        // the range of a double.
        QTest::newRow("qif bad amount") << QByteArray("!Type:Bank\nD2025-01-02\nT1e400\n^\n") << 3
                                        << QStringLiteral("第 3 行的金额无法识别");
        QTest::newRow("qif no amount") << QByteArray("!Type:Bank\nD2025-01-02\nPx\n^\n") << 3
                                       << QStringLiteral("第 2 行的金额无法识别");
        QTest::newRow("qif split without amount") << QByteArray("!Type:Bank\nD2025-01-02\nT-1\nSFood\n^\n") << 3
                                                  << QStringLiteral("第 4 行的金额无法识别");
        // The length is given because the literal contains zero bytes, at which QByteArray would
        // otherwise stop. Seven bytes are the mark, two whole characters and the first half of a
        // third, so this counts as a cut file and not as an unknown encoding.
        QTest::newRow("qif utf-16 cut inside a character") << QByteArray("\xFF\xFE!\0T\0y", 7) << 3 << incomplete;
        // When everything left out came from an investment account, the message gives their
        // number, so the user learns why nothing was found. Lines of no amount, in the next row,
        // get the plain message instead.
        QTest::newRow("qif an investment account only")
            << QByteArray("!Account\nNBrokerage\nTInvst\n^\n!Type:Invst\nD2025-07-01\nNBuy\nYACME\nT50\n^\n"
                          "D2025-07-02\nNDiv\nYACME\nT3.2\n^\n")
            << 3 << QStringLiteral("投资账户的 2 条记录未导入");
        QTest::newRow("qif lines of no amount only")
            << QByteArray("!Type:Bank\nD2025-01-02\nT0\n^\n") << 3 << QStringLiteral("文件中没有找到账单");
        QTest::newRow("qif utf-16 without a mark") << QByteArray("!\0T\0y\0p\0e\0", 10) << 3 << encoding;
        QTest::newRow("qif binary") << QByteArray("!Type:Bank\n\x01\x02\x03\n") << 3 << encoding;
        // Windows-1252 has no character for 0x81 or 0x8D. Nor can the bytes be GB18030, where 0x81
        // needs a second byte that a space cannot be, nor UTF-8, where neither can begin a
        // character.
        QTest::newRow("qif bytes no code page has") << QByteArray("!Type:Bank\nD2025-01-02\nT-1\nP\x81 \x8D\n^\n") << 3
                                                    << encoding;
        // One more than the 20000 allowed, to test the limit at its edge.
        QTest::newRow("qif too many records")
            << QByteArray("!Type:Bank\n") + QByteArray("D2025-01-02\nT-1\n^\n").repeated(20001) << 3 << tooMany;
        // A single record, so the limit has to count the bills its split lines would make and not
        // the records.
        QTest::newRow("qif too many split lines")
            << QByteArray("!Type:Bank\nD2025-01-02\nT-1\n") + QByteArray("SFood\n$-1\n").repeated(20001) + "^\n" << 3
            << tooMany;

        const QByteArray whole = ofxSgml(sgmlTransaction("20250103", "-1", "T1", "A"));
        // Ends in "<TRN", in the middle of a tag name.
        QTest::newRow("ofx cut inside a tag") << whole.left(whole.indexOf("<TRNAMT") + 4) << 4 << incomplete;
        // All transactions are whole here and only the final end tag is missing. The file is still
        // refused, as the lack of it shows that something may have been lost after them.
        QTest::newRow("ofx without its end")
            << ofxSgml(sgmlTransaction("20250103", "-1", "T1", "A")).replace("</OFX>", "") << 4 << incomplete;
        // The second transaction opens while the first is still open. Since leaf elements have no
        // end tags in SGML, reading on would mix the values of the two, so the file is taken as
        // damaged.
        QTest::newRow("ofx transaction never closed")
            << ofxSgml(sgmlTransaction("20250103", "-1", "T1", "A").replace("</STMTTRN>", "") +
                       sgmlTransaction("20250104", "-1", "T2", "B"))
            << 4 << incomplete;
        QTest::newRow("ofx a qif") << kBankQif << 4 << notOfx;
        QTest::newRow("ofx without transactions") << ofxSgml(QByteArray()) << 4 << QStringLiteral("文件中没有找到账单");
        QTest::newRow("ofx an investment statement without cash lines")
            << ofxInvestment(QByteArray()) << 4 << QStringLiteral("投资账户的 2 条记录未导入");
        // Seven digits are one short of a date. The line reported is 16, where the transaction
        // opens, and not 18, where the date stands; the bad amount in the next row is reported in
        // the same way.
        QTest::newRow("ofx bad date") << ofxSgml(sgmlTransaction("2025013", "-1", "T1", "A")) << 4
                                      << QStringLiteral("第 16 行的日期无法识别");
        QTest::newRow("ofx bad amount") << ofxSgml(sgmlTransaction("20250103", "NaN", "T1", "A")) << 4
                                        << QStringLiteral("第 16 行的金额无法识别");
        QTest::newRow("ofx too many transactions")
            << ofxSgml(sgmlTransaction("20250103", "-1", "T", "A").repeated(20001)) << 4 << tooMany;
        // Hyphens without a ">" never end the comment. The search for its end has to stop at the
        // end of the file and report it as cut.
        QTest::newRow("ofx comment never closed") << QByteArray("<OFX><!-- ") + QByteArray(1000, '-') << 4 << incomplete;
    }
    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, pt);
        QFETCH(QString, em);
        const TestReply read = submit(file, pt);
        QCOMPARE(read.em, em);
        QCOMPARE(read.ec, 400);
        // A refusal must leave nothing behind. The database is new for this row, so the whole
        // table can be counted.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 0);
    }

    // Hostile files that are still statements: read in one pass, nothing made beyond the bills.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("bills");
        // 200000 elements that are never closed, with one real transaction inside them. A reader
        // that called itself for each level would run out of stack; this one has to find the
        // transaction and accept the open elements around it.
        QTest::newRow("ofx deep nesting") << ofxSgml(QByteArray("<A>").repeated(200000) +
                                                      sgmlTransaction("20250103", "-1", "T1", "A"))
                                          << 4 << 1;
        // One entity is encoded twice, one names character 0, one a code past U+10FFFF, the last
        // valid one, and one is unknown. None of them may make the file fail; what the text
        // becomes is checked in entitiesReadAsWritten.
        QTest::newRow("ofx entities are not expanded")
            << ofxSgml(sgmlTransaction("20250103", "-1", "T1", "&amp;amp;&#0;&#x110000;&bogus;")) << 4 << 1;
        // Five megabytes are within the size limit, so the file is accepted, and it is the remark
        // that has to be shortened, to 200 characters at most.
        QTest::newRow("qif a very long payee") << QByteArray("!Type:Bank\nD2025-01-02\nT-1\nP") +
                                                      QByteArray(5 * 1024 * 1024, 'p') + "\n^\n"
                                               << 3 << 1;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, pt);
        QFETCH(int, bills);
        const TestReply read = submit(file, pt);
        QCOMPARE(read.ec, 200);
        const QJsonArray preview = packOf(read).value(QStringLiteral("billlist")).toArray();
        // Must come before the next line, which takes the first bill without asking whether there
        // is one.
        QCOMPARE(preview.size(), bills);
        QVERIFY(preview[0].toObject().value(QStringLiteral("remark")).toString().size() <= 200);
    }

    // A file past the upload's size (which the upload already refuses) is not read either.
    void sizeIsLimited()
    {
        // The readers are called directly, because through the server the upload would refuse the
        // data first. The text starts with a proper header so that the size is the reason for the
        // refusal, and the few bytes of it carry the total just past 10 MB.
        const QByteArray big = QByteArray("!Type:Bank\nPx") + QByteArray(10 * 1024 * 1024, 'x');
        for (const auto &read : {std::function<void()>([&] { ImportStatements::readQif(big); }),
                                 std::function<void()>([&] { ImportStatements::readOfx("<OFX>" + big); })}) {
            // Stays empty if nothing is thrown, so a reader that accepts the data fails the
            // comparison below.
            QString message;
            try {
                read();
            } catch (const ApiError &error) {
                message = error.em;
            }
            QCOMPARE(message, QStringLiteral("文件不能超过 10 MB"));
        }
    }

    // Decoding happens once: "&amp;amp;" becomes "&amp;" and is not decoded again to "&". A valid
    // number gives its character, here 中, while the character 0 and the unknown name stay in the
    // remark exactly as the file has them.
    void entitiesReadAsWritten()
    {
        const TestReply read = submit(ofxSgml(sgmlTransaction("20250103", "-1", "T1", "&amp;amp;&#0;&#x4E2D;&bogus;")), 4);
        QCOMPARE(packOf(read).value(QStringLiteral("billlist")).toArray()[0].toObject().value(QStringLiteral("remark")).toString(),
                 QStringLiteral("&amp;&#0;中&bogus;"));
    }

    // A file whose dates read both ways: no pack, the first bills of each reading; then the pack
    // of the order chosen.
    void theDateOrderIsAsked()
    {
        // Each date has two different numbers of 12 or less, so each reads as two different days.
        // There are four records, one more than the question shows for each order.
        const QByteArray file = "!Type:Bank\nD03/04/2025\nT-1\nPa\n^\nD05/06/2025\nT-2\nPb\n^\nD07/08/2025\nT-3\n^\n"
                                "D09/10/2025\nT-4\n^\n";
        const TestReply asked = submit(file, 3);
        QCOMPARE(asked.ec, 200);
        const QJsonObject question = packOf(asked);
        // Without an id there is nothing to confirm; the reply has a pack object, but it holds
        // only the question.
        QVERIFY(!question.contains(QStringLiteral("id")));
        QCOMPARE(question.value(QStringLiteral("count")).toInt(), 4);
        const QJsonArray orders = question.value(QStringLiteral("date_orders")).toArray();
        QCOMPARE(orders.size(), 2);
        QStringList read;
        for (const QJsonValue &order : orders) {
            QStringList dates;
            for (const QJsonValue &bill : order.toObject().value(QStringLiteral("billlist")).toArray())
                dates << QDateTime::fromSecsSinceEpoch(bill.toObject().value(QStringLiteral("time")).toInteger())
                             .toString(QStringLiteral("MM-dd"));
            read << order.toObject().value(QStringLiteral("order")).toString() + u' ' + dates.join(u',');
        }
        // The count above is of all 4 bills, while each reading lists the first 3, so 09/10 does
        // not appear. The month-first reading comes first.
        QCOMPARE(read, (QStringList{QStringLiteral("md 03-04,05-06,07-08"), QStringLiteral("dm 04-03,06-05,08-07")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 0);

        // The same bytes are sent again, now with the answer. This works because the question
        // stored nothing, and the file is read from the start in the order chosen.
        const TestReply chosen = submit(file, 3, {{QStringLiteral("dateorder"), QStringLiteral("dm")}});
        QCOMPARE(chosen.ec, 200);
        QVERIFY(packOf(chosen).value(QStringLiteral("id")).toInteger() > 0);
        QCOMPARE(pending(packOf(chosen).value(QStringLiteral("id")).toInteger()).first(),
                 QStringLiteral("0|1.00|2025-04-03 00:00||||a"));
        QCOMPARE(submit(file, 3, {{QStringLiteral("dateorder"), QStringLiteral("ym")}}).ec, 400);
    }

    // A bill with the day, amount and remark of a stored bill of its account, or whose bank id
    // was imported before, is marked and left out unless kept; deleting the import forgets the ids.
    void duplicatesAreLeftOutUnlessKept()
    {
        const qint64 card = addAccount(QStringLiteral("招商银行 6789"));
        // Stored at 13:00, while the statement gives only the day and so midnight. The two must
        // still match, as the day is compared and not the time.
        f->db().exec(QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, createtime, "
                                    "updatetime, assetid, changed_ms) VALUES (1, ?, -1, 0, 'Lunch', 12.5, 0, ?, 0, 0, ?, 0)"),
                     {ann.id, QDateTime(QDate(2025, 1, 3), QTime(13, 0)).toSecsSinceEpoch(), card});
        // Ends in 6789, so the statement belongs to the account added above, the one that has the
        // stored bill.
        const QByteArray number = "9876543216789";
        // F1 fits the stored bill in day, amount and remark. F3 has the same amount and remark two
        // days later, and so is a new bill.
        const QByteArray first = ofxSgml(sgmlTransaction("20250103", "-12.50", "F1", "Lunch") +
                                             sgmlTransaction("20250104", "-7", "F2", "Taxi") +
                                             sgmlTransaction("20250105", "-12.50", "F3", "Lunch"),
                                         number);
        const TestReply read = submit(first, 4);
        QCOMPARE(read.ec, 200);
        QJsonObject pack = packOf(read);
        QCOMPARE(pack.value(QStringLiteral("dup_count")).toInt(), 1);
        // Two, not three: the marked bill is left out of the spending count, which tells what
        // would be kept by default.
        QCOMPARE(pack.value(QStringLiteral("spend_count")).toInt(), 2);
        QStringList marks;
        for (const QJsonValue &b : pack.value(QStringLiteral("billlist")).toArray())
            marks << QString::number(b.toObject().value(QStringLiteral("id")).toInt()) +
                         (b.toObject().value(QStringLiteral("dup")).toInt() == 1 ? QStringLiteral("dup") : QString());
        // Bills are numbered from 1 within their pack. These numbers are what the keep field
        // refers to.
        QCOMPARE(marks, (QStringList{QStringLiteral("1dup"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(confirm(pack.value(QStringLiteral("id")).toInteger()).ec, 200);
        // The stored lunch plus F2 and F3. The pack's own count, checked next, is 2, as it leaves
        // out the bill that was not kept.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")), 3);
        QCOMPARE(count(QStringLiteral("SELECT count FROM import_packs WHERE kept=1")), 2);

        // The next statement overlaps: F2 and F3 were imported; F4 is new. F3 is kept anyway.
        const QByteArray second = ofxSgml(sgmlTransaction("20250104", "-7", "F2", "Taxi") +
                                              sgmlTransaction("20250105", "-12.50", "F3", "Lunch (2)") +
                                              sgmlTransaction("20250106", "-3", "F4", "Bus"),
                                          number);
        const TestReply again = submit(second, 4);
        pack = packOf(again);
        const qint64 packId = pack.value(QStringLiteral("id")).toInteger();
        QCOMPARE(pending(packId),
                 (QStringList{QStringLiteral("0|7.00|2025-01-04 00:00||招商银行 6789||Taxi|dup"),
                              QStringLiteral("0|12.50|2025-01-05 00:00||招商银行 6789||Lunch (2)|dup"),
                              QStringLiteral("0|3.00|2025-01-06 00:00||招商银行 6789||Bus")}));
        // A refused confirmation must leave the pack as it was, since the next line confirms the
        // same one.
        QCOMPARE(confirm(packId, QStringLiteral("x")).ec, 400);
        // Keeps bill 2, the marked F3, besides the unmarked F4. F2 is marked and not named, so it
        // is left out, and the pack stores two bills.
        QCOMPARE(confirm(packId, QStringLiteral("2")).ec, 200);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0 AND packid=?"), {packId}), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0 AND remark='Lunch (2)'")), 1);

        // All left out: nothing kept, and the file may come again.
        const TestReply third = submit(ofxSgml(sgmlTransaction("20250106", "-3", "F4", "Bus"), number), 4);
        QCOMPARE(packOf(third).value(QStringLiteral("dup_count")).toInt(), 1);
        QCOMPARE(confirm(packOf(third).value(QStringLiteral("id")).toInteger()).ec, 200);
        // A pack from which nothing is kept must not stay behind as pending. The number of bills
        // is still 5: three from before and two from the second import.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs WHERE kept=0")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")), 5);

        // The second import deleted, with its bills: its id (F4) is forgotten, the first import's
        // (F2, F3) stay.
        QCOMPARE(f->call(QStringLiteral("import/deletepack"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QString::number(packId)}}, ann)
                     .ec,
                 200);
        // The added line end changes the bytes but not the bills, so this does not count as the
        // same file as the second import.
        const TestReply fourth = submit(second + "\r\n", 4);
        // F4 is new again, as its bill and its id went with the deleted pack. F3 is marked by the
        // id of the first import: the bill "Lunch (2)" went with the second, and the one that is
        // left has another remark.
        QCOMPARE(pending(packOf(fourth).value(QStringLiteral("id")).toInteger()),
                 (QStringList{QStringLiteral("0|7.00|2025-01-04 00:00||招商银行 6789||Taxi|dup"),
                              QStringLiteral("0|12.50|2025-01-05 00:00||招商银行 6789||Lunch (2)|dup"),
                              QStringLiteral("0|3.00|2025-01-06 00:00||招商银行 6789||Bus")}));
    }

    // The same bills again, in other bytes (so not the same file): each one marked as stored,
    // also bills without an account, which are compared with the user's bills without one (of
    // their type).
    void storedBillsAreMarkedInAnotherFile_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("bills");
        // The second file has other line ends, date separators and ways to write amounts, so
        // -9.990 and 1,200.00 must compare by value. The -1200 of Salary has the day, the amount
        // and the remark of a stored bill but is spending and not income, and stays unmarked.
        QTest::newRow("qif without an account, none chosen")
            << QByteArray("!Type:Bank\nD2025-01-02\nT-9.99\nPBook\n^\nD2025-01-03\nT1200\nPSalary\n^\n"
                          "D2025-01-04\nT-3\nPBus\nMCard\n^\n")
            << QByteArray(
                   "!Type:Bank\r\nD2025/01/02\r\nT-9.990\r\nPBook\r\n^\r\nD2025/01/03\r\nT1,200.00\r\nPSalary\r\n^\r\n"
                   "D2025/01/03\r\nT-1200\r\nPSalary\r\n^\r\nD2025/01/04\r\nT-3\r\nPBus\r\nMCard\r\n^\r\n"
                   "D2025/01/05\r\nT-4\r\nPTea\r\n^\r\n")
            << QStringList{QStringLiteral("0|9.99|2025-01-02 00:00||||Book|dup"),
                           QStringLiteral("1|1200.00|2025-01-03 00:00||||Salary|dup"),
                           QStringLiteral("0|1200.00|2025-01-03 00:00||||Salary"),
                           QStringLiteral("0|3.00|2025-01-04 00:00||||Bus Card|dup"),
                           QStringLiteral("0|4.00|2025-01-05 00:00||||Tea")};
        // Both bills of the second file match the one stored: a stored bill is not used up by its
        // first match. The category plays no part, as the second has one and is marked all the
        // same.
        QTest::newRow("qif of an account")
            << QByteArray("!Account\nNChecking\n^\n!Type:Bank\nD2025-01-02\nT-9.99\nPBook\n^\n")
            << QByteArray(
                   "!Account\nNChecking\n^\n!Type:Bank\nD2025.01.02\nT-9.99\nPBook\n^\nD2025-01-02\nT-9.99\nPBook\n"
                   "LGifts\n^\n")
            << QStringList{QStringLiteral("0|9.99|2025-01-02 00:00||Checking||Book|dup"),
                           QStringLiteral("0|9.99|2025-01-02 00:00|Gifts|Checking||Book|dup")};
    }
    void storedBillsAreMarkedInAnotherFile()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, bills);
        // A bill of an account with the same day, amount and remark marks none without one.
        const qint64 card = addAccount(QStringLiteral("招商银行 6789"));
        // Equal to the "Tea" of the second file in day, amount, remark and type, but held by an
        // account. That bill has none, so it must come out unmarked.
        f->db().exec(
            QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, createtime, "
                           "updatetime, assetid, changed_ms) VALUES (1, ?, -1, 0, 'Tea', 4, 0, ?, 0, 0, ?, 0)"),
            {ann.id, QDateTime(QDate(2025, 1, 5), QTime(9, 0)).toSecsSinceEpoch(), card});
        const TestReply read = submit(first, 3);
        QCOMPARE(read.ec, 200);
        QCOMPARE(packOf(read).value(QStringLiteral("dup_count")).toInt(), 0);
        // Needed before the second file is sent, as the bills it is compared with are stored only
        // by confirming.
        QCOMPARE(confirm(packOf(read).value(QStringLiteral("id")).toInteger()).ec, 200);

        const TestReply again = submit(second, 3);
        QCOMPARE(again.em, QString());
        QCOMPARE(pending(packOf(again).value(QStringLiteral("id")).toInteger()), bills);
        // Taken from the expected lines, so a row needs no number of its own that could disagree
        // with them.
        QCOMPARE(packOf(again).value(QStringLiteral("dup_count")).toInt(),
                 int(bills.filter(QStringLiteral("|dup")).size()));
    }

    // Keeping makes the accounts and the two-level categories the bills name, parents first,
    // and reuses those that exist.
    void categoriesOfTwoLevelsAreMade()
    {
        // The top-level category Food is there beforehand, under an id the test sets itself, so
        // that it can be seen whether it is reused.
        f->db().exec(QStringLiteral("INSERT INTO categories (id, bookid, userid, name, type, parentid, level) "
                                    "VALUES (500, -1, ?, 'Food', 0, -1, 1)"),
                     {ann.id});
        const QByteArray file = "!Type:Bank\nD2025-01-02\nT-1\nLFood:Groceries\n^\nD2025-01-03\nT-2\nLCar:Fuel\n^\n"
                                "D2025-01-04\nT-3\nLCar\n^\nD2025-01-05\nT4\nLGifts:Family\n^\nD2025-01-06\nT-5\nLFood:Groceries\n^\n";
        const TestReply read = submit(file, 3);
        const QJsonObject pack = packOf(read);
        // Food is not listed since it exists, and Food:Groceries is listed once though two bills
        // name it. Car is listed before Car:Fuel, even though the file mentions the child first: a
        // parent has to be there before its child can refer to it.
        QCOMPARE(pack.value(QStringLiteral("new_spend_cates")).toVariant().toStringList(),
                 (QStringList{QStringLiteral("Food:Groceries"), QStringLiteral("Car"), QStringLiteral("Car:Fuel")}));
        QCOMPARE(pack.value(QStringLiteral("new_income_cates")).toVariant().toStringList(),
                 (QStringList{QStringLiteral("Gifts"), QStringLiteral("Gifts:Family")}));
        const TestReply kept = confirm(pack.value(QStringLiteral("id")).toInteger());
        QCOMPARE(kept.ec, 200);
        // The three spending and two income categories announced before; the Food that was reused
        // is not among them.
        QCOMPARE(kept.data.value(QStringLiteral("cates")).toArray().size(), 5);
        // A left join, because Car has no parent and an inner join would drop its bill. Each bill
        // is on a day of its own, so sorting by time gives the order of the file.
        const QList<QJsonObject> bills = f->db().rows(QStringLiteral(
            "SELECT c.name, c.level, p.name AS parent FROM bills b JOIN categories c ON c.id=b.cateid "
            "LEFT JOIN categories p ON p.id=c.parentid ORDER BY b.time"));
        QStringList names;
        for (const QJsonObject &b : bills)
            names << b.value(QStringLiteral("parent")).toString() + u'>' + b.value(QStringLiteral("name")).toString() +
                         QString::number(b.value(QStringLiteral("level")).toInt());
        // Written as parent, ">", name and level. The bill that names only Car has no parent and
        // level 1; the others are children of level 2.
        QCOMPARE(names, (QStringList{QStringLiteral("Food>Groceries2"), QStringLiteral("Car>Fuel2"), QStringLiteral(">Car1"),
                                     QStringLiteral("Gifts>Family2"), QStringLiteral("Food>Groceries2")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM categories WHERE name='Food'")), 1);
    }
};

// Makes a QCoreApplication, so the tests have an event loop but need no display. The include after
// it is required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstServerImportStatements)
#include "tst_server_import_statements.moc"
