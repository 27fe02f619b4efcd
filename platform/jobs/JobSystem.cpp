#include "platform/jobs/JobSystem.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>

// oneTBB hands work over with its own atomics, which valgrind's thread checkers cannot see. These
// annotations state the ordering TBB guarantees (the caller's writes happen before every batch; every
// batch happens before the call returns), so helgrind checks what runs inside the batches and not
// TBB's scheduler. They cost a few instructions outside valgrind.
#if __has_include(<valgrind/helgrind.h>)
#include <valgrind/helgrind.h>
#define SR_HAPPENS_BEFORE(x) ANNOTATE_HAPPENS_BEFORE(x)
#define SR_HAPPENS_AFTER(x) ANNOTATE_HAPPENS_AFTER(x)
#else
#define SR_HAPPENS_BEFORE(x) ((void)(x))
#define SR_HAPPENS_AFTER(x) ((void)(x))
#endif

namespace engine {

namespace {

// The loops' common body: fn over [begin, end) in batches of at least minBatch, with `partitioner`
// choosing how the range is split and where the pieces run.
template <class Partitioner>
void RunBatches(std::size_t begin, std::size_t end, std::size_t minBatch,
                FunctionRef<void(std::size_t, std::size_t)> fn, Partitioner& partitioner) {
    if (end <= begin) return;
    minBatch = std::max<std::size_t>(minBatch, 1);
    if (end - begin < 2 * minBatch) {
        fn(begin, end); // too short to split into two batches of minBatch
        return;
    }
    // A blocked range splits in halves while it is longer than its grain, so a grain of
    // 2 * minBatch - 1 never leaves a piece shorter than minBatch.
    const tbb::blocked_range<std::size_t> range(begin, end, 2 * minBatch - 1);
    int start = 0, done = 0;
    SR_HAPPENS_BEFORE(&start);
    tbb::parallel_for(
        range,
        [&](const tbb::blocked_range<std::size_t>& r) {
            SR_HAPPENS_AFTER(&start);
            fn(r.begin(), r.end());
            SR_HAPPENS_BEFORE(&done);
        },
        partitioner);
    SR_HAPPENS_AFTER(&done);
}

} // namespace

struct JobAffinity::Impl {
    tbb::affinity_partitioner partitioner;
};

JobAffinity::JobAffinity() : _impl(std::make_unique<Impl>()) {}
JobAffinity::~JobAffinity() = default;

void ParallelForBatches(std::size_t begin, std::size_t end, std::size_t minBatch,
                        FunctionRef<void(std::size_t, std::size_t)> fn) {
    const tbb::auto_partitioner partitioner;
    RunBatches(begin, end, minBatch, fn, partitioner);
}

void ParallelForBatches(std::size_t begin, std::size_t end, std::size_t minBatch, JobAffinity& affinity,
                        FunctionRef<void(std::size_t, std::size_t)> fn) {
    RunBatches(begin, end, minBatch, fn, affinity._impl->partitioner);
}

void ParallelFor(std::size_t begin, std::size_t end, std::size_t minBatch,
                 FunctionRef<void(std::size_t)> fn) {
    ParallelForBatches(begin, end, minBatch, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            fn(i);
    });
}

int JobThreadIndex() {
    const int index = tbb::this_task_arena::current_thread_index();
    return index == tbb::task_arena::not_initialized ? 0 : index;
}

int MaxJobThreads() {
    return tbb::this_task_arena::max_concurrency();
}

struct JobThreadLimit::Impl {
    explicit Impl(std::size_t threads) : control(tbb::global_control::max_allowed_parallelism, threads) {}
    tbb::global_control control;
};

JobThreadLimit::JobThreadLimit(int maxThreads)
    : _impl(std::make_unique<Impl>(static_cast<std::size_t>(std::max(1, maxThreads)))) {}

JobThreadLimit::~JobThreadLimit() = default;

} // namespace engine
