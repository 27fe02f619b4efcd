// Analytics client benchmarks: accepting one event into the durable queue on the frame thread (with
// its latency percentiles, the sender delivering to a local collector at the same time), and sending
// 10,000 queued events to the local collector.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "analytics_killtest/Collector.h"
#include "platform/analytics_sdk/AnalyticsClient.h"
#include "platform/core/Log.h"

namespace {

using namespace engine::analytics;
using Clock = std::chrono::steady_clock;

class BenchFolder {
public:
    BenchFolder()
        : _path(std::filesystem::temp_directory_path() / ("sr-analytics-bench-" + std::to_string(getpid()) +
                                                          "-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(_path);
        engine::Log::SetConsoleEnabled(false);
    }
    ~BenchFolder() { std::filesystem::remove_all(_path); }
    std::filesystem::path Queue() const { return _path / "queue.sqlite"; }

private:
    std::filesystem::path _path;
};

std::unique_ptr<Transport> Http(const analytics_collector::Collector& c) {
    CollectorUrl url;
    std::string problem;
    ParseCollectorUrl(c.Url(), url, problem);
    return MakeHttpUploader(url);
}

const char* const Fields =
    R"({"name":"Level_Compete","params":{"_ints":{"_keys":["Cohort","CurrentMoney","TotalInGameTime","Duration",)"
    R"("CurrentLevel"],"_values":[0,0,125,12,1]}}})";

// One Accept (kill-proof before it returns; synced by the sender) while the sender delivers to a
// collector; with the argument 1, every Accept syncs the disk itself.
void BM_AcceptIntoDurableQueue(benchmark::State& state) {
    BenchFolder folder;
    analytics_collector::Collector collector;
    ClientOptions o;
    o.queueFile = folder.Queue();
    o.transport = Http(collector);
    o.syncEachAccept = state.range(0) == 1;
    AnalyticsClient client(std::move(o));
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(client.Accept("event", Fields));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    auto pct = [&](double p) {
        return micros[std::min(micros.size() - 1, std::size_t(p * double(micros.size())))];
    };
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    state.counters["max_us"] = micros.back();
    client.Stop();
}
BENCHMARK(BM_AcceptIntoDurableQueue)->Arg(0)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AcceptIntoDurableQueue)->Arg(1)->Iterations(500)->Unit(benchmark::kMicrosecond);

// 10,000 queued events delivered to the local collector, from the sender's start to an empty queue.
void BM_Send10000QueuedEvents(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        analytics_collector::Collector collector;
        ClientOptions o;
        o.queueFile = folder.Queue();
        o.transport = Http(collector);
        o.startSender = false;
        AnalyticsClient client(std::move(o));
        for (int i = 0; i < 10000; ++i)
            client.Accept("event", Fields);
        state.ResumeTiming();
        client.StartSender();
        if (!client.WaitUntilDelivered(std::chrono::seconds(120))) state.SkipWithError("not delivered");
        state.PauseTiming();
        if (collector.LineCount() < 10000) state.SkipWithError("collector has fewer lines");
        client.Stop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Send10000QueuedEvents)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
