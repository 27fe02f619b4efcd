// Enemy levels simulated without drawing, on one job thread, 6,000 frames (100 s at 60 Hz); counters
// are the whole frame's p50, p99 and worst thread CPU time in milliseconds (wall_p99_ms beside it).
//
// BM_EnemyLevelFrame: 20 enemies' senses and legs alone: each walks a looping patrol path, checks its
// sight every frame, redraws its floor cone when it moves (every cone is on camera), and chases and
// searches over the navigation mesh when it sees the player, who walks the 60 x 200 level from end to
// end. Goal: p99 <= 2 ms.
//
// BM_AlertedLevelFrame/N: N complete enemy templates (coordinator, attention, guns and bullets, the
// attention display) with the scene's enemy list and off-screen indicators, every enemy alerted and
// chasing the player (whose health is topped up so the fight never ends); counter chasing_share is the
// mean share of enemies chasing per frame. Goal for N = 20: p99 <= 2 ms; N = 100 is the stress level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/enemies/EnemyAttentionPointBroadcaster.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyListProvider.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/flow/GameComponents.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneServices.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/HealthController.h"
#include "game/player/Player.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/jobs/JobSystem.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

// CPU time of the calling thread, ms: on a shared machine the wall clock also counts the time other
// processes held the core.
double ThreadMs() {
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000 ns give 2000.5. Work done
    // on other threads is not in this figure, which is why the benchmark using it limits the job
    // system to one thread.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Per-frame times: wall and thread CPU, with their percentiles as counters.
struct FrameTimes {
    // Entry i of both lists belongs to the same frame until Report sorts each list on its own.
    std::vector<double> wall, cpu;
    std::chrono::steady_clock::time_point start;
    double cpuStart = 0;
    // Room for a full run of Frames entries, so the lists don't reallocate between measured
    // frames.
    FrameTimes() {
        wall.reserve(6000);
        cpu.reserve(6000);
    }
    // The wall clock is read last here and first in End, which keeps the costlier thread clock
    // calls out of the wall interval.
    void Begin() {
        cpuStart = ThreadMs();
        start = std::chrono::steady_clock::now();
    }
    void End() {
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ThreadMs() - cpuStart);
    }
    // Sorts in place, so call it once, after the last frame, and only with at least one frame
    // recorded. With 6000 frames p50 is entry 3000 and p99 entry 5940, which leaves 60 entries
    // from there to the worst.
    void Report(benchmark::State& state) {
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters["p50_ms"] = cpu[cpu.size() / 2];
        state.counters["p99_ms"] = cpu[cpu.size() * 99 / 100];
        state.counters["max_ms"] = cpu.back();
        state.counters["wall_p99_ms"] = wall[wall.size() * 99 / 100];
    }
};

constexpr int EnemyCount = 20;
constexpr int ObstacleCount = 40;
// At the 1/60 s step used below this is 100 s of game time, just what the player's path needs to
// cover the level.
constexpr int Frames = 6000;

// Writes a JSON array; std::to_string gives six decimals, so 1.5 becomes 1.500000.
std::string Vec(float x, float y, float z) {
    return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "]";
}

// x and z are the centre, sx and sz the full size. A height of 2 centred at y = 1 puts the foot at
// y = 0, level with the top of the ground.
std::string Box(const std::string& name, float x, float z, float sx, float sz) {
    return R"({"name": ")" + name + R"(", "tag": "Wall", "position": )" + Vec(x, 1, z) + R"(, "scale": )" +
           Vec(sx, 2, sz) + R"(, "components": [{"type": "BoxCollider"}]})";
}

// The senses and legs of one enemy, as the enemy template carries them.
std::string Enemy(int i, float x, float z, float yaw) {
    // The name is also the path by which the components refer to each other, such as "Enemy
    // 3/Cone", so it must be unique in the level and keep the form that the benchmark's Find call
    // builds.
    const std::string name = "Enemy " + std::to_string(i);
    // The navigation agent starts disabled while MoveAlongPath plays on awake, so an enemy begins
    // on its patrol and not on the mesh.
    return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": 7, "position": )" + Vec(x, 1, z) +
           R"(, "rotation": )" + Vec(0, yaw, 0) + R"(, "components": [
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "MoveAlongPath", "_moveSpeed": 1.5, "_cornerDelay": 0.5, "_loop": true, "_playOnAwake": true,
         "_nodeRelativeRelativePositions": [[0, 0, 0], [0, 0, 6], [4, 0, 6]]},
        {"type": "NavMeshAgent", "enabled": false, "baseOffset": 1, "radius": 0.4},
        {"type": "NavigationControllerBehaviour"},
        {"type": "EnemyVisionController", "_eyeSightView": ")" +
           name + R"(/Cone", "_visionAngle": 60, "_visionRadius": 9},
        {"type": "EnemyChasingController", "_visionController": ")" +
           name + R"("}],
      "children": [{"name": "Cone", "position": [0, -0.95, 0], "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer"},
        {"type": "FieldOfView", "viewMeshFilter": ")" +
           name + R"(/Cone", "obstacleMask": 1, "meshResolution": 0.75, "edgeResolveIterations": 4,
         "edgeDstThreshold": 0.5},
        {"type": "EyeSight", "_fieldOfView": ")" +
           name + R"(/Cone", "_meshFilter": ")" + name + R"(/Cone", "_meshRenderer": ")" + name +
           R"(/Cone"}]}]})";
}

// Builds the scene as JSON text. Reseeding the shared generator at the top makes repeated calls in
// one run give the same level, so adding or reordering random draws changes the layout and makes
// timings incomparable with earlier ones.
std::string LevelText() {
    engine::Random::InitState(11);
    std::string objects = R"({"name": "Camera", "position": [0, 160, 0], "rotation": [90, 0, 0],
        "components": [{"type": "Camera", "_fieldOfView": 80, "_farClipPlane": 400}]},
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 200], "components": [{"type": "BoxCollider"}]},
      {"name": "Providers", "components": [{"type": "MainPlayerProvider", "_player": "Player"}]},
      {"name": "Player", "tag": "Player", "layer": 6, "position": [0, 1, -95], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "HealthController"}, {"type": "Player", "_healthController": "Player"}]})";
    // Walls 1 unit thick centred at 30.5 have their inner faces at 30, right at the edges of the
    // ground, which is 60 wide.
    objects += "," + Box("Left", -30.5f, 0, 1, 200) + "," + Box("Right", 30.5f, 0, 1, 200);
    // An obstacle reaches at most 25 + 3 = 28 from the middle, so at least 2 units stay open
    // beside each side wall.
    for (int i = 0; i < ObstacleCount; ++i)
        objects += "," + Box("Obstacle " + std::to_string(i), engine::Random::Range(-25.0f, 25.0f),
                             engine::Random::Range(-90.0f, 90.0f), engine::Random::Range(1.0f, 6.0f),
                             engine::Random::Range(1.0f, 3.0f));
    // Enemies are spaced 8.5 apart along z, from -80 to 81.5. The player starts at z = -95, 15
    // units short of the first one and outside its vision radius of 9.
    for (int i = 0; i < EnemyCount; ++i)
        objects += "," + Enemy(i, engine::Random::Range(-24.0f, 20.0f), -80.0f + 8.5f * static_cast<float>(i),
                               engine::Random::Range(0.0f, 360.0f));
    return R"({"objects": [)" + objects + "]}";
}

// What the enemy coordinator does with these parts: a sighting stops the path and starts a chase
// toward the player; a chase that gives up walks the path again.
struct MiniCoordinator {
    // Holds the subscriptions for as long as the coordinator exists. In the benchmark it is
    // declared after the scene and so is destroyed before it.
    std::vector<engine::Connection> connections;
    // The enemy must carry all three components, since the handlers use the pointers unchecked.
    // They also keep a reference to chases, which therefore has to outlive the subscriptions.
    void Wire(engine::GameObject& enemy, int& chases) {
        auto* vision = enemy.GetComponent<EnemyVisionController>();
        auto* chasing = enemy.GetComponent<EnemyChasingController>();
        auto* path = enemy.GetComponent<MoveAlongPath>();
        connections.push_back(vision->PlayerIsSeenEvent.Connect([=, &chases](engine::Vector3 p) {
            path->Stop();
            chasing->SetAttentionPoint(p);
            // Tested before StartChasing, so the counter rises once per chase begun. Further
            // sightings during a chase only move the attention point and call StartChasing again.
            if (!chasing->IsChasing()) ++chases;
            chasing->StartChasing();
        }));
        connections.push_back(chasing->ChasingStoppedEvent.Connect([=] { path->Play(); }));
    }
};

// Times each step by the wall clock alone, without FrameTimes, so its p50_ms, p99_ms and max_ms
// are wall times and include any time other processes held the core.
void BM_EnemyLevelFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    // Has to come before the scene is loaded, because the level text names its components by type
    // string.
    RegisterAllComponentTypes();
    engine::JobThreadLimit oneCore(1);
    for (auto _ : state) {
        engine::Time::Reset();
        engine::Scene scene;
        AddGameSceneServices(scene);
        engine::Scene::SetCurrent(&scene);
        engine::FrameLoop loop(scene);
        auto asset = engine::AssetDatabase::Main().SceneFromText("enemy bench", LevelText());
        engine::LoadScene(scene, *asset);
        // Baked after loading, so the walls and obstacles are in the scene, and before the first
        // frame, as a chase may need the mesh.
        scene.Service<engine::NavMesh>().Bake();
        MiniCoordinator coordinator;
        int chases = 0;
        for (int i = 0; i < EnemyCount; ++i)
            coordinator.Wire(*scene.Find("Enemy " + std::to_string(i)), chases);
        engine::Rigidbody* player = scene.Find("Player")->GetComponent<engine::Rigidbody>();
        std::vector<double> ms;
        ms.reserve(Frames);
        for (int frame = 0; frame < Frames; ++frame) {
            // The player weaves up the level: 190 units in 100 s.
            const float t = static_cast<float>(frame) / 60.0f;
            // Moves the player outside the timed section. At t = 50 s z is 0, halfway; x swings 18
            // units to either side, one full swing in about 18 s.
            player->SetPosition({18.0f * std::sin(t * 0.35f), 1, -95 + 1.9f * t});
            const auto start = std::chrono::steady_clock::now();
            loop.Step(1.0f / 60);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters["max_ms"] = ms.back();
        state.counters["chases"] = chases;
        // The scene is local to this iteration, so the global pointer is cleared before it is
        // destroyed.
        engine::Scene::SetCurrent(nullptr);
    }
}
// One iteration already plays all 6000 frames. The counters are assigned, not summed, so with more
// iterations only the last would show.
BENCHMARK(BM_EnemyLevelFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Uses the game's own player and enemy prefabs in place of the hand-built parts in LevelText,
// together with the providers and the UI they work with. The AI bounds lie 1 unit inside the
// level's edges: 29 against 30 at the sides, 99 against 100 at the ends.
std::string AlertedLevelText(int enemies) {
    engine::Random::InitState(11);
    std::string objects =
        R"({"name": "Camera", "tag": "MainCamera", "position": [0, 160, 0], "rotation": [90, 0, 0],
        "components": [{"type": "Camera", "_fieldOfView": 80, "_farClipPlane": 400}]},
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 200], "components": [{"type": "BoxCollider"}]},
      {"name": "Game", "components": [{"type": "TimerUpdater"}, {"type": "GameManager"},
        {"type": "GameConfigProvider", "_gameConfig": "config/game_config.json"},
        {"type": "MainPlayerProvider", "_player": "Player"}, {"type": "EnemyListProvider"},
        {"type": "EnemyAttentionPointBroadcaster"}]},
      {"name": "AI Bounds", "components": [
        {"type": "WorldBounds", "_left": "AI Bounds/Left", "_right": "AI Bounds/Right",
         "_bottom": "AI Bounds/Bottom", "_top": "AI Bounds/Top"},
        {"type": "AiBoundsProvider", "_aiBounds": "AI Bounds"}],
       "children": [{"name": "Left", "position": [-29, 0, 0]}, {"name": "Right", "position": [29, 0, 0]},
                    {"name": "Bottom", "position": [0, 0, -99]}, {"name": "Top", "position": [0, 0, 99]}]},
      {"name": "UI", "components": [{"type": "Canvas", "_referenceResolution": [540, 960]},
        {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}],
       "children": [{"name": "Radars", "components": [
         {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
         {"type": "RadarsController", "_radarPrefab": "prefabs/radar.json",
          "_enemyDistanceRange": {"min": 8, "max": 35}}]}]},
      {"prefab": "prefabs/player.json", "position": [0, 1, -95]})";
    objects += "," + Box("Left", -30.5f, 0, 1, 200) + "," + Box("Right", 30.5f, 0, 1, 200);
    // Obstacles are drawn before the enemies, so the enemy count doesn't affect them: the runs
    // with 20 and 100 enemies share one obstacle layout.
    for (int i = 0; i < ObstacleCount; ++i)
        objects += "," + Box("Obstacle " + std::to_string(i), engine::Random::Range(-25.0f, 25.0f),
                             engine::Random::Range(-90.0f, 90.0f), engine::Random::Range(1.0f, 6.0f),
                             engine::Random::Range(1.0f, 3.0f));
    // Unlike in LevelText, z is random too, so enemies may stand close together. The override
    // gives each a straight patrol of 5 units.
    for (int i = 0; i < enemies; ++i)
        objects +=
            R"(, {"prefab": "prefabs/enemy.json", "name": "Enemy )" + std::to_string(i) +
            R"(", "position": )" +
            Vec(engine::Random::Range(-24.0f, 24.0f), 1, engine::Random::Range(-85.0f, 85.0f)) +
            R"(, "rotation": )" + Vec(0, engine::Random::Range(0.0f, 360.0f), 0) +
            R"(, "overrides": {"": {"MoveAlongPath": {"_nodeRelativeRelativePositions": [[0, 0, 0], [0, 0, 5]]}}}})";
    return R"({"objects": [)" + objects + "]}";
}

// Points every enemy that is not chasing toward the player: a point within its own attention radius,
// sent as from nobody.
void AlertEveryone(engine::Scene& scene, const engine::Vector3& player) {
    // Both instances come from the loaded scene, so this may run only once the scene is up. One
    // point is broadcast for every listed enemy, whether it is chasing or not. The point lies at
    // most 6 units from the enemy: with the player 20 away it is 6 units along the way, with the
    // player 4 away it is the player's own position.
    EnemyAttentionPointBroadcaster* broadcaster = EnemyAttentionPointBroadcaster::Instance();
    for (engine::Transform* enemy : EnemyListProvider::Instance()->Enemies()) {
        const engine::Vector3 point = engine::MoveTowards(enemy->Position(), player, 6.0f);
        broadcaster->BroadcastAttentionPoint(nullptr, point);
    }
    (void)scene;
}

void BM_AlertedLevelFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    RegisterAllComponentTypes();
    // The environment variable overrides the path built into the program. This benchmark needs an
    // asset root because its level text refers to prefab and config files.
    const char* assets = std::getenv("SR_ASSETS_DIR");
    engine::AssetDatabase::Main().SetRoot(assets ? assets : SR_SOURCE_ASSETS);
    engine::JobThreadLimit oneCore(1);
    const int enemies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        engine::Time::Reset();
        engine::Scene scene;
        AddGameSceneServices(scene);
        engine::Scene::SetCurrent(&scene);
        engine::FrameLoop loop(scene);
        auto asset = engine::AssetDatabase::Main().SceneFromText("alerted bench", AlertedLevelText(enemies));
        engine::LoadScene(scene, *asset);
        scene.Service<engine::NavMesh>().Bake();
        // One unmeasured frame runs before the game is started and the instances are looked up, so
        // first-frame set-up stays out of the percentiles.
        loop.Step(1.0f / 60);
        GameManager::Instance()->OnGameStart();
        Player* player = MainPlayerProvider::Instance()->GetPlayer();
        engine::Rigidbody* body = player->Body();
        FrameTimes times;
        double chasingShare = 0;
        for (int frame = 0; frame < Frames; ++frame) {
            const float t = static_cast<float>(frame) / 60.0f;
            const engine::Vector3 at{18.0f * std::sin(t * 0.35f), 1, -95 + 1.9f * t};
            body->SetPosition(at);
            // Refilled before every step, so damage can't add up from one frame to the next and
            // end the fight.
            player->GetHealthController()->Reset();
            // Twice per game second, starting with frame 0, so enemies that gave up are soon drawn
            // back into the chase.
            if (frame % 30 == 0) AlertEveryone(scene, at);
            // Only the step is timed; moving the player, healing, alerting and counting the
            // chasers all stay outside.
            times.Begin();
            loop.Step(1.0f / 60);
            times.End();
            int chasing = 0;
            for (engine::Transform* enemy : EnemyListProvider::Instance()->Enemies())
                chasing += enemy->gameObject().GetComponent<EnemyChasingController>()->IsChasing();
            // Adds this frame's share, for example 15 of 20 chasing gives 0.75; dividing by Frames
            // afterwards gives the mean. The divisor is the requested number of enemies and must
            // not be 0.
            chasingShare += static_cast<double>(chasing) / enemies;
        }
        times.Report(state);
        state.counters["chasing_share"] = chasingShare / Frames;
        engine::Scene::SetCurrent(nullptr);
    }
}
BENCHMARK(BM_AlertedLevelFrame)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
