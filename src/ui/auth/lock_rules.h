#pragma once

#include <QString>

// The rules of the local lock's pages, free of widgets: what the digits typed on the lock's
// PIN panel and on the PIN setter lead to, and how the option sheet's switches change the
// lock type (-1 none, 1 biometrics, 2 PIN, 3 PIN and biometrics).

// The digits typed on the lock's PIN panel. Only '0' to '9' count. The fourth digit hands
// the entry to the PIN check; until the check answers, nothing typed counts.
class PinUnlockEntry
{
public:
    static constexpr int kLength = 4;
    enum class Typed {
        Ignored,  // four digits shown, a check running, or unlocked already
        Added,    // fewer than four digits now
        Complete, // the fourth digit: the check is to run
    };

    const QString &digits() const { return m_digits; }
    // Set by the first wrong PIN and kept while the panel lives.
    bool hasError() const { return m_error; }
    bool isChecking() const { return m_checking; }
    bool isUnlocked() const { return m_unlocked; }

    Typed type(QChar digit);
    // Removes the last digit; false when there is none, or while a check runs.
    bool removeLast();
    // The answer of the check: a match unlocks with all four digits still shown; a mismatch
    // empties the entry and sets the error.
    void answer(bool match);

private:
    QString m_digits;
    bool m_error = false;
    bool m_checking = false;
    bool m_unlocked = false;
};

// The new PIN, typed twice: step 1 takes four digits, step 2 their repeat. A repeat that
// differs empties the repeat, sets the error (kept from then on) and stays in step 2 with
// the first entry kept.
class PinSetEntry
{
public:
    static constexpr int kLength = 4;
    enum class Typed {
        Ignored,  // the entry of the step is full already, or not a digit
        Added,    // a digit more in the current step
        NextStep, // the fourth digit of the first entry: step 2 begins
        Mismatch, // the fourth digit of a repeat that differs
        Done,     // the fourth digit of a repeat that matches: pin() holds the new PIN
    };

    int step() const { return m_step; }
    const QString &first() const { return m_first; }
    const QString &repeat() const { return m_repeat; }
    // The digits of the current step.
    const QString &current() const { return m_step == 1 ? m_first : m_repeat; }
    bool hasError() const { return m_error; }
    // The new PIN once the repeat matched; empty before.
    QString pin() const { return m_done ? m_first : QString(); }

    Typed type(QChar digit);

private:
    int m_step = 1;
    QString m_first;
    QString m_repeat;
    bool m_error = false;
    bool m_done = false;
};

namespace LockTypes {
// Whether the biometric lock, or the PIN lock, is part of the type.
bool hasBio(int type);
bool hasCode(int type);
// The type after the biometric switch was turned on (after a passed check) or off.
int withBio(int type);
int withoutBio(int type);
// The type after a PIN was set, or after the PIN switch was turned off.
int withCode(int type);
int withoutCode(int type);
} // namespace LockTypes
