// Tween engine costs on one core: updating and creating 64,000 float tweens, and heap allocations
// per frame once warm.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "platform/tween/Tween.h"

namespace {

constexpr int TweenCount = 64000;
constexpr float Frame = 1.0f / 60;

void AddFloatTweens(engine::TweenManager& tweens, std::vector<float>& values) {
    for (int i = 0; i < TweenCount; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, 10.0f + (i % 7))
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

// One frame of 64,000 running float tweens (default ease, endless yoyo so none finishes).
void BM_Update64kFloatTweens(benchmark::State& state) {
    engine::TweenManager tweens;
    std::vector<float> values(TweenCount, 0.0f);
    AddFloatTweens(tweens, values);
    for (int i = 0; i < 10; ++i)
        tweens.Update(Frame, Frame); // warm-up: every tween started
    const auto before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        tweens.Update(Frame, Frame);
        ++frames;
    }
    benchmark::DoNotOptimize(values.data());
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(frames) * TweenCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Update64kFloatTweens)->Unit(benchmark::kMillisecond);

// Linear easing, an update callback on every tween and short restart loops (loop ends every few frames).
void BM_Update64kRestartLoopsWithCallbacks(benchmark::State& state) {
    engine::TweenManager tweens;
    std::vector<float> values(TweenCount, 0.0f);
    int updates = 0;
    for (int i = 0; i < TweenCount; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + 0.01f * (i % 50))
            .SetEase(engine::Ease::Linear)
            .OnUpdate([&updates] { ++updates; })
            .SetLoops(-1);
    }
    for (int i = 0; i < 10; ++i)
        tweens.Update(Frame, Frame);
    const auto before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        tweens.Update(Frame, Frame);
        ++frames;
    }
    benchmark::DoNotOptimize(updates);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_Update64kRestartLoopsWithCallbacks)->Unit(benchmark::kMillisecond);

// Creating 64,000 float tweens in a manager whose storage is warm (the steady state of a game).
void BM_Create64kFloatTweens(benchmark::State& state) {
    engine::TweenManager tweens;
    std::vector<float> values(TweenCount, 0.0f);
    AddFloatTweens(tweens, values); // grow the storage once
    tweens.KillAll();
    tweens.Update(0, 0);
    for (auto _ : state) {
        AddFloatTweens(tweens, values);
        state.PauseTiming();
        tweens.KillAll();
        tweens.Update(0, 0);
        state.ResumeTiming();
    }
    state.counters["ns_per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * TweenCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Create64kFloatTweens)->Unit(benchmark::kMillisecond);

// Creating 64,000 float tweens in a manager that reserved room for them first.
void BM_Create64kFloatTweensReserved(benchmark::State& state) {
    std::vector<float> values(TweenCount, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        auto tweens = std::make_unique<engine::TweenManager>();
        tweens->Reserve(TweenCount);
        state.ResumeTiming();
        AddFloatTweens(*tweens, values);
        state.PauseTiming();
        tweens.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create64kFloatTweensReserved)->Unit(benchmark::kMillisecond);

// Creating 64,000 float tweens in a brand-new manager (storage grows while creating).
void BM_Create64kFloatTweensCold(benchmark::State& state) {
    std::vector<float> values(TweenCount, 0.0f);
    for (auto _ : state) {
        auto tweens = std::make_unique<engine::TweenManager>();
        AddFloatTweens(*tweens, values);
        state.PauseTiming();
        tweens.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create64kFloatTweensCold)->Unit(benchmark::kMillisecond);

// A frame of 1,000 sequences of three children (the patrol-path shape).
void BM_Update1kSequences(benchmark::State& state) {
    engine::TweenManager tweens;
    std::vector<float> values(3000, 0.0f);
    for (int i = 0; i < 1000; ++i) {
        auto s = tweens.CreateSequence();
        for (int k = 0; k < 3; ++k) {
            float* v = &values[static_cast<std::size_t>(i * 3 + k)];
            s.Append(tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f))
                .AppendInterval(0.25f);
        }
        s.SetLoops(-1);
    }
    for (int i = 0; i < 10; ++i)
        tweens.Update(Frame, Frame);
    const auto before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        tweens.Update(Frame, Frame);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_Update1kSequences)->Unit(benchmark::kMicrosecond);

} // namespace
