// Navigation: the bake of a 60 x 200 level with 20 and 40 obstacles (goal at level load: <= 50 ms for
// 40), and one crowd update of 128 agents per 60 Hz step on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

using namespace engine;

namespace {

// Reseeding with a fixed value makes the layout repeatable, so runs of the same build measure the
// same level. The ground box is 1 high and centred at y = -0.5, which puts its top at y = 0;
// obstacles 3 high centred at 1.5 stand on it.
void BuildLevel(Scene& scene, int obstacles = 20) {
    Log::SetConsoleEnabled(false);
    Random::InitState(5);
    GameObject& ground = scene.CreateObject("ground");
    ground.transform().SetPosition(Vector3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>().SetSize(Vector3(60, 1, 200));
    for (int i = 0; i < obstacles; ++i) {
        GameObject& box = scene.CreateObject("obstacle");
        // Centres stay 5 short of the ground's edge in x and 10 in z. The largest box, 8 x 4,
        // reaches about 4.5 from its centre at any yaw, so none hangs over the edge.
        box.transform().SetPosition(
            Vector3(Random::Range(-25.0f, 25.0f), 1.5f, Random::Range(-90.0f, 90.0f)));
        box.transform().SetEulerAngles(Vector3(0, Random::Range(0.0f, 90.0f), 0));
        box.AddComponent<BoxCollider>().SetSize(
            Vector3(Random::Range(1.0f, 8.0f), 3, Random::Range(1.0f, 4.0f)));
    }
}

void BM_Bake(benchmark::State& state) {
    Scene scene;
    scene.AddService<PhysicsWorld>();
    scene.AddService<NavMesh>();
    BuildLevel(scene, static_cast<int>(state.range(0)));
    NavMesh& mesh = scene.Service<NavMesh>();
    // The level is built once outside the loop, so only the bake is timed.
    for (auto _ : state) {
        if (!mesh.Bake()) state.SkipWithError("bake failed");
    }
    state.counters["polygons"] = mesh.PolygonCount();
}
BENCHMARK(BM_Bake)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// Draws points until one lands on the mesh, so the mesh must be baked first: with nothing to hit,
// this would never return.
Vector3 RandomPoint(NavMesh& mesh) {
    for (;;) {
        const NavMeshHit hit =
            mesh.SamplePosition(Vector3(Random::Range(-28.0f, 28.0f), 0, Random::Range(-95.0f, 95.0f)), 1);
        if (hit.hit) return hit.position;
    }
}

void BM_Crowd128(benchmark::State& state) {
    Scene scene;
    scene.AddService<PhysicsWorld>();
    scene.AddService<NavMesh>();
    BuildLevel(scene);
    NavMesh& mesh = scene.Service<NavMesh>();
    mesh.Bake();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 128; ++i) {
        GameObject& go = scene.CreateObject("agent");
        go.transform().SetPosition(RandomPoint(mesh));
        auto& agent = go.AddComponent<NavMeshAgent>();
        agent.SetSpeed(5);
        agent.SetStoppingDistance(0.5f);
        // Priorities run from 50 to 99 and then repeat: agents 0, 50 and 100 share 50, and agent
        // 127 gets 77.
        agent.SetAvoidancePriority(50 + i % 50);
        agent.SetDestination(RandomPoint(mesh));
        agents.push_back(&agent);
    }
    for (int i = 0; i < 60; ++i)
        mesh.UpdateAgents(1.0f / 60); // paths planned, everyone moving
    int frame = 0;
    for (auto _ : state) {
        mesh.UpdateAgents(1.0f / 60);
        state.PauseTiming();
        // Runs on every 30th step, half a simulated second apart, with the timer paused so that
        // the random retries in RandomPoint are not measured.
        if (++frame % 30 == 0) // keep them walking: new goals for those that arrived
            for (NavMeshAgent* a : agents)
                if (a->RemainingDistance() < 1) a->SetDestination(RandomPoint(mesh));
        state.ResumeTiming();
    }
    int movingAgents = 0;
    // Counts agents still faster than 0.5 after the last step, a check that the timed crowd was
    // really walking.
    for (NavMeshAgent* a : agents)
        movingAgents += Magnitude(a->Velocity()) > 0.5f;
    state.counters["moving_agents"] = movingAgents;
}
BENCHMARK(BM_Crowd128)->Unit(benchmark::kMicrosecond);

} // namespace
