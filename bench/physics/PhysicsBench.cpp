// Batched sight rays on a level-like scene (60 x 200 ground mesh, 40 walls, 20 capsule bodies):
// rays per second of the serial cast and of the batched cast at 1, 2, 4, 8 and 14 job threads.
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

void BM_BatchedRaycast(benchmark::State& state) {
    Level& level = TheLevel();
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
}
BENCHMARK(BM_BatchedRaycast)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A realistic frame: 20 cones of 50 rays each, one batch.
void BM_BatchedRaycastOneFrame(benchmark::State& state) {
    Level& level = TheLevel();
    JobThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<RaycastCommand> frame;
    for (std::size_t i = 0; i < level.rays.size(); i += 20)
        frame.push_back(level.rays[i]);
    std::vector<RaycastHit> results(frame.size());
    for (auto _ : state)
        level.World().RaycastBatch(frame, results, 10);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_BatchedRaycastOneFrame)->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
