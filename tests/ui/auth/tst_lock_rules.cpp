// The rules of the lock's pages without widgets: the digits of the PIN panel, the two steps of
// the PIN setter and the changes of the lock type that the option sheet's switches make.

#include "ui/auth/lock_rules.h"

#include <QTest>

namespace {
// Runs a script of keys on the panel's entry: digits, 'x' for the delete key, 'Y' / 'N' for a
// check that answers with a match / a mismatch. Returns what each key gave, one letter each:
// i ignored, a added, c complete (the check starts), d deleted, - nothing to delete,
// u unlocked, e emptied with the error.
QString runUnlock(PinUnlockEntry &entry, const QString &script)
{
    // Each key appends one letter, so a result string lines up with its script position by
    // position: "1234x" gives "aaac-", where the last sign belongs to the delete key.
    QString out;
    for (const QChar key : script) {
        if (key == u'x') {
            out += entry.removeLast() ? u'd' : u'-';
        } else if (key == u'Y' || key == u'N') {
            // The letter is read from the state after the answer, so 'e' here says no more than
            // "not unlocked". The script "12N" also yields 'e' for its last key although no check
            // was under way and nothing was emptied; the digits and error columns tell the two
            // cases apart.
            entry.answer(key == u'Y');
            out += entry.isUnlocked() ? u'u' : u'e';
        } else {
            switch (entry.type(key)) {
            case PinUnlockEntry::Typed::Ignored:
                out += u'i';
                break;
            case PinUnlockEntry::Typed::Added:
                out += u'a';
                break;
            case PinUnlockEntry::Typed::Complete:
                out += u'c';
                break;
            }
        }
    }
    return out;
}

// Feeds each character to the setter's entry and returns one letter per key: i ignored, a added, 2
// the first entry is full and the repeat begins, m the repeat differs, D the repeat matches. Thus
// "12341235" gives "aaa2aaam". There is no script sign for a delete key here.
QString runSetter(PinSetEntry &entry, const QString &digits)
{
    QString out;
    for (const QChar key : digits) {
        switch (entry.type(key)) {
        case PinSetEntry::Typed::Ignored:
            out += u'i';
            break;
        case PinSetEntry::Typed::Added:
            out += u'a';
            break;
        case PinSetEntry::Typed::NextStep:
            out += u'2';
            break;
        case PinSetEntry::Typed::Mismatch:
            out += u'm';
            break;
        case PinSetEntry::Typed::Done:
            out += u'D';
            break;
        }
    }
    return out;
}
} // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once per
// row. The slots share no members: each row builds its own entry or calls the LockTypes functions
// directly, so rows can be added or reordered freely.
class TstLockRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pinPanelStates_data()
    {
        // Every row must stream its values in the order and with the types of these columns, and
        // QFETCH finds them by these names.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("digits");   // shown (as marks) at the end
        QTest::addColumn<bool>("error");       // the failure title at the end
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("unlocked");

        QTest::newRow("three digits") << "123" << "aaa" << "123" << false << false << false;
        QTest::newRow("the fourth digit starts the check") << "1234" << "aaac" << "1234" << false << true << false;
        // While the check is under way the display is frozen: the fifth digit is ignored, the
        // delete key removes nothing, and "1234" is still there for the answer.
        QTest::newRow("keys wait for the check") << "12345x" << "aaaci-" << "1234" << false << true << false;
        QTest::newRow("delete while checking does nothing") << "1234x" << "aaac-" << "1234" << false << true << false;
        QTest::newRow("a match unlocks, the display stays full") << "1234Y" << "aaacu" << "1234" << false << false
                                                                 << true;
        QTest::newRow("nothing counts once unlocked") << "1234Y5x" << "aaacui-" << "1234" << false << false << true;
        QTest::newRow("a mismatch empties the entry") << "1234N" << "aaace" << "" << true << false << false;
        QTest::newRow("the failure title stays while typing again")
            << "1234N12" << "aaaceaa" << "12" << true << false << false;
        QTest::newRow("the failure title stays after a second wrong pin")
            << "1234N5555N" << "aaaceaaace" << "" << true << false << false;
        // The error flag is not cleared by success: after 1234 fails and 4321 matches, the entry
        // is unlocked and still reports the error. Code that shows the title must not take the
        // flag as a sign of a locked panel.
        QTest::newRow("a match after a mismatch unlocks") << "1234N4321Y" << "aaaceaaacu" << "4321" << true << false
                                                          << true;
        QTest::newRow("delete on empty does nothing") << "x" << "-" << "" << false << false << false;
        QTest::newRow("delete removes the last digit") << "12x3" << "aada" << "13" << false << false << false;
        QTest::newRow("delete all then more") << "1xx2" << "ad-a" << "2" << false << false << false;
        // The last sign is an Arabic-Indic three, which Unicode counts as a decimal digit. It must
        // be ignored like the letter and the space, so a plain QChar::isDigit() test in the entry
        // would fail this row.
        QTest::newRow("letters and other signs are not digits") << "a1 ٣" << "iaii" << "1" << false << false
                                                                << false;
        // An answer that arrives with no check under way must leave the typed digits alone and
        // raise no error: "12" stays, and the entry is neither checking nor unlocked.
        QTest::newRow("an answer without a check changes nothing") << "12N" << "aae" << "12" << false << false
                                                                   << false;
    }
    void pinPanelStates()
    {
        QFETCH(QString, script);
        QFETCH(QString, results);
        QFETCH(QString, digits);
        QFETCH(bool, error);
        QFETCH(bool, checking);
        QFETCH(bool, unlocked);
        PinUnlockEntry entry;
        // The script has to run first, since the comparisons below look at the state it leaves
        // behind.
        QCOMPARE(runUnlock(entry, script), results);
        QCOMPARE(entry.digits(), digits);
        QCOMPARE(entry.hasError(), error);
        QCOMPARE(entry.isChecking(), checking);
        QCOMPARE(entry.isUnlocked(), unlocked);
    }

    void setterSteps_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("pin");

        // An empty script checks the state of a new entry: step 1, both entries empty, no error
        // and no PIN.
        QTest::newRow("start") << "" << "" << 1 << "" << "" << false << "";
        QTest::newRow("first entry") << "123" << "aaa" << 1 << "123" << "" << false << "";
        QTest::newRow("four digits lead to step 2") << "1234" << "aaa2" << 2 << "1234" << "" << false << "";
        QTest::newRow("repeat under way") << "123412" << "aaa2aa" << 2 << "1234" << "12" << false << "";
        QTest::newRow("matching repeat") << "12341234" << "aaa2aaaD" << 2 << "1234" << "1234" << false << "1234";
        QTest::newRow("a fifth digit after the pin is ignored") << "123412345" << "aaa2aaaDi" << 2 << "1234"
                                                                 << "1234" << false << "1234";
        // Only the repeat is dropped on a mismatch. The step stays 2 and the first entry stays
        // "1234", so the person repeats again without choosing a new PIN.
        QTest::newRow("mismatch empties the repeat, keeps the first")
            << "12341235" << "aaa2aaam" << 2 << "1234" << "" << true << "";
        QTest::newRow("the error stays while repeating again")
            << "1234123512" << "aaa2aaamaa" << 2 << "1234" << "12" << true << "";
        // Twelve digits: 1234 is chosen, 1235 fails, 1234 matches. The error flag remains true
        // even though the PIN is done, as in the unlock entry.
        QTest::newRow("then the repeat completes") << "123412351234" << "aaa2aaamaaaD" << 2 << "1234" << "1234"
                                                   << true << "1234";
        QTest::newRow("letters are ignored") << "1a2b" << "aiai" << 1 << "12" << "" << false << "";
    }
    void setterSteps()
    {
        QFETCH(QString, digits);
        QFETCH(QString, results);
        QFETCH(int, step);
        QFETCH(QString, first);
        QFETCH(QString, repeat);
        QFETCH(bool, error);
        QFETCH(QString, pin);
        PinSetEntry entry;
        QCOMPARE(runSetter(entry, digits), results);
        QCOMPARE(entry.step(), step);
        QCOMPARE(entry.first(), first);
        QCOMPARE(entry.repeat(), repeat);
        // The current entry follows the step: the first entry in step 1, the repeat in step 2.
        // After a mismatch it is therefore empty, not "1234".
        QCOMPARE(entry.current(), step == 1 ? first : repeat);
        QCOMPARE(entry.hasError(), error);
        // The PIN stays empty until the repeat matches; a full first entry alone does not produce
        // one.
        QCOMPARE(entry.pin(), pin);
    }

    void lockTypeChanges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("bio");
        QTest::addColumn<bool>("code");
        // The four columns give the type after each switch, but a row uses just two of them: one
        // for biometrics and one for the code, chosen by the state it starts from. The other two
        // cells are not compared.
        QTest::addColumn<int>("bioOn");
        QTest::addColumn<int>("bioOff");
        QTest::addColumn<int>("codeOn");
        QTest::addColumn<int>("codeOff");

        QTest::newRow("none") << -1 << false << false << 1 << -1 << 2 << -1;
        QTest::newRow("biometrics") << 1 << true << false << 1 << -1 << 3 << 1;
        QTest::newRow("pin") << 2 << false << true << 3 << 2 << 2 << -1;
        // From both, each switch takes away its own part: biometrics off leaves 2, the PIN alone,
        // and the code off leaves 1, biometrics alone.
        QTest::newRow("pin and biometrics") << 3 << true << true << 3 << 2 << 3 << 1;
        // In binary 7 contains both 1 and 2, so testing single bits would wrongly report both
        // locks. Unknown values must read as no lock, and switching something on from there gives
        // 1 or 2, just as from -1.
        QTest::newRow("a stray stored value counts as none") << 7 << false << false << 1 << -1 << 2 << -1;
    }
    void lockTypeChanges()
    {
        QFETCH(int, from);
        QFETCH(bool, bio);
        QFETCH(bool, code);
        QFETCH(int, bioOn);
        QFETCH(int, bioOff);
        QFETCH(int, codeOn);
        QFETCH(int, codeOff);
        QCOMPARE(LockTypes::hasBio(from), bio);
        QCOMPARE(LockTypes::hasCode(from), code);
        // The switches are only used from the state they change: on from off and off from on.
        if (!bio)
            QCOMPARE(LockTypes::withBio(from), bioOn);
        else
            QCOMPARE(LockTypes::withoutBio(from), bioOff);
        if (!code)
            QCOMPARE(LockTypes::withCode(from), codeOn);
        else
            QCOMPARE(LockTypes::withoutCode(from), codeOff);
    }
};

// The guiless main creates a QCoreApplication only, so this test runs without a display; a widget
// created here would abort the program.
QTEST_GUILESS_MAIN(TstLockRules)
#include "tst_lock_rules.moc"
