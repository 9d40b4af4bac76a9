#pragma once

#include "core/config/user_api_configs.h"
#include "core/db/db_provider.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Tells a read on a reading thread that its result is no longer wanted: it stops at its next
// look (between two queries or two slices) and its result is dropped.
class ReadStop
{
public:
    ReadStop() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    bool stopped() const { return m_flag->load(std::memory_order_relaxed); }
    void stop() const { m_flag->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// The long reads of one page (its statistics, its search, its account's bills) on a reading
// thread with that thread's read-only connection (DBProvider::readerPool), so that the window's
// thread never waits for them. A new run stops the lane's earlier one: only the newest run's
// result comes back, an earlier one's gives none. Destroying the lane stops its run; a run may
// be awaited after its lane is gone (its coroutine keeps what it needs).
//
// The work runs on another thread: it takes everything it needs of the window's thread (the
// user, the book) as copies and touches no object of the window's thread; the base currency
// is read when the run starts and given to the reading thread (UserApiConfigs::
// BaseCurrencyOnThisThread), so that sums of bills in other currencies work there.
class ReadLane
{
public:
    ReadLane() : m_state(std::make_shared<State>()) {}
    ~ReadLane() { stop(); }
    ReadLane(const ReadLane &) = delete;
    ReadLane &operator=(const ReadLane &) = delete;

    // Runs work on a reading thread; its result once it is done, or none when a newer run of
    // the lane began, the lane was stopped or destroyed meanwhile.
    template <typename T> QCoro::Task<std::optional<T>> run(std::function<T(const ReadStop &)> work)
    {
        // Only the window's thread opens (and makes or upgrades) the file; a reading thread
        // reads a file that is open already.
        (void)DBProvider::database();
        std::shared_ptr<State> state = m_state;
        const quint64 number = ++state->number;
        state->current.stop();
        const ReadStop stop;
        state->current = stop;
        ++state->running;
        // The result travels in a slot of its own; the future only tells that the work ended
        // (and makes the slot's contents visible to this thread).
        auto result = std::make_shared<std::optional<T>>();
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> done = promise->future();
        promise->start();
        DBProvider::readerPool()->start(
            [promise, result, work = std::move(work), stop, base = UserApiConfigs::getBaseCurrency()] {
                const UserApiConfigs::BaseCurrencyOnThisThread currency(base);
                if (!stop.stopped())
                    result->emplace(work(stop));
                promise->finish();
            });
        co_await done;
        --state->running;
        if (stop.stopped() || number != state->number)
            co_return std::nullopt;
        co_return std::move(*result);
    }

    // Stops the running read, if any: its result is dropped.
    void stop()
    {
        ++m_state->number;
        m_state->current.stop();
    }
    // Whether a read of the lane is under way (one that was stopped included, until it ends).
    bool busy() const { return m_state->running > 0; }

private:
    struct State
    {
        quint64 number = 0;
        int running = 0;
        ReadStop current;
    };
    std::shared_ptr<State> m_state;
};
