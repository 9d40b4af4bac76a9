// The rules of amount fields: the precision limit with its table of old and new values, the
// characters a desktop amount field accepts, and the rules as a field applies them.
#include "../ui_fixture.h"

#include "core/money/money_formatter.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"

// Checks the amount rules on two levels. Three table-driven tests hand an old and a new text
// straight to a single formatter and compare what it keeps; Qt Test runs the slot once per row of
// the function with the same name plus _data. The last two tests type keys into real fields, where
// the rules run as a chain on a text that grows key by key. The separators are set through a
// static call, so tests that depend on them set them before any formatter or field is built.
class TstMoneyInput : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Runs before each test function and again for each data row, so no row sees the TestEnv of
    // another.
    void init() { env = std::make_unique<TestEnv>(); }
    // Without the reset, the assignment in init() would build the next TestEnv while the previous
    // one still exists. A UiFixture local to a test is already destroyed when this runs.
    void cleanup() { env.reset(); }

    void precisionLimit_data()
    {
        QTest::addColumn<int>("decimal");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursor"); // -1: as given
        const QString p = QStringLiteral(".");
        QTest::newRow("lone minus") << 2 << p << ""
                                    << "-"
                                    << "-" << -1;
        // The zero put in front makes the text one character longer than what was typed, so the
        // cursor has to move from 1 to 2; otherwise the next digit would land before the point.
        QTest::newRow("lone point") << 2 << p << ""
                                    << "."
                                    << "0." << 2;
        QTest::newRow("digit") << 2 << p << ""
                               << "5"
                               << "5" << -1;
        QTest::newRow("two decimals") << 2 << p << "12.3"
                                      << "12.34"
                                      << "12.34" << -1;
        // Three digits follow the point where two are allowed, so the edit is refused and the old
        // text stays.
        QTest::newRow("third decimal") << 2 << p << "12.34"
                                       << "12.345"
                                       << "12.34" << -1;
        QTest::newRow("two points") << 2 << p << "12.3"
                                    << "12.3.4"
                                    << "12.3" << -1;
        // A point put before existing digits is refused; the added zero is for a point that stands
        // alone.
        QTest::newRow("leading point") << 2 << p << "5"
                                       << ".5"
                                       << "5" << -1;
        QTest::newRow("minus point") << 2 << p << "-5"
                                     << "-.5"
                                     << "-5" << -1;
        QTest::newRow("00") << 2 << p << "0"
                            << "00"
                            << "0" << -1;
        QTest::newRow("-00") << 2 << p << "-0"
                             << "-00"
                             << "-0" << -1;
        // What counts is the pair of zeros at the start: "001" is refused although the old "01" is
        // itself an accepted text.
        QTest::newRow("001") << 2 << p << "01"
                             << "001"
                             << "01" << -1;
        QTest::newRow("0") << 2 << p << ""
                           << "0"
                           << "0" << -1;
        // One leading zero before another digit is kept as typed and not normalised to "5".
        QTest::newRow("05") << 2 << p << "0"
                            << "05"
                            << "05" << -1;
        QTest::newRow("-0.5") << 2 << p << "-0."
                              << "-0.5"
                              << "-0.5" << -1;
        QTest::newRow("minus deleted") << 2 << p << "-"
                                       << ""
                                       << "" << 0;
        QTest::newRow("all deleted") << 2 << p << "12.5"
                                     << ""
                                     << "" << 0;
        // This formatter does not filter characters; letters are the business of
        // AmountCharactersFormatter, tested below.
        QTest::newRow("letters pass") << 2 << p << "1"
                                      << "1a.2"
                                      << "1a.2" << -1;
        // With no decimals allowed the point itself still passes; the next row shows that the
        // first digit after it is refused.
        QTest::newRow("decimal 0, point") << 0 << p << "7"
                                          << "7."
                                          << "7." << -1;
        QTest::newRow("decimal 0, digit") << 0 << p << "7."
                                          << "7.1"
                                          << "7." << -1;
        const QString c = QStringLiteral(",");
        QTest::newRow("comma 1,25") << 2 << c << "1,2"
                                    << "1,25"
                                    << "1,25" << -1;
        QTest::newRow("comma 1,255") << 2 << c << "1,25"
                                     << "1,255"
                                     << "1,25" << -1;
        // Decimals are counted from the configured separator. With a comma set, the three digits
        // after the point are not decimals, so the new text stays.
        QTest::newRow("comma, point not examined") << 2 << c << "1.25"
                                                   << "1.255"
                                                   << "1.255" << -1;
        QTest::newRow("comma alone") << 2 << c << ""
                                     << ","
                                     << "0," << 2;
    }
    void precisionLimit()
    {
        QFETCH(int, decimal);
        QFETCH(QString, sep);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, kept);
        QFETCH(int, cursor);
        // The group separator comes first and the decimal separator second. The group one is
        // chosen as the opposite sign, so the two are never equal in a row.
        PNMoneyFormatter::setSeparators(sep == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(","), sep);
        const PrecisionLimitFormatter formatter(decimal);
        // Both cursors stand at the end of their text, as after typing there.
        const TextEditingValue oldValue{oldText, int(oldText.size())};
        const TextEditingValue newValue{newText, int(newText.size())};
        const TextEditingValue out = formatter.formatEditUpdate(oldValue, newValue);
        QCOMPARE(out.text, kept);
        // Rows with -1 compare the text only; the cursor is checked for a lone separator (2) and
        // an emptied field (0).
        if (cursor >= 0)
            QCOMPARE(out.cursor, cursor);
    }

    // On desktops an amount field takes digits, the separator and one leading minus only.
    void amountCharacters_data()
    {
        QTest::addColumn<QString>("newText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digits") << "123" << true;
        QTest::newRow("separator") << "1.5" << true;
        QTest::newRow("leading minus") << "-1" << true;
        // A minus is accepted at the first position only.
        QTest::newRow("inner minus") << "1-2" << false;
        QTest::newRow("letter") << "1a" << false;
        QTest::newRow("blank") << "1 2" << false;
        QTest::newRow("group separator") << "1,000" << false;
        // Unicode classes this character as a digit, so a check with QChar::isDigit() would let it
        // through; only ASCII digits may pass.
        QTest::newRow("full-width digit") << QStringLiteral("１") << false;
        QTest::newRow("empty") << "" << true;
    }
    void amountCharacters()
    {
        QFETCH(QString, newText);
        QFETCH(bool, accepted);
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
        const AmountCharactersFormatter formatter;
        // The old text "9" equals none of the new texts, so a refusal can't be mistaken for an
        // acceptance. It also shows that an edit is refused whole: "1a" gives "9", not "1".
        const TextEditingValue oldValue{QStringLiteral("9"), 1};
        QCOMPARE(formatter.formatEditUpdate(oldValue, {newText, int(newText.size())}).text,
                 accepted ? newText : QStringLiteral("9"));
    }

    // The length limit: a text an edit makes too long is cut; a text stored longer than the
    // limit (an amount from elsewhere) can still be shortened, never lengthened.
    void lengthLimit_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("kept");
        QTest::newRow("within") << "12345678901"
                                << "123456789012"
                                << "123456789012";
        QTest::newRow("one more at the limit") << "123456789012"
                                               << "1234567890123"
                                               << "123456789012";
        // The old text is below the limit, so the 17 characters are cut to the first 12 instead of
        // being refused.
        QTest::newRow("a long paste is cut") << "1"
                                             << "12345678901234567"
                                             << "123456789012";
        // The old text has 16 characters and the new one 15: still over 12, but shorter than
        // before, so it is kept uncut.
        QTest::newRow("a stored long text shortened") << "12345678901234.5"
                                                      << "12345678901234."
                                                      << "12345678901234.";
        // Growing from 16 to 17 characters brings back the old text, not a cut to 12, which would
        // lose digits of the stored amount.
        QTest::newRow("a stored long text lengthened") << "12345678901234.5"
                                                       << "12345678901234.56"
                                                       << "12345678901234.5";
        QTest::newRow("a stored long text replaced") << "12345678901234.5"
                                                     << "7"
                                                     << "7";
    }
    void lengthLimit()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        const LengthLimitingTextInputFormatter formatter(12);
        // QTEST fetches the "kept" column by itself, so there is no QFETCH for it.
        QTEST(formatter.formatEditUpdate({oldText, int(oldText.size())}, {newText, int(newText.size())}).text, "kept");
    }

    // Typed into a field with the amount rules: the rules run on every keystroke, the limit of
    // 12 characters last.
    void fieldAppliesTheRules()
    {
        UiFixture ui;
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
        auto *field = new PNTextField(ui.navigator());
        field->setInputFormatters(getInputFormatterForMoney());
        field->show();
        // Each character is a key press of its own: "1", "a" refused, "12", "12.", "12.3",
        // "12.34", then "5" refused as a third decimal.
        QTest::keyClicks(field, QStringLiteral("1a2.345"));
        QCOMPARE(field->text(), QStringLiteral("12.34"));
        field->setText(QString());
        // The 13th and 14th digits are dropped.
        QTest::keyClicks(field, QStringLiteral("12345678901234"));
        QCOMPARE(field->text(), QStringLiteral("123456789012"));
        field->setText(QString());
        QTest::keyClicks(field, QStringLiteral("."));
        QCOMPARE(field->text(), QStringLiteral("0."));

        // The amount row of forms: 2 decimals, no length limit of its own.
        OptionEditItem item(QStringLiteral("金额"), nullptr, {.isMoney = true});
        // The item lives on the stack and is declared after ui, so it is destroyed before the
        // fixture.
        item.show();
        // The third 9 is refused by the precision limit and the x by the character rule, while the
        // leading minus stays.
        QTest::keyClicks(item.field(), QStringLiteral("-3.999x"));
        QCOMPARE(item.field()->text(), QStringLiteral("-3.99"));
        item.field()->setText(QString());
        QTest::keyClicks(item.field(), QStringLiteral("12345678901234"));
        QCOMPARE(item.field()->text(), QStringLiteral("12345678901234"));
    }

    // "edited" reports the user's changes as the rules kept them: not setText, not a refused
    // keystroke.
    void editsAreReportedAfterTheRules()
    {
        UiFixture ui;
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
        auto *field = new PNTextField(ui.navigator());
        field->setInputFormatters(getInputFormatterForMoney());
        field->show();
        QStringList edits;
        connect(field, &PNTextField::edited, field, [&](const QString &text) { edits << text; });
        field->setText(QStringLiteral("5.00"));
        QVERIFY(edits.isEmpty());
        // Clearing must be silent as well, or the list compared below would start with an empty
        // string.
        field->setText(QString());
        QTest::keyClicks(field, QStringLiteral("1.234"));
        // Five keys give four reports, because the "4" is refused and changes nothing. Comparing
        // the whole list also proves the order and that no change is reported twice. The outer
        // parentheses keep the macro from splitting at the commas inside the braces.
        QCOMPARE(edits, (QStringList{QStringLiteral("1"), QStringLiteral("1."), QStringLiteral("1.2"),
                                     QStringLiteral("1.23")}));
        // Deleting counts as a user's change too, and the report carries the text left after it.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(edits.last(), QStringLiteral("1.2"));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it;
// without that the meta-object code would be missing at link time.
QTEST_MAIN(TstMoneyInput)
#include "tst_money_input.moc"
