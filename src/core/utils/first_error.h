#pragma once

#include <QString>

// An error report that keeps the first message it is given: the first failure names what
// broke an operation, later ones are consequences.
class FirstError
{
public:
    bool isSet() const { return !m_message.isEmpty(); }
    explicit operator bool() const { return isSet(); }
    const QString &message() const { return m_message; }
    void set(const QString &message)
    {
        if (m_message.isEmpty())
            m_message = message;
    }
    void clear() { m_message.clear(); }

private:
    QString m_message;
};
