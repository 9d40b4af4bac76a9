// The amount keypad of bill entry: key sequences with the texts they leave, the toasts of
// refused keys and what the page hears; the evaluation of expression texts; the hardware key
// map; the "再记" debounce on the monotonic clock; the starting text.
#include "test_env.h"

#include "core/bill/calculate_panel_state.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"

#include <QTest>

namespace {

// One character per key: digits, "+", "-", "." (decimal point), "<" (delete), "S" (保存),
// "A" (再记).
int indexOf(QChar c)
{
    // Keys outside the listed set must not appear in a key string: digitValue() gives -1 for a
    // letter, and the formula below would turn that into the invalid index -2.
    switch (c.unicode()) {
    case '+':
        return CalculatePanelState::KEY_PLUS;
    case '-':
        return CalculatePanelState::KEY_MINUS;
    case '.':
        return CalculatePanelState::KEY_POINT;
    case '<':
        return CalculatePanelState::KEY_DELETE;
    case 'S':
        return CalculatePanelState::KEY_SAVE;
    case 'A':
        return CalculatePanelState::KEY_AGAIN;
    // Zero needs its own case, because the digit formula would give (0 - 1) / 3 * 4 + (0 - 1) % 3
    // = -1 for it.
    case '0':
        return CalculatePanelState::KEY_ZERO;
    default: {
        const int d = c.digitValue();
        // Digits 1 to 9 fill the first three columns of a grid four keys wide, so a full row of
        // three digits advances the index by 4. For 6 this is 5 / 3 * 4 + 5 % 3 = 4 + 2 = 6, for 9
        // it is 8 + 2 = 10, the same indexes that hardwareKeys_data expects.
        return (d - 1) / 3 * 4 + (d - 1) % 3;
    }
    }
}

// Stands in for the page by logging both callbacks. The lambdas made by options() capture this
// object's address, so a Recorder must stay in place and outlive the state; the tests declare it
// before the state, which destroys it afterwards.
struct Recorder
{
    QStringList changes; // "value|text" of each onInputChanged
    // The bool is the "again" flag: true for a save through 再记, false for a plain 保存.
    QList<QPair<bool, double>> saves;

    CalculatePanelState::Options options(bool againEnabled = true, double initValue = 0)
    {
        CalculatePanelState::Options o;
        o.onInputChanged = [this](double value, const QString &text) {
            // With 17 significant digits a double that is not exact in binary prints its error,
            // for instance 0.1 as 0.10000000000000001. Expected texts stay short here because
            // values such as 1.25 and 2.5 are exact.
            changes << QString::number(value, 'g', 17) + u'|' + text;
        };
        o.onSave = [this](bool again, double value) { saves.append({again, value}); };
        o.againEnabled = againEnabled;
        o.initValue = initValue;
        return o;
    }
};

} // namespace

class TstCalculatePanelState : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // QTest calls this before each data row as well as before each plain test. keySequences
    // compares the whole toast log, so a toast left over from an earlier row would break the next
    // one.
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The separators are static state of the formatter, and the expected texts are written
        // with a point. Fixing them here keeps the rows independent of the locale of the machine.
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
    }
    // Runs after a failed row too, since a failing QCOMPARE just returns from the test function.
    // The comma that initialText sets therefore cannot leak into later tests.
    void cleanup()
    {
        PNMoneyFormatter::resetForTests();
        env.reset();
    }

    // The start text is put in directly, the keys are then tapped one by one. The last column
    // tells three outcomes apart: a changed text, an unchanged text that is still reported, and a
    // key that reports nothing.
    void keySequences_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("lastChange"); // "value|text", or "" when the page heard nothing

        QTest::newRow("0 and 0: the page still hears") << "0"
                                                       << "0"
                                                       << "0"
                                                       << ""
                                                       << "0|0";
        // An operator cannot follow a bare 0. The key is dropped without a toast, yet the page
        // still gets a call with the unchanged amount.
        QTest::newRow("0 and minus") << "0"
                                     << "-"
                                     << "0"
                                     << ""
                                     << "0|0";
        QTest::newRow("an operator stays") << "5+"
                                           << "+"
                                           << "5+"
                                           << ""
                                           << "5|5+";
        // At most one operator is pending: a different one replaces it instead of being appended.
        QTest::newRow("plus becomes minus") << "5+"
                                            << "-"
                                            << "5-"
                                            << ""
                                            << "5|5-";
        QTest::newRow("minus becomes plus") << "5-"
                                            << "+"
                                            << "5+"
                                            << ""
                                            << "5|5+";
        // A second operator first works out the pending sum, so the text never holds more than two
        // operands: 5+3 becomes 8, then the minus is appended.
        QTest::newRow("an operator after a sum") << "5+3"
                                                 << "-"
                                                 << "8-"
                                                 << ""
                                                 << "8|8-";
        // Two rules meet here: 3 - 8 = -5 is raised to 0, and a bare 0 takes no operator, so the
        // result is "0" and not "0+".
        QTest::newRow("a negative difference is 0") << "3-8"
                                                    << "+"
                                                    << "0"
                                                    << ""
                                                    << "0|0";
        // A zero is put before the point. The open operand "0." counts as 0, so the reported value
        // is still 5.
        QTest::newRow("a point opens the second operand") << "5+"
                                                          << "."
                                                          << "5+0."
                                                          << ""
                                                          << "5|5+0.";
        // The first operand drops a lone 0 when a digit follows, the second one does not. "03"
        // still reads as 3, which gives 5 + 3 = 8.
        QTest::newRow("a leading zero of the second operand stays") << "5+0"
                                                                    << "3"
                                                                    << "5+03"
                                                                    << ""
                                                                    << "8|5+03";
        // A refused key leaves the text alone, shows a toast and makes no callback.
        QTest::newRow("nine integer digits") << "12345678"
                                             << "1"
                                             << "12345678"
                                             << "数字长度不能超过8位"
                                             << "";
        // The point itself does not count towards the limit of eight digits.
        QTest::newRow("a point after eight digits") << "12345678"
                                                    << "."
                                                    << "12345678."
                                                    << ""
                                                    << "12345678|12345678.";
        // The length limit answers here, not the decimals limit, although this would be the first
        // decimal: once there are eight integer digits, no fraction digit is accepted.
        QTest::newRow("no fraction after eight digits") << "12345678."
                                                        << "5"
                                                        << "12345678."
                                                        << "数字长度不能超过8位"
                                                        << "";
        QTest::newRow("three decimals") << "1.25"
                                        << "3"
                                        << "1.25"
                                        << "最多2位小数"
                                        << "";
        // Unlike a refused digit, a surplus point shows no toast and is still reported.
        QTest::newRow("a second point") << "1."
                                        << "."
                                        << "1."
                                        << ""
                                        << "1|1.";
        // The text never becomes empty through deleting; the last digit gives way to "0".
        QTest::newRow("delete the last digit") << "5"
                                               << "<"
                                               << "0"
                                               << ""
                                               << "0|0";
        // In contrast to typing 0 on 0, this key makes no callback at all.
        QTest::newRow("delete on 0: nothing heard") << "0"
                                                    << "<"
                                                    << "0"
                                                    << ""
                                                    << "";
        // "0.00" counts as a blank amount. Taken as a typed number it would already have two
        // decimals, and the 7 would be refused.
        QTest::newRow("the empty-amount hint starts anew") << "0.00"
                                                           << "7"
                                                           << "7"
                                                           << ""
                                                           << "7|7";
        QTest::newRow("digits grow a number") << "0"
                                              << "105"
                                              << "105"
                                              << ""
                                              << "105|105";
        QTest::newRow("two decimals") << "0"
                                      << "1.25"
                                      << "1.25"
                                      << ""
                                      << "1.25|1.25";
        // A fractional operand is rewritten with two decimals when an operator follows, while the
        // reported value remains 2.5.
        QTest::newRow("a fraction after a sum") << "2.5"
                                                << "+"
                                                << "2.50+"
                                                << ""
                                                << "2.5|2.50+";
        // Both limits apply per operand: the text already holds nine digits, but the refusal comes
        // from the eight of the second operand.
        QTest::newRow("second operand limits") << "1+12345678"
                                               << "9"
                                               << "1+12345678"
                                               << "数字长度不能超过8位"
                                               << "";
        QTest::newRow("second operand decimals") << "1+0.25"
                                                 << "9"
                                                 << "1+0.25"
                                                 << "最多2位小数"
                                                 << "";
        QTest::newRow("a point in the second operand stays") << "1+2."
                                                             << "."
                                                             << "1+2."
                                                             << ""
                                                             << "3|1+2.";
        QTest::newRow("delete an operator") << "5+"
                                            << "<"
                                            << "5"
                                            << ""
                                            << "5|5";
        // Saving resets the text silently. The page learns of it through onSave, which this row
        // does not look at.
        QTest::newRow("save clears") << "5+3"
                                     << "S"
                                     << "0"
                                     << ""
                                     << "";
    }
    void keySequences()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QFETCH(QString, lastChange);
        Recorder r;
        CalculatePanelState state(r.options());
        // Setting the text makes no onInputChanged call, so the log holds nothing but the effects
        // of the keys. The rows that expect "" as last change depend on this.
        state.setInputText(start);
        for (const QChar c : keys)
            state.onCellTap(indexOf(c));
        QCOMPARE(state.inputText(), text);
        // Joining the whole log checks the number of toasts too; a second toast would add a ";"
        // and its text.
        QCOMPARE(env->toasts().texts().join(u';'), toast);
        // A logged entry contains at least the "|", so an empty string can stand for "no call"
        // without ambiguity.
        QCOMPARE(r.changes.isEmpty() ? QString() : r.changes.last(), lastChange);
    }

    void calculateValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("a number") << "12.5" << 12.5;
        QTest::newRow("a sum") << "5+3" << 8.0;
        // A missing second operand counts as 0, which lets the page show a value while a sum is
        // half typed.
        QTest::newRow("a sum without second operand") << "5+" << 5.0;
        QTest::newRow("a difference") << "10-2.5" << 7.5;
        QTest::newRow("never below 0") << "3-8" << 0.0;
        // In binary doubles 0.1 + 0.2 gives 0.30000000000000004; the row expects that raw sum and
        // not a value cut to two decimals.
        QTest::newRow("not rounded") << "0.1+0.2" << 0.30000000000000004;
        // A part that cannot be parsed counts as 0 on its own and does not void the rest: 0 + 2 =
        // 2.
        QTest::newRow("an unreadable part counts 0") << "abc+2" << 2.0;
        QTest::newRow("the empty-amount hint") << "0.00" << 0.0;
        QTest::newRow("a leading zero") << "5+03" << 8.0;
    }
    void calculateValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a small relative difference. That tolerance shrinks to nothing
        // at 0, so the rows expecting 0.0 need exactly zero.
        QCOMPARE(CalculatePanelState::calculateValue(text), value);
    }

    void saveHandsTheUnroundedValue()
    {
        Recorder r;
        CalculatePanelState state(r.options());
        // The final S saves in the middle of a sum: no operator key has folded the two operands,
        // so the save itself must evaluate the text.
        for (const QChar c : QStringLiteral("0.1+0.2S"))
            state.onCellTap(indexOf(c));
        QCOMPARE(r.saves.size(), 1);
        QCOMPARE(r.saves.first().first, false);
        QCOMPARE(r.saves.first().second, 0.30000000000000004);
        QCOMPARE(state.inputText(), QStringLiteral("0"));
    }

    // The rows sit on both sides of the limit: a press is ignored up to 299 ms after the accepted
    // one and accepted again from 300 ms on.
    void againDebounce_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("saves");
        QTest::newRow("200 ms apart: one save") << qint64(200) << 1;
        QTest::newRow("299 ms apart: one save") << qint64(299) << 1;
        QTest::newRow("300 ms apart: two saves") << qint64(300) << 2;
    }
    void againDebounce()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, saves);
        // Must precede the first tap, because that tap's time becomes the mark from which the gap
        // is measured.
        Clock::setMonotonicMs(1000);
        Recorder r;
        CalculatePanelState state(r.options());
        state.setInputText(QStringLiteral("5"));
        state.onCellTap(CalculatePanelState::KEY_AGAIN);
        // The first press has saved 5 and cleared the amount, so a second accepted press hands
        // over 0. The 300 ms row counts that save as well: an amount of 0 is not filtered out
        // here.
        QCOMPARE(state.inputText(), QStringLiteral("0"));
        Clock::setMonotonicMs(1000 + gapMs);
        state.onCellTap(CalculatePanelState::KEY_AGAIN);
        QCOMPARE(r.saves.size(), saves);
        QVERIFY(r.saves.first().first);
        QCOMPARE(r.saves.first().second, 5.0);
        // An ignored press does not move the mark: 150 ms later than an ignored one at 299
        // is 449 ms after the accepted one.
        if (saves == 1) {
            // In the 200 ms row this tap falls at 1350, 350 ms after the accepted press. Had the
            // ignored press moved the mark, the gap would be 150 ms and no second save would
            // follow.
            Clock::setMonotonicMs(1000 + gapMs + 150);
            state.onCellTap(CalculatePanelState::KEY_AGAIN);
            QCOMPARE(r.saves.size(), 2);
        }
        // Neither setting the text nor the reset after a save goes through onInputChanged.
        QVERIFY(r.changes.isEmpty());
    }

    // With the option off the key neither saves nor clears, so the typed amount survives.
    void againIsInertWhenDisabled()
    {
        Recorder r;
        CalculatePanelState state(r.options(false));
        state.setInputText(QStringLiteral("5"));
        state.onCellTap(CalculatePanelState::KEY_AGAIN);
        QVERIFY(r.saves.isEmpty());
        QCOMPARE(state.inputText(), QStringLiteral("5"));
    }

    // A long press on delete drops the whole expression at once. It reports the new 0 exactly
    // once, whereas the reset after a save is silent.
    void longPressClears()
    {
        Recorder r;
        CalculatePanelState state(r.options());
        state.setInputText(QStringLiteral("5+3"));
        state.onCellLongPress(CalculatePanelState::KEY_DELETE);
        QCOMPARE(state.inputText(), QStringLiteral("0"));
        QCOMPARE(r.changes, QStringList{QStringLiteral("0|0")});
    }

    // The expected indexes are plain numbers instead of the KEY_ constants, so a renumbering of
    // the grid shows up here. -1 means that the key has no place on the panel.
    void hardwareKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("index");
        QTest::newRow("1") << int(Qt::Key_1) << false << 0;
        QTest::newRow("6 of the pad") << int(Qt::Key_6) << true << 6;
        QTest::newRow("9") << int(Qt::Key_9) << false << 10;
        QTest::newRow("0") << int(Qt::Key_0) << false << 13;
        QTest::newRow("plus") << int(Qt::Key_Plus) << false << 11;
        // The keypad flag decides for "=": on the number pad it acts as plus, in the main block it
        // is not mapped.
        QTest::newRow("pad equals") << int(Qt::Key_Equal) << true << 11;
        QTest::newRow("main equals is no key") << int(Qt::Key_Equal) << false << -1;
        QTest::newRow("minus") << int(Qt::Key_Minus) << true << 7;
        QTest::newRow("period") << int(Qt::Key_Period) << false << 14;
        // Qt::Key has no name for this character, so its code point is given as a number. It acts
        // like the period.
        QTest::newRow("ideographic full stop") << 12290 << false << 14;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << false << 3;
        QTest::newRow("delete") << int(Qt::Key_Delete) << false << 3;
        // Qt reports the main Enter as Key_Return and the one on the number pad as Key_Enter; both
        // have to reach the save key.
        QTest::newRow("enter") << int(Qt::Key_Return) << false << 15;
        QTest::newRow("pad enter") << int(Qt::Key_Enter) << true << 15;
        QTest::newRow("a letter") << int(Qt::Key_A) << false << -1;
    }
    void hardwareKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, index);
        QCOMPARE(CalculatePanelState::keyIndexFor(key, keypad), index);
    }

    void hardwareInput()
    {
        Recorder r;
        CalculatePanelState state(r.options());
        state.setInputText(QStringLiteral("5+3"));
        // The braces hold the key, the keypad flag and whether it is a press. The pad's "=" counts
        // as plus and therefore folds 5+3 into "8+".
        QVERIFY(state.onKeyboardInput({int(Qt::Key_Equal), true, true}));
        QCOMPARE(state.inputText(), QStringLiteral("8+"));
        // A release does nothing; an unmapped key is not taken.
        QVERIFY(!state.onKeyboardInput({int(Qt::Key_1), false, false}));
        QVERIFY(!state.onKeyboardInput({int(Qt::Key_A), false, true}));
        QCOMPARE(state.inputText(), QStringLiteral("8+"));
        // Enter and its auto-repeat each ask for a save; the page keeps one at a time.
        QVERIFY(state.onKeyboardInput({int(Qt::Key_Return), false, true}));
        // The save key has no debounce like that of 再记. The first Enter saves "8+" as 8 and clears
        // the text, the second goes through at once with the amount 0.
        QVERIFY(state.onKeyboardInput({int(Qt::Key_Return), false, true}));
        QCOMPARE(r.saves.size(), 2);
        QCOMPARE(r.saves.first().second, 8.0);
    }

    void initialText_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<double>("initValue");
        QTest::addColumn<QString>("text");
        // The text after one more key shows that the starting text is ordinary input: "12.0" has
        // one decimal and takes a 3 as its second, while "0" is replaced.
        QTest::addColumn<QString>("afterThree");
        QTest::newRow("a whole value keeps a zero") << "." << 12.0 << "12.0"
                                                    << "12.03";
        QTest::newRow("a fraction") << "." << 12.5 << "12.5"
                                    << "12.53";
        QTest::newRow("none") << "." << 0.0 << "0"
                              << "3";
        QTest::newRow("comma separator") << "," << 12.5 << "12,5"
                                         << "12,53";
    }
    void initialText()
    {
        QFETCH(QString, separator);
        QFETCH(double, initValue);
        QFETCH(QString, text);
        QFETCH(QString, afterThree);
        // The grouping sign is switched to the other character so that the two never coincide.
        // This has to happen before the state is built, since the constructor already writes the
        // starting text with the decimal separator.
        PNMoneyFormatter::setSeparators(separator == u',' ? QStringLiteral(".") : QStringLiteral(","), separator);
        Recorder r;
        CalculatePanelState state(r.options(true, initValue));
        QCOMPARE(state.inputText(), text);
        // Reading the text back must give the starting value, so the evaluation has to honour the
        // same separator: "12,5" is 12.5.
        QCOMPARE(CalculatePanelState::calculateValue(text), initValue);
        state.onCellTap(indexOf(u'3'));
        QCOMPARE(state.inputText(), afterThree);
        QCOMPARE(CalculatePanelState::keyLabel(CalculatePanelState::KEY_POINT), separator);
    }

    void layoutTable_data()
    {
        // The enum travels as an int, which QTest stores and prints without further registration;
        // layoutTable casts it back.
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("ratio");
        using L = CalculatePanelState::Layout;
        QTest::newRow("mobile portrait") << int(L::Mobile) << false << 6.0 << 2.0;
        QTest::newRow("mobile landscape") << int(L::Mobile) << true << 6.0 << 5.0;
        QTest::newRow("tablet portrait") << int(L::Tablet) << false << 12.0 << 2.5;
        // Tablet is the one layout whose margin depends on the orientation, 12 in portrait and 8
        // in landscape. The key ratio grows in landscape for all three layouts.
        QTest::newRow("tablet landscape") << int(L::Tablet) << true << 8.0 << 4.0;
        QTest::newRow("desktop portrait") << int(L::Desktop) << false << 12.0 << 3.0;
        QTest::newRow("desktop landscape") << int(L::Desktop) << true << 12.0 << 5.0;
    }
    void layoutTable()
    {
        QFETCH(int, layout);
        QFETCH(bool, landscape);
        QFETCH(double, margin);
        QFETCH(double, ratio);
        const auto l = CalculatePanelState::Layout(layout);
        QCOMPARE(CalculatePanelState::getButtonMargin(l, landscape), margin);
        QCOMPARE(CalculatePanelState::keyAspectRatio(l, landscape), ratio);
    }
};

// Starts a QCoreApplication without any GUI, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCalculatePanelState)
#include "tst_calculate_panel_state.moc"
