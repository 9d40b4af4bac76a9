/*
 * Builds ids from the wall clock and a random tail, keeping them rising within a run.
 */
#include "core/utils/id_generator.h"

#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <QRandomGenerator>

namespace {
qint64 &lastId()
{
    static qint64 last = 0;
    return last;
}
} // namespace

qint64 generateId()
{
    const qint64 random = 10000 + qint64(QRandomGenerator::global()->bounded(10000));
    qint64 id = Clock::nowMs() * 100000 + random;
    // Reached when a call in the same millisecond draws no higher number, or when the clock went
    // back.
    if (id <= lastId())
        id = lastId() + 1;
    lastId() = id;
    return id;
}

PN_REGISTER_TEST_RESET(IdGenerator, [] { lastId() = 0; })
