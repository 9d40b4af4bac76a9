#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The command line of a benchmark: options of the form "--name=value" (a flag: "--name") after
// the program's name, each bound to a field of the benchmark's settings.
class BenchOptions
{
public:
    // A whole number of at least min.
    BenchOptions &number(const QString &name, qint64 *field, qint64 min);
    BenchOptions &number(const QString &name, int *field, int min);
    BenchOptions &decimal(const QString &name, double *field);
    BenchOptions &text(const QString &name, QString *field);
    // A comma-separated list ("--steps=month,search").
    BenchOptions &list(const QString &name, QStringList *field);
    BenchOptions &flag(const QString &name, bool *field);

    // Reads the arguments into the fields; false, with the error naming the argument, at the
    // first unknown option or bad value.
    bool parse(const QStringList &arguments, QString *error) const;

private:
    struct Option
    {
        QString name;
        bool takesValue = true;
        std::function<bool(const QString &value)> read; // false: a bad value
    };
    QList<Option> m_options;
};

namespace BenchText {
// A count with thousands separators ("1,000,000").
QString number(qint64 n);
} // namespace BenchText
