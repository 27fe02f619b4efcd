// shieldrun_level_check: loads every entry of a level catalogue into the running game, headless, the
// way a level load does it (level template, physics world, navigation bake, player reset), and
// reports what makes a level unplayable, one line per problem, naming the file and the place:
//   - no finish (no Level component with a finish placeholder on the template's root),
//   - a finish that does not lie ahead (+z) of where the player starts,
//   - an enemy outside the AI bounds or away from the navigation mesh,
//   - colliders overlapping at spawn (one of them on a body that physics would push apart),
//   - a patrol leg (MoveAlongPath, including the walk from the enemy to its first waypoint) that
//     crosses static geometry.
// Exit code: 0 when every level is clean, 1 with problems, 2 on bad options or a game that does not
// start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/enemies/EnemyController.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "game/presentation/WorldBounds.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/AssetError.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "tools/common/HeadlessGame.h"

namespace {

constexpr float FrameTime = tools::ToolFrameTime;
constexpr float OverlapTolerance = 0.05f; // units of penetration on every axis that count as overlap
constexpr float NavMeshReach = 0.5f;      // units: an enemy this far (flat) from the mesh is off it
constexpr float FinishMargin = 1.0f;      // units: the finish must lie at least this far ahead

struct CheckOptions {
    std::filesystem::path assetsDir;
    std::string catalogue = "config/levels.json";
};

void PrintUsage() {
    std::puts("usage: shieldrun_level_check [--assets DIR] [--catalogue PATH-UNDER-ASSETS]");
}

bool Parse(int argc, char** argv, CheckOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            PrintUsage();
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "shieldrun_level_check: option %s needs a value (or is unknown)\n",
                         arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--assets")
            o.assetsDir = value;
        else if (arg == "--catalogue")
            o.catalogue = value;
        else {
            std::fprintf(stderr, "shieldrun_level_check: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

std::string Format(engine::Vector3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

// "Root/Group/Object": the object's names from the level root down.
std::string PathOf(const engine::Transform& t) {
    std::string path = t.gameObject().Name();
    for (const engine::Transform* p = t.Parent(); p && p->Parent(); p = p->Parent())
        path = p->gameObject().Name() + "/" + path;
    return path;
}

bool IsUnder(const engine::Transform& t, const engine::Transform& root) {
    for (const engine::Transform* p = &t; p; p = p->Parent())
        if (p == &root) return true;
    return false;
}

class Report {
public:
    explicit Report(std::string file) : _file(std::move(file)) {}
    void Add(const std::string& place, const std::string& problem) {
        std::printf("%s: %s: %s\n", _file.c_str(), place.c_str(), problem.c_str());
        ++_count;
    }
    void AddObject(const engine::Transform& t, const std::string& problem) {
        Add("object '" + PathOf(t) + "' at " + Format(t.Position()), problem);
    }
    int Count() const { return _count; }

private:
    std::string _file;
    int _count = 0;
};

void CheckFinish(const engine::Transform& root, Report& report) {
    const Level* level = root.gameObject().GetComponent<Level>();
    const engine::Transform* finish = level ? level->FinishPlaceholder() : nullptr;
    if (!finish) {
        report.Add("root object '" + root.gameObject().Name() + "'",
                   "no finish (a Level component with \"_finishPlaceholder\" naming an object)");
        return;
    }
    const MainPlayerProvider* provider = MainPlayerProvider::Instance();
    const Player* player = provider ? provider->GetPlayer() : nullptr;
    if (!player) return;
    const float start = player->transform().Position().z;
    if (finish->Position().z < start + FinishMargin) {
        char text[160];
        std::snprintf(text, sizeof text, "finish at z %.2f is not ahead of the player's start at z %.2f",
                      static_cast<double>(finish->Position().z), static_cast<double>(start));
        report.AddObject(*finish, text);
    }
}

void CheckEnemies(engine::Scene& scene, const engine::Transform& root, Report& report) {
    WorldBounds* bounds = AiBoundsProvider::Instance() ? AiBoundsProvider::Instance()->AiBounds() : nullptr;
    if (bounds) bounds->UpdateBounds();
    const engine::NavMesh& mesh = scene.Service<engine::NavMesh>();
    for (const EnemyController* enemy : scene.FindObjectsOfType<EnemyController>()) {
        const engine::Transform& t = enemy->transform();
        if (!IsUnder(t, root)) continue;
        const engine::Vector3 at = t.Position();
        if (!bounds) {
            report.AddObject(t, "the scene names no AI bounds to check the enemy against");
        } else {
            // The box's height is the camera's business; enemies are judged on the ground plane.
            const Bounds& box = bounds->GetBounds();
            if (!box.Contains({at.x, box.center.y, at.z}))
                report.AddObject(t, "enemy outside the AI bounds " + Format(box.Min()) + " .. " +
                                        Format(box.Max()));
        }
        const engine::NavMeshHit hit = mesh.SamplePosition(at, 3.0f);
        const float flat = hit.hit ? std::hypot(hit.position.x - at.x, hit.position.z - at.z) : INFINITY;
        if (!hit.hit || flat > NavMeshReach)
            report.AddObject(t, hit.hit ? "enemy off the navigation mesh (nearest mesh point " +
                                              Format(hit.position) + ")"
                                        : "enemy off the navigation mesh (no mesh nearby)");
    }
}

struct Shape {
    engine::Collider* collider;
    engine::Vector3 min, max;
};

void CheckSpawnOverlaps(engine::Scene& scene, const engine::Transform& root, Report& report) {
    engine::PhysicsWorld& physics = scene.Service<engine::PhysicsWorld>();
    std::vector<Shape> shapes;
    for (engine::Collider* c : scene.FindObjectsOfType<engine::Collider>()) {
        if (c->IsTrigger() || !c->IsActiveAndEnabled()) continue;
        Shape s{c, {}, {}};
        c->GetWorldBounds(s.min, s.max);
        shapes.push_back(s);
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            engine::Collider& a = *shapes[i].collider;
            engine::Collider& b = *shapes[j].collider;
            engine::Rigidbody* bodyA = a.AttachedRigidbody();
            engine::Rigidbody* bodyB = b.AttachedRigidbody();
            // Static against static is level geometry built of parts; one body's own colliders are one.
            if ((!bodyA && !bodyB) || bodyA == bodyB || physics.IsIgnoringCollision(a, b)) continue;
            if (!IsUnder(a.transform(), root) && !IsUnder(b.transform(), root)) continue;
            bool overlap = true;
            for (int k = 0; k < 3 && overlap; ++k) {
                const float depth = std::min(shapes[i].max[k], shapes[j].max[k]) -
                                    std::max(shapes[i].min[k], shapes[j].min[k]);
                overlap = depth > OverlapTolerance;
            }
            if (!overlap) continue;
            // The boxes meet; the shapes do when either holds the other's nearest point to its centre.
            const engine::Vector3 ca = (shapes[i].min + shapes[i].max) * 0.5f;
            const engine::Vector3 cb = (shapes[j].min + shapes[j].max) * 0.5f;
            const engine::Vector3 pa = b.ClosestPoint(ca), pb = a.ClosestPoint(cb);
            if (engine::Distance(a.ClosestPoint(pa), pa) > 1e-3f &&
                engine::Distance(b.ClosestPoint(pb), pb) > 1e-3f)
                continue;
            // Named after the side of this level that moves (a body) when there is one.
            const bool aFirst = IsUnder(a.transform(), root) && (bodyA || !IsUnder(b.transform(), root));
            const engine::Collider& named = aFirst ? a : b;
            const engine::Collider& other = &named == &a ? b : a;
            report.AddObject(named.transform(), "collider overlaps '" + PathOf(other.transform()) + "' at " +
                                                    Format(other.transform().Position()) + " at spawn");
        }
}

void CheckPatrols(engine::Scene& scene, const engine::Transform& root, Report& report) {
    engine::PhysicsWorld& physics = scene.Service<engine::PhysicsWorld>();
    for (const MoveAlongPath* path : scene.FindObjectsOfType<MoveAlongPath>()) {
        const engine::Transform& t = path->transform();
        if (!IsUnder(t, root) || !path->IsActive()) continue;
        // Legs are traced at the height the enemy stands at (its origin).
        std::vector<engine::Vector3> points{t.Position()};
        for (engine::Vector3 p : path->NodePositions())
            points.push_back({p.x, t.Position().y, p.z});
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const engine::Vector3 from = points[i], to = points[i + 1];
            const float length = engine::Distance(from, to);
            if (length < 1e-4f) continue;
            engine::RaycastHit hits[16];
            const int n = physics.RaycastNonAlloc(from, to - from, hits, length);
            for (int h = 0; h < n; ++h) {
                if (!hits[h].collider || hits[h].collider->AttachedRigidbody()) continue; // bodies move
                const std::string leg =
                    i == 0 ? "the walk to waypoint 0"
                           : "waypoints " + std::to_string(i - 1) + " -> " + std::to_string(i);
                report.AddObject(t, "patrol leg " + leg + " " + Format(from) + " -> " + Format(to) +
                                        " goes through '" + PathOf(*hits[h].transform()) + "' at " +
                                        Format(hits[h].point));
                break;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    CheckOptions check;
    if (!Parse(argc, argv, check)) {
        PrintUsage();
        return 2;
    }
    tools::ScratchFolder temp("shieldrun-level-check");
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture log;
    std::string error;
    std::unique_ptr<GameRuntime> game = tools::StartHeadless(check.assetsDir, temp.Path(), 1, error);
    if (!game) {
        std::fprintf(stderr, "shieldrun_level_check: the game did not start: %s\n", error.c_str());
        return 2;
    }
    game->loop.Step(FrameTime);

    int problems = 0;
    std::shared_ptr<ReorderableLevelData> catalogue;
    try {
        catalogue = engine::AssetDatabase::Main().Load<ReorderableLevelData>(check.catalogue);
    } catch (const engine::AssetError& e) {
        std::printf("%s: %s: %s\n", e.File().c_str(), e.JsonPath().empty() ? "(file)" : e.JsonPath().c_str(),
                    e.Problem().c_str());
        ++problems;
    }
    LevelManager* levels = LevelManager::Instance();
    const std::vector<LevelDataProvider*> providers = game->scene.FindObjectsOfType<LevelDataProvider>();
    const std::vector<LevelLoader*> loaders = game->scene.FindObjectsOfType<LevelLoader>();
    if (!levels || providers.empty() || loaders.empty()) {
        std::fprintf(stderr, "shieldrun_level_check: the scene has no level manager, catalogue or loader\n");
        return 2;
    }
    if (catalogue) {
        if (catalogue->levels.empty()) {
            std::printf("%s: levels: the catalogue has no level\n", check.catalogue.c_str());
            ++problems;
        }
        providers.front()->SetLevelData(catalogue);
        for (int i = 0; i < catalogue->Count(); ++i) {
            const engine::Prefab* prefab = catalogue->levels[i].levelPrefab.Get();
            if (!prefab) {
                std::printf("%s: levels[%d].levelPrefab: no level template\n", check.catalogue.c_str(), i);
                ++problems;
                continue;
            }
            // The old level goes at the end of a frame; the new one is then checked as its load left it.
            loaders.front()->UnloadCurrentLevel();
            game->loop.Step(FrameTime);
            providers.front()->SetFixedLevelIndex(i);
            levels->LoadLevel(i);
            game->scene.Service<engine::PhysicsWorld>().SyncTransforms();
            Report report(prefab->Path());
            const engine::GameObject* instance = levels->CurrentLevelInstance();
            if (!instance) {
                report.Add("levels[" + std::to_string(i) + "]", "the level template made no level");
            } else {
                const engine::Transform& root = instance->transform();
                CheckFinish(root, report);
                CheckEnemies(game->scene, root, report);
                CheckSpawnOverlaps(game->scene, root, report);
                CheckPatrols(game->scene, root, report);
            }
            problems += report.Count();
        }
    }
    tools::StopHeadless(game);
    if (problems == 0) std::printf("%d levels checked: no problems\n", catalogue ? catalogue->Count() : 0);
    return problems == 0 ? 0 : 1;
}
