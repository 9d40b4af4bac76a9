#pragma once

// Shared by the fuzz targets: one Qt application and one test world (temporary settings file
// and database folder, recording toast sink, in-memory credential store) for the whole run,
// quiet logging, and the check that ends the run when a property does not hold.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

class RecordingToastSink;

namespace Fuzz {

// Sets up the application and the test world once; call from LLVMFuzzerInitialize.
void init();
RecordingToastSink &toasts();

// Reports the broken property with the input's target name and aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const QString &what);

// The input as its first line (a name choosing what to run) and the rest.
std::pair<QByteArray, QByteArray> splitName(const uint8_t *data, size_t size);

} // namespace Fuzz

#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            Fuzz::fail(QStringLiteral(#condition ": ") + (what));                                                      \
    } while (false)
