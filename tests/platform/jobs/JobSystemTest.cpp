// The job system on real worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/jobs/JobSystem.h"

namespace engine::test {
namespace {

TEST(JobSystemTest, EveryIndexRunsExactlyOnceBeforeReturning) {
    std::vector<std::atomic<int>> hits(100000);
    ParallelFor(0, hits.size(), 10, [&](std::size_t i) { hits[i].fetch_add(1, std::memory_order_relaxed); });
    for (std::size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
    int offsetHits = 0;
    ParallelFor(5, 8, 10, [&](std::size_t i) { offsetHits += static_cast<int>(i); }); // one batch: no race
    EXPECT_EQ(offsetHits, 5 + 6 + 7);
    ParallelFor(3, 3, 1, [&](std::size_t) { FAIL(); });
}

TEST(JobSystemTest, BatchesHoldAtLeastTheMinimumAndCoverTheRange) {
    for (const int threads : {2, 3, 15, 64})
        for (std::size_t minBatch : {1u, 7u, 10u, 64u, 5004u}) {
            JobThreadLimit limit(threads);
            std::mutex m;
            std::vector<std::pair<std::size_t, std::size_t>> batches;
            ParallelForBatches(3, 10010, minBatch, [&](std::size_t b, std::size_t e) {
                std::lock_guard lock(m);
                batches.emplace_back(b, e);
            });
            std::sort(batches.begin(), batches.end());
            std::size_t next = 3;
            for (const auto& [b, e] : batches) {
                EXPECT_EQ(b, next) << threads << " threads, batches of " << minBatch;
                EXPECT_GE(e - b, minBatch);
                next = e;
            }
            EXPECT_EQ(next, 10010u);
        }
}

TEST(JobSystemTest, SameLoopGivesEachThreadTheSameBatches) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread";
    // Each thread's first batch waits until every thread has taken one, so none can finish early and
    // take another's first batch: which thread runs those is the pool's own placement, and it must
    // repeat from run to run. (Later batches go to whichever thread is free.)
    auto placement = [] {
        const int threads = std::min(4, MaxJobThreads());
        JobThreadLimit limit(threads);
        std::vector<int> owner(static_cast<std::size_t>(threads), -1);
        std::atomic<int> started{0};
        ParallelForBatches(0, owner.size() * 4, 1, [&](std::size_t b, std::size_t) {
            if (b % 4 != 0) return;
            started.fetch_add(1);
            while (started.load() < threads)
                std::this_thread::yield();
            owner[b / 4] = JobThreadIndex();
        });
        return owner;
    };
    const std::vector<int> first = placement();
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), first.size()) << "one thread each";
    for (int run = 0; run < 20; ++run)
        EXPECT_EQ(placement(), first) << "run " << run;
}

TEST(JobSystemTest, WorkIsSpreadOverThreadsWithStableIndices) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread";
    std::mutex m;
    std::set<int> indices;
    std::atomic<bool> bad{false};
    ParallelForBatches(0, 64, 1, [&](std::size_t, std::size_t) {
        const int index = JobThreadIndex();
        if (index < 0 || index >= MaxJobThreads()) bad = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (JobThreadIndex() != index) bad = true;
        std::lock_guard lock(m);
        indices.insert(index);
    });
    EXPECT_FALSE(bad);
    EXPECT_GT(indices.size(), 1u);
}

TEST(JobSystemTest, NestedLoopsAndLoopsFromTwoThreadsFinish) {
    // A loop started inside a batch runs on that thread; a loop started while another thread's loop
    // is in flight waits for it. Either way every index runs once.
    auto nested = [] {
        std::vector<std::atomic<int>> hits(64 * 64);
        ParallelFor(0, 64, 1, [&](std::size_t outer) {
            ParallelFor(0, 64, 1, [&](std::size_t inner) { hits[outer * 64 + inner].fetch_add(1); });
        });
        return std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h.load() == 1; });
    };
    bool other = true;
    std::thread second([&] {
        for (int i = 0; i < 50; ++i)
            other = nested() && other;
    });
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(nested()) << i;
    second.join();
    EXPECT_TRUE(other);
}

TEST(JobSystemTest, ThreadLimitCapsTheThreadsUsed) {
    JobThreadLimit limit(1);
    std::set<std::thread::id> threads;
    ParallelFor(0, 1000, 1,
                [&](std::size_t) { threads.insert(std::this_thread::get_id()); }); // safe: one thread
    EXPECT_EQ(threads.size(), 1u);
}

TEST(JobSystemTest, ExceptionReachesTheCaller) {
    EXPECT_THROW(ParallelFor(0, 1000, 10,
                             [](std::size_t i) {
                                 if (i == 500) throw std::runtime_error("bad index");
                             }),
                 std::runtime_error);
    std::atomic<int> after{0}; // the pool is whole again
    ParallelFor(0, 1000, 10, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 1000);
}

} // namespace
} // namespace engine::test
