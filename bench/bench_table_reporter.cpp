/*
 * Collects Google Benchmark timings and prints a table that sets two implementations side by side.
 * ReportRuns splits each run's name into side and operation and stores its time in milliseconds
 * under that operation; printTable later reduces the times to medians and ratios, in the order of
 * the operations given to the constructor. Progress and errors go to the error stream, so the
 * output stream receives only the table.
 */
#include "bench_table_reporter.h"

#include <QLocale>

#include <algorithm>
#include <iostream>

namespace {

double toMs(double value, benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond:
        return value / 1e6;
    case benchmark::kMicrosecond:
        return value / 1e3;
    case benchmark::kMillisecond:
        return value;
    case benchmark::kSecond:
        return value * 1e3;
    }
    // Reached only for a unit outside the cases above; the value then passes unchanged.
    return value;
}

QString formatMs(std::optional<double> ms)
{
    if (!ms)
        return QStringLiteral("-");
    // Keeps fewer decimals as times grow: 9.8765 gives 9.877, 123.456 gives 123.46 and 1234.6
    // gives 1235.
    return QString::number(*ms, 'f', *ms < 10 ? 3 : (*ms < 1000 ? 2 : 0));
}

// The text padded on the right (left aligned) or left (right aligned) to the width.
QString cell(const QString &text, int width, bool right = false)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

} // namespace

BenchTableReporter::BenchTableReporter(QList<BenchOperation> operations, QString title)
    : m_operations(std::move(operations)), m_title(std::move(title))
{}

bool BenchTableReporter::ReportContext(const Context &context)
{
    GetErrorStream() << "running " << context.executable_name << " on " << context.cpu_info.num_cpus
                     << " cores (load is shared: the ratio is the figure that counts)\n";
    // Returning false would tell the library not to run the benchmarks.
    return true;
}

void BenchTableReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        const QString name = QString::fromStdString(run.benchmark_name());
        // A failed run has no usable time, so it is left out of the medians and remembered in
        // m_failed.
        if (run.error_occurred) {
            m_failed = true;
            GetErrorStream() << "ERROR " << run.benchmark_name() << ": " << run.error_message << '\n';
            continue;
        }
        // Skips the library's own aggregates, such as mean and deviation, which would otherwise be
        // counted as further measurements.
        if (run.run_type != Run::RT_Iteration)
            continue;
        // Only the first slash separates the side, so an operation's name may contain slashes
        // itself. Names without one are not part of the comparison.
        const qsizetype slash = name.indexOf(u'/');
        if (slash < 0)
            continue;
        const QString side = name.left(slash);
        // The name may carry the options of the run after the operation ("/min_time:...").
        QString operation = name.mid(slash + 1);
        // One operation's name may begin another's ("…, first page"): the whole name only.
        for (const BenchOperation &op : std::as_const(m_operations)) {
            // Strips the suffix: "month/min_time:2" is stored as "month". Reading the character
            // after the name is in range, because a text that starts with the name without being
            // equal to it must be longer.
            if (operation == op.name || (operation.startsWith(op.name) && operation.at(op.name.size()) == u'/')) {
                operation = op.name;
                break;
            }
        }
        // The adjusted time is per iteration, so runs with different iteration counts can be
        // compared.
        const double ms = toMs(run.GetAdjustedRealTime(), run.time_unit);
        Times &times = m_times[operation];
        (side == QLatin1String("ours") ? times.ours : times.plain).append(ms);
        GetErrorStream() << "  " << run.benchmark_name() << ": " << formatMs(ms).toStdString() << " ms ("
                         << run.iterations << " iterations)\n";
    }
}

// Takes the list by value, so sorting leaves the stored times alone. An even count averages the
// two middle values: 1, 2, 4, 10 gives 3.
std::optional<double> BenchTableReporter::median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void BenchTableReporter::printTable() const
{
    const QLocale numbers(QLocale::English);
    struct Line
    {
        QString operation, size, ours, plain, ratio, note;
    };
    QList<Line> lines;
    // The headings are an ordinary first line, so they count towards the column widths.
    lines.append({QStringLiteral("operation"), QStringLiteral("size"), QStringLiteral("ours ms"),
                  QStringLiteral("plain ms"), QStringLiteral("ratio"), QStringLiteral("note")});
    for (const BenchOperation &op : m_operations) {
        // Operations without a measured run, for example because of a filter, get no line.
        if (!m_times.contains(op.name))
            continue;
        const Times &times = m_times[op.name];
        const std::optional<double> ours = median(times.ours);
        const std::optional<double> plain = median(times.plain);
        Line line{op.name, op.size, formatMs(ours), formatMs(plain), QStringLiteral("-"), QString()};
        std::optional<double> ratio;
        // Needs both sides and a plain time above zero; otherwise the column shows "-". A ratio
        // above 1 means ours is slower.
        if (ours && plain && *plain > 0) {
            ratio = *ours / *plain;
            line.ratio = QString::number(*ratio, 'f', 2) + u'x';
        }
        QStringList notes;
        // Turns milliseconds per iteration into items per second: 100,000 items in 250 ms give
        // 400,000/s.
        if (op.items > 0 && ours && *ours > 0)
            notes << numbers.toString(qint64(op.items * 1000.0 / *ours)) + QStringLiteral("/s");
        // The target function receives 0 when there is no ratio, so it must not read 0 as a very
        // fast result.
        if (op.target && ours)
            notes << op.target(*ours, ratio.value_or(0));
        line.note = notes.join(QStringLiteral("; "));
        lines.append(line);
    }

    // The note is the last column and needs no width.
    int widths[5] = {0, 0, 0, 0, 0};
    for (const Line &line : std::as_const(lines)) {
        const QString parts[5] = {line.operation, line.size, line.ours, line.plain, line.ratio};
        for (int i = 0; i < 5; ++i)
            widths[i] = std::max(widths[i], int(parts[i].size()));
    }
    std::ostream &out = GetOutputStream();
    out << '\n' << m_title.toStdString() << '\n';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        const QString text = cell(line.operation, widths[0]) + QStringLiteral("  ") + cell(line.size, widths[1], true) +
                             QStringLiteral("  ") + cell(line.ours, widths[2], true) + QStringLiteral("  ") +
                             cell(line.plain, widths[3], true) + QStringLiteral("  ") +
                             cell(line.ratio, widths[4], true) + QStringLiteral("  ") + line.note;
        // Trimming removes the blanks left at the end when a line has no note.
        out << text.trimmed().toStdString() << '\n';
        if (i == 0) {
            // The ten stand for the five gaps of two blanks between the columns; the twelve added
            // below carry the rule on under the notes.
            int total = 10;
            for (const int w : widths)
                total += w;
            out << std::string(std::size_t(total + 12), '-') << '\n';
        }
    }
    out.flush();
}
