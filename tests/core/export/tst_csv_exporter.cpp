// The CSV export file: the 15 columns of every kind of bill, numbers, the quoting and
// spreadsheet rules over every column, row ends, the whole-or-nothing write and the file name.

#include "bill_fixtures.h"
#include "test_env.h"

#include "core/config/user_api_configs.h"
#include "core/export/exporter.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace BillFixtures;

namespace {
// The expected header is written out in full, so a renamed, moved or added column fails here. Its
// order is also the order of the cell indexes used below: 2 is the category, 6 and 7 the accounts,
// 13 the bill's mark.
const QString kHeader =
    QStringLiteral("DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片");

// Only the name is expected to reach the file; the id 77 is an arbitrary value that appears in
// none of the expected rows.
Category category(const QString &name, int type = 0)
{
    Category c;
    c.id = 77;
    c.name = name;
    c.type = type;
    return c;
}

// A spending of 12.5 at 2026-03-03 09:05:07 Shanghai time, with no other field set.
Bill base(qint64 id = 1234567890123456789LL)
{
    // The time carries its own offset of +08:00, and init() sets the clock to Asia/Shanghai, so
    // the cell shows 09:05:07 unchanged. The default id has 19 digits, more than a double can hold
    // exactly, so a detour through floating point would show up as wrong last digits in the first
    // column.
    Bill b = bill(id, Bill::SPEND, 12.5, QStringLiteral("2026-03-03T09:05:07+08:00"));
    return b;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// with content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Most tests work in memory, through toCsvText for whole rows and through formatNumber and
// escapeCell for single values. The tests of the file itself go through ExportFactory and
// startExport into the export folder of TestEnv, and read the result back from disk.
class TstCsvExporter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // The zone and the base currency are set for each test because the expected rows contain them:
    // the time cell is in Shanghai time, and a bill without a currency of its own is written as
    // CNY.
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    // A failed check returns from the test at once, so the fake device that theFileName installs
    // is taken out here, where it happens after a failure too.
    void cleanup()
    {
        DeviceInfo::setInstance(nullptr);
        env.reset();
    }

    // With no bills the text is the header alone, without a line end after it.
    void theHeaderRow()
    {
        QCOMPARE(CsvExporter::toCsvText({}), kHeader);
        QCOMPARE(CsvExporter::getCsvTitle().size(), 15);
    }

    // Every column, bill by bill: the cells as they stand in the file.
    void everyColumn_data()
    {
        // The rows start from the bare spending and its cells in plain, and change just the cells
        // that the altered field should affect. Because everyColumn compares the whole text, a
        // value that leaks into another column fails as well.
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<QStringList>("cells");
        // Taken from the build settings, so the expected image address follows whatever host is
        // configured.
        const QString host = QString::fromUtf8(BuildSettings::billImageHost);
        const QStringList plain{"pn1234567890123456789",
                                "2026-03-03 09:05:07",
                                "其它",
                                "支出",
                                "12.5",
                                "CNY",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                ""};
        // The type and the category are separate fallbacks: this bill has no category and gets 其它
        // there, while its type is still 支出. The missing fee and coupon give empty cells, not
        // "0.0".
        QTest::newRow("bare spending: category fallback, base currency") << base() << plain;
        {
            Bill b = base();
            b.category = category(QStringLiteral("餐饮"));
            b.fromact = QStringLiteral("现金");
            b.remark = QStringLiteral("午饭");
            b.userName = QStringLiteral("小明");
            QStringList cells = plain;
            cells[2] = "餐饮";
            cells[6] = "现金";
            cells[8] = "午饭";
            cells[12] = "小明";
            QTest::newRow("spending with category, account, remark, member") << b << cells;
        }
        {
            Bill b = base();
            // The reverse of the bare spending: here the type has no title of its own and the
            // category is kept.
            b.type = Bill::REFUND;
            b.category = category(QStringLiteral("购物"));
            QStringList cells = plain;
            cells[2] = "购物";
            cells[3] = "其它";
            QTest::newRow("refund: type 20 is 其它, its category stays") << b << cells;
        }
        {
            Bill b = base();
            b.type = Bill::TRANSFER;
            b.money = 100;
            b.fromact = QStringLiteral("招行");
            b.targetact = QStringLiteral("支付宝");
            // A positive fee goes to the fee column, index 10, and the coupon column stays empty.
            // Whole amounts keep one decimal, so 100 becomes "100.0" and 2 becomes "2.0".
            withFee(b, 2);
            QStringList cells = plain;
            cells[3] = "转账";
            cells[4] = "100.0";
            cells[6] = "招行";
            cells[7] = "支付宝";
            cells[10] = "2.0";
            QTest::newRow("transfer with a fee") << b << cells;
        }
        {
            Bill b = base();
            b.type = Bill::CREDIT_REPAY;
            b.money = 500;
            // A negative fee is a coupon: -3 leaves the fee column empty and appears without its
            // sign as "3.0" in column 11.
            withFee(b, -3);
            QStringList cells = plain;
            cells[3] = "还款";
            cells[4] = "500.0";
            cells[11] = "3.0";
            QTest::newRow("repayment with a coupon") << b << cells;
        }
        {
            Bill b = base();
            b.type = Bill::BAOXIAO;
            // The same type is tested with and without the reimbursed mark. The mark gives 是;
            // without it the cell stays empty and holds no word for "no".
            reimbursed(b);
            QStringList cells = plain;
            cells[3] = "报销";
            cells[9] = "是";
            QTest::newRow("reimbursed") << b << cells;
        }
        {
            Bill b = base();
            b.type = Bill::BAOXIAO;
            QStringList cells = plain;
            cells[3] = "报销";
            QTest::newRow("not yet reimbursed") << b << cells;
        }
        {
            Bill b = base();
            // The row shows the amount and currency of the bill itself, 12.5 and USD. Neither the
            // 90 nor the CNY given here appears in it.
            inCurrency(b, QStringLiteral("USD"), 12.5, QStringLiteral("CNY"), 90);
            QStringList cells = plain;
            cells[5] = "USD";
            QTest::newRow("foreign currency") << b << cells;
        }
        // Titles by type number. The last entry, 8, has no title and falls back to 其它, as the
        // refund does. The bills built from this list carry a category, which must stay in its
        // cell for each of these types.
        const QList<QPair<int, QString>> titles{{Bill::INCOME, "收入"},
                                                {Bill::DEBT_COLLECT, "债务-收款"},
                                                {Bill::DEBT_BORROW, "债务-借入"},
                                                {Bill::DEBT_LEND, "债务-借出"},
                                                {Bill::DEBT_REPAY, "债务-还款"},
                                                {Bill::INTEREST_EXPENSE, "债务-利息支出"},
                                                {Bill::INTEREST_INCOME, "债务-利息收入"},
                                                {8, "其它"}};
        for (const auto &[type, title] : titles) {
            Bill b = base();
            b.type = type;
            b.category = category(QStringLiteral("工资"));
            QStringList cells = plain;
            cells[2] = "工资";
            cells[3] = title;
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << b << cells;
        }
        // Flag 0 means no mark and gives an empty cell; the other three have a text each, with 3
        // naming both exclusions.
        for (const auto &[flag, text] :
             QList<QPair<int, QString>>{{1, "不计收支"}, {2, "不计预算"}, {3, "不计收支&预算"}, {0, ""}}) {
            Bill b = base();
            withFlag(b, flag);
            QStringList cells = plain;
            cells[13] = text;
            QTest::newRow(qPrintable(QStringLiteral("flag %1").arg(flag))) << b << cells;
        }
        {
            Bill b = base();
            b.images = QStringList{QStringLiteral("u1/a.jpg"), QStringLiteral("https://x.example/b.png")};
            QStringList cells = plain;
            // Two addresses joined by "," make the cell quoted.
            cells[14] = u'"' + host + "u1/a.jpg!webporigin,https://x.example/b.png" + u'"';
            QTest::newRow("images") << b << cells;
        }
    }
    void everyColumn()
    {
        // The expected cells are joined without any escaping, so a row in the data function must
        // hold its cells in their written form, quotes included. The comparison also shows that no
        // line end follows the last row.
        QFETCH(Bill, bill);
        QFETCH(QStringList, cells);
        const QString text = CsvExporter::toCsvText({bill});
        QCOMPARE(text, kHeader + QStringLiteral("\r\n") + cells.join(u','));
    }

    // The example: a bill of -12.5 with the remark "=1+2".
    void aFormulaRemarkAndANegativeAmount()
    {
        Bill b = base();
        b.money = -12.5;
        b.remark = QStringLiteral("=1+2");
        // Splitting at bare commas works here because no cell of this bill contains one. value()
        // gives an empty string for a missing index, so a short row fails the comparison instead
        // of stopping the program.
        const QStringList row = CsvExporter::toCsvText({b}).split(QStringLiteral("\r\n")).last().split(u',');
        // Both cells begin with a character that can start a formula, but a plain number is exempt
        // and stays a number for the spreadsheet; the remark gets the apostrophe.
        QCOMPARE(row.value(4), QStringLiteral("-12.5"));
        QCOMPARE(row.value(8), QStringLiteral("'=1+2"));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps ".0", so the amount column has the same form for 12 and 12.5.
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("a tenth, not its binary digits") << 0.1 << "0.1";
        // The text has as many digits as are needed to read the same double back: one for 0.1,
        // seventeen for this sum, which is not the double nearest to 0.3.
        QTest::newRow("sum that is not a tenth") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The sign of a negative zero is dropped, so the file does not show "-0.0".
        QTest::newRow("negative zero") << -0.0 << "0.0";
        // Very large and very small values are written out in full, because the exponent form is
        // ruled out in both directions.
        QTest::newRow("large, no exponent") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("small, no exponent") << 1e-7 << "0.0000001";
        QTest::newRow("cents") << 123456789.12 << "123456789.12";
        // A value that is no number leaves the cell empty instead of writing a word into a numeric
        // column.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CsvExporter::formatNumber(value), text);
    }

    // The quoting rule and the spreadsheet rule, cell by cell.
    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "午饭"
                               << "午饭";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        // The quotes inside are doubled first and the cell is then wrapped, so say "hi" ends in
        // three quotes: two for the inner one and one that closes the cell.
        QTest::newRow("quote doubled") << "say \"hi\""
                                       << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        // A carriage return alone is enough to need quoting, just as a line feed or a comma is.
        QTest::newRow("carriage return inside") << "a\rb"
                                                << "\"a\rb\"";
        QTest::newRow("formula") << "=1+2"
                                 << "'=1+2";
        QTest::newRow("plus") << "+1+2"
                              << "'+1+2";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        // Both rules apply here: the leading carriage return calls for the apostrophe, and the
        // same character then makes the cell quoted. The apostrophe has to stand inside the
        // quotes, where it is part of the cell's content.
        QTest::newRow("carriage return first, then quoted") << "\r=1"
                                                            << "\"'\r=1\"";
        QTest::newRow("formula with a comma, quoted after the apostrophe") << "=HYPERLINK(\"x\",\"y\")"
                                                                           << "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"";
        // The exemption covers a sign followed by a number and nothing else. "-12.5" and "+3"
        // pass, while "-2+3", a lone "-" and "-5 元" are guarded as text.
        QTest::newRow("negative number stays") << "-12.5"
                                               << "-12.5";
        QTest::newRow("signed whole number stays") << "+3"
                                                   << "+3";
        QTest::newRow("minus alone") << "-"
                                     << "'-";
        QTest::newRow("minus then text") << "-5 元"
                                         << "'-5 元";
        QTest::newRow("formula sign later is harmless") << "a=1"
                                                        << "a=1";
        // A text of its own apostrophe before a formula gets one more, so that taking the guard
        // off gives it back whole; any other apostrophe stays alone.
        QTest::newRow("apostrophe before a formula") << "'=1+2"
                                                     << "''=1+2";
        QTest::newRow("apostrophe before plus") << "'+x"
                                                << "''+x";
        QTest::newRow("apostrophe before minus") << "'-x"
                                                 << "''-x";
        QTest::newRow("apostrophe before at") << "'@x"
                                              << "''@x";
        QTest::newRow("apostrophes before a formula") << "''=1"
                                                      << "'''=1";
        QTest::newRow("apostrophe before a tab") << "'\tx"
                                                 << "''\tx";
        // What follows the apostrophe would be written without a guard, so there is nothing to
        // confuse it with and no second apostrophe is added.
        QTest::newRow("apostrophe before a number stays") << "'-12"
                                                          << "'-12";
        QTest::newRow("apostrophe before text stays") << "'abc"
                                                      << "'abc";
        QTest::newRow("apostrophe alone") << "'"
                                          << "'";
        QTest::newRow("apostrophes alone") << "''"
                                           << "''";
        QTest::newRow("null characters left out")
            << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") + QChar(u'\0') << "ab";
        // Null characters have to go before the first character is examined. Otherwise the null
        // would hide the "=", and the formula would start the cell once the null was removed.
        QTest::newRow("a formula behind a null is guarded") << QChar(u'\0') + QStringLiteral("=1") << "'=1";
        // The same order matters for quoting: the one quote left is doubled and wrapped, which
        // makes four.
        QTest::newRow("a quote behind a null is quoted") << QChar(u'\0') + QStringLiteral("\"") << "\"\"\"\"";
    }
    void cells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(CsvExporter::escapeCell(cell), written);
    }

    // The spreadsheet rule holds over every column, not only the remark.
    void everyColumnIsGuarded()
    {
        // Sets the five columns that hold free text: category, both accounts, remark and member,
        // with all four signs that can start a formula among them.
        Bill b = base();
        b.category = category(QStringLiteral("=cmd|' /C calc'!A0"));
        b.fromact = QStringLiteral("+acc");
        b.targetact = QStringLiteral("@acc");
        b.remark = QStringLiteral("-1-1");
        b.userName = QStringLiteral("=name");
        // None of these texts contains a comma, a double quote or a line break, so the cells are
        // guarded without being quoted and the row can be compared as one string.
        const QString row = CsvExporter::toCsvText({b}).split(QStringLiteral("\r\n")).last();
        QCOMPARE(row,
                 QStringLiteral("pn1234567890123456789,2026-03-03 09:05:07,'=cmd|' /C calc'!A0,支出,12.5,CNY,'+acc,"
                                "'@acc,'-1-1,,,,'=name,,"));
    }

    // Rows end with CR LF, the last one with nothing; a remark's own line break stays inside
    // its quoted cell.
    void rowEnds()
    {
        // The remark holds a CR LF of its own, which makes the count below 3: one after the
        // header, one between the two bills and one inside the quoted cell.
        Bill first = base(1);
        first.remark = QStringLiteral("两行\r\n备注");
        const Bill second = base(2);
        const QString text = CsvExporter::toCsvText({first, second});
        QVERIFY(!text.endsWith(u'\n'));
        QCOMPARE(text.count(QStringLiteral("\r\n")), 3);
        QVERIFY(text.contains(QStringLiteral(",\"两行\r\n备注\",")));
        // Nine commas follow CNY because the nine columns after it are empty; trailing empty cells
        // are written, so a row keeps its 15 columns.
        QVERIFY(text.endsWith(QStringLiteral("pn2,2026-03-03 09:05:07,其它,支出,12.5,CNY,,,,,,,,,")));
    }

    // A text file cannot carry a null character: every one is left out of every column, and
    // the exporter counts them.
    void nullCharactersAreLeftOutAndCounted()
    {
        const QChar nul(u'\0');
        Bill first = base(1);
        // The nulls add up to 10: four in this remark, one in the category and one in the account,
        // then one in the second bill's member name and three in its remark.
        first.remark = nul + QStringLiteral("午") + nul + nul + QStringLiteral("饭") + nul;
        first.category = category(QStringLiteral("餐") + nul + QStringLiteral("饮"));
        first.fromact = QStringLiteral("现金") + nul;
        Bill second = base(2);
        second.userName = nul + QStringLiteral("Ann");
        // A remark made of nulls alone becomes an empty cell.
        second.remark = QString(3, nul);
        const Bill plain = base(3);

        // The count comes back through the pointer, which is optional: the other tests call
        // toCsvText without it.
        qsizetype dropped = 0;
        const QString text = CsvExporter::toCsvText({first, second, plain}, &dropped);
        QCOMPARE(dropped, 10);
        QVERIFY(!text.contains(nul));
        // The split gives the header and three bills, as no cell here has a line break of its own.
        const QStringList rows = text.split(QStringLiteral("\r\n"));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1], QStringLiteral("pn1,2026-03-03 09:05:07,餐饮,支出,12.5,CNY,现金,,午饭,,,,,,"));
        QCOMPARE(rows[2], QStringLiteral("pn2,2026-03-03 09:05:07,其它,支出,12.5,CNY,,,,,,,Ann,,"));

        // The same three bills go through the file exporter, which must report the same count and
        // write the same text. QString::fromUtf8 skips a leading byte-order mark, so the content
        // can be compared as read.
        const QString path = QDir(env->exportDir()).filePath(QStringLiteral("nulls.csv"));
        const std::unique_ptr<IExporter> exporter = ExportFactory::getExporter(path);
        QVERIFY(exporter->startExport({first, second, plain}));
        QCOMPARE(exporter->droppedNulls(), 10);
        QCOMPARE(QString::fromUtf8(readAll(path)), text);
        // The count is the last export's.
        QVERIFY(exporter->startExport({plain}));
        QCOMPARE(exporter->droppedNulls(), 0);
    }

    // UTF-8 after a byte-order mark (spreadsheet programs read Chinese text right only with
    // it); an earlier file of the name is replaced.
    void theFileIsWritten()
    {
        const QString path = QDir(env->exportDir()).filePath(QStringLiteral("out.csv"));
        // The earlier file has to exist and be closed before the export, so that the comparison
        // below would reveal leftovers of its content.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer content that must go away entirely");
        old.close();
        Bill b = base(7);
        b.remark = QStringLiteral("咖啡");
        QVERIFY(ExportFactory::getExporter(path)->startExport({b}));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The three bytes of the mark are cut off first, and the rest must equal the text from
        // toCsvText.
        QCOMPARE(QString::fromUtf8(bytes.mid(3)), CsvExporter::toCsvText({b}));
        // The listing must show out.csv alone, so a successful export leaves no second file next
        // to it.
        QCOMPARE(QDir(env->exportDir()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
    }

    // A write that cannot finish leaves no file and no temporary file behind: a target that is
    // a folder, a folder that is a plain file, and (for a user without root rights) a folder
    // without write permission, where an earlier file of the name stays as it was.
    void aFailedWriteLeavesNothing()
    {
        const QDir folder(env->exportDir());
        // First case: the target name belongs to a folder, which must still be a folder
        // afterwards. The listing includes hidden files, since a leftover temporary file might be
        // one.
        QVERIFY(folder.mkpath(QStringLiteral("taken.csv")));
        QVERIFY(!ExportFactory::getExporter(folder.filePath(QStringLiteral("taken.csv")))->startExport({base()}));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken.csv"))).isDir());
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());

        // Second case: "plain" is a file, so no path below it can be created.
        QFile plain(folder.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!ExportFactory::getExporter(folder.filePath(QStringLiteral("plain/out.csv")))->startExport({base()}));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain")});

        const QString locked = folder.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QString path = QDir(locked).filePath(QStringLiteral("out.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        // Third case: the owner keeps read and execute rights, so the folder can still be listed
        // and entered, but no entry can be created or replaced in it.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Removing the write permission does not stop root. The export is then not run at all,
        // because the && below ends at its first operand, and the test is skipped after the
        // clean-up.
        const bool stillWritable = QFileInfo(locked).isWritable();
        const bool written = !stillWritable && ExportFactory::getExporter(path)->startExport({base()});
        // The rights are restored before the skip and the checks, as both can leave the function
        // early and would leave a folder behind whose content cannot be deleted.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (stillWritable)
            QSKIP("permissions do not hold for this user (root)");
        QVERIFY(!written);
        QCOMPARE(readAll(path), QByteArray("earlier"));
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }

    void theFileName()
    {
        // The seconds are cut, not rounded: 14:05:59 gives 14-05. Two exports within the same
        // minute therefore get the same name, and the later one replaces the earlier file.
        Clock::setNowMs(QDateTime(QDate(2026, 3, 3), QTime(14, 5, 59), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch());
        QCOMPARE(ExportFactory::exportFileName(Clock::now()), QStringLiteral("Pen_Nora_2026-03-03-14-05.csv"));
        // The full path joins that name, made from the same clock, to the export folder. It is an
        // optional, so callers must handle the case without a value that is tested below.
        QCOMPARE(
            ExportFactory::generateExportFile(),
            std::optional<QString>(QDir(env->exportDir()).filePath(QStringLiteral("Pen_Nora_2026-03-03-14-05.csv"))));
        // A platform without an export folder names no file.
        auto other = std::make_unique<FakeDeviceInfo>();
        // The fake differs from a usual device in its system kind, and setInstance takes ownership
        // of it. cleanup() removes it again.
        other->osKind = OsKind::Other;
        DeviceInfo::setInstance(std::move(other));
        QVERIFY(!ExportFactory::generateExportFile());
    }
};

// The tests need no window system, so they run with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TstCsvExporter)
#include "tst_csv_exporter.moc"
