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
    JobAffinity affinity; // its runs replay the first one's placement: each must still cover the range
    for (const bool withAffinity : {false, true, true})
        for (std::size_t minBatch : {1u, 7u, 10u, 64u}) {
            std::mutex m;
            std::vector<std::pair<std::size_t, std::size_t>> batches;
            auto record = [&](std::size_t b, std::size_t e) {
                std::lock_guard lock(m);
                batches.emplace_back(b, e);
            };
            if (withAffinity)
                ParallelForBatches(0, 10007, minBatch, affinity, record);
            else
                ParallelForBatches(0, 10007, minBatch, record);
            std::sort(batches.begin(), batches.end());
            std::size_t next = 0;
            for (const auto& [b, e] : batches) {
                EXPECT_EQ(b, next);
                EXPECT_GE(e - b, minBatch);
                next = e;
            }
            EXPECT_EQ(next, 10007u);
        }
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
}

} // namespace
} // namespace engine::test
