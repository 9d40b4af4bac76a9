#include "fuzz_support.h"

#include "test_env.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct World
{
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<TestEnv> env;
};

World &world()
{
    static World w;
    return w;
}

// Ends the test world before the program's statics go: it registers after them (they are made
// while the world is set up), so it runs before their destructors. Left to World's own
// destructor, the world would reset statics that are already gone.
void endWorld()
{
    world().env.reset();
    world().app.reset();
}

// The readers log every value they refuse; at fuzzing speed that is only noise. Fatal
// messages still end the run.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void Fuzz::init()
{
    if (world().app)
        return;
    static int argc = 1;
    static char name[] = "pennora_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    world().app = std::make_unique<QCoreApplication>(argc, argv);
    world().env = std::make_unique<TestEnv>();
    std::atexit(endWorld);
}

RecordingToastSink &Fuzz::toasts()
{
    return world().env->toasts();
}

void Fuzz::fail(const QString &what)
{
    std::fprintf(stderr, "\n==== property broken: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::abort();
}

std::pair<QByteArray, QByteArray> Fuzz::splitName(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    if (newline < 0)
        return {input, QByteArray()};
    return {input.left(newline), input.mid(newline + 1)};
}
