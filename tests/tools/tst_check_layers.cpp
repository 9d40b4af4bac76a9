/*
 * Runs the layer checker as a separate process on source trees written into a temporary folder,
 * and compares its exit code and messages word for word. checksTheTree() takes one planted file
 * from each data row, while reportsEveryFault() builds a smaller tree with several faults at once.
 * The rows expect exit code 0 for a clean tree, 1 for a fault in the sources and 2 for a layer
 * table that cannot be used.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The include-layer checker run on a tiny source tree: four folders on three layers, a
// generated header's folder listed but absent, a sub-folder, a header included from beside
// it and library headers. Each case plants one file into that tree.
namespace {

// An include may point to a folder with a lower number or stay within its own folder. mid/a and
// mid/b share layer 2, so neither may include the other.
const QString kLayers = uR"(# Layers

| layer | folder | holds |
|---|---|---|
| 1 | `gen` | generated settings |
| 1 | `low` | utilities |
| 2 | `mid/a` | storage |
| 2 | `mid/b` | network |
| 3 | `top` | the program |
)"_s;

struct File
{
    // Relative to src, like the planted paths.
    QString path;
    QString text;
};

// Holds cases that must pass without a message: a neighbour included by its bare name, a library
// header in quotes, spaces around the hash sign, a commented-out include, and a text file that is
// no source. mid/b/net.h is included but never written.
const QList<File> kCleanTree = {
    {u"low/clock.h"_s, u"#pragma once\n#include <QString>\n"_s},
    {u"low/clock.cpp"_s, u"#include \"low/clock.h\"\n\n#include <QDateTime>\n"_s},
    {u"mid/a/store.h"_s, u"#pragma once\n#include \"low/clock.h\"\n#include \"gen/settings.h\"\n"_s},
    {u"mid/a/sub/part.h"_s, u"#pragma once\n"_s},
    {u"mid/a/sub/part.cpp"_s, u"#include \"part.h\"\n#include \"mid/a/store.h\"\n#include \"QCoroTask\"\n"_s},
    {u"mid/b/net.cpp"_s, u"#include \"low/clock.h\"\n  #  include <low/clock.h>\n"_s},
    {u"top/main.cpp"_s, u"#include \"mid/a/store.h\"\n#include \"mid/b/net.h\"\n// #include \"top\"\n"_s},
    {u"top/notes.txt"_s, u"#include \"top/main.cpp\"\n"_s},
};

// Truncating lets a planted file replace the one of the same path in the clean tree. The size is
// compared in UTF-8 bytes, so a short write counts as a failure.
bool write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

class TstCheckLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A plantPath found in the clean tree replaces that file, as low/clock.cpp does; another one
    // adds a file, as stray/tool.cpp does. Planting LAYERS.md replaces the layer table itself.
    void checksTheTree_data()
    {
        QTest::addColumn<QString>("plantPath"); // relative to src; empty: the clean tree
        QTest::addColumn<QString>("plantText");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine"); // of the output, stderr before stdout

        QTest::newRow("clean tree") << QString() << QString() << 0
                                    << u"check_layers: every include of src points down the layer order"_s;
        // top/main.h does not exist in the tree, so the fault must be found from the path alone.
        QTest::newRow("include of a higher layer")
            << u"low/clock.cpp"_s << u"#include \"low/clock.h\"\n#include \"top/main.h\"\n"_s << 1
            << u"src/low/clock.cpp:2: low (layer 1) includes top/main.h of top (layer 3), a higher layer"_s;
        QTest::newRow("include of a sibling on the same layer")
            << u"mid/b/net.cpp"_s << u"#include \"low/clock.h\"\n#include \"mid/a/store.h\"\n"_s << 1
            << u"src/mid/b/net.cpp:2: mid/b (layer 2) includes mid/a/store.h of mid/a (layer 2), its own layer"_s;
        QTest::newRow("path from beside the file that climbs up")
            << u"mid/a/sub/part.cpp"_s << u"#include \"part.h\"\n\n#include \"../../../top/main.cpp\"\n"_s << 1
            << u"src/mid/a/sub/part.cpp:3: mid/a (layer 2) includes ../../../top/main.cpp of top (layer 3), "
               u"a higher layer"_s;
        QTest::newRow("angle brackets")
            << u"low/clock.h"_s << u"#pragma once\n# include <mid/a/store.h>\n"_s << 1
            << u"src/low/clock.h:2: low (layer 1) includes mid/a/store.h of mid/a (layer 2), a higher layer"_s;
        QTest::newRow("folder missing from the order")
            << u"top/main.cpp"_s << u"#include \"mid/c/cache.h\"\n"_s << 1
            << u"src/top/main.cpp:1: includes mid/c/cache.h, which lies in no folder of the layer order"_s;
        QTest::newRow("file outside every folder")
            << u"stray/tool.cpp"_s << u"#include <QString>\n#include \"low/clock.h\"\n"_s << 1
            << u"src/stray/tool.cpp:2: stray/tool.cpp lies in no folder of the layer order"_s;
        QTest::newRow("order listed highest first")
            << u"LAYERS.md"_s << u"| 2 | `top` | x |\n| 1 | `low` | y |\n"_s << 2
            << u"check_layers: src/LAYERS.md:2: layer 1 follows layer 2; list the lowest first"_s;
        // The trailing slash must not make low/ a different folder from low.
        QTest::newRow("folder listed twice")
            << u"LAYERS.md"_s << u"| 1 | `low` | x |\n| 2 | `low/` | y |\n"_s << 2
            << u"check_layers: src/LAYERS.md:2: low is listed twice"_s;
        QTest::newRow("no table") << u"LAYERS.md"_s << u"# Layers\n"_s << 2
                                  << u"check_layers: src/LAYERS.md: holds no layer table (rows like | 1 | "
                                     u"`core/utils` | ... |)"_s;
    }

    void checksTheTree()
    {
        QFETCH(QString, plantPath);
        QFETCH(QString, plantText);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write(dir.filePath(u"src/LAYERS.md"_s), kLayers));
        for (const File &file : kCleanTree)
            QVERIFY(write(dir.filePath(u"src/"_s + file.path), file.text));
        if (!plantPath.isEmpty())
            QVERIFY(write(dir.filePath(u"src/"_s + plantPath), plantText));

        QProcess checker;
        // The checker starts beside src and gets it as a relative path, so the messages begin with
        // src/ and not with the temporary folder, whose name changes with each run.
        checker.setWorkingDirectory(dir.path());
        checker.start(QString::fromUtf8(PENNORA_PYTHON), {QString::fromUtf8(PENNORA_CHECK_LAYERS), u"src"_s});
        QVERIFY(checker.waitForFinished(30000));
        const QString err = QString::fromUtf8(checker.readAllStandardError());
        const QString out = QString::fromUtf8(checker.readAllStandardOutput());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(checker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(checker.exitCode(), exitCode);
        // Faults go to stderr, so joining it first puts them ahead of anything on stdout.
        const QStringList lines = QString(err + out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "the checker said nothing");
        QCOMPARE(lines.first(), firstLine);
        if (exitCode == 1) { // one fault, then the count
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(1), u"check_layers: 1 include(s) reach up the layer order"_s);
            QVERIFY(out.isEmpty());
        } else {
            // The clean result and an unusable table each give a single message, with no count
            // after it.
            QCOMPARE(lines.size(), 1);
        }
    }

    // Every fault is reported, in file order, not only the first.
    void reportsEveryFault()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write(dir.filePath(u"src/LAYERS.md"_s), kLayers));
        // None of the included headers is written, and the clean tree is left out: these two files
        // are the only sources.
        QVERIFY(write(dir.filePath(u"src/low/a.cpp"_s), u"#include \"top/x.h\"\n#include \"mid/b/y.h\"\n"_s));
        QVERIFY(write(dir.filePath(u"src/mid/a/b.cpp"_s), u"#include \"low/a.h\"\n#include \"top/x.h\"\n"_s));

        QProcess checker;
        checker.setWorkingDirectory(dir.path());
        checker.start(QString::fromUtf8(PENNORA_PYTHON), {QString::fromUtf8(PENNORA_CHECK_LAYERS), u"src"_s});
        QVERIFY(checker.waitForFinished(30000));
        QCOMPARE(checker.exitCode(), 1);
        const QStringList lines = QString::fromUtf8(checker.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        // The first line of b.cpp goes down from layer 2 to layer 1 and so is missing here; the
        // other three includes are the count of 3. Comparing the whole list also catches an extra
        // message or a changed order.
        const QStringList expected = {
            u"src/low/a.cpp:1: low (layer 1) includes top/x.h of top (layer 3), a higher layer"_s,
            u"src/low/a.cpp:2: low (layer 1) includes mid/b/y.h of mid/b (layer 2), a higher layer"_s,
            u"src/mid/a/b.cpp:2: mid/a (layer 2) includes top/x.h of top (layer 3), a higher layer"_s,
            u"check_layers: 3 include(s) reach up the layer order"_s,
        };
        QCOMPARE(lines, expected);
    }
};

// Starting a process needs no more than a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TstCheckLayers)
#include "tst_check_layers.moc"
