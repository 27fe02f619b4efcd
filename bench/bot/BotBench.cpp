// Headless bot play. BM_BotPlaysLevel plays one catalogue level per iteration in this process
// (start-up, the level, the stop), measured in the CPU time of the whole process (the game's job
// threads included): "x_realtime" is game seconds played per CPU second, the multiple of real time
// one core gives. BM_LevelRunsAllCores starts one bot process per core, each playing levels one
// after another, and counts finished runs per minute of wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/prefs/PlayerPrefs.h"
#include "tools/bot/Assess.h"
#include "tools/bot/BotRun.h"
#include "tools/common/HeadlessGame.h"

namespace {

constexpr int BenchLevels[] = {1, 5, 10, 20}; // a first level, middle ones and the last

void BM_BotPlaysLevel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double gameSeconds = 0;
    bool won = true;
    engine::PlayerPrefs::SetDurable(false); // each run's store is a scratch one, as the bot's own
    for (auto _ : state) {
        tools::ScratchFolder data("shieldrun-bench-bot");
        bot::PlayOptions options;
        options.assetsDir = SR_BENCH_ASSETS_DIR;
        options.dataDir = data.Path();
        options.level = level;
        const bot::PlayResult r = bot::PlayLevel(options);
        if (!r.started) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        gameSeconds += static_cast<double>(r.frames) * tools::ToolFrameTime;
        won = won && r.outcome == bot::Outcome::Won;
    }
    // Rate over the measured (process CPU) time: game seconds per CPU second.
    state.counters["x_realtime"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["won"] = won ? 1 : 0;
}
BENCHMARK(BM_BotPlaysLevel)
    ->Arg(BenchLevels[0])
    ->Arg(BenchLevels[1])
    ->Arg(BenchLevels[2])
    ->Arg(BenchLevels[3])
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_LevelRunsAllCores(benchmark::State& state) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < cores * 2; ++i)
        runs.push_back({"--assets", SR_BENCH_ASSETS_DIR, "--level",
                        std::to_string(BenchLevels[i % std::size(BenchLevels)]), "--json"});
    std::int64_t finished = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& out : bot::RunBots(SR_BENCH_BOT, runs, cores))
            finished += out.empty() ? 0 : 1;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["runs_per_minute"] = seconds > 0 ? static_cast<double>(finished) * 60.0 / seconds : 0.0;
    state.counters["cores"] = cores;
}
BENCHMARK(BM_LevelRunsAllCores)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
