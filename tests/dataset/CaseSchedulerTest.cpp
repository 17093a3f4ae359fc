#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "dataset/CaseScheduler.h"
#include "evaluation/Workers.h"

namespace zepris::test {
namespace {

using evaluation::BorrowedWorkers;
using evaluation::IdleWorkers;

// A process pinned to some CPUs (taskset, a batch system's cgroup) counts
// only those when no worker count is given; a given count stays as given.
TEST(CaseScheduler, DefaultWorkerCountIsTheCpusTheProcessMayRunOn)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(evaluation::AvailableCpus(), CPU_COUNT(&saved));
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = evaluation::AvailableCpus();
    const int defaulted = evaluation::WorkerCount(0);
    const int given = evaluation::WorkerCount(3);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(defaulted, 1);
    EXPECT_EQ(given, 3);
}

// Waits (at most 10 s) until `done` holds.
template <class F>
bool WaitFor(F&& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(CaseScheduler, ThreadsWithoutACaseJoinTheCasesStillRunning)
{
    // Three cases on -j 3: cases 0 and 1 end at once; case 2, still running,
    // then measures its next phase on its own thread plus the two idle ones.
    ASSERT_EQ(IdleWorkers().load(), 0);
    std::atomic<int> ended{0}, lastStarted{0};
    std::vector<int> shares(3, 0), phaseWorkers;
    std::mutex lock;
    RunCases(
        3, 3, int64_t(1) << 40, [](size_t) { return int64_t(1); },
        [&](size_t i, int workers) {
            {
                std::lock_guard<std::mutex> guard(lock);
                shares[i] = workers;
            }
            if (i == 2) {
                lastStarted = 1;
                EXPECT_TRUE(WaitFor([&] { return ended.load() == 2 && IdleWorkers().load() == 2; }));
                const BorrowedWorkers phase(workers);
                std::lock_guard<std::mutex> guard(lock);
                phaseWorkers.push_back(phase.Count());
            } else {
                // Case 2 must have started before these end.
                EXPECT_TRUE(WaitFor([&] { return lastStarted.load() == 1; }));
            }
            return CaseResult();
        },
        [&](CaseResult&&) { ended.fetch_add(1); });
    EXPECT_EQ(shares, (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(phaseWorkers.size(), 1u);
    EXPECT_EQ(phaseWorkers[0], 3);
    // The loan ends with the run: a measurement outside one borrows nothing.
    EXPECT_EQ(IdleWorkers().load(), 0);
    EXPECT_EQ(BorrowedWorkers(2).Count(), 2);
}

TEST(CaseScheduler, BorrowedWorkersAreGivenBack)
{
    IdleWorkers() = 3;
    {
        const BorrowedWorkers first(1);
        EXPECT_EQ(first.Count(), 4);
        const BorrowedWorkers second(2);  // none idle while `first` holds them
        EXPECT_EQ(second.Count(), 2);
        EXPECT_EQ(IdleWorkers().load(), 0);
    }
    EXPECT_EQ(IdleWorkers().load(), 3);
    IdleWorkers() = 0;
}

}  // namespace
}  // namespace zepris::test
