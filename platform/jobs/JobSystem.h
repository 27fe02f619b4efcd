#pragma once
// The job system: parallel loops over an index range on a pool of job threads (one per hardware
// thread beside the caller's, started at the first loop). Callers run on the frame thread (or inside
// another job, where a loop runs on the calling thread); every call returns only when all of its work
// is done, so no job is ever in flight between calls and callers need no locks around it.
//
// Placement is stable: a loop over the same range with the same batch size and thread limit hands
// each thread the same batches as the last time, so per-index data written by one run is still in
// that thread's cache at the next. Threads that finish early then take what is left of the others'
// parts from their ends, so a thread loses only the batches it would have reached last.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

// A non-owning reference to a callable: what the loops below take, so handing them a lambda costs no
// allocation (a std::function would allocate for any capture larger than two pointers). The callable
// must outlive the reference: pass it straight to the call.
template <class Signature> class FunctionRef;
template <class R, class... Args> class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& fn) // NOLINT: implicit, like std::function
        : _object(const_cast<void*>(static_cast<const void*>(std::addressof(fn)))),
          _call([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return _call(_object, std::forward<Args>(args)...); }

private:
    void* _object;
    R (*_call)(void*, Args...);
};

// Calls fn(i) once for every i in [begin, end), spread over the worker threads in batches of at
// least minBatch indices (a range too short for two batches runs as one). The calling thread takes
// part. Returns when every call has returned; an exception thrown by fn cancels the remaining batches
// and is rethrown here. fn must be safe to call from several threads at once.
void ParallelFor(std::size_t begin, std::size_t end, std::size_t minBatch,
                 FunctionRef<void(std::size_t index)> fn);

// Same split, but fn receives whole batches [batchBegin, batchEnd): for work that sets up per-batch
// scratch state once (ray traversal stacks, mesh buffers).
void ParallelForBatches(std::size_t begin, std::size_t end, std::size_t minBatch,
                        FunctionRef<void(std::size_t batchBegin, std::size_t batchEnd)> fn);

// Index of the calling thread among the job threads, in [0, MaxJobThreads()): 0 for the thread that
// started the loop (and any thread not the pool's), fixed for each job thread. Lets a job pick
// per-thread scratch state prepared before the loop started.
int JobThreadIndex();
// Upper bound of JobThreadIndex() + 1 (the machine's hardware threads).
int MaxJobThreads();

// While it lives, at most maxThreads threads (the caller included) run jobs. Process-wide; for
// benchmarks and tests that measure scaling. Frame thread only.
class JobThreadLimit {
public:
    explicit JobThreadLimit(int maxThreads);
    ~JobThreadLimit();
    JobThreadLimit(const JobThreadLimit&) = delete;
    JobThreadLimit& operator=(const JobThreadLimit&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace engine
