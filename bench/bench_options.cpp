/*
 * Parses benchmark arguments by matching each one against registered options. Each registration
 * stores a name and a function that holds a pointer to the caller's field, so the fields must
 * outlive every call of parse. Registration returns the object, so calls can be chained, and has
 * to be finished before parsing.
 */
#include "bench_options.h"

#include <QLocale>

#include <limits>

namespace {
// Reads a whole number of at least min that fits T into *field.
template<typename T>
std::function<bool(const QString &)> wholeNumber(T *field, T min)
{
    // Parses as 64 bits and then checks the range, so for an int field 3000000000 is refused
    // instead of being cut short. The field keeps its value on failure.
    return [field, min](const QString &value) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok || n < qint64(min) || n > qint64(std::numeric_limits<T>::max()))
            return false;
        *field = T(n);
        return true;
    };
}
} // namespace

BenchOptions &BenchOptions::number(const QString &name, qint64 *field, qint64 min)
{
    m_options.append({name, true, wholeNumber(field, min)});
    return *this;
}

BenchOptions &BenchOptions::number(const QString &name, int *field, int min)
{
    m_options.append({name, true, wholeNumber(field, min)});
    return *this;
}

BenchOptions &BenchOptions::decimal(const QString &name, double *field)
{
    m_options.append({name, true, [field](const QString &value) {
                          bool ok = false;
                          const double n = value.toDouble(&ok);
                          if (ok)
                              *field = n;
                          return ok;
                      }});
    return *this;
}

BenchOptions &BenchOptions::text(const QString &name, QString *field)
{
    m_options.append({name, true, [field](const QString &value) {
                          *field = value;
                          return true;
                      }});
    return *this;
}

BenchOptions &BenchOptions::list(const QString &name, QStringList *field)
{
    // Empty parts are dropped: "a,,b" gives two entries and an empty value gives an empty list.
    m_options.append({name, true, [field](const QString &value) {
                          *field = value.split(u',', Qt::SkipEmptyParts);
                          return true;
                      }});
    return *this;
}

BenchOptions &BenchOptions::flag(const QString &name, bool *field)
{
    m_options.append({name, false, [field](const QString &) {
                          *field = true;
                          return true;
                      }});
    return *this;
}

bool BenchOptions::parse(const QStringList &arguments, QString *error) const
{
    // Skips the program's name. Fields set by earlier arguments stay set when a later one fails,
    // and a repeated option takes its last value.
    for (const QString &arg : arguments.mid(1)) {
        const qsizetype eq = arg.indexOf(u'=');
        // Without '=' the index is -1 and left returns the whole argument. The leading dashes stay
        // in the name, so options must be registered with them.
        const QString name = arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        bool ok = false;
        for (const Option &option : m_options) {
            if (option.name != name)
                continue;
            // Refuses a flag given a value and a value option given none, before its reader runs.
            ok = (eq >= 0) == option.takesValue && option.read(value);
            break;
        }
        if (!ok) {
            *error = QStringLiteral("unknown or bad option: ") + arg;
            return false;
        }
    }
    return true;
}

QString BenchText::number(qint64 n)
{
    // Uses a fixed locale, so the separators do not change with the machine.
    return QLocale(QLocale::English).toString(n);
}
