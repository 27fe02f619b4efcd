// 10,000 TazuTimers ticking through the scene's TimerUpdater: cost per timer and allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "library/timers/TimerUpdater.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"

namespace {

// Measures one TimerUpdater pass over a large set of repeating timers, with the allocations it
// makes. The scene is made current and the timers are created first, then a few untimed updates
// run before the allocation count is read.
constexpr int TimerCount = 10000;

void BM_Tick10kTimers(benchmark::State& state) {
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    engine::Time::Reset();
    auto& updater = TazuLabs::TimerUpdater::EnsureInstance(scene);
    std::vector<std::shared_ptr<TazuLabs::TazuTimer>> timers;
    int calls = 0;
    for (int i = 0; i < TimerCount; ++i) {
        // The first argument runs from 0.5 to 0.599 in 100 steps, so the timers aren't all alike.
        auto t = TazuLabs::TazuTimer::Create(0.5f + 0.001f * (i % 100), 0.1f, -1);
        t->OnUpdate([&calls] { ++calls; }).OnRepeatStepComplete([&calls] { ++calls; });
        timers.push_back(std::move(t));
    }
    engine::Time::BeginFrame(1.0f / 60);
    for (int i = 0; i < 10; ++i)
        updater.Update();
    const auto before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        updater.Update();
        ++frames;
    }
    benchmark::DoNotOptimize(calls);
    // Rate plus invert yields elapsed time divided by timer updates: 1000 frames in 0.05 s give
    // 0.05 / 10,000,000 = 5 ns.
    state.counters["ns_per_timer"] = benchmark::Counter(
        static_cast<double>(frames) * TimerCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    engine::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_Tick10kTimers)->Unit(benchmark::kMicrosecond);

} // namespace
