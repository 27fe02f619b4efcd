// Batched sight rays on a level-like scene (60 x 200 ground mesh, 40 walls, 20 capsule bodies):
// rays per second of the serial cast and of the batched cast at 1, 2, 4, 8 and 14 job threads, traced
// by Embree (the default) and by the Bullet ray test side by side on the same 20,000 rays; what the
// traced scene costs at level load and after a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/jobs/JobSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {

struct Level {
    Scene scene;
    std::vector<RaycastCommand> rays;
    PhysicsWorld& World() { return scene.Service<PhysicsWorld>(); }

    Level() {
        Log::SetConsoleEnabled(false);
        scene.AddService<PhysicsWorld>();
        Random::InitState(11);
        // Ground: a 60 x 200 mesh of 2 x 2 quads.
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        constexpr int nx = 30, nz = 100;
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x)
                vertices.emplace_back(-30.0f + 2.0f * x, 0, -100.0f + 2.0f * z);
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                const int a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, d, a, d, b});
            }
        scene.CreateObject("ground").AddComponent<MeshCollider>().SetMesh(vertices, triangles);
        for (int i = 0; i < 40; ++i) {
            GameObject& wall = scene.CreateObject("wall");
            wall.transform().SetPosition(
                Vector3(Random::Range(-27.0f, 27.0f), 1.5f, Random::Range(-95.0f, 95.0f)));
            wall.transform().SetEulerAngles(Vector3(0, Random::Range(0.0f, 180.0f), 0));
            wall.AddComponent<BoxCollider>().SetSize(
                Vector3(Random::Range(1.0f, 8.0f), 3, Random::Range(0.5f, 2.0f)));
        }
        std::vector<Vector3> enemies;
        for (int i = 0; i < 20; ++i) {
            GameObject& enemy = scene.CreateObject("enemy");
            const Vector3 p(Random::Range(-27.0f, 27.0f), 0, Random::Range(-95.0f, 95.0f));
            enemy.transform().SetPosition(p);
            enemy.AddComponent<CapsuleCollider>().SetCenter(Vector3(0, 1, 0));
            enemy.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
            enemies.push_back(p);
        }
        for (int i = 0; i < 10; ++i)
            World().Step(0.02f);
        // Sight fans: each enemy casts a 90-degree fan, 10 units long, half a unit up.
        constexpr int perEnemy = 1000;
        for (const Vector3& e : enemies) {
            const float facing = Random::Range(0.0f, 360.0f);
            for (int r = 0; r < perEnemy; ++r) {
                const float yaw = (facing - 45 + 90.0f * r / (perEnemy - 1)) * Deg2Rad;
                rays.push_back({e + Vector3(0, 0.5f, 0) + Vector3(std::sin(yaw), 0, std::cos(yaw)) * 0.6f,
                                Vector3(std::sin(yaw), 0, std::cos(yaw)), 10.0f, ~(1u << 7)});
            }
        }
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_SerialRaycast(benchmark::State& state) {
    Level& level = TheLevel();
    int hits = 0;
    for (auto _ : state) {
        for (const RaycastCommand& c : level.rays) {
            RaycastHit hit;
            hits += level.World().Raycast(c.origin, c.direction, hit, c.distance, c.layerMask);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.rays.size()));
    state.counters["hit_fraction"] = static_cast<double>(hits) / (state.iterations() * level.rays.size());
}
BENCHMARK(BM_SerialRaycast)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchedRaycast(benchmark::State& state, BatchRayTracer tracer) {
    Level& level = TheLevel();
    level.World().SetBatchRayTracer(tracer);
    if (level.World().GetBatchRayTracer() != tracer) state.SkipWithError("tracer not in this build");
    const int threads = static_cast<int>(state.range(0));
    JobThreadLimit limit(threads);
    std::vector<RaycastHit> results(level.rays.size());
    for (auto _ : state) {
        level.World().RaycastBatch(level.rays, results, 10);
        benchmark::ClobberMemory();
    }
    const double rays = static_cast<double>(state.iterations()) * level.rays.size();
    state.SetItemsProcessed(static_cast<int64_t>(rays));
    state.counters["rays_per_s_per_thread"] = benchmark::Counter(rays / threads, benchmark::Counter::kIsRate);
    level.World().SetBatchRayTracer(BatchRayTracer::Embree);
}
// Job thread counts of the scaling rows.
void ThreadCounts(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2, 4, 8, 14})
        b->Arg(threads);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_BatchedRaycast, embree, BatchRayTracer::Embree)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_BatchedRaycast, bullet, BatchRayTracer::Bullet)->Apply(ThreadCounts);

// A realistic frame: 20 cones of 50 rays each, one batch.
void BM_BatchedRaycastOneFrame(benchmark::State& state, BatchRayTracer tracer) {
    Level& level = TheLevel();
    level.World().SetBatchRayTracer(tracer);
    JobThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<RaycastCommand> frame;
    for (std::size_t i = 0; i < level.rays.size(); i += 20)
        frame.push_back(level.rays[i]);
    std::vector<RaycastHit> results(frame.size());
    for (auto _ : state)
        level.World().RaycastBatch(frame, results, 10);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
    level.World().SetBatchRayTracer(BatchRayTracer::Embree);
}
void FrameThreadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_BatchedRaycastOneFrame, embree, BatchRayTracer::Embree)->Apply(FrameThreadCounts);
BENCHMARK_CAPTURE(BM_BatchedRaycastOneFrame, bullet, BatchRayTracer::Bullet)->Apply(FrameThreadCounts);

// Level load: the first batch of a new level builds the traced static scene (6,000 ground triangles,
// 40 walls).
void BM_TracedSceneBuild(benchmark::State& state) {
    const RaycastCommand ray = TheLevel().rays[0];
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        RaycastHit hit;
        state.ResumeTiming();
        level->World().RaycastBatch({&ray, 1}, {&hit, 1});
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TracedSceneBuild)->Unit(benchmark::kMillisecond)->Iterations(20);

// After each step the first batch moves the 20 bodies in the traced scene: the cost of that batch of
// one ray (the Bullet tracer's shows the rest of a one-ray batch).
void BM_FirstBatchAfterStep(benchmark::State& state, BatchRayTracer tracer) {
    Level& level = TheLevel();
    level.World().SetBatchRayTracer(tracer);
    const RaycastCommand ray = level.rays[0];
    RaycastHit hit;
    for (auto _ : state) {
        state.PauseTiming();
        level.World().Step(0.02f);
        state.ResumeTiming();
        level.World().RaycastBatch({&ray, 1}, {&hit, 1});
    }
    level.World().SetBatchRayTracer(BatchRayTracer::Embree);
}
BENCHMARK_CAPTURE(BM_FirstBatchAfterStep, embree, BatchRayTracer::Embree)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstBatchAfterStep, bullet, BatchRayTracer::Bullet)->Unit(benchmark::kMicrosecond);

} // namespace
