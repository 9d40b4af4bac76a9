#include "bench_options.h"

#include <QLocale>

BenchOptions &BenchOptions::number(const QString &name, qint64 *field, qint64 min)
{
    m_options.append({name, true, [field, min](const QString &value) {
                          bool ok = false;
                          const qint64 n = value.toLongLong(&ok);
                          if (!ok || n < min)
                              return false;
                          *field = n;
                          return true;
                      }});
    return *this;
}

BenchOptions &BenchOptions::number(const QString &name, int *field, int min)
{
    m_options.append({name, true, [field, min](const QString &value) {
                          bool ok = false;
                          const int n = value.toInt(&ok);
                          if (!ok || n < min)
                              return false;
                          *field = n;
                          return true;
                      }});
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
    for (const QString &arg : arguments.mid(1)) {
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        bool ok = false;
        for (const Option &option : m_options) {
            if (option.name != name)
                continue;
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
    return QLocale(QLocale::English).toString(n);
}
