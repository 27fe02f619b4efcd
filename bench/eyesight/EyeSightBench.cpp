// Sight-cone frame costs: 200 cones of 46 rays (9,200 rays) per frame through the full driver
// (registrations, then fans made, flattened, cast and regrouped cone by cone in the one batched ray
// job, the parallel mesh job, the hand-over to the meshes, removals) plus the cones' late updates,
// serial (one job thread) against all job threads. Goals: >= 8x faster than serial on 15 threads
// (BM_EyeSightFrameSpeedUp, speed_up) and no heap allocation per frame after warm-up.
// BM_MachineCapacity gives, beside it, how much the machine's threads together offer at that time.
//
// Counters: allocs_per_frame counts every operator new during one frame after warm-up. The mesh
// hand-over (3 arrays per cone copied into engine::Mesh, which takes its arrays by value) and the
// physics query are reported on their own by the narrower benchmarks, so the library's own share
// is what remains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "CountingAllocator.h"
#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "library/eyesight/EyeSightUpdater.h"
#include "library/eyesight/ParallelEyeSightMeshGenerationManager.h"
#include "library/eyesight/ParallelRaycaster.h"
#include "library/timers/TimerUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"

using namespace TazuLabs::EyeSight;

namespace {

constexpr int ConeCount = 200;
constexpr int StepsPerCone = 45; // 46 rays
constexpr float ConeRadius = 8;

// A 120 x 60 field on a ground slab with 200 crates and 200 cones of 90 degrees facing random ways.
struct ConeWorld {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    EyeSightMeshGenerator* generator = nullptr;
    EyeSightArcToRayCastInfo* arcToRays = nullptr;
    EyeSightParallelRaycasterManager* raycasterManager = nullptr;
    ParallelEyeSightMeshGenerationManager* driver = nullptr;

    ConeWorld() {
        engine::Log::SetConsoleEnabled(false);
        scene.AddService<engine::PhysicsWorld>();
        engine::Scene::SetCurrent(&scene);
        TazuLabs::TimerUpdater::EnsureInstance(scene);
        engine::GameObject& services = scene.CreateObject("EyeSight");
        generator = &services.AddComponent<EyeSightMeshGenerator>();
        arcToRays = &services.AddComponent<EyeSightArcToRayCastInfo>();
        arcToRays->SetRayCount(StepsPerCone);
        auto& raycaster = services.AddComponent<ParallelRaycaster>();
        raycasterManager = &services.AddComponent<EyeSightParallelRaycasterManager>();
        raycasterManager->SetParallelRaycaster(&raycaster);
        driver = &services.AddComponent<ParallelEyeSightMeshGenerationManager>();
        driver->SetReferences(generator, raycasterManager, arcToRays);

        engine::GameObject& ground = scene.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().SetSize({140, 1, 80});
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(-60, 60), z(-30, 30), yaw(0, 360), size(0.5f, 3);
        for (int i = 0; i < 200; ++i) {
            engine::GameObject& crate = scene.CreateObject("Crate");
            crate.transform().SetPosition({x(random), 0.5f, z(random)});
            crate.transform().SetRotation(engine::Euler(0, yaw(random), 0));
            crate.AddComponent<engine::BoxCollider>().SetSize({size(random), 1, size(random)});
        }
        for (int i = 0; i < ConeCount; ++i) {
            engine::GameObject& cone = scene.CreateObject("Cone");
            cone.SetActive(false);
            cone.transform().SetPosition({x(random), 0.5f, z(random)});
            cone.transform().SetRotation(engine::Euler(0, yaw(random), 0));
            auto& filter = cone.AddComponent<engine::MeshFilter>();
            auto& updater = cone.AddComponent<EyeSightUpdater>();
            updater.SetAngle(90);
            updater.SetRadius(ConeRadius);
            updater.SetMeshFilter(&filter);
            cone.SetActive(true);
        }
        for (int i = 0; i < 20; ++i)
            loop.Step(1.0f / 60); // registered, meshes handed over
    }
    ~ConeWorld() { engine::Scene::SetCurrent(nullptr); }

    // The cone work of one frame: the driver, then the cones' late updates.
    void Frame() {
        driver->RunFrame();
        scene.RunLateUpdate();
    }
};

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

int Threads(const benchmark::State& state) {
    return state.range(0) == 0 ? engine::MaxJobThreads() : static_cast<int>(state.range(0));
}

void BM_EyeSightFrame(benchmark::State& state) {
    ConeWorld world;
    if (world.generator->MeshTransforms().size() != ConeCount) state.SkipWithError("cones not registered");
    engine::JobThreadLimit limit(Threads(state));
    for (int i = 0; i < 5; ++i)
        world.Frame();
    const long long perFrame = bench::AllocationsDuring([&] { world.Frame(); });
    for (auto _ : state)
        world.Frame();
    state.counters["threads"] = Threads(state);
    state.counters["rays"] = static_cast<double>(world.raycasterManager->FlatRayCastInfos().size());
    state.counters["allocs_per_frame"] = static_cast<double>(perFrame);
}
BENCHMARK(BM_EyeSightFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The speed-up of the table, in one world: each iteration plays frames on one job thread, then on
// all of them. A phase first plays 250 ms of frames untimed: cores that sat idle through the other
// phase run slowly for tens of milliseconds after (measured on a virtual machine, where the same
// frames run fast at once if the job threads were kept busy through the one-thread phase). The
// median of the next 200 frames is the phase's figure; counters give the medians over the
// iterations and their ratio. cold_* give the same for the first 100 frames after each switch.
void BM_EyeSightFrameSpeedUp(benchmark::State& state) {
    ConeWorld world;
    using Clock = std::chrono::steady_clock;
    auto timeFrame = [&] {
        const auto begin = Clock::now();
        world.Frame();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    struct Phase {
        double cold, warm;
    };
    auto phase = [&](int threads) {
        engine::JobThreadLimit limit(threads);
        std::vector<double> cold;
        for (int i = 0; i < 100; ++i)
            cold.push_back(timeFrame());
        for (const auto until = Clock::now() + std::chrono::milliseconds(250); Clock::now() < until;)
            world.Frame();
        std::vector<double> warm;
        for (int i = 0; i < 200; ++i)
            warm.push_back(timeFrame());
        return Phase{Median(cold), Median(warm)};
    };
    std::vector<double> serial, parallel, coldSerial, coldParallel;
    for (auto _ : state) {
        const Phase s = phase(1), p = phase(engine::MaxJobThreads());
        serial.push_back(s.warm);
        parallel.push_back(p.warm);
        coldSerial.push_back(s.cold);
        coldParallel.push_back(p.cold);
    }
    const double ms = Median(serial), mp = Median(parallel), cs = Median(coldSerial),
                 cp = Median(coldParallel);
    state.counters["serial_ms"] = ms * 1e3;
    state.counters["parallel_ms"] = mp * 1e3;
    state.counters["speed_up"] = ms / mp;
    state.counters["cold_parallel_ms"] = cp * 1e3;
    state.counters["cold_speed_up"] = cs / cp;
    state.counters["threads"] = engine::MaxJobThreads();
}
BENCHMARK(BM_EyeSightFrameSpeedUp)->Unit(benchmark::kMillisecond)->Iterations(5);

// Everything but the physics query: the same frame with the ray batch left unanswered (every ray a
// miss), i.e. the library's own work per frame plus the mesh hand-over.
void BM_EyeSightFrameWithoutPhysics(benchmark::State& state) {
    ConeWorld world;
    engine::JobThreadLimit limit(Threads(state));
    world.raycasterManager->SetParallelRaycaster(nullptr);
    for (int i = 0; i < 5; ++i)
        world.Frame();
    const long long perFrame = bench::AllocationsDuring([&] { world.Frame(); });
    for (auto _ : state)
        world.Frame();
    state.counters["threads"] = Threads(state);
    state.counters["allocs_per_frame"] = static_cast<double>(perFrame);
}
BENCHMARK(BM_EyeSightFrameWithoutPhysics)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The physics share alone: the same 9,200 rays straight through the batched query.
void BM_PhysicsRayBatchOnly(benchmark::State& state) {
    ConeWorld world;
    engine::JobThreadLimit limit(Threads(state));
    world.Frame();
    std::vector<engine::RaycastCommand> commands;
    for (const RayCastInfo& r : world.raycasterManager->FlatRayCastInfos())
        commands.push_back({r.origin, r.direction, r.distance, r.layerMask});
    std::vector<engine::RaycastHit> hits(commands.size());
    auto& physics = world.scene.Service<engine::PhysicsWorld>();
    physics.RaycastBatch(commands, hits);
    const long long perFrame = bench::AllocationsDuring([&] { physics.RaycastBatch(commands, hits); });
    for (auto _ : state)
        physics.RaycastBatch(commands, hits);
    state.counters["threads"] = Threads(state);
    state.counters["allocs_per_frame"] = static_cast<double>(perFrame);
}
BENCHMARK(BM_PhysicsRayBatchOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mesh side alone: the parallel mesh job and the hand-over to the 200 engine meshes.
void BM_ConeMeshesOnly(benchmark::State& state) {
    ConeWorld world;
    engine::JobThreadLimit limit(Threads(state));
    world.Frame();
    const std::vector<EyesightRayCastInfo> infos = world.arcToRays->RayCastInfos();
    const std::vector<EyesightRayCastResult> results = world.raycasterManager->EyesightRayCastResults();
    world.generator->UpdateMeshes(infos, results);
    const long long perFrame =
        bench::AllocationsDuring([&] { world.generator->UpdateMeshes(infos, results); });
    for (auto _ : state)
        world.generator->UpdateMeshes(infos, results);
    state.counters["threads"] = Threads(state);
    state.counters["allocs_per_frame"] = static_cast<double>(perFrame);
}
BENCHMARK(BM_ConeMeshesOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the machine gives on all its hardware threads at once for cache-bound work like a cone's, to
// read beside the speed-up line: each thread streams over its own 64 KB (read, multiply-add, write)
// for 100 ms. capacity is the sum of their rates over the rate of one thread alone (as many as there
// are threads on a machine whose cores share nothing); slowest and fastest are single threads' rates
// on the same scale. A frame of such work gains at most about that much from threads in that window. Plain
// threads rather than the job pool: this measures the machine. Counters are medians over the iterations.
std::vector<double> StreamingRates(int threads) {
    std::vector<double> passes(static_cast<std::size_t>(threads));
    std::atomic<int> ready{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            std::vector<float> buffer(16 * 1024, 1.0f);
            ready.fetch_add(1);
            while (ready.load() < threads) {
            }
            long long count = 0;
            for (; !stop.load(std::memory_order_relaxed); ++count) {
                for (std::size_t i = 0; i + 3 < buffer.size(); i += 4) {
                    buffer[i] = buffer[i] * 1.0001f + buffer[i + 1];
                    buffer[i + 2] += buffer[i + 3] * 0.5f;
                }
                benchmark::DoNotOptimize(buffer.data());
            }
            passes[static_cast<std::size_t>(t)] = static_cast<double>(count);
        });
    while (ready.load() < threads) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    return passes;
}

void BM_MachineCapacity(benchmark::State& state) {
    const int threads = engine::MaxJobThreads();
    std::vector<double> capacity, slowest, fastest;
    for (auto _ : state) {
        const double alone = StreamingRates(1)[0];
        const std::vector<double> all = StreamingRates(threads);
        double sum = 0;
        for (double passes : all)
            sum += passes;
        capacity.push_back(sum / alone);
        slowest.push_back(*std::ranges::min_element(all) / alone);
        fastest.push_back(*std::ranges::max_element(all) / alone);
    }
    state.counters["capacity"] = Median(capacity);
    state.counters["slowest"] = Median(slowest);
    state.counters["fastest"] = Median(fastest);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_MachineCapacity)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
