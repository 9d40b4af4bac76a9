/*
 * Keeps the state of the two PIN entries and maps lock types to one another. Each entry takes one
 * character at a time and returns what it led to, so the caller can act on the result without
 * comparing states. The unlock entry waits for answer() after its fourth digit, while the setter
 * compares its two entries itself.
 */
#include "ui/auth/lock_rules.h"

namespace {
// Only the ASCII digits pass; QChar::isDigit would also take the decimal digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

PinUnlockEntry::Typed PinUnlockEntry::type(QChar digit)
{
    if (!isDigit(digit) || m_checking || m_unlocked || m_digits.size() >= kLength)
        return Typed::Ignored;
    m_digits.append(digit);
    if (m_digits.size() < kLength)
        return Typed::Added;
    m_checking = true;
    return Typed::Complete;
}

bool PinUnlockEntry::removeLast()
{
    if (m_checking || m_unlocked || m_digits.isEmpty())
        return false;
    m_digits.chop(1);
    return true;
}

void PinUnlockEntry::answer(bool match)
{
    // An answer counts only while a check is running, so a second one for the same entry changes
    // nothing.
    if (!m_checking)
        return;
    m_checking = false;
    if (match) {
        m_unlocked = true;
        return;
    }
    m_digits.clear();
    m_error = true;
}

PinSetEntry::Typed PinSetEntry::type(QChar digit)
{
    if (!isDigit(digit) || m_done)
        return Typed::Ignored;
    if (m_step == 1) {
        if (m_first.size() >= kLength)
            return Typed::Ignored;
        m_first.append(digit);
        if (m_first.size() < kLength)
            return Typed::Added;
        m_step = 2;
        return Typed::NextStep;
    }
    if (m_repeat.size() >= kLength)
        return Typed::Ignored;
    m_repeat.append(digit);
    if (m_repeat.size() < kLength)
        return Typed::Added;
    if (m_repeat == m_first) {
        m_done = true;
        return Typed::Done;
    }
    m_repeat.clear();
    m_error = true;
    return Typed::Mismatch;
}

namespace LockTypes {
bool hasBio(int type)
{
    return type == 1 || type == 3;
}

bool hasCode(int type)
{
    return type == 2 || type == 3;
}

// Expects a type without biometrics: 2 becomes 3 and -1 becomes 1, while 3 would give 1 and lose
// the PIN. withCode likewise expects a type without the PIN.
int withBio(int type)
{
    return type == 2 ? 3 : 1;
}

int withoutBio(int type)
{
    return type == 3 ? 2 : -1;
}

int withCode(int type)
{
    return type == 1 ? 3 : 2;
}

int withoutCode(int type)
{
    return type == 3 ? 1 : -1;
}
} // namespace LockTypes
