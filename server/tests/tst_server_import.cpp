// import/*: the sources, reading an uploaded file (the program's CSV export, a plain table, an
// xlsx workbook) into a pending pack, keeping or cancelling it, the list of kept packs and their
// deletion with their bills; bad files, the repeat refusal and the access rule.

#include "base/ids.h"
#include "controllers/controllers.h"
#include "controllers/import_tables.h"
#include "controllers/objects.h"
#include "raw_client.h"
#include "server_data_helpers.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <quazip.h>
#include <quazipfile.h>

using namespace TestData;

namespace {
// The date and time are taken in the zone of the machine that runs the test, so the expected
// seconds move with it. A bill's time in a file carries no zone, and these checks hold when the
// import reads it as local time too.
qint64 local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

// An export of the program as its CSV exporter writes it: BOM-less UTF-8, "\r\n" between rows,
// quoted cells with doubled quotes, the apostrophe before a formula-like remark.
QByteArray exportCsv()
{
    // The rows share one 15-column header, and each probes something: pn11 a comma inside quotes,
    // pn12 the apostrophe before a formula and a mark in the 账单标记 column, pn13 a line break and
    // doubled quotes inside a cell, pn14 a transfer with a fee of 2.0, pn15 a negative zero and an
    // apostrophe before a number. The line break in pn13 means that rows and physical lines
    // differ: 6 rows, 7 lines.
    const QStringList rows{
        QStringLiteral("DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片"),
        QStringLiteral("pn11,2026-03-03 14:05:09,午餐,支出,12.5,CNY,现金,,\"with, comma\",,,,Ann,,"),
        QStringLiteral("pn12,2026-03-04 08:00:00,猫粮,支出,0.1,CNY,,,'=SUM(A1:A2),,,,Ann,不计预算,"),
        QStringLiteral("pn13,2026-03-05 09:30:00,稿费,收入,3000.0,CNY,招商银行,,\"line\nbreak \"\"q\"\"\",,,,Ann,,"),
        QStringLiteral("pn14,2026-03-06 10:00:00,其它,转账,200.0,CNY,招商银行,现金,,,2.0,,Ann,,"),
        QStringLiteral("pn15,2026-03-07 11:00:00,其它,支出,-0.0,CNY,,,'-12,,,,Ann,,"),
    };
    // join() puts "\r\n" between rows and none after the last, so pn15 ends with the file and the
    // reader has to close that row by itself.
    return rows.join(QStringLiteral("\r\n")).toUtf8();
}

// A workbook of one sheet with the parts the reader looks at.
QByteArray xlsx(const QList<QPair<QString, QByteArray>> &parts)
{
    // The archive is built in memory, so no temporary file has to be cleaned up. The buffer is
    // declared before the zip that points to it and therefore outlives it.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    // The parts are written in the order given. An entry must be closed before the next is opened,
    // because the zip writes one entry at a time.
    for (const auto &[name, data] : parts) {
        QuaZipFile file(&zip);
        // The entry is deflated by default, which lets a test pack very large repetitive parts
        // into a small upload.
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(data);
        file.close();
    }
    // Closing writes the zip's central directory. Bytes taken from the buffer before this would be
    // an archive that cannot be opened.
    zip.close();
    return buffer.data();
}

// Builds a workbook in which a shortcut in the reader shows up as a wrong result. The first sheet
// listed is not stored as sheet1.xml, row 3 and cell C4 are left out, one shared text is split
// into two runs, and dates can be told from plain numbers by their style alone.
QByteArray sampleWorkbook()
{
    // The first sheet is "账单" with r:id rId7. Its file is found by looking that id up in the
    // relations, neither by sheetId nor by file name.
    const QByteArray workbook =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
        R"(<sheet name="账单" sheetId="1" r:id="rId7"/><sheet name="other" sheetId="2" r:id="rId8"/></sheets></workbook>)";
    // Listed in reverse: rId8 comes first and points to sheet1.xml, rId7 second and points to
    // data.xml. A reader that takes the first relation, or the file called sheet1.xml, ends up
    // with the decoy.
    const QByteArray rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId8" Target="worksheets/sheet1.xml" Type="ws"/>)"
        R"(<Relationship Id="rId7" Target="worksheets/data.xml" Type="ws"/></Relationships>)";
    // Cells of type "s" refer to these by position from 0: 0 日期, 1 金额, 2 分类, 3 午餐, 4 '=cmd, 5 备注.
    // Number 3 is made of two runs that have to be joined; counting each run as a text of its own
    // would shift 4 and 5.
    const QByteArray strings = R"(<?xml version="1.0"?><sst><si><t>日期</t></si><si><t>金额</t></si>)"
                               R"(<si><t>分类</t></si><si><r><t>午</t></r><r><t>餐</t></r></si>)"
                               R"(<si><t>'=cmd</t></si><si><t>备注</t></si></sst>)";
    // A cell's s attribute is a position in cellXfs, not a format id. So s="2" leads to format
    // 164, declared here with date and time, and s="1" to 14, a built-in date format which a
    // workbook does not declare.
    const QByteArray styles = R"(<?xml version="1.0"?><styleSheet><numFmts count="1">)"
                              R"(<numFmt numFmtId="164" formatCode="yyyy\-mm\-dd\ hh:mm"/></numFmts>)"
                              R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>)"
                              R"(</styleSheet>)";
    // 46085 is 2026-03-04; .5 is noon.
    const QByteArray sheet = R"(<?xml version="1.0"?><worksheet><sheetData>)"
                             R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                             R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>5</v></c></row>)"
                             R"(<row r="2"><c r="A2" s="2"><v>46085.5</v></c><c r="B2"><v>-23.4</v></c>)"
                             R"(<c r="C2" t="s"><v>3</v></c><c r="D2" t="s"><v>4</v></c></row>)"
                             R"(<row r="4"><c r="A4" s="1"><v>46086</v></c><c r="B4"><v>100</v></c>)"
                             R"(<c r="D4" t="inlineStr"><is><t>inline</t></is></c></row>)"
                             R"(</sheetData></worksheet>)";
    // A single number with no header. If this sheet were read instead, the import would find no
    // date and amount columns and the test would fail at once.
    const QByteArray decoy = R"(<?xml version="1.0"?><worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                             R"(</sheetData></worksheet>)";
    return xlsx({{QStringLiteral("xl/workbook.xml"), workbook},
                 {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                 {QStringLiteral("xl/sharedStrings.xml"), strings},
                 {QStringLiteral("xl/styles.xml"), styles},
                 {QStringLiteral("xl/worksheets/data.xml"), sheet},
                 {QStringLiteral("xl/worksheets/sheet1.xml"), decoy}});
}

// A workbook of one sheet (its rows given) and, where given, its shared texts.
QByteArray oneSheet(const QByteArray &rows, const QByteArray &strings = QByteArray())
{
    // The workbook element lists no sheet and there is no relations part, so files made here
    // depend on the reader turning to xl/worksheets/sheet1.xml without being pointed to it.
    QList<QPair<QString, QByteArray>> parts{
        {QStringLiteral("xl/workbook.xml"), "<workbook/>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}};
    // Tests for null, not for empty: the default argument leaves the part out, while a non-null
    // empty array still adds an sst element with nothing in it.
    if (!strings.isNull())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst>" + strings + "</sst>"});
    return xlsx(parts);
}

// A cell that carries its own text, so the sheet needs no shared texts. Both arguments go into the
// XML as given: the text must hold no markup characters, and the reference has to fit the row
// around it.
QByteArray inlineCell(const QByteArray &ref, const QByteArray &text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A header of date and amount, then one bill a row in rows 2 to `rows`, each row listing
// `emptyCells` empty cells after its two.
QByteArray sheetWithEmptyCells(int rows, int emptyCells)
{
    // Column letters count from 1 with no zero digit, hence the increment at the start and the
    // index - 1 in each step. For 26: it becomes 27, 26 % 26 gives "A", 26 / 26 leaves 1, which
    // gives another "A", so the result is "AA".
    const auto column = [](int index) { // 0 → "A"
        QByteArray name;
        for (++index; index > 0; index = (index - 1) / 26)
            name.prepend(char('A' + (index - 1) % 26));
        return name;
    };
    QByteArray out;
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // The row number is written out, and the cells below repeat it in their references, so the
        // two agree.
        out += "<row r=\"" + n + "\">";
        if (r == 1)
            out += inlineCell("A1", "date") + inlineCell("B1", "amount");
        else
            out += inlineCell("A" + n, "2026-03-01") + "<c r=\"B" + n + "\"><v>-5</v></c>";
        // Starts at 2 because A and B are filled already. With 198 empty cells the last one is in
        // column GR, making 200 listed cells a row; 10,000 such rows list exactly 2,000,000 cells,
        // the most an import may have.
        for (int c = 2; c < 2 + emptyCells; ++c)
            out += "<c r=\"" + column(c) + n + "\" s=\"1\"/>";
        out += "</row>";
    }
    return oneSheet(out);
}

// A key that is absent, or that holds something other than an array, gives an empty array. An
// isEmpty() check on the result therefore does not tell a missing list from an empty one.
QJsonArray list(const TestReply &reply, const QString &key = QStringLiteral("list"))
{
    return reply.data.value(key).toArray();
}

// An element that is not a string becomes an empty string instead of being dropped, so the length
// still matches the array's and a comparison with the expected list shows the difference.
QStringList texts(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}
} // namespace

// The tests follow one path: upload() stores the bytes and gives a key, submit() turns the key
// into a pending pack, confirm() keeps or cancels that pack by its id, and deletePack() removes a
// kept one. After the calls they look into the fixture's database directly, because an answer
// alone does not show what was stored. Ann does the importing in most tests; Bob stands for the
// other user whenever access or parallel work matters.
class TstServerImport : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Both users belong to the fixture that registered them. A test that replaces f has to
    // register them again, or it would go on with the ids and tokens of a server that is gone.
    TestUser ann;
    TestUser bob;

    // Uploads the bytes as the user's import file; its key.
    QString upload(const TestUser &user, const QByteArray &data) { return uploadImportFile(*f, user, data); }
    // Source 1 is the program's own export and 2 the plain table. Tests that send an xlsx file
    // mostly leave the default name ending in .csv in place, so they also show that the kind of
    // file is told from its bytes and not from its name.
    TestReply submit(const TestUser &user, const QString &key, int pt = 1, qint64 bookid = -1,
                     const QString &fileName = QStringLiteral("Pen_Nora_2026-03-08-10-00.csv"),
                     const ServerFixture::Fields &more = {})
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), user.id},
                                     {QStringLiteral("bookid"), QString::number(bookid)},
                                     {QStringLiteral("v"), key},
                                     {QStringLiteral("pt"), QString::number(pt)},
                                     {QStringLiteral("filename"), fileName}};
        fields += more;
        return f->call(QStringLiteral("import/submitfile"), fields, user);
    }
    // One route serves both decisions: v=1 keeps the pending pack, v=0 cancels it. The whole reply
    // is returned because a keep also lists the categories it created.
    TestReply confirm(const TestUser &user, qint64 pack, bool keep)
    {
        return f->call(QStringLiteral("import/confirmresult"),
                       {{QStringLiteral("uid"), user.id},
                        {QStringLiteral("v"), keep ? "1" : "0"},
                        {QStringLiteral("did"), QString::number(pack)}},
                       user);
    }
    TestReply deletePack(const TestUser &user, qint64 pack)
    {
        return f->call(QStringLiteral("import/deletepack"),
                       {{QStringLiteral("uid"), user.id}, {QStringLiteral("did"), QString::number(pack)}}, user);
    }
    // Reads a single value as an int. It serves for plain columns as well as for COUNT(*), and
    // NULL or a text that is no number comes out as 0.
    int count(const QString &sql, const QVariantList &values = {})
    {
        return f->db().value(sql, values).toInt();
    }
    // Writes the row straight into the table instead of going through an account call, so that a
    // test can set the balance and be sure that an account of this name exists before the import
    // looks for it.
    qint64 addAccount(const TestUser &user, const QString &name, double money)
    {
        const qint64 id = Ids::newRecordId(f->db(), "assets", "id", 1);
        f->db().exec(QStringLiteral("INSERT INTO assets (id, userid, name, money, type, stype, createtime) "
                                    "VALUES (?, ?, ?, ?, 1, 11, 0)"),
                     {id, user.id, name, money});
        return id;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of a data-driven one.
    // Queries without a WHERE on the user or the pack rely on this fresh fixture.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    // Runs after a failed test too, so the old server is shut down before init() makes the next.
    void cleanup() { f.reset(); }

    // The ids 1 and 2 checked here are the values the other tests send as pt, so a change in this
    // list would make those calls name another source.
    void platforms()
    {
        const TestReply reply = f->call(QStringLiteral("import/platforms"), {{QStringLiteral("uid"), ann.id}}, ann);
        QCOMPARE(reply.ec, 200);
        const QJsonArray sources = list(reply);
        QCOMPARE(sources.size(), 4);
        QCOMPARE(sources[0].toObject().value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(sources[1].toObject().value(QStringLiteral("id")).toInt(), 2);
        // The kinds of file the server reads for each (no xls: that is refused).
        const QList<QJsonArray> kinds{QJsonArray{QStringLiteral("csv"), QStringLiteral("xlsx")},
                                      QJsonArray{QStringLiteral("csv"), QStringLiteral("xlsx")},
                                      QJsonArray{QStringLiteral("qif")},
                                      QJsonArray{QStringLiteral("ofx"), QStringLiteral("qfx")}};
        // The size was compared with 4 above, which keeps kinds[i] in range. The extensions are
        // compared as whole arrays, so their order counts as well as their content.
        for (int i = 0; i < sources.size(); ++i) {
            const QJsonValue &s = sources[i];
            QVERIFY(!s.toObject().value(QStringLiteral("name")).toString().isEmpty());
            QCOMPARE(s.toObject().value(QStringLiteral("extensions")).toArray(), kinds[i]);
            // The icon has to be an absolute address: a path relative to the server would fail
            // here.
            QVERIFY(s.toObject().value(QStringLiteral("icon")).toString().startsWith(QStringLiteral("http://")));
        }
    }

    // The program's own export: read into a pending pack (nothing stored), then kept.
    void exportReadAndKept()
    {
        // With 现金 there beforehand, the import has to match it by name. That leaves 招商银行 as the
        // one new account, although the file names both.
        const qint64 cash = addAccount(ann, QStringLiteral("现金"), 50);
        const QString key = upload(ann, exportCsv());
        // A full Windows path is sent as the name, and the pack is expected to keep 账单.csv. The
        // part before the last backslash must be cut even where the server's own system separates
        // folders with "/".
        const TestReply read = submit(ann, key, 1, -1, QStringLiteral("C:\\Users\\ann\\Downloads\\账单.csv"));
        QCOMPARE(read.ec, 200);
        const QJsonObject pack = read.data.value(QStringLiteral("pack")).toObject();
        const qint64 packId = pack.value(QStringLiteral("id")).toInteger();
        QVERIFY(packId > 0);
        // The five bills split into 3 + 1 + 1: pn11, pn12 and pn15 are spendings, pn13 is the
        // income and pn14 the transfer. The zero amount of pn15 does not make the import skip it.
        QCOMPARE(pack.value(QStringLiteral("count")).toInt(), 5);
        QCOMPARE(pack.value(QStringLiteral("spend_count")).toInt(), 3);
        QCOMPARE(pack.value(QStringLiteral("income_count")).toInt(), 1);
        QCOMPARE(pack.value(QStringLiteral("transfer_count")).toInt(), 1);
        QCOMPARE(texts(pack.value(QStringLiteral("new_accounts"))), QStringList{QStringLiteral("招商银行")});
        // 猫粮 is the one spending category reported: 午餐 exists already for a new user, and 其它
        // stands for no category, which is stored as cateid 0.
        QCOMPARE(texts(pack.value(QStringLiteral("new_spend_cates"))), QStringList{QStringLiteral("猫粮")});
        QCOMPARE(texts(pack.value(QStringLiteral("new_income_cates"))), QStringList{QStringLiteral("稿费")});
        QCOMPARE(pack.value(QStringLiteral("info")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("账单.csv"));
        // The preview keeps the order of the file, so index 0 is pn11 and index 1 is pn12. Their
        // remarks show that the quotes and the protecting apostrophe are gone before the user
        // decides.
        const QJsonArray preview = pack.value(QStringLiteral("billlist")).toArray();
        QCOMPARE(preview.size(), 5);
        QCOMPARE(preview[0].toObject().value(QStringLiteral("catename")).toString(), QStringLiteral("午餐"));
        QCOMPARE(preview[0].toObject().value(QStringLiteral("remark")).toString(), QStringLiteral("with, comma"));
        QCOMPARE(preview[1].toObject().value(QStringLiteral("remark")).toString(), QStringLiteral("=SUM(A1:A2)"));
        // Up to now the import is only a proposal. No bill is stored, and the one account is the
        // 现金 added at the start, so 招商银行 has not been created either.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM assets")), 1);

        const TestReply kept = confirm(ann, packId, true);
        QCOMPARE(kept.ec, 200);
        QStringList created;
        for (const QJsonValue &c : list(kept, QStringLiteral("cates")))
            created << c.toObject().value(QStringLiteral("name")).toString();
        // The extra parentheses are needed: the preprocessor does not see braces as grouping, so
        // the comma inside the list would split it into two macro arguments.
        QCOMPARE(created, (QStringList{QStringLiteral("猫粮"), QStringLiteral("稿费")}));

        // The LEFT JOIN keeps bills without a matching category, such as the transfer and pn15
        // with cateid 0; an inner join would lose them. The rows are dated one day apart, so
        // sorting by time gives the order of the file.
        const QList<QJsonObject> bills = f->db().rows(
            QStringLiteral("SELECT b.*, c.name AS cname FROM bills b LEFT JOIN categories c ON c.id=b.cateid "
                           "ORDER BY b.time"));
        QCOMPARE(bills.size(), 5);
        for (const QJsonObject &b : bills) {
            QCOMPARE(b.value(QStringLiteral("packid")).toInteger(), packId);
            QCOMPARE(b.value(QStringLiteral("userid")).toString(), ann.id);
            QCOMPARE(b.value(QStringLiteral("bookid")).toInteger(), -1);
        }
        // The seconds must survive as well: 14:05:09 would differ by 9 from a time cut to the
        // minute.
        QCOMPARE(bills[0].value(QStringLiteral("time")).toInteger(), local(2026, 3, 3, 14, 5, 9));
        QCOMPARE(bills[0].value(QStringLiteral("money")).toDouble(), 12.5);
        QCOMPARE(bills[0].value(QStringLiteral("cname")).toString(), QStringLiteral("午餐"));
        QCOMPARE(bills[0].value(QStringLiteral("assetid")).toInteger(), cash);
        QCOMPARE(bills[0].value(QStringLiteral("fromact")).toString(), QStringLiteral("现金"));
        QCOMPARE(bills[1].value(QStringLiteral("remark")).toString(), QStringLiteral("=SUM(A1:A2)"));
        // The mark 不计预算 in the file ends up as flag 2 in the extra column. It is compared as exact
        // text, so a change in spacing or key order would show here.
        QCOMPARE(bills[1].value(QStringLiteral("extra")).toString(), QStringLiteral("{\"flag\":2}"));
        // An empty account cell is stored as -1, whereas a missing category is stored as 0.
        QCOMPARE(bills[1].value(QStringLiteral("assetid")).toInteger(), -1);
        QCOMPARE(bills[2].value(QStringLiteral("type")).toInt(), 1);
        QCOMPARE(bills[2].value(QStringLiteral("remark")).toString(), QStringLiteral("line\nbreak \"q\""));
        QCOMPARE(bills[2].value(QStringLiteral("cname")).toString(), QStringLiteral("稿费"));
        QCOMPARE(bills[3].value(QStringLiteral("type")).toInt(), 2);
        // A transfer has no category. Its first account becomes the source and its second the
        // target, checked by id and by the name stored beside it.
        QCOMPARE(bills[3].value(QStringLiteral("cateid")).toInteger(), 0);
        QCOMPARE(bills[3].value(QStringLiteral("targetid")).toInteger(), cash);
        QCOMPARE(bills[3].value(QStringLiteral("targetact")).toString(), QStringLiteral("现金"));
        // The fee is written as 2.0 in the file and comes out as the JSON number 2.
        QCOMPARE(bills[3].value(QStringLiteral("extra")).toString(), QStringLiteral("{\"transfee\":2}"));
        // The apostrophe stays here but comes off in pn12: -12 is a number and not a formula, so
        // the exporter would not have put an apostrophe before it and this one belongs to the
        // remark.
        QCOMPARE(bills[4].value(QStringLiteral("remark")).toString(), QStringLiteral("'-12"));
        QCOMPARE(bills[4].value(QStringLiteral("cateid")).toInteger(), 0);
        // New accounts start at 0 and no balance moves.
        QCOMPARE(f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {cash}).toDouble(), 50.0);
        // The fee of 2 and the amounts of 3000 and 200 on 招商银行 leave it at 0. Imported bills are
        // records of the past, not movements on an account.
        QCOMPARE(f->db().value(QStringLiteral("SELECT money FROM assets WHERE name='招商银行'")).toDouble(), 0.0);
        // The source of the transfer must be the account this keep has just made, so accounts have
        // to be created before the bills that refer to them.
        QCOMPARE(bills[3].value(QStringLiteral("fromid")).toInteger(),
                 f->db().value(QStringLiteral("SELECT id FROM assets WHERE name='招商银行'")).toLongLong());

        // Kept: listed, and the same file is refused until the record is deleted.
        const QJsonArray packs = list(f->call(QStringLiteral("import/packs"), {{QStringLiteral("uid"), ann.id}}, ann));
        QCOMPARE(packs.size(), 1);
        QCOMPARE(packs[0].toObject().value(QStringLiteral("count")).toInt(), 5);
        QCOMPARE(packs[0].toObject().value(QStringLiteral("info")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("账单.csv"));
        // The same bytes are uploaded anew and sent under another file name than before, and still
        // they are refused. The repeat is thus recognised by what the file holds, not by its key
        // or name.
        const TestReply again = submit(ann, upload(ann, exportCsv()));
        QCOMPARE(again.ec, 8888);
        QCOMPARE(again.code(), 8001);
        // The refused attempt must not leave a second pack behind.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 1);

        // Deleting a pack marks its bills instead of removing them: none is left with deleted=0,
        // while 5 rows with deleted=1 still carry the pack's id. The pack itself leaves the list.
        QCOMPARE(deletePack(ann, packId).ec, 200);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=1 AND packid=?"), {packId}), 5);
        QVERIFY(list(f->call(QStringLiteral("import/packs"), {{QStringLiteral("uid"), ann.id}}, ann)).isEmpty());
        // With the record deleted the same content is accepted again, so the repeat check must not
        // look at the bills that stay behind in the table.
        QCOMPARE(submit(ann, upload(ann, exportCsv())).ec, 200);
    }

    // Every text the program's export writes reads back as it was: the apostrophe before a
    // formula-like text comes off, one of the text's own stays, and so do quotes, line breaks,
    // blanks around it, characters outside the basic plane and long remarks. Each cell stands
    // as the exporter writes it.
    void exportedTextsReadBackWhole_data()
    {
        // "written" is the raw cell with the quoting and apostrophe the exporter adds, "remark"
        // the text that must come out. QFETCH looks these columns up by name, so the names have to
        // match those in the test function.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("remark");
        QTest::newRow("formula") << "'=SUM(A1)"
                                 << "=SUM(A1)";
        // Two apostrophes are written and one is expected back: the exporter added the first, the
        // second is the user's own. Taking off both, or none, would change the remark.
        QTest::newRow("apostrophe before a formula") << "''=1+2"
                                                     << "'=1+2";
        QTest::newRow("apostrophe before plus") << "''+x"
                                                << "'+x";
        QTest::newRow("apostrophe before minus") << "''-x"
                                                 << "'-x";
        QTest::newRow("apostrophe before at") << "''@x"
                                              << "'@x";
        // One apostrophe comes off however many there are: of three, two remain.
        QTest::newRow("apostrophes before a formula") << "'''=1"
                                                      << "''=1";
        QTest::newRow("apostrophe before a tab") << "''\tx"
                                                 << "'\tx";
        // A line break forces the cell into quotes, and the apostrophe stands inside them. The
        // quotes therefore have to be removed first and the apostrophe looked at afterwards.
        QTest::newRow("apostrophe before a line break, quoted") << "\"''\r=1\""
                                                                << "'\r=1";
        // Signed numbers are the exception to the rule for plus and minus: ''-x loses an
        // apostrophe, '-12 does not. Deciding by the first character alone would damage this
        // remark.
        QTest::newRow("apostrophe before a number") << "'-12"
                                                    << "'-12";
        QTest::newRow("apostrophes before a number") << "''+3"
                                                     << "''+3";
        QTest::newRow("apostrophe before text") << "'abc"
                                                << "'abc";
        QTest::newRow("apostrophe alone") << "'"
                                          << "'";
        QTest::newRow("apostrophes alone") << "''"
                                           << "''";
        // Inside a quoted cell "" stands for one quote and a comma does not end the cell.
        QTest::newRow("quotes and a comma") << "\"say \"\"a, b\"\"\""
                                            << "say \"a, b\"";
        // The three kinds of line break stay as they are within quotes; turning them all into "\n"
        // would change the remark.
        QTest::newRow("line breaks") << "\"a\r\nb\nc\rd\""
                                     << "a\r\nb\nc\rd";
        // Blanks are part of the text. Trimming remarks, which a table reader might do for dates
        // and amounts, would fail this row.
        QTest::newRow("blanks around") << "  x  "
                                       << "  x  ";
        // Such characters take two UTF-16 units each, and the family is several of them held
        // together by joiners. Splitting, dropping or replacing a unit anywhere between upload and
        // database would show.
        QTest::newRow("outside the basic plane") << "😀👨‍👩‍👧 🀄"
                                                 << "😀👨‍👩‍👧 🀄";
        // Each of these characters takes three bytes in UTF-8, so the remark is 30,000 bytes long
        // in the file and must not be cut.
        QTest::newRow("10,000 characters") << QString(10000, u'长') << QString(10000, u'长');
        // A text of 5,000 quotes is written as 10,002: each one doubled, plus the opening and the
        // closing one.
        QTest::newRow("quotes only") << u'"' + QString(5000, u'"') + QString(5000, u'"') + u'"' << QString(5000, u'"');
    }
    void exportedTextsReadBackWhole()
    {
        QFETCH(QString, written);
        QFETCH(QString, remark);
        // The written cell is pasted in raw as the ninth column. Building the row through a CSV
        // writer would quote it again and the case would no longer be the one listed.
        const QString file =
            QStringLiteral(
                "DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片\r\n"
                "pn11,2026-03-03 14:05:09,其它,支出,12.5,CNY,,,") +
            written + QStringLiteral(",,,,Ann,,");
        const TestReply read = submit(ann, upload(ann, file.toUtf8()));
        QCOMPARE(read.ec, 200);
        const QJsonObject pack = read.data.value(QStringLiteral("pack")).toObject();
        // The remark is checked twice, in the preview here and in the stored bill below, since the
        // pack lies between the two and could change it.
        QCOMPARE(pack.value(QStringLiteral("billlist"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("remark"))
                     .toString(),
                 remark);
        QCOMPARE(confirm(ann, pack.value(QStringLiteral("id")).toInteger(), true).ec, 200);
        // No WHERE is needed: the fixture is new for each data row and the file holds a single
        // bill.
        QCOMPARE(f->db().value(QStringLiteral("SELECT remark FROM bills")).toString(), remark);
    }

    // A refund the export wrote ("其它" in the type column, the spending's category) comes back
    // as a refund under that spending category; in a plain table "其它" stays an income.
    void exportedRefundsComeBackAsRefunds()
    {
        // The three rows set a spending, a refund in the same category and a refund without one
        // side by side. What makes a row a refund is 其它 in the fourth column; in the third the
        // same word means no category.
        const QStringList rows{
            QStringLiteral("DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片"),
            QStringLiteral("pn21,2026-03-03 12:00:00,餐饮,支出,30.0,CNY,,,午饭,,,,Ann,,"),
            QStringLiteral("pn22,2026-03-04 09:00:00,餐饮,其它,10.5,CNY,,,退了一份,,,,Ann,,"),
            QStringLiteral("pn23,2026-03-05 09:00:00,其它,其它,2.0,CNY,,,,,,,Ann,,"),
        };
        const TestReply read = submit(ann, upload(ann, rows.join(QStringLiteral("\r\n")).toUtf8()));
        QCOMPARE(read.ec, 200);
        const QJsonObject pack = read.data.value(QStringLiteral("pack")).toObject();
        // Of three bills one counts as a spending and none as an income, so refunds stay out of
        // both figures. An import that took 其它 for an income would give 2 there and offer 餐饮 as a
        // new income category.
        QCOMPARE(pack.value(QStringLiteral("spend_count")).toInt(), 1);
        QCOMPARE(pack.value(QStringLiteral("income_count")).toInt(), 0);
        QVERIFY(texts(pack.value(QStringLiteral("new_income_cates"))).isEmpty());
        const QJsonArray preview = pack.value(QStringLiteral("billlist")).toArray();
        QCOMPARE(preview[1].toObject().value(QStringLiteral("type")).toInt(), 20);
        QCOMPARE(preview[1].toObject().value(QStringLiteral("catename")).toString(), QStringLiteral("餐饮"));
        const TestReply kept = confirm(ann, pack.value(QStringLiteral("id")).toInteger(), true);
        QCOMPARE(kept.ec, 200);
        // 餐饮 exists already as a spending category. An entry in this list would mean that the
        // refund had created a second one of that name.
        QVERIFY(list(kept, QStringLiteral("cates")).isEmpty());

        const QList<QJsonObject> bills = f->db().rows(
            QStringLiteral("SELECT b.type, b.money, b.cateid, c.name AS cname, c.type AS ctype FROM bills b "
                           "LEFT JOIN categories c ON c.id=b.cateid ORDER BY b.time"));
        QCOMPARE(bills.size(), 3);
        QCOMPARE(bills[0].value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(bills[1].value(QStringLiteral("type")).toInt(), 20);
        QCOMPARE(bills[1].value(QStringLiteral("money")).toDouble(), 10.5);
        QCOMPARE(bills[1].value(QStringLiteral("cname")).toString(), QStringLiteral("餐饮"));
        QCOMPARE(bills[1].value(QStringLiteral("ctype")).toInt(), 0);
        // Comparing the ids goes further than comparing the names: both bills must point to the
        // same category row.
        QCOMPARE(bills[1].value(QStringLiteral("cateid")).toInteger(), bills[0].value(QStringLiteral("cateid")).toInteger());
        QCOMPARE(bills[2].value(QStringLiteral("type")).toInt(), 20);
        // A refund whose category is 其它 is still of type 20; it merely has no category.
        QCOMPARE(bills[2].value(QStringLiteral("cateid")).toInteger(), 0);

        // A plain table's "其它".
        const TestReply plain =
            submit(ann, upload(ann, QStringLiteral("日期,金额,类型\n2026-03-06,3,其它\n").toUtf8()), 2);
        QCOMPARE(plain.ec, 200);
        QCOMPARE(confirm(ann, plain.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger(),
                         true)
                     .ec,
                 200);
        // The bills kept before have amounts of 30, 10.5 and 2, so 3 singles out the bill of the
        // plain table.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE type=1 AND money=3")), 1);
    }

    // The same keep again, after its answer was lost (or while the first is still at work): the
    // answer the pack was kept with, and nothing stored twice. A plain table of 2,500 bills goes
    // in many to a statement, each with an id of its own.
    void aKeepMadeAgainGetsTheFirstAnswer()
    {
        // More workers let the server take the second keep while the first is at work. The new
        // fixture is made before the assignment destroys the one from init(), so for a moment two
        // servers exist side by side.
        f = std::make_unique<ServerFixture>([](ServerOptions &options) { options.workers = 8; });
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        QByteArray table = "date,amount,category,account,remark\n";
        // The remainders keep the values valid and the expected counts small: days 1 to 9 fit
        // behind the written "0", with 3 categories and 2 accounts. Bill 2499, for example, is
        // dated 2026-03-07 with -75.5, 分类0, 账户1 and its own remark, by which it is looked up
        // later.
        for (int i = 0; i < 2500; ++i)
            table += "2026-03-0" + QByteArray::number(1 + i % 9) + ",-" + QByteArray::number(1 + i % 97) + ".5,分类" +
                     QByteArray::number(i % 3) + ",账户" + QByteArray::number(i % 2) + ",第 " + QByteArray::number(i) +
                     " 条\n";
        const TestReply read = submit(ann, upload(ann, table), 2);
        QCOMPARE(read.ec, 200);
        const qint64 packId =
            read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger();

        // Two keeps at once over the socket: the second waits for the first and gets its answer.
        const quint16 port = f->server().port();
        // One clock reading serves both requests, so the difference between them is the one set on
        // purpose below.
        const qint64 now = f->context().nowMs();
        const ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id},
                                           {QStringLiteral("v"), QStringLiteral("1")},
                                           {QStringLiteral("did"), QString::number(packId)}};
        RawClient first(port);
        first.send(
            signedPost(QStringLiteral("import/confirmresult"), fields, now, port, "device-1", ann.token.toUtf8()));
        RawClient second(port);
        // Made one millisecond later than the first, which gives it an id of its own. With equal
        // ids the server would take it for the same request sent twice, and the test would not
        // reach the handling of a repeated keep.
        second.send(
            signedPost(QStringLiteral("import/confirmresult"), fields, now + 1, port, "device-1", ann.token.toUtf8()));
        // The wait is long because the second answer can come only after the 2,500 bills of the
        // first have been stored.
        QVERIFY(first.waitForAnswer(60000));
        QVERIFY(second.waitForAnswer(60000));
        QCOMPARE(first.ec(), 200);
        QCOMPARE(second.ec(), 200);
        // The bodies are compared byte for byte, so the repeated keep has to return the first
        // answer itself, with the same category ids, and not one put together anew.
        QCOMPARE(second.body(), first.body());
        const QJsonArray cates = QJsonDocument::fromJson(first.body())
                                     .object()
                                     .value(QStringLiteral("data"))
                                     .toObject()
                                     .value(QStringLiteral("cates"))
                                     .toArray();
        QCOMPARE(cates.size(), 3);
        // And once more later, as the program's next try.
        const TestReply later = confirm(ann, packId, true);
        QCOMPARE(later.ec, 200);
        QCOMPARE(later.data.value(QStringLiteral("cates")).toArray(), cates);

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE packid=?"), {packId}), 2500);
        // Many bills share one statement, so their ids are handed out in bulk. A repeated id would
        // make this count smaller than the one above.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT id) FROM bills WHERE packid=?"), {packId}), 2500);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE packid=? AND remark=?"),
                       {packId, QStringLiteral("第 2499 条")}),
                 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM categories WHERE name LIKE '分类%'")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM assets WHERE name LIKE '账户%'")), 2);
        // The bills name one of two accounts that were unknown before the keep. A bill stored
        // before its account had an id would show up here with 0 or less.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE packid=? AND assetid<=0"), {packId}), 0);
        // Another user learns nothing of the pack; a cancel after the keep finds no pending pack.
        QCOMPARE(confirm(bob, packId, true).ec, 404);
        QCOMPARE(confirm(ann, packId, false).ec, 404);
        // Counted again after the refused cancel, which must not have taken the bills along.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE packid=?"), {packId}), 2500);
        // Deleted, the record is gone and so is its answer.
        QCOMPARE(deletePack(ann, packId).ec, 200);
        // The stored answer goes with the record, otherwise a late retry would report a success
        // for bills that have been deleted.
        QCOMPARE(confirm(ann, packId, true).ec, 404);
    }

    // A cancel must leave nothing behind: no pack row, no bill, and none of the categories the
    // preview announced. A keep that comes after it finds no pack and gets 404.
    void cancelDropsThePack()
    {
        const TestReply read = submit(ann, upload(ann, exportCsv()));
        const qint64 packId = read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger();
        const TestReply cancelled = confirm(ann, packId, false);
        QCOMPARE(cancelled.ec, 200);
        QVERIFY(list(cancelled, QStringLiteral("cates")).isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM categories WHERE name='猫粮'")), 0);
        QCOMPARE(confirm(ann, packId, true).ec, 404);
        // A cancelled file can be read again.
        QCOMPARE(submit(ann, upload(ann, exportCsv())).ec, 200);
    }

    // Pack ids come from the sequence shared with repeat tasks and installment plans.
    void packIdsShareTheSequence()
    {
        // A row of another kind moves the shared sequence forward. If packs numbered themselves
        // separately, the next pack could get an id that a repeat task already has.
        f->db().exec(QStringLiteral("INSERT INTO pack_ids (kind, created_ms) VALUES ('repeattask', 0)"));
        const qint64 taken = f->db().value(QStringLiteral("SELECT MAX(id) FROM pack_ids")).toLongLong();
        const TestReply read = submit(ann, upload(ann, exportCsv()));
        // Exactly one more than the id taken before, because nothing else draws from the sequence
        // between the two steps.
        QCOMPARE(read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger(), taken + 1);
    }

    void plainTables_data()
    {
        // The expected lists stand in order of time, since the test compares them with the bills
        // sorted that way. A new row therefore needs bills with distinct times.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<double>>("money");
        QTest::addColumn<QStringList>("remarks");
        QTest::addColumn<QStringList>("newSpend");

        // Without a type column the sign decides: -23.5 becomes a spending of 23.5 and 1000 an
        // income. The columns are found by their names in the header, and a date may use slashes
        // and leave out the time.
        QTest::newRow("english, any order, no type") << QByteArray("Amount,Note,Date\r\n-23.5,lunch,2026/3/4 12:30\r\n"
                                                                   "1000,pay,2026-03-05\r\n")
                                                     << QList<int>{0, 1} << QList<double>{23.5, 1000}
                                                     << QStringList{QStringLiteral("lunch"), QStringLiteral("pay")}
                                                     << QStringList();
        // A type given in the file outweighs the sign: 收入 with -5 is stored as an income of 5. The
        // byte order mark has to come off first, or the first header cell would not read as 备注.
        QTest::newRow("chinese with bom and types")
            << (QByteArray("\xEF\xBB\xBF") + QStringLiteral("备注,类型,金额,日期,分类,账户\n书,支出,45,2026-03-01 "
                                                             "10:00,图书,现金\n,收入,-5,2026-03-02 11:00,,\n")
                                                  .toUtf8())
            << QList<int>{0, 1} << QList<double>{45, 5} << QStringList{QStringLiteral("书"), QString()}
            << QStringList{QStringLiteral("图书")};
        // The empty line and the row of bare commas are skipped instead of being refused for their
        // missing date, which leaves the one bill between them.
        QTest::newRow("blank lines and a trailing line end")
            << QByteArray("date,amount,type\n\n2026-03-01,7,expense\n,,\n") << QList<int>{0} << QList<double>{7}
            << QStringList{QString()} << QStringList();
    }
    void plainTables()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, types);
        QFETCH(QList<double>, money);
        QFETCH(QStringList, remarks);
        QFETCH(QStringList, newSpend);
        const TestReply read = submit(ann, upload(ann, file), 2);
        QCOMPARE(read.ec, 200);
        const QJsonObject pack = read.data.value(QStringLiteral("pack")).toObject();
        QCOMPARE(texts(pack.value(QStringLiteral("new_spend_cates"))), newSpend);
        QCOMPARE(confirm(ann, pack.value(QStringLiteral("id")).toInteger(), true).ec, 200);
        const QList<QJsonObject> bills = f->db().rows(QStringLiteral("SELECT * FROM bills ORDER BY time"));
        // Compared before the loop, so a missing or an extra bill fails here and not as an index
        // out of range.
        QCOMPARE(bills.size(), types.size());
        for (int i = 0; i < bills.size(); ++i) {
            QCOMPARE(bills[i].value(QStringLiteral("type")).toInt(), types[i]);
            QCOMPARE(bills[i].value(QStringLiteral("money")).toDouble(), money[i]);
            QCOMPARE(bills[i].value(QStringLiteral("remark")).toString(), remarks[i]);
        }
    }

    // Row 2 gives the first bill and row 4 the second; the row left out between them makes no bill
    // and no error. Getting two bills at all shows that the right sheet was found through the
    // relations.
    void xlsxFirstSheet()
    {
        const TestReply read = submit(ann, upload(ann, sampleWorkbook()), 2, -1, QStringLiteral("book.xlsx"));
        QCOMPARE(read.ec, 200);
        const QJsonArray preview = read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("billlist")).toArray();
        QCOMPARE(preview.size(), 2);
        const QJsonObject first = preview[0].toObject();
        // 46085.5 is a plain number in the XML. It becomes noon of 2026-03-04 because of its date
        // style, the half being half a day.
        QCOMPARE(first.value(QStringLiteral("time")).toInteger(), local(2026, 3, 4, 12, 0));
        QCOMPARE(first.value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(first.value(QStringLiteral("money")).toDouble(), 23.4);
        // The two runs of the shared text are joined without a gap.
        QCOMPARE(first.value(QStringLiteral("catename")).toString(), QStringLiteral("午餐"));
        // The apostrophe before a formula comes off in a plain table from a workbook too, not just
        // in the program's own CSV export.
        QCOMPARE(first.value(QStringLiteral("remark")).toString(), QStringLiteral("=cmd"));
        const QJsonObject second = preview[1].toObject();
        // A whole number has no time of day and gives midnight, here of 2026-03-05.
        QCOMPARE(second.value(QStringLiteral("time")).toInteger(), local(2026, 3, 5, 0, 0));
        QCOMPARE(second.value(QStringLiteral("type")).toInt(), 1);
        // C4 is missing from the sheet, so the remark is the third cell listed in its row. Placing
        // cells by counting would put it under the category; their references keep it in column D.
        QCOMPARE(second.value(QStringLiteral("remark")).toString(), QStringLiteral("inline"));
    }

    // The size in the archive says little about the memory a part needs once unpacked, so the
    // limit has to hold for the unpacked bytes. Here a run of spaces passes it while the upload
    // stays small.
    void unpackedSizeIsLimited()
    {
        QByteArray huge = "<?xml version=\"1.0\"?><sst>";
        huge += QByteArray(ImportTables::kMaxUnpackedBytes + 10, ' ');
        const QByteArray bomb = xlsx({{QStringLiteral("xl/workbook.xml"), "<workbook/>"},
                                      {QStringLiteral("xl/sharedStrings.xml"), huge},
                                      {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/>"}});
        // Makes sure that the limit under test is the one reached: a file over the upload size
        // could be turned away for that reason alone.
        QVERIFY(bomb.size() < ImportTables::kMaxFileBytes);
        const TestReply read = submit(ann, upload(ann, bomb), 2);
        QCOMPARE(read.ec, 400);
        QCOMPARE(read.em, QStringLiteral("文件内容过大，无法导入"));
    }

    // A long import file is read and its table made with the call's transaction ended: a call
    // of another user made meanwhile is answered before the import, which then keeps its pack.
    void aLongImportHoldsNoOtherCall()
    {
        f = std::make_unique<ServerFixture>([](ServerOptions &options) { options.workers = 8; });
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        // Two million cells to read, 9,999 bills.
        const QString key = upload(ann, sheetWithEmptyCells(10000, 198));
        const quint16 port = f->server().port();
        const qint64 now = f->context().nowMs();
        RawClient import(port);
        import.send(signedPost(QStringLiteral("import/submitfile"),
                               {{QStringLiteral("uid"), ann.id},
                                {QStringLiteral("bookid"), QStringLiteral("-1")},
                                {QStringLiteral("v"), key},
                                {QStringLiteral("pt"), QStringLiteral("2")},
                                {QStringLiteral("filename"), QStringLiteral("long.xlsx")}},
                               now, port, "device-1", ann.token.toUtf8()));
        // Gives the import time to get past its first queries and into reading the file. Sent
        // earlier, the second call could be answered before the two overlap.
        QTest::qWait(50); // the file is being read
        RawClient other(port);
        other.send(signedPost(QStringLiteral("client/init"), {{QStringLiteral("uid"), bob.id}}, now, port, "device-2",
                              bob.token.toUtf8()));
        QVERIFY(other.waitForAnswer());
        QCOMPARE(other.ec(), 200);
        // This proves the overlap: the other user has an answer while the import is unfinished. It
        // needs a file that takes longer to read than the wait and the small call together.
        QVERIFY(!import.complete());
        QVERIFY(import.waitForAnswer(60000));
        QCOMPARE(import.ec(), 200);
        // Ending the transaction midway must not lose the pack, which is written once the table
        // has been made.
        QCOMPARE(count(QStringLiteral("SELECT count FROM import_packs WHERE userid=?"), {ann.id}), 9999);
    }

    // One user's import files are read one at a time: a second one while the first is read is
    // refused with a plain message (each takes a worker and the memory of its file); another
    // user's import goes on meanwhile, and the second file is read once the first is done.
    void aUserImportsOneFileAtATime()
    {
        f = std::make_unique<ServerFixture>([](ServerOptions &options) { options.workers = 8; });
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        // All three files are uploaded first, so that just the submit calls overlap and the small
        // ones can follow the long one at once.
        const QString longFile = upload(ann, sheetWithEmptyCells(10000, 198));
        const QString annSecond = upload(ann, "date,amount\r\n2026-03-01,5\r\n");
        const QString bobFile = upload(bob, "date,amount\r\n2026-03-02,6\r\n");
        const quint16 port = f->server().port();
        const qint64 now = f->context().nowMs();
        // Each request of its own id (one made a millisecond later than the one before): two
        // requests of one session with the same id are one request sent twice.
        qint64 madeAt = now;
        // madeAt is captured by reference and goes up with each call, giving now, now + 1 and now
        // + 2. Copying it into the lambda would freeze the value the test means to advance.
        const auto submitOver = [&](RawClient &client, const TestUser &user, const QString &key, const char *device) {
            client.send(signedPost(QStringLiteral("import/submitfile"),
                                   {{QStringLiteral("uid"), user.id},
                                    {QStringLiteral("bookid"), QStringLiteral("-1")},
                                    {QStringLiteral("v"), key},
                                    {QStringLiteral("pt"), QStringLiteral("2")},
                                    {QStringLiteral("filename"), QStringLiteral("bills.xlsx")}},
                                   madeAt++, port, device, user.token.toUtf8()));
        };
        RawClient first(port);
        submitOver(first, ann, longFile, "device-1");
        // Asks the controller itself instead of sleeping for a fixed time. Sent before the first
        // file is marked as under way, the second request could be the one that wins.
        QTRY_VERIFY(ImportController::fileUnderWay(f->context(), ann.id)); // the long file is being read
        RawClient second(port);
        // Another device name with the same user: the limit is per user, so a second device does
        // not get round it.
        submitOver(second, ann, annSecond, "device-2");
        RawClient other(port);
        submitOver(other, bob, bobFile, "device-3");
        QVERIFY(second.waitForAnswer());
        // The refusal comes at once, without waiting for the first import to end, as the check on
        // first further down confirms.
        QCOMPARE(second.ec(), 429);
        QCOMPARE(QJsonDocument::fromJson(second.body()).object().value(QStringLiteral("em")).toString(),
                 QStringLiteral("上一个文件还在导入，请等它完成后再导入下一个"));
        QVERIFY(other.waitForAnswer());
        QCOMPARE(other.ec(), 200);
        QVERIFY(!first.complete());
        QVERIFY(first.waitForAnswer(60000));
        QCOMPARE(first.ec(), 200);
        // Done: the next file is read.
        QCOMPARE(submit(ann, annSecond, 2).ec, 200);
        // The long file and the one accepted on its second try make two; the refused attempt left
        // no pack. It also did not use up the upload, since the same key was accepted afterwards.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs WHERE userid=?"), {ann.id}), 2);
    }

    // The texts are compared whole because the user acts on them: they name the row at fault or
    // the step to take. Rows are counted with the header as 1, so the first bill is row 2.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("pt");
        QTest::addColumn<QString>("em");
        const QString unreadable =
            QStringLiteral("无法读取该文件，请选择 UTF-8 编码的 CSV 文件或 xlsx 格式的 Excel 文件");
        // Told by its leading bytes, which bring a message of its own in place of the general one.
        // The name sent with it ends in .csv and does not mislead the reader.
        QTest::newRow("xls") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(" rest of an old workbook") << 2
                             << QStringLiteral("暂不支持 xls 格式的文件，请在 Excel 中另存为 xlsx 或 CSV 格式后再导入");
        // The byte C8 announces a two-byte character, but D5 cannot continue one, so the file is
        // refused instead of being read with replacement characters.
        QTest::newRow("not utf-8") << QByteArray("\xC8\xD5\xC6\xDA,\xBD\xF0\xB6\xEE\n") << 2 << unreadable;
        // The leading bytes of a zip send the file to the workbook reader. Its failure must end in
        // the same message as any other unreadable file.
        QTest::newRow("broken zip") << QByteArray("PK\x03\x04") + QByteArray(" not really a zip") << 2 << unreadable;
        // The quote is still open when the file ends. Accepting it would turn the rest of a file
        // into one cell without a word.
        QTest::newRow("open quote") << QByteArray("date,amount\n2026-03-01,\"5\n") << 2 << unreadable;
        QTest::newRow("no date column") << QByteArray("when,amount\n2026-03-01,5\n") << 2
                                        << QStringLiteral("表头中没有找到日期和金额两列");
        // Readable as a plain table but sent as source 1, so the message points to the other
        // source instead of calling the file unreadable.
        QTest::newRow("plain table as export") << QByteArray("date,amount\n2026-03-01,5\n") << 1
                                               << QStringLiteral("该文件不是 Pennora 导出的账单文件，请选择“通用表格”作为导入来源");
        QTest::newRow("header only") << QByteArray("date,amount\r\n") << 2 << QStringLiteral("文件中没有找到账单");
        QTest::newRow("bad date") << QByteArray("date,amount\n2026-13-01,5\n") << 2
                                  << QStringLiteral("第 2 行的日期无法识别");
        // Row 2 is good and row 3 is not: one bad row refuses the whole file, and no half import
        // is offered.
        QTest::newRow("bad amount") << QByteArray("date,amount\n2026-03-01,5\n2026-03-02,abc\n") << 2
                                    << QStringLiteral("第 3 行的金额无法识别");
        QTest::newRow("bad type") << QByteArray("date,amount,type\n2026-03-01,5,gift\n") << 2
                                  << QStringLiteral("第 2 行的类型无法识别");

        // Files made to have the server allocate without end.
        const QString tooManyRows = QStringLiteral("文件超过 100000 行，请分成几个文件导入");
        const QString tooManyColumns = QStringLiteral("文件超过 256 列，无法导入");
        const QString tooManyCells = QStringLiteral("文件中的单元格超过 2000000 个，请分成几个文件导入");
        // A single row, but its number says where it belongs. The table would have to be filled up
        // to 100,001 rows, one more than allowed.
        QTest::newRow("xlsx row past the last") << oneSheet("<row r=\"100001\">" + inlineCell("A100001", "x") + "</row>")
                                                << 2 << tooManyRows;
        // The number still fits a 32-bit int, so nothing overflows to stop it. It must be checked
        // before the table is extended, not afterwards.
        QTest::newRow("xlsx row two thousand million")
            << oneSheet("<row r=\"2000000000\">" + inlineCell("A2000000000", "x") + "</row>") << 2 << tooManyRows;
        // Rows without a number take the next place, so the limit has to hold for counted rows as
        // well as for numbered ones.
        QTest::newRow("xlsx unnumbered rows past the last")
            << oneSheet(QByteArray("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>").repeated(100001)) << 2
            << tooManyRows;
        // IW is column 9 * 26 + 23 = 257, one past the last column allowed.
        QTest::newRow("xlsx column past the last")
            << oneSheet("<row r=\"1\">" + inlineCell("IW1", "x") + "</row>") << 2 << tooManyColumns;
        QTest::newRow("xlsx unnumbered cells past the last column")
            << oneSheet("<row r=\"1\">" + QByteArray("<c><v>1</v></c>").repeated(257) + "</row>") << 2 << tooManyColumns;
        // The sheet has one cell, but the list of shared texts holds 2,000,001 entries. They count
        // towards the cell limit because they are kept in memory even when nothing refers to them.
        QTest::newRow("xlsx empty shared texts past the cells")
            << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", QByteArray("<si/>").repeated(2000001))
            << 2 << tooManyCells;
        // The cells all claim A1 and are empty, so the table would stay tiny. The limit counts
        // cells listed, which bounds the work of reading them too.
        QTest::newRow("xlsx empty cells past the cells")
            << oneSheet("<row r=\"1\">" + QByteArray("<c r=\"A1\"/>").repeated(2000001) + "</row>") << 2
            << tooManyCells;
        // 200 cells in 10,001 rows are 2,000,200. They refer to one shared text, so they add
        // little memory and the cell limit is reached before the one for text.
        QTest::newRow("xlsx filled cells past the cells")
            << oneSheet(
                   QByteArray("<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(200) + "</row>").repeated(10001),
                   "<si><t>1</t></si>")
            << 2 << tooManyCells;
        // The texts a file makes the server keep: a number a cell (two million of them would
        // take 104 MB), a few long shared texts.
        const QString tooMuchText = QStringLiteral("文件内容过多（超过 64 MB），请分成几个文件导入");
        // The same number of cells as above, but each brings a text of its own. At about 52 bytes
        // apiece, 64 MB are used up after some 1.3 million cells, before the cell limit is
        // reached.
        QTest::newRow("xlsx cells past the memory of an import")
            << oneSheet(QByteArray("<row>" + QByteArray("<c><v>1</v></c>").repeated(200) + "</row>").repeated(10001))
            << 2 << tooMuchText;
        // 850 texts of 40,000 characters are 34 million characters, which take 68 million bytes as
        // UTF-16. Counted as the bytes in the file they would stay below 64 MB.
        QTest::newRow("xlsx shared texts past the memory of an import")
            << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                        QByteArray("<si><t>" + QByteArray(40000, 'x') + "</t></si>").repeated(850))
            << 2 << tooMuchText;
        // Empty lines count as rows here, although a plain table skips them later: the limit is
        // checked while the rows are made.
        QTest::newRow("csv rows past the last") << QByteArray(100001, '\n') << 2 << tooManyRows;
        // 256 commas separate 257 cells.
        QTest::newRow("csv columns past the last") << QByteArray(256, ',') + "\n" << 2 << tooManyColumns;
        // 200 cells a row and 10,001 rows are both within their own limits; their product of
        // 2,000,200 is not.
        QTest::newRow("csv cells past the cells") << QByteArray(QByteArray(199, ',') + "\n").repeated(10001) << 2 << tooManyCells;
    }
    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, pt);
        QFETCH(QString, em);
        const TestReply read = submit(ann, upload(ann, file), pt);
        QCOMPARE(read.ec, 400);
        QCOMPARE(read.em, em);
        // A refused file must leave no pending pack, whatever stage the reading had reached.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 0);
    }

    // Empty cells a sheet lists (formatted ones, say) are not made: a small file of many of them
    // reads into the table its filled cells make, and the limits count its listed cells only.
    void emptyCellsAreNotMade()
    {
        // Calls the reader directly as well as through the server, because the sizes of its rows
        // cannot be seen from an answer. With 1,000 listed cells a row the file also goes far past
        // 256 columns and is still accepted.
        const QByteArray file = sheetWithEmptyCells(3, 998); // up to column ALL, 1,000 cells a row
        const ImportTables::Table table = ImportTables::read(file);
        QCOMPARE(table.size(), 3);
        for (const QStringList &row : table)
            QCOMPARE(row.size(), 2);
        // The table holds texts: the number in B3 arrives as "-5" and is turned into an amount
        // only later in the import.
        QCOMPARE(table.at(2), (QStringList{QStringLiteral("2026-03-01"), QStringLiteral("-5")}));

        const TestReply read = submit(ann, upload(ann, file), 2);
        QCOMPARE(read.ec, 200);
        QCOMPARE(read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("billlist")).toArray().size(), 2);
    }

    // The limits themselves are allowed; rows a sheet leaves out count as rows.
    void limitsAreInclusive_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lastRowSize");
        // 100,000 line ends make 100,000 empty rows. The last line end closes its row and does not
        // open another, which would be one too many.
        QTest::newRow("csv of the most rows") << QByteArray(ImportTables::kMaxRows, '\n') << int(ImportTables::kMaxRows) << 0;
        // 255 commas make 256 cells, and without a line end the row is closed by the end of the
        // file.
        QTest::newRow("csv of the most columns")
            << QByteArray(ImportTables::kMaxColumns - 1, ',') << 1 << int(ImportTables::kMaxColumns);
        // One row is listed, yet the table has 100,000: the rows before it are filled in, so that
        // the row numbers in messages match the sheet.
        QTest::newRow("xlsx, the last row")
            << oneSheet("<row r=\"100000\">" + inlineCell("A100000", "x") + "</row>") << int(ImportTables::kMaxRows) << 1;
        // IV is column 9 * 26 + 22 = 256. The 255 cells before it are filled in as empty ones.
        QTest::newRow("xlsx, the last column")
            << oneSheet("<row r=\"1\">" + inlineCell("IV1", "x") + "</row>") << 1 << int(ImportTables::kMaxColumns);
        // XFD is the last column a sheet can have. As the cell is empty it is neither made nor
        // measured against the column limit.
        QTest::newRow("xlsx, empty cells past the last column")
            << oneSheet("<row r=\"1\">" + inlineCell("A1", "x") + "<c r=\"XFD1\" s=\"1\"/></row>") << 1 << 1;
        // The last row a sheet can have, listed just for its height. It holds no cell, so it does
        // not stretch the table.
        QTest::newRow("xlsx, empty rows past the last")
            << oneSheet("<row r=\"1\">" + inlineCell("A1", "x") + "</row><row r=\"1048576\" ht=\"20\"/>") << 1 << 1;
    }
    void limitsAreInclusive()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rows);
        QFETCH(int, lastRowSize);
        const ImportTables::Table table = ImportTables::read(file);
        QCOMPARE(table.size(), rows);
        // last() needs a table that is not empty; the comparison above ensures that, as the data
        // rows expect at least one row.
        QCOMPARE(table.last().size(), lastRowSize);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<ServerFixture::Fields>("fields");
        QTest::addColumn<int>("ec");
        QTest::newRow("unknown source") << QStringLiteral("import/submitfile")
                                        << ServerFixture::Fields{{"pt", "66"}, {"filename", "a.csv"}} << 400;
        // Nothing follows the last slash, so no name is left once the folder is cut off.
        QTest::newRow("no file name") << QStringLiteral("import/submitfile")
                                      << ServerFixture::Fields{{"pt", "1"}, {"filename", "dir/"}} << 400;
        QTest::newRow("unknown key") << QStringLiteral("import/submitfile")
                                     << ServerFixture::Fields{{"pt", "1"}, {"filename", "a.csv"}, {"v", "importfile/x"}}
                                     << 404;
        // The account is checked even though the file is good: 99 is no account of Ann's, and the
        // answer is the one for something unknown.
        QTest::newRow("foreign account") << QStringLiteral("import/submitfile")
                                         << ServerFixture::Fields{{"pt", "1"}, {"filename", "a.csv"}, {"assetid", "99"}}
                                         << 404;
        // A missing v must not be taken for 0 or 1, since that would cancel or keep a pack nobody
        // decided on.
        QTest::newRow("confirm without decision") << QStringLiteral("import/confirmresult")
                                                  << ServerFixture::Fields{{"did", "1"}} << 400;
        QTest::newRow("confirm v 2") << QStringLiteral("import/confirmresult")
                                     << ServerFixture::Fields{{"did", "1"}, {"v", "2"}} << 400;
        QTest::newRow("delete unknown pack") << QStringLiteral("import/deletepack")
                                             << ServerFixture::Fields{{"did", "12345"}} << 404;
    }
    void badInput()
    {
        QFETCH(QString, route);
        QFETCH(ServerFixture::Fields, fields);
        QFETCH(int, ec);
        const QString key = upload(ann, exportCsv());
        ServerFixture::Fields all{{QStringLiteral("uid"), ann.id}};
        // A row that brings its own v must be sent without the good key, or the request would hold
        // two. The good key is added to the submit route only: for confirmresult v is the
        // decision, and adding it would spoil the case without one.
        bool hasKey = false;
        for (const auto &field : fields)
            hasKey = hasKey || field.first == u"v";
        if (route.endsWith(QStringLiteral("submitfile")) && !hasKey)
            all.append({QStringLiteral("v"), key});
        all += fields;
        QCOMPARE(f->call(route, all, ann).ec, ec);
        // Holds for the rejected submits too: the file is good in each, so a check made too late
        // would leave a pack here.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM import_packs")), 0);
    }

    // Another user can neither read Ann's upload nor decide on, list or delete her packs.
    void accessRule()
    {
        const QString key = upload(ann, exportCsv());
        // Bob gets 404 and not 403, the same answer as for a key that does not exist, so he cannot
        // find out that Ann has such an upload. His try leaves it usable for Ann.
        QCOMPARE(submit(bob, key).ec, 404);
        const TestReply read = submit(ann, key);
        const qint64 packId = read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger();
        // Bob is refused both decisions while the pack is pending, and Ann's own keep works
        // afterwards, so neither attempt changed it.
        QCOMPARE(confirm(bob, packId, true).ec, 404);
        QCOMPARE(confirm(bob, packId, false).ec, 404);
        QCOMPARE(confirm(ann, packId, true).ec, 200);
        QCOMPARE(deletePack(bob, packId).ec, 404);
        QVERIFY(list(f->call(QStringLiteral("import/packs"), {{QStringLiteral("uid"), bob.id}}, bob)).isEmpty());
        // Bob's refused deletion has not marked any of the five bills.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")), 5);
        // Bob may import the same file for himself: the repeat rule is per user.
        QCOMPARE(submit(bob, upload(bob, exportCsv())).ec, 200);
        // A book Bob is not a member of.
        const qint64 annBook = newBook(*f, ann, QStringLiteral("Ann's"));
        // For a book the answer is 403, unlike the 404 for packs and uploads. The file is new and
        // valid, so the book is the one reason left to refuse it.
        QCOMPARE(submit(bob, upload(bob, "date,amount\n2026-03-01,1\n"), 2, annBook).ec, 403);
    }

    // A shared book: the bills go into it, with the importing member as their user.
    void intoAnotherBook()
    {
        // Ann owns the book and Bob does the importing, so the owner and the bills' user differ.
        // With a single user a mix-up of the two would go unnoticed.
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, book, bob));
        const TestReply read = submit(bob, upload(bob, exportCsv()), 1, book);
        QCOMPARE(read.ec, 200);
        QCOMPARE(confirm(bob, read.data.value(QStringLiteral("pack")).toObject().value(QStringLiteral("id")).toInteger(),
                         true)
                     .ec,
                 200);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bookid=? AND userid=?"), {book, bob.id}), 5);
        // 猫粮 is created in the book the bills go into. In Bob's default book it would not be found
        // beside these bills.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM categories WHERE bookid=? AND name='猫粮'"), {book}), 1);
    }
};

// Runs the tests with a QCoreApplication: there is an event loop for the sockets and no need for a
// display. The moc file is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TstServerImport)
#include "tst_server_import.moc"
