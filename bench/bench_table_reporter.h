#pragma once

#include <benchmark/benchmark.h>

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// One measured operation: our code beside the same work written as plain prepared queries.
// Its two benchmarks are named "ours/<name>" and "plain/<name>".
struct BenchOperation
{
    QString name;
    // What one run handles ("3,312 bills", "1,000 ids").
    QString size;
    // Items handled by one run, for a rate in the note (0: no rate).
    qint64 items = 0;
    // The verdict on our time and the ratio, when the operation has a target.
    std::function<QString(double oursMs, double ratio)> target;
};

// Collects the runs of the benchmarks and prints one table: operation, size, our time, the
// plain time, their ratio and a note. Each time is the median over the repetitions, which run
// interleaved so that both sides of an operation see the same load of the machine.
class BenchTableReporter : public benchmark::BenchmarkReporter
{
public:
    BenchTableReporter(QList<BenchOperation> operations, QString title);

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints the table to the output stream.
    void printTable() const;
    // True when a benchmark reported an error.
    bool failed() const { return m_failed; }

private:
    struct Times
    {
        QList<double> ours;
        QList<double> plain;
    };
    static std::optional<double> median(QList<double> values);

    QList<BenchOperation> m_operations;
    QString m_title;
    QMap<QString, Times> m_times;
    bool m_failed = false;
};
