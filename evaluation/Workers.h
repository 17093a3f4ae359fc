// Worker threads over ranges of rows.  The range [0, n) is cut into one
// contiguous chunk per worker; what a chunk computes never depends on how
// the range was cut, so results do not depend on the worker count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace zepris::evaluation {

// Whether a cancel flag is set; a null flag is never set.  Long loops read
// it between rows or blocks and stop taking new work once it is.
inline bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The CPUs this process may run on (at least 1): those of its affinity
// mask, so that a process pinned by taskset or placed by a batch system on
// some cores of a larger machine does not start a thread for every core
// of the machine; the hardware's count where the mask cannot be read.
inline int AvailableCpus()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
#endif
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? int(hw) : 1;
}

// The worker count to use: `requested` when above 0, else the CPUs
// available (AvailableCpus).
inline int WorkerCount(int requested)
{
    return requested > 0 ? requested : AvailableCpus();
}

// CPU threads that a dataset run holds but has no case left for.  A case
// still running borrows them for its next phase (BorrowedWorkers), so that
// the last cases of a run do not finish alone on their first share of
// threads.  Nothing but a dataset run adds to it: elsewhere it stays 0.
inline std::atomic<int>& IdleWorkers()
{
    static std::atomic<int> idle{0};
    return idle;
}

// The workers of one phase of a measurement: the `requested` count
// (WorkerCount) plus every idle worker of the run at the time, given back
// when the phase ends.  Results never depend on the count.
class BorrowedWorkers {
public:
    explicit BorrowedWorkers(int requested) : own_(WorkerCount(requested))
    {
        std::atomic<int>& idle = IdleWorkers();
        int seen = idle.load(std::memory_order_relaxed);
        while (seen > 0 && !idle.compare_exchange_weak(seen, 0, std::memory_order_relaxed))
            ;
        borrowed_ = std::max(0, seen);
    }
    ~BorrowedWorkers()
    {
        if (borrowed_ > 0)
            IdleWorkers().fetch_add(borrowed_, std::memory_order_relaxed);
    }
    BorrowedWorkers(const BorrowedWorkers&) = delete;
    BorrowedWorkers& operator=(const BorrowedWorkers&) = delete;

    int Count() const { return own_ + borrowed_; }

private:
    int own_ = 1;
    int borrowed_ = 0;
};

// Calls f(begin, end, worker) for `workers` contiguous chunks of [0, n), the
// first on the calling thread.  Fewer workers run when n is small.
template <class F>
void ForChunks(int workers, int64_t n, F&& f)
{
    const int64_t count = std::max<int64_t>(1, std::min<int64_t>(workers, n));
    if (count == 1) {
        f(int64_t(0), n, 0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(count - 1));
    for (int64_t w = 1; w < count; ++w)
        pool.emplace_back([&f, w, n, count] { f(n * w / count, n * (w + 1) / count, int(w)); });
    f(int64_t(0), n / count, 0);
    for (auto& t : pool)
        t.join();
}

// Calls f(begin, end, worker) for blocks of `grain` consecutive items of
// [0, n), each worker taking the next free block when it is done with its
// last.  For work whose cost varies along the range (rows that may be
// skipped), where equal chunks would leave one worker idle.  Once `cancel`
// is set no worker takes another block.
template <class F>
void ForBlocks(int workers, int64_t n, int64_t grain, F&& f, const std::atomic<bool>* cancel = nullptr)
{
    grain = std::max<int64_t>(1, grain);
    const int64_t blocks = (n + grain - 1) / grain;
    const int64_t count = std::max<int64_t>(1, std::min<int64_t>(workers, blocks));
    std::atomic<int64_t> next{0};
    auto run = [&](int w) {
        for (int64_t b = next.fetch_add(1); b < blocks && !Cancelled(cancel); b = next.fetch_add(1))
            f(b * grain, std::min(n, (b + 1) * grain), w);
    };
    if (count == 1) {
        run(0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(count - 1));
    for (int64_t w = 1; w < count; ++w)
        pool.emplace_back(run, int(w));
    run(0);
    for (auto& t : pool)
        t.join();
}

}  // namespace zepris::evaluation
