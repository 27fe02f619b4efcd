// A headless frame of the game scene with its first level loaded and play started, and the share of
// it spent finding what the frame draws and lays out (renderers, the light, decals, canvases). Goal:
// that share ~0, the frame reading lists the scene keeps instead of scanning every component.
//
// Counters of BM_HeadlessFrameFindShare: frame_us is the median frame, find_us the median time of the
// look-ups one frame makes, share_pct their ratio; scan_us is what one scan of every component for
// the renderers costs on the same scene, for reference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "game/flow/GameComponents.h"
#include "game/flow/GameManager.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"

namespace {

class Session {
public:
    Session()
        : _folder(std::filesystem::temp_directory_path() / ("sr-frame-bench-" + std::to_string(getpid()) +
                                                            "-" + std::to_string(std::random_device{}()))) {
        engine::Log::SetConsoleEnabled(false);
        RegisterAllComponentTypes();
        engine::Time::Reset();
        engine::Time::UseManualRealtime(true);
        engine::Input::Reset();
        engine::PlayerPrefs::Open(_folder);
        engine::AssetDatabase::Main().SetRoot(SR_BENCH_ASSETS_DIR);
        engine::Scene::SetCurrent(&_scene);
        engine::RenderSystem::InstallNull(_scene);
        engine::LoadScene(_scene, "scenes/game.json");
        Step(GameManager::FirstTouchFrame + 2);
        // A tap starts play; the player then stands at the start while the guards patrol.
        engine::Input::FeedPointerDown({270, 300});
        Step();
        engine::Input::FeedPointerUp({270, 300});
        Step(10);
    }
    ~Session() {
        _loop.NotifyQuit();
        engine::Scene::SetCurrent(nullptr);
        engine::PlayerPrefs::Save();
        engine::PlayerPrefs::Close();
        std::filesystem::remove_all(_folder);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _loop.Step(1.0f / 60);
    }
    engine::Scene& scene() { return _scene; }

private:
    std::filesystem::path _folder;
    engine::Scene _scene;
    engine::FrameLoop _loop{_scene};
};

template <class T> std::size_t CountListed(const engine::Scene& scene) {
    std::size_t n = 0;
    for (T* t : scene.Listed<T>())
        n += t != nullptr;
    return n;
}

// The look-ups one headless frame makes to find its light, renderers, decals and canvases (the
// render gather once, the UI layout once): reads of the scene's lists. (They were four scans of every
// component: FindObjectsOfType of Light, Renderer, DecalProjector and Canvas.)
std::size_t FindWhatTheFrameDraws(const engine::Scene& scene) {
    std::size_t found = scene.Listed<engine::Light>().First() != nullptr;
    found += CountListed<engine::Renderer>(scene);
    found += CountListed<engine::DecalProjector>(scene);
    found += engine::Canvas::InDrawOrder(scene).size();
    return found;
}

template <class F> double MedianSeconds(int samples, F&& fn) {
    std::vector<double> seconds;
    for (int i = 0; i < samples; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        fn();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + samples / 2, seconds.end());
    return seconds[static_cast<std::size_t>(samples / 2)];
}

void BM_HeadlessFrameFindShare(benchmark::State& state) {
    Session session;
    std::vector<double> frames, finds, scans;
    for (auto _ : state) {
        frames.push_back(MedianSeconds(200, [&] { session.Step(); }));
        finds.push_back(
            MedianSeconds(200, [&] { benchmark::DoNotOptimize(FindWhatTheFrameDraws(session.scene())); }));
        scans.push_back(MedianSeconds(200, [&] {
            benchmark::DoNotOptimize(session.scene().FindObjectsOfType<engine::Renderer>().size());
        }));
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double frame = median(frames), find = median(finds), scan = median(scans);
    state.counters["frame_us"] = frame * 1e6;
    state.counters["find_us"] = find * 1e6;
    state.counters["scan_us"] = scan * 1e6;
    state.counters["share_pct"] = 100 * find / frame;
}
BENCHMARK(BM_HeadlessFrameFindShare)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole headless frame on its own.
void BM_HeadlessFrame(benchmark::State& state) {
    Session session;
    for (auto _ : state)
        session.Step();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly();

} // namespace
