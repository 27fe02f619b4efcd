// Ten of the game's ragdolls (7 bodies and 6 joints each) flung at once onto a level-like floor
// among walls and left to tumble and settle: the time of one physics step, on the frame thread (the
// solver runs on one core). Counters: p50, p99 and worst step in milliseconds over the 8.5 s a ragdoll
// lives (425 steps). Goal: p99 <= 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/flow/GameComponents.h"
#include "game/flow/GameSceneServices.h"
#include "game/player/RegdollController.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// Drops a group of ragdolls into a walled corridor and records the duration of every physics step
// until the simulated time is up. Each benchmark iteration rebuilds the same scene from a fixed
// seed with the timer paused, then runs all the steps. Step times come from a separate steady
// clock and are pooled over the iterations, and the percentiles are read from the sorted pool at
// the end.
constexpr int Ragdolls = 10;
constexpr int Steps = 425;

// Adds a collider without a Rigidbody, for the floor as well as the walls. The size is the full
// extent, centred on the position.
void Box(engine::Scene& scene, engine::Vector3 position, engine::Vector3 size) {
    engine::GameObject& go = scene.CreateObject("Wall");
    go.transform().SetPosition(position);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
}

void BM_TenRagdollsFalling(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    RegisterAllComponentTypes();
    engine::AssetDatabase::Main().SetRoot(SR_SOURCE_ASSETS);
    auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy_regdoll.json");
    std::size_t bodiesPerRagdoll = 0;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Scene scene;
        AddGameSceneServices(scene);
        engine::Scene::SetCurrent(&scene);
        // Seeding inside the loop makes each iteration repeat the same placements and flings.
        engine::Random::InitState(3);
        Box(scene, {0, -0.5f, 20}, {14, 1, 60});
        // The walls alternate sides 5 units apart: i = 0 stands at x = -3, z = 4 and i = 7 at x =
        // 3, z = 39. Each is 4 wide, which leaves a gap from x = -1 to 1 between the two rows.
        for (int i = 0; i < 8; ++i)
            Box(scene, {i % 2 ? 3.0f : -3.0f, 1, 4.0f + 5.0f * static_cast<float>(i)}, {4, 2, 1});
        // The side walls' inner faces are at x = -7 and 7, flush with the edges of the 14-wide
        // floor.
        Box(scene, {-7.5f, 1, 20}, {1, 2, 60});
        Box(scene, {7.5f, 1, 20}, {1, 2, 60});
        auto& world = scene.Service<engine::PhysicsWorld>();
        for (int i = 0; i < Ragdolls; ++i) {
            engine::GameObject& doll = engine::Instantiate(
                scene, *prefab, {engine::Random::Range(-5.0f, 5.0f), 1, 3.0f * static_cast<float>(i) + 2},
                engine::Euler(0, engine::Random::Range(0.0f, 360.0f), 0));
            const engine::Vector3 fling(engine::Random::Range(-6.0f, 6.0f), engine::Random::Range(0.0f, 3.0f),
                                        engine::Random::Range(-6.0f, 9.0f));
            doll.GetComponent<RegdollController>()->AddForce(fling, engine::ForceMode::VelocityChange);
            bodiesPerRagdoll = doll.GetComponent<RegdollController>()->Bodies().size();
        }
        world.SyncTransforms();
        state.ResumeTiming();
        for (int s = 0; s < Steps; ++s) {
            const auto start = std::chrono::steady_clock::now();
            world.Step(0.02f);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        // The current scene is cleared before the local scene is destroyed at the end of the pass,
        // so no dangling pointer stays behind.
        engine::Scene::SetCurrent(nullptr);
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    // Five iterations of 425 steps give 2125 samples, so p50 reads index 1062 and p99 index 2103.
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["max_ms"] = times.back();
    state.counters["bodies"] = static_cast<double>(Ragdolls * bodiesPerRagdoll);
}
BENCHMARK(BM_TenRagdollsFalling)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
