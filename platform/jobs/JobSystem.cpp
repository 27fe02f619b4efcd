#include "platform/jobs/JobSystem.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SR_CPU_RELAX() _mm_pause()
#elif defined(__aarch64__)
#define SR_CPU_RELAX() asm volatile("yield")
#else
#define SR_CPU_RELAX() ((void)0)
#endif

// The pool hands work over with its own atomics, which valgrind's thread checkers cannot see. These
// annotations state the ordering it guarantees (the caller's writes happen before every batch; every
// batch happens before the call returns) and take the pool's atomics out of the check, so helgrind
// checks what runs inside the batches. They cost a few instructions outside valgrind.
#if __has_include(<valgrind/helgrind.h>)
#include <valgrind/helgrind.h>
#define SR_HAPPENS_BEFORE(x) ANNOTATE_HAPPENS_BEFORE(x)
#define SR_HAPPENS_AFTER(x) ANNOTATE_HAPPENS_AFTER(x)
#define SR_ATOMIC_FOR_HELGRIND(x) VALGRIND_HG_DISABLE_CHECKING(&(x), sizeof(x))
#else
#define SR_HAPPENS_BEFORE(x) ((void)(x))
#define SR_HAPPENS_AFTER(x) ((void)(x))
#define SR_ATOMIC_FOR_HELGRIND(x) ((void)(x))
#endif

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// How long a job thread that just worked keeps watching for the next loop before it sleeps. A
// frame's loops come some tens of microseconds apart, and waking a sleeping thread costs as much
// again (far more on a virtual machine), so the threads bridge those gaps awake; an idle game or one
// whose loops are far apart lets them sleep.
constexpr auto SpinTime = std::chrono::microseconds(150);

// The most batches one loop is cut into per thread: enough for threads that finish early to even
// out the others by taking their batches, few enough that handing them out stays cheap.
constexpr std::size_t BatchesPerThread = 16;

constexpr int MaxThreads = 256;
static_assert(BatchesPerThread * MaxThreads < (std::size_t{1} << 32),
              "a share packs two batch numbers in one word");

// One thread's part of a loop: batches [next, end), both in one word so that a taker sees them
// together. The owner takes from the front; threads that finished their own part take from the
// back, so that the owner keeps the batches it ran last time as long as it keeps up (their data is
// still in its cache), and a thread that fell behind loses the ones it would have reached last.
class alignas(64) Share {
public:
    void Reset(std::size_t next, std::size_t end) {
        _range.store(Pack(next, end), std::memory_order_relaxed);
    }
    bool TakeFront(std::size_t& batch) {
        return Take(batch, [](std::uint64_t n, std::uint64_t e) { return std::pair{n, Pack(n + 1, e)}; });
    }
    bool TakeBack(std::size_t& batch) {
        return Take(batch, [](std::uint64_t n, std::uint64_t e) { return std::pair{e - 1, Pack(n, e - 1)}; });
    }

private:
    static std::uint64_t Pack(std::uint64_t next, std::uint64_t end) { return next | end << 32; }
    // `step(next, end)` gives the batch taken and the range left.
    template <class Step> bool Take(std::size_t& batch, Step step) {
        std::uint64_t range = _range.load(std::memory_order_relaxed);
        for (;;) {
            const std::uint64_t next = range & 0xffffffffu, end = range >> 32;
            if (next >= end) return false;
            const auto [taken, left] = step(next, end);
            if (_range.compare_exchange_weak(range, left, std::memory_order_relaxed)) {
                batch = static_cast<std::size_t>(taken);
                return true;
            }
        }
    }
    std::atomic<std::uint64_t> _range{0};
};

// The loop in flight. The caller writes it before opening the loop and waits, before it returns, for
// every thread that joined to leave.
struct Loop {
    const FunctionRef<void(std::size_t, std::size_t)>* fn = nullptr;
    std::size_t begin = 0, count = 0, batches = 0;
    int threads = 1;
    Share shares[MaxThreads];
    alignas(64) std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;

    // Thread `thread`'s own part first (the same batches as in the last run of a loop of this shape),
    // then whatever is left of the others' (from their backs), nearest first.
    void Run(int thread) {
        std::size_t b = 0;
        while (!failed.load(std::memory_order_relaxed) && shares[thread].TakeFront(b))
            RunBatch(b);
        for (int k = 1; k < threads; ++k)
            while (!failed.load(std::memory_order_relaxed) && shares[(thread + k) % threads].TakeBack(b))
                RunBatch(b);
    }

private:
    void RunBatch(std::size_t b) {
        try {
            (*fn)(begin + b * count / batches, begin + (b + 1) * count / batches);
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error) error = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    }
};

thread_local int tThreadIndex = 0; // 0 on the frame thread (and any thread not the pool's)
thread_local bool tInLoop = false; // running a batch: loops started now run on this thread

// The frame thread's fork/join pool: the hardware's threads minus one, started at the first loop.
// Never destroyed (its threads may still be watching for work while the process exits).
class Pool {
public:
    static Pool& Get() {
        static Pool* pool = new Pool; // NOLINT: leaked on purpose, see above
        return *pool;
    }

    int HardwareThreads() const { return _hardware; }
    int Limit() const { return _limit.load(std::memory_order_relaxed); }
    void SetLimit(int threads) { _limit.store(std::clamp(threads, 1, _hardware), std::memory_order_relaxed); }

    // Runs `batches` batches of [begin, end) on the caller and up to Limit() - 1 job threads;
    // returns when all of them have left the loop, rethrowing the first exception of a batch.
    void Run(std::size_t begin, std::size_t end, std::size_t batches,
             const FunctionRef<void(std::size_t, std::size_t)>& fn) {
        std::lock_guard owner(_owner);
        EnsureWorkers();
        Loop& loop = _loop;
        loop.fn = &fn;
        loop.begin = begin;
        loop.count = end - begin;
        loop.batches = batches;
        loop.threads = static_cast<int>(std::min(static_cast<std::size_t>(Limit()), batches));
        for (std::size_t t = 0, n = static_cast<std::size_t>(loop.threads); t < n; ++t) {
            loop.shares[t].Reset(batches * t / n, batches * (t + 1) / n);
        }
        loop.failed.store(false, std::memory_order_relaxed);
        loop.error = nullptr;
        SR_HAPPENS_BEFORE(&_loop);
        _state.fetch_add(1, std::memory_order_seq_cst); // odd: open
        WakeIfAsleep(loop.threads);
        tInLoop = true;
        loop.Run(0);
        tInLoop = false;
        _state.fetch_add(1, std::memory_order_seq_cst); // even: closed, late comers stay out
        WaitUntilAllLeft();
        SR_HAPPENS_AFTER(&_loop.count);
        if (loop.error) std::rethrow_exception(loop.error);
    }

private:
    Pool() : _hardware(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxThreads)) {
        _limit.store(_hardware, std::memory_order_relaxed);
        SR_ATOMIC_FOR_HELGRIND(_state);
        SR_ATOMIC_FOR_HELGRIND(_asleep);
        SR_ATOMIC_FOR_HELGRIND(_inside);
        SR_ATOMIC_FOR_HELGRIND(_loop.shares);
        SR_ATOMIC_FOR_HELGRIND(_loop.failed);
        // A forked child has none of the threads: it starts its own at its first loop.
        pthread_atfork(nullptr, nullptr, [] { Get().AfterFork(); });
    }

    void AfterFork() {
        _started = false;
        for (Flag& f : _asleep)
            f.set.store(false, std::memory_order_relaxed);
        _inside.store(0, std::memory_order_relaxed);
    }

    // Wakes the sleeping job threads if one of the loop's first `threads` is among them. (Those
    // not needed go back to sleep; a loop that the threads awake can do wakes nobody.)
    void WakeIfAsleep(int threads) {
        for (int i = 1; i < threads; ++i)
            if (_asleep[i].set.load(std::memory_order_seq_cst)) {
                _state.notify_all();
                return;
            }
    }

    void EnsureWorkers() {
        if (_started) return;
        _started = true;
        // They count loops from before the one about to open, so they join it.
        const std::uint32_t seen = _state.load(std::memory_order_relaxed);
        for (int i = 1; i < _hardware; ++i)
            std::thread([this, i, seen] { WorkerMain(i, seen); }).detach();
    }

    void WaitUntilAllLeft() const {
        for (int spins = 0; _inside.load(std::memory_order_seq_cst) != 0; ++spins) {
            if (spins < 4096)
                SR_CPU_RELAX();
            else
                std::this_thread::yield(); // one was preempted inside its batch
        }
    }

    void WorkerMain(int index, std::uint32_t seen) {
        tThreadIndex = index;
        const std::string name = "job-" + std::to_string(index);
        pthread_setname_np(pthread_self(), name.c_str());
        Clock::time_point awakeUntil = Clock::now();
        for (;;) {
            seen = WaitForChange(index, seen, awakeUntil);
            if ((seen & 1u) != 0 && Join(index, seen)) awakeUntil = Clock::now() + SpinTime;
        }
    }

    // The next value of the loop counter after `seen`: watched for until `awakeUntil`, then slept on.
    std::uint32_t WaitForChange(int index, std::uint32_t seen, Clock::time_point awakeUntil) {
        for (int spins = 1;; ++spins) {
            const std::uint32_t state = _state.load(std::memory_order_acquire);
            if (state != seen) return state;
            SR_CPU_RELAX();
            if (spins % 64 == 0 && Clock::now() > awakeUntil) break;
        }
        std::atomic<bool>& asleep = _asleep[index].set;
        asleep.store(true, std::memory_order_seq_cst);
        std::uint32_t state = _state.load(std::memory_order_seq_cst);
        while (state == seen) {
            _state.wait(seen, std::memory_order_seq_cst);
            state = _state.load(std::memory_order_seq_cst);
        }
        asleep.store(false, std::memory_order_relaxed);
        return state;
    }

    // Takes part in the loop opened as `state` if it is still open and wants this thread.
    bool Join(int index, std::uint32_t state) {
        _inside.fetch_add(1, std::memory_order_seq_cst);
        SR_HAPPENS_AFTER(&_loop); // (when the loop is still open, its fields are the caller's last writes)
        const bool joined = _state.load(std::memory_order_seq_cst) == state && index < _loop.threads;
        if (joined) {
            tInLoop = true;
            _loop.Run(index);
            tInLoop = false;
        }
        SR_HAPPENS_BEFORE(&_loop.count); // all it read of the loop, before the caller sees it leave
        _inside.fetch_sub(1, std::memory_order_seq_cst);
        return joined;
    }

    const int _hardware;
    std::atomic<int> _limit{1};
    std::mutex _owner; // one loop at a time
    bool _started = false;
    Loop _loop;
    // Odd while a loop is open; each open and each close adds one. Job threads watch it.
    alignas(64) std::atomic<std::uint32_t> _state{0};
    struct alignas(64) Flag {
        std::atomic<bool> set{false};
    };
    Flag _asleep[MaxThreads];                // by job thread index: sleeping on _state
    alignas(64) std::atomic<int> _inside{0}; // job threads between checking in and leaving
};

} // namespace

void ParallelForBatches(std::size_t begin, std::size_t end, std::size_t minBatch,
                        FunctionRef<void(std::size_t, std::size_t)> fn) {
    if (end <= begin) return;
    minBatch = std::max<std::size_t>(minBatch, 1);
    const std::size_t count = end - begin;
    Pool& pool = Pool::Get();
    if (count < 2 * minBatch || pool.Limit() < 2 || tInLoop) {
        fn(begin, end); // one batch: too short to split, one thread allowed, or inside a loop already
        return;
    }
    const std::size_t batches =
        std::min(count / minBatch, BatchesPerThread * static_cast<std::size_t>(pool.Limit()));
    pool.Run(begin, end, batches, fn);
}

void ParallelFor(std::size_t begin, std::size_t end, std::size_t minBatch,
                 FunctionRef<void(std::size_t)> fn) {
    ParallelForBatches(begin, end, minBatch, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            fn(i);
    });
}

int JobThreadIndex() {
    return tThreadIndex;
}

int MaxJobThreads() {
    return Pool::Get().HardwareThreads();
}

struct JobThreadLimit::Impl {
    int previous;
};

JobThreadLimit::JobThreadLimit(int maxThreads) : _impl(std::make_unique<Impl>(Impl{Pool::Get().Limit()})) {
    Pool::Get().SetLimit(maxThreads);
}

JobThreadLimit::~JobThreadLimit() {
    Pool::Get().SetLimit(_impl->previous);
}

} // namespace engine
