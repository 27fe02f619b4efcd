// A level of 20 enemies, simulated without drawing: each walks a looping patrol path, checks its
// sight every frame, redraws its floor cone when it moves (every cone is on camera), and chases and
// searches over the navigation mesh when it sees the player, who walks the 60 x 200 level from end to
// end. One job thread. Counters: the whole frame's p50, p99 and worst time in milliseconds over
// 6,000 frames (100 s of play at 60 Hz), and how many enemies took up a chase. Goal: p99 <= 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/flow/GameComponents.h"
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

constexpr int EnemyCount = 20;
constexpr int ObstacleCount = 40;
constexpr int Frames = 6000;

std::string Vec(float x, float y, float z) {
    return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "]";
}

std::string Box(const std::string& name, float x, float z, float sx, float sz) {
    return R"({"name": ")" + name + R"(", "tag": "Wall", "position": )" + Vec(x, 1, z) + R"(, "scale": )" +
           Vec(sx, 2, sz) + R"(, "components": [{"type": "BoxCollider"}]})";
}

// The senses and legs of one enemy, as the enemy template carries them.
std::string Enemy(int i, float x, float z, float yaw) {
    const std::string name = "Enemy " + std::to_string(i);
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

std::string LevelText() {
    engine::Random::InitState(11);
    std::string objects = R"({"name": "Camera", "position": [0, 160, 0], "rotation": [90, 0, 0],
        "components": [{"type": "Camera", "_fieldOfView": 80, "_farClipPlane": 400}]},
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 200], "components": [{"type": "BoxCollider"}]},
      {"name": "Providers", "components": [{"type": "MainPlayerProvider", "_player": "Player"}]},
      {"name": "Player", "tag": "Player", "layer": 6, "position": [0, 1, -95], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "HealthController"}, {"type": "Player", "_healthController": "Player"}]})";
    objects += "," + Box("Left", -30.5f, 0, 1, 200) + "," + Box("Right", 30.5f, 0, 1, 200);
    for (int i = 0; i < ObstacleCount; ++i)
        objects += "," + Box("Obstacle " + std::to_string(i), engine::Random::Range(-25.0f, 25.0f),
                             engine::Random::Range(-90.0f, 90.0f), engine::Random::Range(1.0f, 6.0f),
                             engine::Random::Range(1.0f, 3.0f));
    for (int i = 0; i < EnemyCount; ++i)
        objects += "," + Enemy(i, engine::Random::Range(-24.0f, 20.0f), -80.0f + 8.5f * static_cast<float>(i),
                               engine::Random::Range(0.0f, 360.0f));
    return R"({"objects": [)" + objects + "]}";
}

// What the enemy coordinator does with these parts: a sighting stops the path and starts a chase
// toward the player; a chase that gives up walks the path again.
struct MiniCoordinator {
    std::vector<engine::Connection> connections;
    void Wire(engine::GameObject& enemy, int& chases) {
        auto* vision = enemy.GetComponent<EnemyVisionController>();
        auto* chasing = enemy.GetComponent<EnemyChasingController>();
        auto* path = enemy.GetComponent<MoveAlongPath>();
        connections.push_back(vision->PlayerIsSeenEvent.Connect([=, &chases](engine::Vector3 p) {
            path->Stop();
            chasing->SetAttentionPoint(p);
            if (!chasing->IsChasing()) ++chases;
            chasing->StartChasing();
        }));
        connections.push_back(chasing->ChasingStoppedEvent.Connect([=] { path->Play(); }));
    }
};

void BM_EnemyLevelFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    RegisterAllComponentTypes();
    engine::JobThreadLimit oneCore(1);
    for (auto _ : state) {
        engine::Time::Reset();
        engine::Scene scene;
        engine::Scene::SetCurrent(&scene);
        engine::FrameLoop loop(scene);
        auto asset = engine::AssetDatabase::Main().SceneFromText("enemy bench", LevelText());
        engine::LoadScene(scene, *asset);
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
        engine::Scene::SetCurrent(nullptr);
    }
}
BENCHMARK(BM_EnemyLevelFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
